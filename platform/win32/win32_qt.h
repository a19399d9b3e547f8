#pragma once

// What Linux code around the Win32 layer needs beyond the Win32 calls themselves: the
// engine embedding (to hand its Qt view out as a window handle), the program's main(), and
// tests that look at what the program did.

#include <windows.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

class QScreen;
class QWindow;

namespace win32qt {

// The QWindow behind a window handle, or null.
QWindow *windowFromHandle(HWND window);
// The handle of a QWindow. A window that the layer did not create is wrapped with the
// given style: it takes part in parenting, geometry, focus and visibility, has no window
// procedure, and stays owned by whoever made it (its handle goes when it is deleted).
HWND handleFromWindow(QWindow *window, DWORD style = WS_CHILD | WS_VISIBLE);

QScreen *screenFromMonitor(HMONITOR monitor);
HMONITOR monitorFromScreen(QScreen *screen);
// Dots per inch of a screen as Windows counts them: Qt's logical DPI times the device pixel
// ratio (96 is 100 %).
UINT dpiOfScreen(QScreen *screen);

// Replaces the process command line that GetCommandLineW returns (normally built from the
// process's own arguments); each argument is UTF-8 bytes.
void setCommandLine(const std::vector<std::string> &arguments);

// The code that the application ended the event loop with (QCoreApplication::exit) while
// the message loop waited, if it did.
std::optional<int> applicationExitCode();

// From now on, when the display goes away (the X server ends), the program's windows are
// destroyed as they are when a Windows session ends, and the process ends with the code
// the program posted (0 when it posted none) instead of Qt's own abrupt exit. For main().
void endWithTheProgramWhenTheDisplayGoes();
// From now on, SIGTERM, SIGINT and SIGHUP ask every top-level window to close (WM_CLOSE), as a
// window manager's close does, so the program ends through its message loop and its own
// shutdown. For main().
void endWithTheProgramOnTermination();

// Values the program set on a window.
std::optional<std::vector<BYTE>> windowAttribute(HWND window, DWORD attribute);
bool nonClientDpiScalingEnabled(HWND window);
int comInitialisationCount();
// Windows that exist, wrapped ones included.
size_t liveWindowHandleCount();

// Appends a line to the diagnostic trace (see KIOSK_WIN32_TRACE).
void trace(const nlohmann::ordered_json &event);

} // namespace win32qt
