#pragma once

#include <QByteArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <utility>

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

// Whether nothing below `window`'s content moves any more: every entrance (EntranceItem) has
// risen into place and is opaque, and every popup (dialog, bottom sheet) is either fully open
// or gone (no enter or exit transition running). Tests wait on it before they tap what just
// appeared, instead of sleeping for the length of an animation.
inline bool motionSettled(QQuickItem *item)
{
    if (QByteArray(item->metaObject()->className()).startsWith("EntranceItem")) {
        const QList<QQuickItem *> children = item->childItems();
        if (!children.isEmpty()
            && (children.first()->opacity() < 1.0 || children.first()->y() != 0.0))
            return false;
    }
    // A popup is a QObject child of the item that made it, not an item of the tree.
    for (QObject *child : item->children()) {
        if (child->inherits("QQuickPopup")
            && child->property("visible").toBool() != child->property("opened").toBool())
            return false;
    }
    for (QQuickItem *child : item->childItems()) {
        if (!motionSettled(child))
            return false;
    }
    return true;
}

inline bool motionSettled(QQuickWindow *window)
{
    return window && motionSettled(window->contentItem());
}

// Waits until the items of `window` are laid out (no polish pending) and nothing moves
// (motionSettled); false when that takes longer than `timeoutMs`.
inline bool waitUntilStill(QQuickWindow *window, int timeoutMs = 5000)
{
    return QQuickTest::qWaitForPolish(window, timeoutMs)
        && QTest::qWaitFor([window] { return motionSettled(window); }, timeoutMs);
}

// Waits until `window` has drawn its next frame (it is asked for one), so that a test that
// watches something move looks again once per frame instead of sleeping.
inline bool nextFrame(QQuickWindow *window, int timeoutMs = 1000)
{
    if (!window)
        return false;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait(timeoutMs);
}

// Waits until `item` stands in the same place of the window for `frames` frames in a row
// (pages slide in, sheets rise, the keyboard slides up); false after `timeoutMs`.
inline bool standsStill(QQuickItem *item, int frames = 1, int timeoutMs = 5000)
{
    const auto place = [item] {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    QRectF last = place();
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            nextFrame(item->window());
            const QRectF now = place();
            still = now == std::exchange(last, now) ? still + 1 : 0;
            return still >= frames;
        },
        timeoutMs);
}

} // namespace kiosktest
