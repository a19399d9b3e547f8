#pragma once

// The thread's COM apartment, for Linux. Nothing here uses COM objects; the layer keeps
// the initialisation count and the apartment model so that the calls pair up as on
// Windows.

#include <windows.h>

typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
} COINIT;

#ifdef __cplusplus
extern "C" {
#endif

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize(void);

#ifdef __cplusplus
}
#endif
