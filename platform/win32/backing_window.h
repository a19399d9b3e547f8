#pragma once

#include <windows.h>

#include <QWindow>

namespace win32layer {

// The QWindow behind a window that the layer created. It turns Qt's events into the
// window messages a Win32 program expects: a close request becomes WM_CLOSE (the window
// procedure decides, DefWindowProcW destroys), geometry changes become WM_SIZE/WM_MOVE,
// a screen of another DPI becomes WM_DPICHANGED and a theme change becomes
// WM_DWMCOLORIZATIONCOLORCHANGED.
class BackingWindow : public QWindow
{
public:
    explicit BackingWindow(HWND handle, QWindow *parent = nullptr);

    HWND handle() const { return m_handle; }
    // Non-zero while one of this window's events is being handled: the window must then
    // be deleted later, not at once.
    int eventDepth() const { return m_eventDepth; }

protected:
    bool event(QEvent *event) override;

private:
    HWND m_handle;
    int m_eventDepth = 0;
};

} // namespace win32layer
