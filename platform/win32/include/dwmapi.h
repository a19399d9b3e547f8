#pragma once

// Desktop Window Manager attributes of a window, for Linux: the layer keeps the values
// that the program sets, so that they can be read back; the Linux window manager draws
// the title bar itself.

#include <windows.h>

enum DWMWINDOWATTRIBUTE {
    DWMWA_NCRENDERING_ENABLED = 1,
    DWMWA_USE_IMMERSIVE_DARK_MODE = 20,
    DWMWA_WINDOW_CORNER_PREFERENCE = 33,
};

#ifdef __cplusplus
extern "C" {
#endif

HRESULT WINAPI DwmSetWindowAttribute(
    HWND hwnd, DWORD dwAttribute, LPCVOID pvAttribute, DWORD cbAttribute);
HRESULT WINAPI DwmGetWindowAttribute(
    HWND hwnd, DWORD dwAttribute, PVOID pvAttribute, DWORD cbAttribute);

#ifdef __cplusplus
}
#endif
