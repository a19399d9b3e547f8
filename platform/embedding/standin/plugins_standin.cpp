// Stand-ins of the native plugins' registration entry points for Windows builds of the host
// made without the plugin libraries: each accepts its registrar and registers nothing.

struct KioskPluginRegistrar;
typedef struct KioskPluginRegistrar *KioskPluginRegistrarRef;

#define KIOSK_STANDIN_PLUGIN(name)                                                                 \
    extern "C" __declspec(dllexport) void name(KioskPluginRegistrarRef)                            \
    { }

KIOSK_STANDIN_PLUGIN(RegisterAppLinksPlugin)
KIOSK_STANDIN_PLUGIN(RegisterAutoUpdaterPlugin)
KIOSK_STANDIN_PLUGIN(RegisterNotificationsPlugin)
KIOSK_STANDIN_PLUGIN(RegisterConnectivityPlugin)
KIOSK_STANDIN_PLUGIN(RegisterPosPrinterPlugin)
KIOSK_STANDIN_PLUGIN(RegisterSecureStoragePlugin)
KIOSK_STANDIN_PLUGIN(RegisterGeolocationPlugin)
KIOSK_STANDIN_PLUGIN(RegisterPermissionsPlugin)
KIOSK_STANDIN_PLUGIN(RegisterBluetoothPrintingPlugin)
KIOSK_STANDIN_PLUGIN(RegisterScreenInfoPlugin)
KIOSK_STANDIN_PLUGIN(RegisterSystemTrayPlugin)
KIOSK_STANDIN_PLUGIN(RegisterUrlLauncherPlugin)
KIOSK_STANDIN_PLUGIN(RegisterWindowManagerPlugin)
KIOSK_STANDIN_PLUGIN(RegisterWindowSizePlugin)
