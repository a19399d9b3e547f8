#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

class QLibrary;
class QQmlEngine;
class QQuickWindow;
class QScreen;

namespace platform {

class Engine;

// What the engine is started from: where the application module and its assets lie,
// and the arguments handed to the module's entry.
struct EngineProject
{
    QString assetsPath; // data/app_assets
    QString icuDataPath; // data/icudtl.dat (not needed by Qt; kept for the host's description)
    QString aotLibraryPath; // data/app.so
    QString entrypoint; // empty: the module's default entry
    QStringList entrypointArguments;
    int option1 = 0;
    int option2 = 0;
};

// The handle a native plugin registers its channels through.
class PluginRegistrar
{
public:
    PluginRegistrar(Engine *engine, QString name)
        : m_engine(engine)
        , m_name(std::move(name))
    { }
    Engine *engine() const { return m_engine; }
    QString name() const { return m_name; }
    Messenger &messenger() const;
    QQuickWindow *view() const;

private:
    Engine *m_engine;
    QString m_name;
};

// The entry that the application module exports, resolved by name when the engine runs.
// It returns 0 when the module started; anything else fails the engine's start.
extern "C" {
using KioskAppEntry = int (*)(Engine *engine);
}
inline constexpr const char *kAppEntrySymbol = "kiosk_app_entry";

// The user-interface engine: one QML engine and one view (a QQuickWindow), running the
// application module loaded from the data folder.
class Engine : public QObject
{
    Q_OBJECT
public:
    // Makes sure a QGuiApplication exists (creating one when the host has none), sets the
    // organisation and application names that the application folders follow.
    static void ensureApplication();

    explicit Engine(EngineProject project, QObject *parent = nullptr);
    ~Engine() override;

    // The engine that runs the application (the last one started), or null.
    static Engine *current();

    const EngineProject &project() const { return m_project; }

    // Creates the view of the given size (device pixels). Returns false when it cannot.
    bool createView(QSize size);
    // Loads the application module and calls its entry. Returns false (with a diagnostic
    // line naming the path or the missing symbol) when the module cannot be loaded.
    bool run();

    QQmlEngine *qmlEngine() const;
    QQuickWindow *view() const;
    WId nativeWindow() const;

    // Runs the callback once, after the next frame of the view has been drawn. A hidden
    // view draws that frame offscreen, so a host can wait for it before showing itself.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();
    void reloadSystemFonts();

    // Dots per inch of a screen, 96 being 100 %.
    static int dpiForScreen(QScreen *screen);

    // A registrar per plugin name; the names are remembered in the order asked.
    PluginRegistrar *registrarForPlugin(const QString &name);
    QStringList registeredPluginNames() const;

    Messenger &messenger();

    // True once the view has drawn a frame (on screen or, while hidden, offscreen).
    bool hasDrawnFirstFrame() const { return m_firstFrameDrawn; }
    // The application module's path as run() loads it: relative paths are taken from the
    // folder of the running program, and backslashes are folder separators.
    QString modulePath() const;
    // Keeps a plugin's native object alive as long as the engine; plugins are released
    // before the messenger and the view they use.
    void keepPluginObject(std::unique_ptr<QObject> object);
    // The first plugin object of the given class, or null; for tests and diagnostics.
    template<class T>
    T *pluginObject() const
    {
        for (const auto &object : m_pluginObjects) {
            if (auto *plugin = qobject_cast<T *>(object.get()))
                return plugin;
        }
        return nullptr;
    }

signals:
    void firstFrameDrawn();
    void systemFontsReloaded();
    // The engine is being released (its window has closed): the application ends its work
    // now, while the QML engine and the view still exist.
    void stopping();

private:
    void watchContent();
    void scheduleFrame();
    void renderHiddenFrame();
    void deliverFrame();
    bool hasContent() const;

    EngineProject m_project;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    std::unique_ptr<QQuickWindow> m_view;
    Messenger m_messenger;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_ran = false;
    bool m_firstFrameDrawn = false;
    bool m_frameScheduled = false;
    QStringList m_askedPluginNames;
    std::unique_ptr<QLibrary> m_library;
    std::vector<std::unique_ptr<QObject>> m_pluginObjects;
};

} // namespace platform
