#pragma once

#include <QQuickItem>
#include <QString>

namespace kiosktest {

// The item named `name` in the item tree below `from` (itself included). Repeater delegates
// and popup contents are items of their parents, not QObject children, so findChild misses
// them. With `visibleOnly`, hidden branches are skipped.
inline QQuickItem *findItem(QQuickItem *from, const QString &name, bool visibleOnly = false)
{
    if (!from || (visibleOnly && !from->isVisible()))
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

} // namespace kiosktest
