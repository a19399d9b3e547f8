/*
 * Keeps the native plugins in one table and registers them by walking it. The overload that takes
 * an engine wraps the engine's registrar lookup in a callback and hands on to the general
 * overload, which does the walking, so plugins are registered in table order by either route.
 */
#include "native_plugins.h"

#include "platform/plugins/plugins.h"

namespace {

struct NativePlugin
{
    const char *registrarName;
    void (*registerWith)(KioskPluginRegistrarRef registrar);
};

// The registration order.
constexpr NativePlugin kNativePlugins[] = {
    {"AppLinksPlugin", RegisterAppLinksPlugin},
    {"AutoUpdaterPlugin", RegisterAutoUpdaterPlugin},
    {"NotificationsPlugin", RegisterNotificationsPlugin},
    {"ConnectivityPlugin", RegisterConnectivityPlugin},
    {"PosPrinterPlugin", RegisterPosPrinterPlugin},
    {"SecureStoragePlugin", RegisterSecureStoragePlugin},
    {"GeolocationPlugin", RegisterGeolocationPlugin},
    {"PermissionsPlugin", RegisterPermissionsPlugin},
    {"BluetoothPrintingPlugin", RegisterBluetoothPrintingPlugin},
    {"ScreenInfoPlugin", RegisterScreenInfoPlugin},
    {"SystemTrayPlugin", RegisterSystemTrayPlugin},
    {"UrlLauncherPlugin", RegisterUrlLauncherPlugin},
    {"WindowManagerPlugin", RegisterWindowManagerPlugin},
    {"WindowSizePlugin", RegisterWindowSizePlugin},
};

} // namespace

void RegisterNativePlugins(KioskEngineRef engine)
{
    // The lambda captures nothing, so it converts to the plain function pointer; the engine
    // travels as the context and is cast back inside.
    RegisterNativePlugins(
        [](void *context, const char *name) {
            return KioskEngineGetPluginRegistrar(static_cast<KioskEngineRef>(context), name);
        },
        engine);
}

void RegisterNativePlugins(
    KioskPluginRegistrarRef (*registrarFor)(void *context, const char *name), void *context)
{
    for (const NativePlugin &plugin : kNativePlugins)
        plugin.registerWith(registrarFor(context, plugin.registrarName));
}
