/*
 * Passes a window's Qt events on to the layer, as messages to the window procedure or as calls to
 * its change hooks. Until the window's record exists and is marked created, events get Qt's
 * default handling alone.
 */
#include "backing_window.h"

#include "layer_state.h"

#include <QEvent>
#include <QScreen>

namespace win32layer {

BackingWindow::BackingWindow(HWND handle, QWindow *parent)
    : QWindow(parent)
    , m_handle(handle)
{
    connect(this, &QWindow::screenChanged, this,
        [handle](QScreen *screen) { onQtScreenChanged(handle, screen); });
}

bool BackingWindow::event(QEvent *event)
{
    // A guard object, so that each return path below lowers the depth again, also when events
    // nest.
    struct Depth
    {
        int &depth;
        explicit Depth(int &d)
            : depth(d)
        {
            ++depth;
        }
        ~Depth() { --depth; }
    } depth(m_eventDepth);

    WindowRecord *record = LayerState::instance().find(m_handle);
    if (!record || !record->created)
        return QWindow::event(event);

    switch (event->type()) {
    case QEvent::Close:
        // Windows asks the window procedure; its default answer destroys the window.
        event->ignore();
        SendMessageW(m_handle, WM_CLOSE, 0, 0);
        return true;
    case QEvent::Resize:
    case QEvent::Move: {
        // Qt handles the event first; the hook runs after that.
        const bool handled = QWindow::event(event);
        onQtGeometryChanged(m_handle);
        return handled;
    }
    case QEvent::ThemeChange:
        SendMessageW(m_handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        return QWindow::event(event);
    default:
        return QWindow::event(event);
    }
}

} // namespace win32layer
