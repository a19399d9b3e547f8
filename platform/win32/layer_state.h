#pragma once

// Internal to the Win32 layer: what the layer knows of window classes, windows and the
// message queue of the one UI thread.

#include "backing_window.h"

#include <windows.h>

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEventLoop;
class QScreen;

namespace win32layer {

struct WindowClass
{
    std::wstring name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    ATOM atom = 0;
};

struct WindowRecord
{
    HWND handle = nullptr;
    std::wstring className; // empty for a window that the layer did not create
    WNDPROC procedure = nullptr; // null: DefWindowProcW
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;

    QPointer<QWindow> window;
    std::unique_ptr<BackingWindow> backing; // null for a wrapped (foreign) window

    // Physical pixels: screen coordinates for a top-level window, the parent's client
    // coordinates for a child. Qt keeps integer device-independent pixels, so this is the
    // exact value that the program set; it follows Qt when Qt moves the window itself.
    RECT rect {};
    QSize lastReportedSize {-1, -1};
    QPoint lastReportedPosition {INT32_MIN, INT32_MIN};
    UINT dpi = 96;

    bool created = false; // creation messages done: Qt events are now forwarded
    bool destroying = false;
    bool active = false;
    bool nonClientDpiScaling = false;
    // Qt changes a window's screen in the middle of applying a new geometry; the DPI change
    // is reported once the geometry is in place, so that the program's answer is not undone.
    int applyingGeometry = 0;
    bool dpiChangePending = false;
    std::map<DWORD, std::vector<BYTE>> dwmAttributes;
};

class LayerState
{
public:
    static LayerState &instance();

    std::map<std::wstring, WindowClass> classes; // by lower-case name
    ATOM nextAtom = 0xC000;

    WindowRecord *find(HWND handle);
    WindowRecord *findByWindow(const QWindow *window);
    HWND addWindow(std::unique_ptr<WindowRecord> record);
    // Drops the record; the caller has already dealt with its QWindow.
    std::unique_ptr<WindowRecord> takeWindow(HWND handle);
    std::vector<HWND> topLevelWindows() const;
    bool classHasWindows(const std::wstring &lowerName) const;
    size_t windowCount() const { return m_windows.size(); }

    // Message queue of the UI thread.
    std::deque<MSG> queue;
    std::optional<int> quitCode;
    QEventLoop *waitingLoop = nullptr;
    bool wokenByPost = false;
    std::optional<int> applicationExitCode;

    HWND focus = nullptr;

    // COM apartment of the UI thread.
    int comInitCount = 0;
    DWORD comModel = 0;

    void watchFocus();

private:
    LayerState() = default;
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> m_windows;
    uintptr_t m_nextHandle = 0x10010;
    bool m_watchingFocus = false;
};

std::wstring lowerAscii(std::wstring text);
QString toQString(LPCWSTR text);
std::wstring toWide(const QString &text);
std::string toUtf8(LPCWSTR text);

// Coordinates: Qt keeps each screen's origin in device-independent pixels equal to its
// physical origin, and scales distances from there by the screen's device pixel ratio.
QRect physicalScreenRect(const QScreen *screen);
QScreen *screenAtPhysical(QPoint point, DWORD fallback);
UINT dpiOf(const QScreen *screen);
QRect toQtRect(const WindowRecord &record, const RECT &physical);
RECT toPhysicalRect(const WindowRecord &record, const QRect &logical);
// The record's rectangle, brought up to date when Qt has moved or sized the window itself.
RECT currentRect(WindowRecord &record);
void applyRect(WindowRecord &record, const RECT &physical);
QScreen *screenOfRecord(const WindowRecord &record);

// Called by the backing window for Qt's own events.
void onQtGeometryChanged(HWND handle);
void onQtScreenChanged(HWND handle, QScreen *screen);
void sendDpiChanged(HWND handle);
void reportSizeAndPosition(HWND handle);

void destroyForeignRecord(HWND handle);

// Resources and monitors, as handles.
QIcon iconForHandle(HICON icon);
Qt::CursorShape cursorForHandle(HCURSOR cursor);
HMONITOR monitorForScreen(QScreen *screen);
QScreen *screenForMonitor(HMONITOR monitor);

} // namespace win32layer
