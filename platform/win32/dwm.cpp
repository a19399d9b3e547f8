// Window attributes of the desktop window manager. The layer keeps what the program sets,
// so that it can be read back (DwmGetWindowAttribute, or the trace); on Linux the window
// manager draws the title bar and has no use for them.

#include "layer_state.h"
#include "trace.h"

#include <dwmapi.h>

#include <cstring>

using namespace win32layer;

extern "C" {

HRESULT WINAPI DwmSetWindowAttribute(
    HWND hwnd, DWORD dwAttribute, LPCVOID pvAttribute, DWORD cbAttribute)
{
    WindowRecord *record = LayerState::instance().find(hwnd);
    if (!record)
        return E_HANDLE;
    if (!pvAttribute)
        return E_POINTER;
    if (dwAttribute == DWMWA_USE_IMMERSIVE_DARK_MODE && cbAttribute != sizeof(BOOL))
        return E_INVALIDARG;
    const auto *bytes = static_cast<const BYTE *>(pvAttribute);
    record->dwmAttributes[dwAttribute] = std::vector<BYTE>(bytes, bytes + cbAttribute);
    nlohmann::ordered_json event = {{"call", "DwmSetWindowAttribute"}, {"attribute", dwAttribute}};
    if (cbAttribute == sizeof(BOOL)) {
        BOOL value = FALSE;
        std::memcpy(&value, pvAttribute, sizeof value);
        event["value"] = value;
    }
    trace(event);
    return S_OK;
}

HRESULT WINAPI DwmGetWindowAttribute(
    HWND hwnd, DWORD dwAttribute, PVOID pvAttribute, DWORD cbAttribute)
{
    WindowRecord *record = LayerState::instance().find(hwnd);
    if (!record)
        return E_HANDLE;
    if (!pvAttribute)
        return E_POINTER;
    const auto it = record->dwmAttributes.find(dwAttribute);
    if (it == record->dwmAttributes.end() || it->second.size() != cbAttribute)
        return E_INVALIDARG;
    std::memcpy(pvAttribute, it->second.data(), cbAttribute);
    return S_OK;
}

} // extern "C"
