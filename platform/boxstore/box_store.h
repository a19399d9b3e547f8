#pragma once

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_key.h"

#include <QString>

#include <exception>
#include <map>
#include <memory>

namespace platform {

class BoxCipher;

// The process's boxes: one folder, boxes looked up by name among the open ones. Every call is
// synchronous and raises BoxStoreError (BoxNotOpenError for a box that is not open).
//
// A box may be opened ahead on the global thread pool (openAhead); it joins the open ones only
// on the store's own thread, when a call first asks for it by name. Such a call waits only for
// an open a pool thread is running: one not yet started is taken back and done by the call.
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

    // Opening an open box does nothing. A box opened ahead is the one given; when its opening
    // ahead failed, this raises what that opening raised (once: the next call opens again).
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

    // Starts opening the box on a pool thread, as openBox would with the same arguments. Does
    // nothing when the box is open or being opened ahead, or when the store has no folder.
    // Never raises: what the opening raises waits for the box's next openBox.
    void openAhead(const QString &name, BoxValueType valueType = BoxValueType::any,
        std::shared_ptr<const BoxCipher> cipher = {}, Box::Check check = Box::Check::atOpen);

private:
    struct Ahead;
    // What to do with an opening ahead that no pool thread has started.
    enum class Unstarted { openHere, leave };
    // Ends the opening ahead of `name`, if any: waits for it when a pool thread runs it. With
    // `keep`, the box joins the open ones (or its failure waits for openBox); otherwise it is
    // closed and its failure forgotten.
    void settle(const QString &name, Unstarted unstarted, bool keep) const;
    void settleAll() const;

    QString m_folder;
    // Calls that only look (isBoxOpen, holdsLock) still settle a box opened ahead.
    mutable std::map<QString, std::unique_ptr<Box>> m_boxes;
    mutable std::map<QString, std::shared_ptr<Ahead>> m_ahead;
    mutable std::map<QString, std::exception_ptr> m_aheadFailures;
};

} // namespace platform
