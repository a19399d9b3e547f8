// The engine embedding on Linux: the C interface over platform::Engine, whose Qt Quick view
// becomes a child window of the host's window through the Win32 layer.

#include "platform/embedding/engine_embedding.h"

#include "platform/engine/engine.h"
#include "platform/win32/win32_qt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

#include <cstdio>
#include <iostream>
#include <memory>

// The object behind the C handle. It owns the engine, so deleting the handle ends the engine too.
struct KioskEngine
{
    std::unique_ptr<platform::Engine> engine;
};

// Borrows the engine that the surrounding controller owns; it is never freed by itself.
struct KioskView
{
    platform::Engine *engine = nullptr;
};

// Owns the engine and embeds the view, so a view handle is an address inside this object and dies
// with it.
struct KioskViewController
{
    std::unique_ptr<KioskEngine> engine;
    KioskView view;
};

namespace {

// Relative paths are taken from the folder of the running program, and a backslash is a
// folder separator, as the host describes its data folder the Windows way.
QString resolvedPath(const wchar_t *path)
{
    // A null or empty path stays empty and is not turned into the program folder, so the existence
    // checks in KioskEngineCreate reject it.
    if (!path || !*path)
        return {};
    QString text = QString::fromWCharArray(path);
    text.replace(u'\\', u'/');
    // With the program in /opt/kiosk, "data\assets" becomes "data/assets" and then
    // "/opt/kiosk/data/assets". The separators must be replaced first, since Qt on Linux takes a
    // backslash for an ordinary character.
    if (QFileInfo(text).isRelative())
        text = QDir(QCoreApplication::applicationDirPath()).filePath(text);
    return QDir::cleanPath(text);
}

} // namespace

extern "C" {

// Translates the C description into an EngineProject, checks that the bundle folder and the module
// file exist, and hands the caller an owning handle. The engine is not run here;
// KioskViewControllerCreate does that.
KioskEngineRef KioskEngineCreate(const KioskEngineProperties *properties)
{
    if (!properties)
        return nullptr;
    // This comes before the paths are resolved, because applicationDirPath needs an application
    // object.
    platform::Engine::ensureApplication();

    platform::EngineProject project;
    project.assetsPath = resolvedPath(properties->assets_path);
    project.icuDataPath = resolvedPath(properties->icu_data_path);
    project.aotLibraryPath = resolvedPath(properties->aot_library_path);
    project.entrypoint = QString::fromUtf8(properties->entrypoint ? properties->entrypoint : "");
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        const char *argument
            = properties->entrypoint_argv ? properties->entrypoint_argv[i] : nullptr;
        // A null argument becomes an empty text and is not skipped, so later arguments keep their
        // positions.
        project.entrypointArguments << QString::fromUtf8(argument ? argument : "");
    }
    project.option1 = properties->render_option;
    project.option2 = properties->scheduling_option;

    // Qt needs no ICU data file of its own; the module and its assets must be there.
    if (!QFileInfo(project.assetsPath).isDir()) {
        qWarning().noquote() << "Engine: the asset bundle is missing:" << project.assetsPath;
        return nullptr;
    }
    if (!QFileInfo(project.aotLibraryPath).isFile()) {
        qWarning().noquote() << "Engine: the application module is missing:"
                             << project.aotLibraryPath;
        return nullptr;
    }
    auto engine = std::make_unique<KioskEngine>();
    engine->engine = std::make_unique<platform::Engine>(std::move(project));
    win32qt::trace({{"call", "KioskEngineCreate"}});
    return engine.release();
}

// Takes ownership and deletes on return; a null handle also gives true. An engine already passed
// to KioskViewControllerCreate must not come here, as it would be deleted twice.
bool KioskEngineDestroy(KioskEngineRef engine)
{
    std::unique_ptr<KioskEngine> owned(engine);
    return true;
}

KioskViewControllerRef KioskViewControllerCreate(int width, int height, KioskEngineRef engine)
{
    // Ownership is taken before any check, so each early return below destroys the engine and the
    // caller's handle is dead after a failure.
    std::unique_ptr<KioskEngine> owned(engine);
    if (!owned || width <= 0 || height <= 0)
        return nullptr;
    platform::Engine *qtEngine = owned->engine.get();
    // The view is created before the engine runs, and run() is not called when the view fails.
    if (!qtEngine->createView(QSize(width, height)) || !qtEngine->run()) {
        win32qt::trace({{"call", "KioskViewControllerCreate"}, {"ok", false}});
        return nullptr;
    }
    auto controller = std::make_unique<KioskViewController>();
    controller->engine = std::move(owned);
    // The raw pointer stays valid after the move above: only ownership changed hands, the engine
    // itself stayed in place.
    controller->view.engine = qtEngine;
    win32qt::trace({{"call", "KioskViewControllerCreate"}, {"ok", true}, {"width", width},
        {"height", height}});
    return controller.release();
}

// The trace is written first; the engine goes when `owned` leaves scope. Engine and view handles
// taken from this controller are invalid afterwards.
void KioskViewControllerDestroy(KioskViewControllerRef controller)
{
    std::unique_ptr<KioskViewController> owned(controller);
    if (owned)
        win32qt::trace({{"call", "KioskViewControllerDestroy"}});
}

KioskEngineRef KioskViewControllerGetEngine(KioskViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

// Gives null while the engine has no view. The result belongs to the controller and must not be
// freed.
KioskViewRef KioskViewControllerGetView(KioskViewControllerRef controller)
{
    if (!controller || !controller->view.engine || !controller->view.engine->view())
        return nullptr;
    return &controller->view;
}

void KioskViewControllerForceRedraw(KioskViewControllerRef controller)
{
    if (controller && controller->engine)
        controller->engine->engine->forceRedraw();
}

bool KioskViewControllerHandleTopLevelWindowProc(
    KioskViewControllerRef, HWND, UINT, WPARAM, LPARAM, LRESULT *)
{
    // Qt delivers input, DPI and theme changes to the view itself; no top-level message
    // needs the engine's answer.
    return false;
}

HWND KioskViewGetHWND(KioskViewRef view)
{
    if (!view || !view->engine)
        return nullptr;
    return win32qt::handleFromWindow(view->engine->view());
}

void KioskEngineReloadSystemFonts(KioskEngineRef engine)
{
    if (engine)
        engine->engine->reloadSystemFonts();
}

void KioskEngineSetNextFrameCallback(
    KioskEngineRef engine, void (*callback)(void *), void *user_data)
{
    // A null callback returns before the engine is touched, so passing null does not withdraw one
    // set earlier.
    if (!engine || !callback)
        return;
    // Only the raw pointers are captured, so the host must keep user_data valid until the callback
    // has run.
    engine->engine->setNextFrameCallback([callback, user_data]() {
        win32qt::trace({{"call", "NextFrame"}});
        callback(user_data);
    });
}

KioskPluginRegistrarRef KioskEngineGetPluginRegistrar(
    KioskEngineRef engine, const char *plugin_name)
{
    if (!engine || !plugin_name)
        return nullptr;
    win32qt::trace({{"call", "KioskEngineGetPluginRegistrar"}, {"name", plugin_name}});
    // On Linux a registrar handle is the engine's platform::PluginRegistrar.
    return reinterpret_cast<KioskPluginRegistrarRef>(
        engine->engine->registrarForPlugin(QString::fromUtf8(plugin_name)));
}

UINT KioskGetDpiForMonitor(HMONITOR monitor)
{
    return static_cast<UINT>(platform::Engine::dpiForScreen(win32qt::screenFromMonitor(monitor)));
}

void KioskResyncOutputStreams(void)
{
    // Text buffered so far is flushed before the streams are touched.
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
    // A C++ stream that failed a write, say while there was no console, drops all later output
    // until its error state is cleared.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

} // extern "C"
