#include "platform/boxstore/box_store.h"

#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

BoxStore::~BoxStore() = default;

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
    if (auto found = m_boxes.find(name); found != m_boxes.end())
        return *found->second;
    if (m_folder.isEmpty())
        throw BoxStoreError("The box store has no folder: call init first");
    auto box = Box::open(m_folder, name, valueType, std::move(cipher), check);
    Box &opened = *box;
    m_boxes.emplace(name, std::move(box));
    return opened;
}

bool BoxStore::isBoxOpen(const QString &name) const
{
    return m_boxes.contains(name);
}

Box &BoxStore::box(const QString &name)
{
    auto found = m_boxes.find(name);
    if (found == m_boxes.end())
        throw BoxNotOpenError("Box \"" + name.toStdString() + "\" is not open");
    return *found->second;
}

void BoxStore::closeBox(const QString &name)
{
    m_boxes.erase(name);
}

void BoxStore::closeAll()
{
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
    for (const auto &[name, box] : m_boxes) {
        if (QFileInfo(box->lockPath()).absoluteFilePath() == wanted)
            return true;
    }
    return false;
}

} // namespace platform
