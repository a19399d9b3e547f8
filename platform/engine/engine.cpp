#include "platform/engine/engine.h"

#include "platform/navigation/navigator.h"
#include "platform/navigation/route_trace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Engine *currentEngine = nullptr;

bool drawsInSoftware()
{
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software)
        return true;
    for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        if (qgetenv(name) == "software")
            return true;
    }
    return false;
}

// The software renderer has no display to wait for: Qt draws the next frame a fixed pause
// (5 ms) after it is asked for, so a running animation (the start-up screen's busy indicator)
// is drawn up to 200 times a second, every frame on the event loop. The pacer lets a frame be
// drawn no sooner than one refresh of the screen after the one before, by holding back the
// request that comes too early and asking again in time; a change after a quiet spell is
// drawn as soon as before.
class FramePacer : public QObject
{
public:
    FramePacer(QQuickWindow *view, qint64 intervalNs)
        : QObject(view)
        , m_intervalNs(intervalNs)
    {
        bool set = false;
        const int pause = qEnvironmentVariableIntValue("QT_QPA_UPDATE_IDLE_TIME", &set);
        m_pauseNs = qint64(set ? std::max(0, pause) : 5) * 1000000;
        m_later.setSingleShot(true);
        m_later.setTimerType(Qt::PreciseTimer);
        connect(&m_later, &QTimer::timeout, view, &QWindow::requestUpdate);
        connect(view, &QQuickWindow::frameSwapped, this, [this] { m_sinceFrame.start(); });
        view->installEventFilter(this);
    }

protected:
    // Installed on the view alone.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest || !m_sinceFrame.isValid())
            return false;
        constexpr qint64 kCloseEnoughNs = 1000000;
        const qint64 leftNs = m_intervalNs - m_sinceFrame.nsecsElapsed();
        if (leftNs <= kCloseEnoughNs)
            return false;
        // Asked again so that, after Qt's own pause, the frame comes when the interval ends.
        m_later.start(int(std::max<qint64>(0, leftNs - m_pauseNs) / 1000000));
        return true;
    }

private:
    const qint64 m_intervalNs;
    qint64 m_pauseNs = 0;
    QElapsedTimer m_sinceFrame;
    QTimer m_later;
};

void paceSoftwareFrames(QQuickWindow *view)
{
    if (!drawsInSoftware())
        return;
    const QScreen *screen = view->screen();
    const qreal rate = screen && screen->refreshRate() >= 24 ? screen->refreshRate() : 60;
    new FramePacer(view, qint64(1e9 / rate));
}

} // namespace

Messenger &PluginRegistrar::messenger() const
{
    return m_engine ? m_engine->messenger() : Messenger::current();
}

QQuickWindow *PluginRegistrar::view() const
{
    return m_engine ? m_engine->view() : nullptr;
}

void Engine::ensureApplication()
{
    if (!QCoreApplication::instance()) {
#ifndef Q_OS_WIN
        // A kiosk has no keyboard. Windows brings its own touch keyboard; elsewhere text is
        // typed on Qt Virtual Keyboard, which the application docks in its own window (never
        // in a window of the keyboard's own). An input method chosen for the process stays.
        if (qEnvironmentVariableIsEmpty("QT_IM_MODULE")) {
            qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
            qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", "1");
        }
#endif
        // The application object lives until the process ends: it is deliberately never
        // destroyed, as static destruction order would make that unsafe.
        static int argc = 1;
        static char programName[] = "tavonikiosk";
        static char *argv[] = {programName, nullptr};
        static QGuiApplication *application = new QGuiApplication(argc, argv);
        Q_UNUSED(application);
    } else if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning() << "Engine: the process runs a non-graphical application; no view can be made";
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Tavoni"));
    QCoreApplication::setApplicationName(QStringLiteral("corvantakiosk"));
}

Engine::Engine(EngineProject project, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
{
    currentEngine = this;
}

Engine::~Engine()
{
    // The application's items belong to this engine's QML engine and view: it lets go of
    // them before either is destroyed, never later in the process's static destructors.
    emit stopping();
    // Plugins go first: they hold handlers on the messenger and pointers to the view.
    m_pluginObjects.clear();
    if (currentEngine == this)
        currentEngine = nullptr;
}

Engine *Engine::current()
{
    return currentEngine;
}

bool Engine::createView(QSize size)
{
    ensureApplication();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Material"));

    if (!m_qmlEngine) {
        m_qmlEngine = std::make_unique<QQmlEngine>();
        m_qmlEngine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QSize logical(qMax(1, int(std::lround(size.width() / ratio))),
        qMax(1, int(std::lround(size.height() / ratio))));
    if (m_view) {
        m_view->resize(logical);
        return true;
    }
    auto view = std::make_unique<QQuickView>(m_qmlEngine.get(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(logical);
    view->setTitle(QStringLiteral("corvantakiosk"));
    m_view = std::move(view);
    paceSoftwareFrames(m_view.get());
    connect(
        m_view.get(), &QQuickWindow::frameSwapped, this,
        [this] {
            // A frame of an empty view does not count: the application has shown nothing.
            if (hasContent()
                && (m_frameScheduled || !m_firstFrameDrawn || !m_nextFrameCallbacks.empty()))
                deliverFrame();
        },
        Qt::QueuedConnection);
    watchContent();
    RouteTrace::installFromEnvironment(Navigator::instance(), m_view.get());
    ItemMap::installFromEnvironment(m_view.get());
    RouteOpener::installFromEnvironment(Navigator::instance(), m_view.get());
    return true;
}

QString Engine::modulePath() const
{
    QString path = m_project.aotLibraryPath;
#ifndef Q_OS_WIN
    path.replace(u'\\', u'/');
#endif
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).isRelative())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(path);
    return QDir::cleanPath(path);
}

bool Engine::run()
{
    if (m_ran)
        return true;
    if (!m_view && !createView(QSize(1280, 720)))
        return false;

    const QString path = modulePath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qWarning().noquote() << "Engine: the application module is missing:" << path;
        return false;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        qWarning().noquote() << "Engine: cannot load the application module" << path << "-"
                             << library->errorString();
        return false;
    }
    auto entry = reinterpret_cast<KioskAppEntry>(library->resolve(kAppEntrySymbol));
    if (!entry) {
        // QLibrary's own text says little here; name the symbol we looked for.
        qWarning().noquote() << "Engine: the application module" << path << "has no entry"
                             << kAppEntrySymbol;
        return false;
    }
    // The module is never unloaded: its code may still be referenced by the QML engine.
    m_library = std::move(library);
    currentEngine = this;
    m_ran = true;
    int status = 0;
    try {
        status = entry(this);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Engine: the application's entry failed:" << error.what();
        status = -1;
    } catch (...) {
        qWarning().noquote() << "Engine: the application's entry failed";
        status = -1;
    }
    if (status != 0) {
        qWarning().noquote() << "Engine: the application's entry returned" << status;
        m_ran = false;
        return false;
    }
    return true;
}

QQmlEngine *Engine::qmlEngine() const
{
    return m_qmlEngine.get();
}

QQuickWindow *Engine::view() const
{
    return m_view.get();
}

WId Engine::nativeWindow() const
{
    return m_view ? m_view->winId() : WId(0);
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    if (callback)
        m_nextFrameCallbacks.push_back(std::move(callback));
    scheduleFrame();
}

void Engine::forceRedraw()
{
    if (!m_view)
        return;
    m_view->update();
    scheduleFrame();
}

void Engine::reloadSystemFonts()
{
    // Qt reads the system's font configuration itself; what the engine owes the host is a
    // redraw with whatever the font database now holds.
    emit systemFontsReloaded();
    if (m_view)
        m_view->update();
}

int Engine::dpiForScreen(QScreen *screen)
{
    bool ok = false;
    const int forced = qEnvironmentVariableIntValue("KIOSK_FORCE_DPI", &ok);
    if (ok && forced > 0)
        return forced;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return int(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

PluginRegistrar *Engine::registrarForPlugin(const QString &name)
{
    m_askedPluginNames << name;
    for (const auto &registrar : m_registrars) {
        if (registrar->name() == name)
            return registrar.get();
    }
    m_registrars.push_back(std::make_unique<PluginRegistrar>(this, name));
    return m_registrars.back().get();
}

QStringList Engine::registeredPluginNames() const
{
    return m_askedPluginNames;
}

Messenger &Engine::messenger()
{
    return m_messenger;
}

void Engine::keepPluginObject(std::unique_ptr<QObject> object)
{
    if (object)
        m_pluginObjects.push_back(std::move(object));
}

bool Engine::hasContent() const
{
    return m_view && m_view->contentItem() && !m_view->contentItem()->childItems().isEmpty();
}

void Engine::watchContent()
{
    // Like the engine it stands in for, the view draws its first frame once the application
    // has put something in it, not before.
    QQuickItem *content = m_view->contentItem();
    connect(content, &QQuickItem::childrenChanged, this, [this] {
        if (!m_firstFrameDrawn || !m_nextFrameCallbacks.empty())
            scheduleFrame();
    });
}

void Engine::scheduleFrame()
{
    if (!m_view || m_frameScheduled || !hasContent())
        return;
    m_frameScheduled = true;
    if (m_view->isExposed())
        m_view->requestUpdate();
    else
        QTimer::singleShot(0, this, &Engine::renderHiddenFrame);
}

void Engine::renderHiddenFrame()
{
    if (!m_view || !m_frameScheduled)
        return;
    if (m_view->isExposed()) {
        m_view->requestUpdate();
        return;
    }
    // A hidden window draws its frame offscreen, so that the host can show the window only
    // once there is something to show.
    const QImage frame = m_view->grabWindow();
    if (frame.isNull())
        qWarning() << "Engine: the hidden view could not draw its frame";
    deliverFrame();
}

void Engine::deliverFrame()
{
    m_frameScheduled = false;
    const bool first = !m_firstFrameDrawn;
    m_firstFrameDrawn = true;
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    // A callback may close the window and release the engine with it.
    QPointer<Engine> self(this);
    for (auto &callback : callbacks) {
        callback();
        if (!self)
            return;
    }
    if (first)
        emit firstFrameDrawn();
}

} // namespace platform
