// Consoles, the debugger check and the COM apartment of the UI thread.
//
// A Linux process inherits its standard streams: it "has the parent's console" when one of
// them is a terminal. It cannot make a console of its own, so AllocConsole fails and the
// streams stay as they are.

#include "layer_state.h"
#include "trace.h"

#include <objbase.h>

#include <fstream>
#include <string>
#include <unistd.h>

using namespace win32layer;

extern "C" {

BOOL WINAPI AttachConsole(DWORD)
{
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL WINAPI AllocConsole(void)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI FreeConsole(void)
{
    return TRUE;
}

BOOL WINAPI IsDebuggerPresent(void)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0 ? TRUE : FALSE;
    }
    return FALSE;
}

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD dwCoInit)
{
    LayerState &state = LayerState::instance();
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (state.comInitCount > 0 && state.comModel != model)
        return RPC_E_CHANGED_MODE;
    state.comModel = model;
    ++state.comInitCount;
    trace({{"call", "CoInitializeEx"}, {"apartment", model ? "single" : "multi"}});
    return state.comInitCount == 1 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void)
{
    LayerState &state = LayerState::instance();
    if (state.comInitCount > 0)
        --state.comInitCount;
    trace({{"call", "CoUninitialize"}});
}

} // extern "C"
