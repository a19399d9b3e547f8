#pragma once

// The C interface of the user-interface engine's embedding library, as a host program uses
// it: create an engine from a start-up description, give it a view inside a native window,
// pass it top-level window messages, and hand out plugin registrars.
//
// Wide texts are wchar_t: UTF-16 on Windows, UTF-32 on Linux (see the Win32 layer's
// windows.h). Relative paths are relative to the folder of the running program.

#include <windows.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/plugins/plugins.h"

#if defined(_WIN32)
#if defined(KIOSK_EMBEDDING_BUILD)
#define KIOSK_EMBEDDING_API __declspec(dllexport)
#else
#define KIOSK_EMBEDDING_API __declspec(dllimport)
#endif
#else
#define KIOSK_EMBEDDING_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KioskEngine *KioskEngineRef;
typedef struct KioskViewController *KioskViewControllerRef;
typedef struct KioskView *KioskViewRef;

// What the engine is started from.
typedef struct
{
    const wchar_t *assets_path; // folder of the asset bundle
    const wchar_t *icu_data_path; // ICU data file
    const wchar_t *aot_library_path; // the application module
    const char *entrypoint; // null or empty: the module's default entry
    int entrypoint_argc;
    const char **entrypoint_argv; // UTF-8
    // Reserved for the renderer and the frame scheduler; 0 asks for the defaults.
    int32_t render_option;
    int32_t scheduling_option;
} KioskEngineProperties;

// Null when the application module or the asset bundle cannot be loaded.
KIOSK_EMBEDDING_API KioskEngineRef KioskEngineCreate(const KioskEngineProperties *properties);
// Only for an engine that no view controller owns.
KIOSK_EMBEDDING_API bool KioskEngineDestroy(KioskEngineRef engine);

// Starts the engine and gives it a view of the given size in physical pixels. The
// controller owns the engine from here on, also when creation fails (null result).
KIOSK_EMBEDDING_API KioskViewControllerRef KioskViewControllerCreate(
    int width, int height, KioskEngineRef engine);
// Shuts the engine down and releases the view and the engine.
KIOSK_EMBEDDING_API void KioskViewControllerDestroy(KioskViewControllerRef controller);
KIOSK_EMBEDDING_API KioskEngineRef KioskViewControllerGetEngine(KioskViewControllerRef controller);
KIOSK_EMBEDDING_API KioskViewRef KioskViewControllerGetView(KioskViewControllerRef controller);
KIOSK_EMBEDDING_API void KioskViewControllerForceRedraw(KioskViewControllerRef controller);
// Lets the engine see a message of the top-level window that holds its view first. Returns
// true, with *result set, when the engine has handled it.
KIOSK_EMBEDDING_API bool KioskViewControllerHandleTopLevelWindowProc(
    KioskViewControllerRef controller, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
    LRESULT *result);

// The native window of the view, to be made a child of the host's window.
KIOSK_EMBEDDING_API HWND KioskViewGetHWND(KioskViewRef view);

KIOSK_EMBEDDING_API void KioskEngineReloadSystemFonts(KioskEngineRef engine);
// Calls callback(user_data) once, on the platform thread, after the next frame is drawn.
KIOSK_EMBEDDING_API void KioskEngineSetNextFrameCallback(
    KioskEngineRef engine, void (*callback)(void *), void *user_data);
KIOSK_EMBEDDING_API KioskPluginRegistrarRef KioskEngineGetPluginRegistrar(
    KioskEngineRef engine, const char *plugin_name);

// Dots per inch of a monitor, 96 being 100 %.
KIOSK_EMBEDDING_API UINT KioskGetDpiForMonitor(HMONITOR monitor);
// Makes the engine's own output follow the process's standard streams again after the host
// has reopened them (for instance on a new console).
KIOSK_EMBEDDING_API void KioskResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
