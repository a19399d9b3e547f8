#include "platform/boxstore/box_store.h"

#include "platform/async/work_pool.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

// One box being opened ahead. Its arguments never change; the outcome is written once, by
// whoever claimed the opening, and read by the store's thread after `done`.
struct BoxStore::Ahead
{
    Ahead(QString folder, QString name, BoxValueType valueType,
        std::shared_ptr<const BoxCipher> cipher, Box::Check check)
        : folder(std::move(folder))
        , name(std::move(name))
        , valueType(valueType)
        , cipher(std::move(cipher))
        , check(check)
    { }

    void open()
    {
        std::unique_ptr<Box> opened;
        std::exception_ptr error;
        try {
            opened = Box::open(folder, name, valueType, cipher, check);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            box = std::move(opened);
            failure = error;
            done = true;
        }
        finished.notify_all();
    }

    void waitUntilDone()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }

    const QString folder;
    const QString name;
    const BoxValueType valueType;
    const std::shared_ptr<const BoxCipher> cipher;
    const Box::Check check;
    // Set by whoever opens the box: the pool thread when it gets there first, else the
    // store's thread, which then opens it itself or not at all.
    std::atomic<bool> claimed {false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::unique_ptr<Box> box;
    std::exception_ptr failure;
};

BoxStore::~BoxStore()
{
    settleAll();
}

BoxStore &BoxStore::instance()
{
    static BoxStore store;
    return store;
}

void BoxStore::init(const QString &folder)
{
    m_folder = QDir::cleanPath(folder);
}

Box &BoxStore::openBox(const QString &name, BoxValueType valueType,
    std::shared_ptr<const BoxCipher> cipher, Box::Check check)
{
    // Not started: opened just below with this call's own arguments.
    settle(name, Unstarted::leave, true);
    if (auto found = m_boxes.find(name); found != m_boxes.end())
        return *found->second;
    if (auto failed = m_aheadFailures.find(name); failed != m_aheadFailures.end()) {
        // Its files are as that opening left them (a lock it took over from a crashed run is
        // gone, say): opening again could find a different box than the one that failed.
        const std::exception_ptr failure = failed->second;
        m_aheadFailures.erase(failed);
        std::rethrow_exception(failure);
    }
    if (m_folder.isEmpty())
        throw BoxStoreError("The box store has no folder: call init first");
    auto box = Box::open(m_folder, name, valueType, std::move(cipher), check);
    Box &opened = *box;
    m_boxes.emplace(name, std::move(box));
    return opened;
}

bool BoxStore::isBoxOpen(const QString &name) const
{
    settle(name, Unstarted::openHere, true);
    return m_boxes.contains(name);
}

Box &BoxStore::box(const QString &name)
{
    settle(name, Unstarted::openHere, true);
    auto found = m_boxes.find(name);
    if (found == m_boxes.end())
        throw BoxNotOpenError("Box \"" + name.toStdString() + "\" is not open");
    return *found->second;
}

void BoxStore::closeBox(const QString &name)
{
    settle(name, Unstarted::leave, false);
    m_aheadFailures.erase(name);
    m_boxes.erase(name);
}

void BoxStore::closeAll()
{
    settleAll();
    m_boxes.clear();
}

void BoxStore::deleteBoxFromDisk(const QString &name)
{
    if (!Box::isValidName(name))
        throw BoxStoreError("Invalid box name: only letters, digits, '_' and '-' (1 to 64)");
    closeBox(name);
    const QString database = Box::filePath(m_folder, name);
    for (const QString &path : {database, database + QStringLiteral("-wal"),
             database + QStringLiteral("-shm"), Box::lockPath(m_folder, name)}) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        // A folder standing where the box file belongs (it lies in our own data folder
        // under our own file name) goes too, or the box could never be made again.
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                               : QFile::remove(path);
        if (!removed)
            throw BoxStoreError("The file of box \"" + name.toStdString()
                + "\" cannot be deleted: " + QDir::toNativeSeparators(path).toStdString());
    }
}

bool BoxStore::holdsLock(const QString &path) const
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    // A box being opened ahead may be taking that lock right now.
    std::vector<QString> opening;
    for (const auto &[name, ahead] : m_ahead) {
        if (QFileInfo(Box::lockPath(ahead->folder, name)).absoluteFilePath() == wanted)
            opening.push_back(name);
    }
    for (const QString &name : opening)
        settle(name, Unstarted::openHere, true);
    for (const auto &[name, box] : m_boxes) {
        if (QFileInfo(box->lockPath()).absoluteFilePath() == wanted)
            return true;
    }
    return false;
}

void BoxStore::openAhead(const QString &name, BoxValueType valueType,
    std::shared_ptr<const BoxCipher> cipher, Box::Check check)
{
    if (m_folder.isEmpty() || m_boxes.contains(name) || m_ahead.contains(name))
        return;
    m_aheadFailures.erase(name);
    auto ahead = std::make_shared<Ahead>(m_folder, name, valueType, std::move(cipher), check);
    m_ahead.emplace(name, ahead);
    // Below the pool's other work: a job that waits on the disk comes after what is queued to
    // be worked out (the menu's pages read as they come back).
    workPool().start(
        [ahead] {
            if (!ahead->claimed.exchange(true))
                ahead->open();
        },
        -1);
}

void BoxStore::settle(const QString &name, Unstarted unstarted, bool keep) const
{
    const auto found = m_ahead.find(name);
    if (found == m_ahead.end())
        return;
    const std::shared_ptr<Ahead> ahead = found->second;
    m_ahead.erase(found);
    if (!ahead->claimed.exchange(true)) {
        // No pool thread has started it: nothing to wait for.
        if (unstarted == Unstarted::leave || !keep)
            return;
        ahead->open();
    } else {
        ahead->waitUntilDone();
    }
    // Taken out here so that a box not kept is closed on this thread, before this returns.
    std::unique_ptr<Box> box = std::move(ahead->box);
    if (!keep)
        return;
    if (box)
        m_boxes.emplace(name, std::move(box));
    else
        m_aheadFailures[name] = ahead->failure;
}

void BoxStore::settleAll() const
{
    while (!m_ahead.empty()) {
        const QString name = m_ahead.begin()->first;
        settle(name, Unstarted::leave, false);
    }
    m_aheadFailures.clear();
}

} // namespace platform
