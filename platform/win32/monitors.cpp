// Monitors are Qt's screens; DPI is the screen's logical DPI times its device pixel ratio.

#include "layer_state.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <vector>

using namespace win32layer;

namespace win32layer {

// Screens come and go; a monitor handle is an index into this list and never reused.
std::vector<QPointer<QScreen>> &knownScreens()
{
    // A QPointer turns null when its screen is deleted. The slot remains, so an old handle leads
    // to null instead of a dangling pointer, and later handles keep their index.
    static std::vector<QPointer<QScreen>> screens;
    return screens;
}

HMONITOR monitorForScreen(QScreen *screen)
{
    if (!screen)
        return nullptr;
    auto &screens = knownScreens();
    for (size_t i = 0; i < screens.size(); ++i) {
        // The slot of a deleted screen holds null and cannot match here, since a null screen was
        // turned away above. A new screen is therefore appended even if it was allocated at the
        // address of an old one.
        if (screens[i] == screen)
            return reinterpret_cast<HMONITOR>(i + 1);
    }
    screens.emplace_back(screen);
    // The size after the append is the one-based handle: the first screen gets 1, and null is left
    // to mean no monitor.
    return reinterpret_cast<HMONITOR>(screens.size());
}

QScreen *screenForMonitor(HMONITOR monitor)
{
    const auto index = reinterpret_cast<uintptr_t>(monitor);
    auto &screens = knownScreens();
    if (index == 0 || index > screens.size())
        return nullptr;
    return screens[index - 1];
}

} // namespace win32layer

extern "C" {

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    if (!qGuiApp)
        return nullptr;
    return monitorForScreen(screenAtPhysical({pt.x, pt.y}, dwFlags));
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    WindowRecord *record = LayerState::instance().find(hwnd);
    if (!record) {
        // For an unknown window both other defaults, nearest and primary, come down to the primary
        // screen, as there is no position to measure from. The last error is not set.
        if (dwFlags == MONITOR_DEFAULTTONULL || !qGuiApp)
            return nullptr;
        return monitorForScreen(QGuiApplication::primaryScreen());
    }
    return monitorForScreen(screenOfRecord(*record));
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    QScreen *screen = screenForMonitor(hMonitor);
    // The caller must fill in cbSize beforehand. A larger structure is accepted, but the fields
    // beyond MONITORINFO are left untouched.
    if (!screen || !lpmi || lpmi->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QRect full = physicalScreenRect(screen);
    const qreal ratio = screen->devicePixelRatio();
    const QRect available = screen->availableGeometry();
    const QPoint origin = screen->geometry().topLeft();
    lpmi->rcMonitor
        = {full.left(), full.top(), full.left() + full.width(), full.top() + full.height()};
    // The screen's origin is kept as it is and just the offset from it is scaled. With an origin
    // of 1920, an available area starting at 1970 and a ratio of 2, left is 1920 + 50 * 2 = 2020.
    const int left = origin.x() + qRound((available.x() - origin.x()) * ratio);
    const int top = origin.y() + qRound((available.y() - origin.y()) * ratio);
    lpmi->rcWork = {left, top, left + qRound(available.width() * ratio),
        top + qRound(available.height() * ratio)};
    lpmi->dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

} // extern "C"
