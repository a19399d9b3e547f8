#pragma once

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_key.h"

#include <QString>

#include <map>
#include <memory>

namespace platform {

class BoxCipher;

// The process's boxes: one folder, boxes looked up by name among the open ones. Every call is
// synchronous and raises BoxStoreError (BoxNotOpenError for a box that is not open).
class BoxStore
{
public:
    BoxStore() = default;
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // The one store of the process.
    static BoxStore &instance();

    // The folder for boxes opened from now on.
    void init(const QString &folder);
    QString folder() const { return m_folder; }

    // Opening an open box does nothing.
    Box &openBox(const QString &name, BoxValueType valueType = BoxValueType::any,
        std::shared_ptr<const BoxCipher> cipher = {}, Box::Check check = Box::Check::atOpen);
    bool isBoxOpen(const QString &name) const;
    Box &box(const QString &name);
    void closeBox(const QString &name);
    void closeAll();
    // Closes the box when it is open and removes its database, its write-ahead files and
    // its lock file.
    void deleteBoxFromDisk(const QString &name);

    // True when the lock file at `path` belongs to a box that this store holds open.
    bool holdsLock(const QString &path) const;

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<Box>> m_boxes;
};

} // namespace platform
