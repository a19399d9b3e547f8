#pragma once

// Splitting a command line into arguments, by the rules of the Windows C runtime.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The result is one block that LocalFree releases; *pNumArgs receives the count.
LPWSTR *WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int *pNumArgs);

#ifdef __cplusplus
}
#endif
