#include "core_package/services/database_service.h"

#include "core_package/services/local_store_boxes.h"
#include "kioskjson/json_text.h"
#include "platform/async/run_on_pool.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "platform/folders/app_folders.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFuture>

#include <stdexcept>

// The database service's boxes: finding the folder, opening each box (and replacing a damaged
// one), the key of the encrypted box, the integrity checks after the first frame, finishing or
// undoing a menu save that a kill cut short, and clearing boxes. The menu store is in
// database_service.cpp.

using platform::BoxValueType;
using namespace local_store;

namespace local_store {

OpenState &openState()
{
    static OpenState state;
    return state;
}

} // namespace local_store

namespace {

std::optional<core::json::Json> readStoredValue(std::string_view text)
{
    return core::json::readJsonText(text);
}

// The integrity check of a box file on a thread of the pool; its verdict (empty when sound) is
// delivered back on the awaiting thread.
QCoro::Task<QString> checkedOffThread(QString filePath)
{
    QFuture<QString> verdict
        = platform::runOnPool([filePath] { return platform::Box::checkFileIntegrity(filePath); });
    co_return co_await verdict;
}

} // namespace

DatabaseService::DatabaseService(
    KeyStorage keyStorage, QString supportFolder, platform::BoxStore *store)
    : m_keyStorage(std::move(keyStorage))
    , m_supportFolder(std::move(supportFolder))
    , m_store(store ? store : &platform::BoxStore::instance())
{ }

DatabaseService::~DatabaseService()
{
    *m_alive = false;
}

bool DatabaseService::isInitialized()
{
    return openState().initialized;
}

void DatabaseService::resetForTests()
{
    openState().initialized = false;
    openState().initializing = false;
    openState().settled.clear();
    openState().checking = false;
    openState().credentialsOpening = false;
    openState().checked.clear();
    platform::BoxStore::instance().closeAll();
}

QString DatabaseService::dataFolder() const
{
    const QString support
        = m_supportFolder.isEmpty() ? platform::AppFolders::applicationSupport() : m_supportFolder;
    return support + QStringLiteral("/corvanta");
}

QCoro::Task<void> DatabaseService::_ensureInitialized()
{
    if (openState().initialized)
        co_return;
    // Another pass may be opening the store: the wait ends after this service may have gone
    // (at the end of the process), and then its caller must not go on with it.
    const std::shared_ptr<bool> alive = m_alive;
    co_await initialize();
    if (!*alive)
        throw std::runtime_error("the local store was closed");
}

QCoro::Task<void> DatabaseService::initialize()
{
    while (openState().initializing)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (openState().initialized)
        co_return;
    openState().initializing = true;
    try {
        co_await initializeOnce();
    } catch (...) {
        openState().initializing = false;
        throw;
    }
    openState().initializing = false;
}

QCoro::Task<void> DatabaseService::initializeOnce()
{
    const QString folder = dataFolder();
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw std::runtime_error("The local store's folder is taken by a file: "
            + QDir::toNativeSeparators(folder).toStdString());
    if (!info.exists() && !QDir().mkpath(folder))
        throw std::runtime_error("The local store's folder cannot be created: "
            + QDir::toNativeSeparators(folder).toStdString());

    _clearStaleLockFiles(folder, *m_store);
    // The layer's own reader gives the same values as the library's, in a fraction of the
    // time: the offline menu is read whole at start.
    platform::Box::setValueReader(&readStoredValue);
    m_store->init(folder);

    // Start-up reads the branch settings before its first frame; the other boxes open on
    // first use, most of them while the menu downloads. Opening a box (its lock file, its
    // write-ahead files, its schema) waits on the disk, so they are opened ahead on the pool,
    // in the order the start uses them; the credentials box waits for its key.
    _openBoxSafe(QString::fromLatin1(kBranchSettings), BoxValueType::map);
    _openBoxesAhead();

    openState().initialized = true;
    qInfo().noquote() << "LocalStore: initialized in" << QDir::toNativeSeparators(folder);
    co_return;
}

void DatabaseService::_openBoxesAhead()
{
    // What the menu's sync reads first (whether the stored menu is the server's), then what
    // its save and its notes write.
    static constexpr std::array firstUsed {kProducts, kVariations, kAddons, kBarcodeIndex,
        kPluIndex, kCategories, kSyncMetadata, kSpecialGroups};
    const auto openAhead = [this](const BoxSpec &spec) {
        m_store->openAhead(QString::fromLatin1(spec.name), spec.valueType, nullptr,
            platform::Box::Check::whenUnclean);
    };
    // The others open after the first frame, with their checks (checkBoxesInBackground).
    for (const char *name : firstUsed) {
        for (const BoxSpec &spec : kBoxes) {
            if (qstrcmp(spec.name, name) == 0)
                openAhead(spec);
        }
    }
}

void DatabaseService::_clearStaleLockFiles(const QString &folder, const platform::BoxStore &store)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    QDir dir(folder);
    if (!dir.isReadable()) {
        qWarning().noquote() << "LocalStore: cannot list the lock files of"
                             << QDir::toNativeSeparators(folder);
        return;
    }
    const QDateTime cutOff
        = platform::Clock::current().now().toUTC().addSecs(-DatabaseService::kStaleLockSeconds);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().endsWith(QLatin1String(".lock")))
            continue;
        if (entry.lastModified().toUTC() >= cutOff)
            continue;
        // A box this process holds keeps its lock however old the file is.
        if (store.holdsLock(entry.absoluteFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            qInfo().noquote() << "LocalStore: removed stale lock file"
                              << QDir::toNativeSeparators(entry.absoluteFilePath());
        } else {
            qWarning().noquote() << "LocalStore: cannot remove stale lock file"
                                 << QDir::toNativeSeparators(entry.absoluteFilePath());
        }
    }
}

void DatabaseService::_openBoxSafe(
    const QString &name, BoxValueType valueType, const QByteArray *key)
{
    if (m_store->isBoxOpen(name))
        return;
    const auto cipher = [key]() -> std::shared_ptr<const platform::BoxCipher> {
        return key ? std::make_shared<const platform::BoxCipher>(*key) : nullptr;
    };
    try {
        m_store->openBox(name, valueType, cipher(), platform::Box::Check::whenUnclean);
        return;
    } catch (const platform::BoxLockedError &error) {
        // Another live kiosk holds these files: they are its data, not damage.
        qWarning().noquote() << "LocalStore: box" << name << "not opened:" << describe(error);
        return;
    } catch (const platform::BoxVersionError &error) {
        // A later version's box: kept for it, unused here.
        qWarning().noquote() << "LocalStore: box" << name << "not opened:" << describe(error);
        return;
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "cannot be opened:" << describe(error)
                             << "- replacing it with an empty box";
    }
    try {
        m_store->deleteBoxFromDisk(name);
        m_store->openBox(name, valueType, cipher(), platform::Box::Check::whenUnclean);
        qInfo().noquote() << "LocalStore: box" << name << "recreated empty";
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "stays closed:" << describe(error);
    }
}

QCoro::Task<QByteArray> DatabaseService::_getOrCreateEncryptionKey()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        std::optional<QString> stored;
        if (m_keyStorage.read)
            stored = co_await m_keyStorage.read();
        // A service gone meanwhile (at the end of the process) has nothing left to write with;
        // its caller sees that it is gone.
        if (!*alive)
            co_return QByteArray();
        if (stored) {
            const auto decoded = QByteArray::fromBase64Encoding(
                stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw std::runtime_error("the stored key is not Base64 text");
            co_return *decoded;
        }
    } catch (const std::exception &error) {
        if (!*alive)
            co_return QByteArray();
        qWarning().noquote() << "LocalStore: cannot read the encryption key:" << describe(error)
                             << "- making a new one";
    }
    const QByteArray key = platform::BoxCipher::randomKey();
    try {
        if (!m_keyStorage.write)
            throw std::runtime_error("no secure storage");
        co_await m_keyStorage.write(QString::fromLatin1(key.toBase64()));
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: cannot keep the encryption key:" << describe(error)
                             << "- it is used only until the process ends";
    }
    co_return key;
}

platform::Box &DatabaseService::_box(const char *name)
{
    const QString boxName = QString::fromLatin1(name);
    if (!m_store->isBoxOpen(boxName) && boxName != QLatin1String(kCredentials)) {
        for (const BoxSpec &spec : kBoxes) {
            if (qstrcmp(spec.name, name) == 0)
                _openBoxSafe(boxName, spec.valueType);
        }
    }
    platform::Box &box = m_store->box(boxName);
    if (isMenuBox(name))
        _settleMenuBox(box);
    return box;
}

qint64 DatabaseService::_menuGeneration()
{
    platform::Box &products = m_store->box(QString::fromLatin1(kProducts));
    if (const std::optional<QByteArray> stored = products.meta(kMenuGeneration)) {
        bool ok = false;
        const qint64 value = stored->toLongLong(&ok);
        if (ok)
            return value;
    }
    // A store written before the menu had a generation of its own: the products box's.
    return products.generation();
}

void DatabaseService::_settleMenuBox(platform::Box &box)
{
    if (openState().settled.contains(box.name()))
        return;
    openState().settled.insert(box.name());
    const std::optional<qint64> staged = box.stagedGeneration();
    if (!staged)
        return;
    // A save cut short: rows staged for the menu generation in force belong to the menu that
    // stands (the save got past its decisive write), any others to one that never did.
    _openBoxSafe(QString::fromLatin1(kProducts), BoxValueType::map);
    const qint64 committed
        = m_store->isBoxOpen(QString::fromLatin1(kProducts)) ? _menuGeneration() : -1;
    if (*staged == committed && box.name() != QLatin1String(kProducts)) {
        // The box's signature still names the rows it had: cleared, so that the next save of
        // this menu writes it again rather than taking it for the same.
        box.commitStaged([&box] {
            if (box.meta(kSignature))
                box.setMeta(kSignature, QByteArray());
        });
        qInfo().noquote() << "LocalStore: finished the menu save of generation" << committed
                          << "in box" << box.name();
    } else {
        box.dropStaged();
        qInfo().noquote() << "LocalStore: dropped an unfinished menu save in box" << box.name();
    }
}

QCoro::Task<void> DatabaseService::_openCredentialsBox()
{
    // The service may go while the key is read or written (the end of the process): nothing of
    // it is touched after that, and the opening is left to the next service's own.
    const std::shared_ptr<bool> alive = m_alive;
    const QString name = QString::fromLatin1(kCredentials);
    // A second caller waits for the first rather than making a second key beside its own.
    while (openState().credentialsOpening) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (!*alive)
            co_return;
    }
    if (m_store->isBoxOpen(name))
        co_return;
    openState().credentialsOpening = true;
    QByteArray key;
    try {
        key = co_await _getOrCreateEncryptionKey();
        if (!*alive)
            co_return;
        // A key that is not 32 bytes cannot make a cipher: check before the box is tried.
        platform::BoxCipher check(key);
    } catch (const std::exception &error) {
        openState().credentialsOpening = false;
        qWarning().noquote() << "LocalStore: encryption key unavailable:" << describe(error)
                             << "- the employee credentials cache is unavailable until the"
                                " next start";
        co_return;
    }
    _openBoxSafe(name, BoxValueType::map, &key);
    key.fill('\0');
    openState().credentialsOpening = false;
}

void DatabaseService::_replaceDamagedBox(const QString &name, BoxValueType valueType)
{
    try {
        m_store->deleteBoxFromDisk(name);
        m_store->openBox(name, valueType, nullptr, platform::Box::Check::whenUnclean);
        qInfo().noquote() << "LocalStore: box" << name << "recreated empty";
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: box" << name << "stays closed:" << describe(error);
    }
}

QCoro::Task<void> DatabaseService::checkBoxesInBackground()
{
    if (openState().checking)
        co_return;
    openState().checking = true;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await _ensureInitialized();
        for (const BoxSpec &spec : kBoxes) {
            // One box a turn: input and drawing go on between them.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!*alive) {
                openState().checking = false;
                co_return;
            }
            const QString name = QString::fromLatin1(spec.name);
            if (name == QLatin1String(kCredentials)) {
                co_await _openCredentialsBox();
                if (!*alive) {
                    openState().checking = false;
                    co_return;
                }
            } else {
                _openBoxSafe(name, spec.valueType);
            }
            if (!m_store->isBoxOpen(name) || openState().checked.contains(name))
                continue;
            platform::Box &box = m_store->box(name);
            openState().checked.insert(name);
            if (box.checkedAtOpen())
                continue;
            // The check reads the whole file: it runs on a worker thread through a connection
            // of its own, and only its verdict comes back to this thread.
            const QString fault = co_await checkedOffThread(box.filePath());
            if (!*alive) {
                openState().checking = false;
                co_return;
            }
            if (fault.isEmpty())
                continue;
            qWarning().noquote() << "LocalStore: box" << name << fault
                                 << "- replacing it with an empty box";
            // The box may have been closed while the check ran; it is replaced all the same.
            openState().settled.remove(name);
            if (name == QLatin1String(kCredentials)) {
                m_store->deleteBoxFromDisk(name);
                co_await _openCredentialsBox();
            } else {
                _replaceDamagedBox(name, spec.valueType);
            }
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalStore: the background check stopped:" << describe(error);
    }
    openState().checking = false;
}

QCoro::Task<void> DatabaseService::clearBoxes(const QStringList &names)
{
    co_await _ensureInitialized();
    const std::shared_ptr<bool> alive = m_alive;
    for (const QString &name : names) {
        if (name == QLatin1String(kCredentials)) {
            co_await _openCredentialsBox();
            if (!*alive)
                co_return;
        }
        platform::Box &box = _box(name.toLatin1().constData());
        box.inTransaction([&] {
            box.clear();
            // What the box held is gone: a later save of the same menu writes it again.
            if (box.meta(kSignature))
                box.setMeta(kSignature, QByteArray());
            if (box.meta(kSourceSignature))
                box.setMeta(kSourceSignature, QByteArray());
        });
    }
}

QCoro::Task<void> DatabaseService::clearAllData()
{
    const QStringList order {QString::fromLatin1(kAddons), QString::fromLatin1(kVariations),
        QString::fromLatin1(kProducts), QString::fromLatin1(kBarcodeIndex),
        QString::fromLatin1(kPluIndex), QString::fromLatin1(kCategories), QStringLiteral("offers"),
        QStringLiteral("tax_groups"), QStringLiteral("item_stocks"),
        QString::fromLatin1(kSyncMetadata), QString::fromLatin1(kCredentials),
        QString::fromLatin1(kBranchSettings), QString::fromLatin1(kSpecialGroups)};
    co_await clearBoxes(order);
}

QCoro::Task<void> DatabaseService::clearAllDataForDemo()
{
    const QStringList order {QString::fromLatin1(kCategories), QString::fromLatin1(kProducts),
        QString::fromLatin1(kVariations), QString::fromLatin1(kAddons),
        QString::fromLatin1(kBarcodeIndex), QString::fromLatin1(kPluIndex),
        QStringLiteral("offers"), QStringLiteral("tax_groups"), QStringLiteral("offline_orders"),
        QString::fromLatin1(kSyncMetadata), QStringLiteral("print_records"),
        QStringLiteral("kot_item_status"), QStringLiteral("aggregator_orders"),
        QStringLiteral("dining_sections"), QStringLiteral("dining_tables"),
        QStringLiteral("item_stocks"), QString::fromLatin1(kCredentials),
        QString::fromLatin1(kBranchSettings), QString::fromLatin1(kSpecialGroups)};
    co_await clearBoxes(order);
    qInfo().noquote() << "LocalStore: all data cleared for the demo reset";
}
