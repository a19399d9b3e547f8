#pragma once

// Registration entry points of the native plugins. The host program registers each with
// the engine's registrar of the same name, in the order listed here.

#ifdef _WIN32
#define KIOSK_PLUGIN_EXPORT __declspec(dllimport)
#else
#define KIOSK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque registrar handle handed out by the engine embedding API.
typedef struct KioskPluginRegistrar *KioskPluginRegistrarRef;

KIOSK_PLUGIN_EXPORT void RegisterAppLinksPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterAutoUpdaterPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterNotificationsPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterConnectivityPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterPosPrinterPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterSecureStoragePlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterGeolocationPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterPermissionsPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterBluetoothPrintingPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterScreenInfoPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterSystemTrayPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterUrlLauncherPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterWindowManagerPlugin(KioskPluginRegistrarRef registrar);
KIOSK_PLUGIN_EXPORT void RegisterWindowSizePlugin(KioskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

// Registrar names, one per plugin, in registration order.
#define KIOSK_PLUGIN_NAMES                                                                         \
    "AppLinksPlugin", "AutoUpdaterPlugin", "NotificationsPlugin", "ConnectivityPlugin",            \
        "PosPrinterPlugin", "SecureStoragePlugin", "GeolocationPlugin", "PermissionsPlugin",       \
        "BluetoothPrintingPlugin", "ScreenInfoPlugin", "SystemTrayPlugin", "UrlLauncherPlugin",    \
        "WindowManagerPlugin", "WindowSizePlugin"
