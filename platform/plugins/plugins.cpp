// Registration entry points of the native plugins on Linux. Each plugin object is kept by the
// engine of the registrar it was registered with, and released with that engine.

#include "platform/plugins/plugins.h"

#include "platform/engine/engine.h"
#include "platform/plugins/connectivity_plugin.h"
#include "platform/plugins/geolocation_plugin.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "platform/plugins/screen_info_plugin.h"
#include "platform/plugins/system_tray_plugin.h"
#include "platform/plugins/url_launcher_plugin.h"
#include "platform/plugins/window_manager_plugin.h"
#include "platform/plugins/window_size_plugin.h"

#include <memory>

namespace {

platform::PluginRegistrar *registrarOf(KioskPluginRegistrarRef ref)
{
    return reinterpret_cast<platform::PluginRegistrar *>(ref);
}

void keep(platform::PluginRegistrar *registrar, std::unique_ptr<QObject> plugin)
{
    if (registrar->engine()) {
        registrar->engine()->keepPluginObject(std::move(plugin));
        return;
    }
    // A registrar without an engine serves the process-wide messenger for the whole run.
    static std::vector<std::unique_ptr<QObject>> processWide;
    processWide.push_back(std::move(plugin));
}

} // namespace

extern "C" {

// Opening the kiosk from links: no application code uses it; registering it is all it does.
void RegisterAppLinksPlugin(KioskPluginRegistrarRef)
{ }

// The automatic updater: the application's own updater reads the feed, verifies and unpacks
// the download and starts the installer itself, so this plugin answers no channel.
void RegisterAutoUpdaterPlugin(KioskPluginRegistrarRef)
{ }

// System notifications: no application code uses them.
void RegisterNotificationsPlugin(KioskPluginRegistrarRef)
{ }

void RegisterConnectivityPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref))
        keep(registrar, std::make_unique<platform::ConnectivityPlugin>(registrar->messenger()));
}

void RegisterPosPrinterPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref))
        keep(registrar, std::make_unique<platform::PosPrinterPlugin>(registrar->messenger()));
}

// Secure storage is reached through its own interface in the application (system keyring or
// the owner-only file of headless kiosks); the plugin has nothing to answer on a channel.
void RegisterSecureStoragePlugin(KioskPluginRegistrarRef)
{ }

// Location services for the branch details screen; a machine without them answers that they
// are off.
void RegisterGeolocationPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref))
        keep(registrar, std::make_unique<platform::GeolocationPlugin>(registrar->messenger()));
}

// Permission requests: no application code uses them.
void RegisterPermissionsPlugin(KioskPluginRegistrarRef)
{ }

// Bluetooth thermal printing: the Bluetooth transport talks over a channel of its own that no
// native side answers, so printing over Bluetooth reports failure.
void RegisterBluetoothPrintingPlugin(KioskPluginRegistrarRef)
{ }

void RegisterScreenInfoPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref)) {
        keep(registrar,
            std::make_unique<platform::ScreenInfoPlugin>(
                registrar->messenger(), registrar->engine()));
    }
}

// The system-tray icon that the printer settings put up; without a tray on the system its
// calls answer an error and the page goes on without one.
void RegisterSystemTrayPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref))
        keep(registrar, std::make_unique<platform::SystemTrayPlugin>(registrar->messenger()));
}

void RegisterUrlLauncherPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref))
        keep(registrar, std::make_unique<platform::UrlLauncherPlugin>(registrar->messenger()));
}

void RegisterWindowManagerPlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref)) {
        keep(registrar,
            std::make_unique<platform::WindowManagerPlugin>(
                registrar->messenger(), registrar->engine()));
    }
}

void RegisterWindowSizePlugin(KioskPluginRegistrarRef ref)
{
    if (platform::PluginRegistrar *registrar = registrarOf(ref)) {
        keep(registrar,
            std::make_unique<platform::WindowSizePlugin>(
                registrar->messenger(), registrar->engine()));
    }
}

} // extern "C"
