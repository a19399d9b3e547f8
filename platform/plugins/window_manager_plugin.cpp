/*
 * Carries out window commands from the channel on the engine's top-level window. handle() answers
 * two calls without needing a window, then looks the window up and refuses the rest while there is
 * none. Full-screen, on-top, visible and focused states are read from the window itself, while
 * resizability and button visibility are remembered in the plugin. The handler captures this, so
 * the constructor installs it and the destructor must take it out.
 */
#include "platform/plugins/window_manager_plugin.h"

#include "platform/engine/engine.h"

#include <QCoro/QCoroSignal>
#include <QQuickWindow>

namespace platform {

namespace {

// Qt's own upper bound of a window's size.
constexpr int kLargestWindowSize = (1 << 24) - 1;

// Strict about the type: a missing entry, the text "true" or the number 1 throws "bad_arguments"
// instead of being converted.
bool boolArgument(const QVariant &arguments, const char *name)
{
    const QVariant value = arguments.toMap().value(QString::fromLatin1(name));
    if (value.metaType().id() != QMetaType::Bool) {
        throw PlatformException(QString::fromLatin1("bad_arguments"),
            QString::fromLatin1("Expected a boolean \"%1\"").arg(QString::fromLatin1(name)));
    }
    return value.toBool();
}

} // namespace

WindowManagerPlugin::WindowManagerPlugin(Messenger &messenger, Engine *engine)
    : m_messenger(messenger)
    , m_engine(engine)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

WindowManagerPlugin::~WindowManagerPlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

QWindow *WindowManagerPlugin::window() const
{
    // The guarded pointer turns null once the engine is destroyed, and the result is then null
    // too. The top is looked up at each call because the view can be given another parent.
    QWindow *window = m_engine ? m_engine->view() : nullptr;
    while (window && window->parent())
        window = window->parent();
    return window;
}

QCoro::Task<void> WindowManagerPlugin::waitUntilReadyToShow()
{
    QPointer<Engine> engine = m_engine;
    // Checked before waiting, because a signal that has already been emitted does not wake a later
    // wait. Without an engine there is nothing to wait for.
    if (!engine || engine->hasDrawnFirstFrame())
        co_return;
    auto drawn = qCoro(engine.data(), &Engine::firstFrameDrawn);
    co_await drawn;
}

void WindowManagerPlugin::setResizable(bool resizable)
{
    // Kept even when no limits are set below: "isResizable" answers from it, and "setFullScreen"
    // reads it when the window leaves full screen.
    m_resizable = resizable;
    QWindow *target = window();
    if (!target)
        return;
    // Qt has no resizable switch: a window that may not be resized keeps its size as both its
    // smallest and largest. A full-screen window takes the screen's size when it is shown, so
    // it is left unconstrained; the flag is still recorded for it.
    if (resizable) {
        // Lifts an earlier pin: the limits become 0 by 0 and 16777215 by 16777215.
        target->setMinimumSize(QSize(0, 0));
        target->setMaximumSize(QSize(kLargestWindowSize, kLargestWindowSize));
    } else if (!(target->windowStates() & Qt::WindowFullScreen)) {
        // A window of 800 by 600 gets 800 by 600 as both limits, which leaves no room to resize.
        target->setMinimumSize(target->size());
        target->setMaximumSize(target->size());
    }
}

QVariantMap WindowManagerPlugin::titleBarStyle() const
{
    QWindow *target = window();
    // A hidden title bar is the frameless flag, so the flag is the record of the style; without a
    // window the answer is "normal".
    const bool hidden = target && (target->flags() & Qt::FramelessWindowHint);
    return {
        {QString::fromLatin1("titleBarStyle"), QString::fromLatin1(hidden ? "hidden" : "normal")},
        {QString::fromLatin1("windowButtonVisibility"), m_buttonsVisible}};
}

QCoro::Task<QVariant> WindowManagerPlugin::handle(MethodCall call)
{
    const QString &method = call.method;
    // This call and the next come before the window check, so the application can make them while
    // the engine has no view yet.
    if (method == QLatin1String("ensureInitialized"))
        co_return QVariant();
    if (method == QLatin1String("waitUntilReadyToShow")) {
        auto ready = waitUntilReadyToShow();
        co_await ready;
        co_return QVariant();
    }

    QWindow *target = window();
    if (!target) {
        throw PlatformException(
            QString::fromLatin1("no_window"), QString::fromLatin1("The engine has no window yet"));
    }

    if (method == QLatin1String("setFullScreen")) {
        // The state applies when the window is shown; a hidden window stays hidden.
        Qt::WindowStates states = target->windowStates() & ~Qt::WindowMinimized;
        // A bad argument throws here, before the window has been touched.
        if (boolArgument(call.arguments, "isFullScreen"))
            states |= Qt::WindowFullScreen;
        else
            states &= ~Qt::WindowFullScreen;
        target->setWindowStates(states);
        // Leaving full screen with resizing off pins the size now, since setResizable() sets no
        // limits while full screen is on.
        if (!m_resizable && !(states & Qt::WindowFullScreen))
            setResizable(false);
        co_return QVariant();
    }
    if (method == QLatin1String("setResizable")) {
        setResizable(boolArgument(call.arguments, "isResizable"));
        co_return QVariant();
    }
    if (method == QLatin1String("setAlwaysOnTop")) {
        target->setFlag(Qt::WindowStaysOnTopHint, boolArgument(call.arguments, "isAlwaysOnTop"));
        co_return QVariant();
    }
    if (method == QLatin1String("setTitleBarStyle")) {
        const QVariantMap arguments = call.arguments.toMap();
        const QString style = arguments.value(QString::fromLatin1("titleBarStyle")).toString();
        // Tested before anything is stored, so an unknown style leaves both the frame and the
        // button setting as they were.
        if (style != QLatin1String("hidden") && style != QLatin1String("normal")) {
            throw PlatformException(QString::fromLatin1("bad_arguments"),
                QString::fromLatin1("Unknown title bar style \"%1\"").arg(style));
        }
        // Optional: when it is left out, the earlier value stays.
        const QVariant buttons = arguments.value(QString::fromLatin1("windowButtonVisibility"));
        if (buttons.isValid())
            m_buttonsVisible = buttons.toBool();
        target->setFlag(Qt::FramelessWindowHint, style == QLatin1String("hidden"));
        co_return QVariant();
    }
    if (method == QLatin1String("show")) {
        // Only the minimised bit is cleared, so a window that was also maximised or full screen
        // comes back in that state.
        if (target->windowStates() & Qt::WindowMinimized)
            target->setWindowStates(target->windowStates() & ~Qt::WindowMinimized);
        target->setVisible(true);
        co_return QVariant();
    }
    if (method == QLatin1String("focus")) {
        target->requestActivate();
        co_return QVariant();
    }
    if (method == QLatin1String("isFullScreen"))
        co_return bool(target->windowStates() & Qt::WindowFullScreen);
    if (method == QLatin1String("isAlwaysOnTop"))
        co_return bool(target->flags() & Qt::WindowStaysOnTopHint);
    if (method == QLatin1String("isResizable"))
        co_return m_resizable;
    if (method == QLatin1String("isVisible"))
        co_return target->isVisible();
    if (method == QLatin1String("isFocused"))
        co_return target->isActive();
    if (method == QLatin1String("getTitleBarStyle"))
        co_return titleBarStyle();
    // Reached only when there is a window; without one, an unknown method answers "no_window"
    // instead.
    throw MethodNotImplemented();
}

} // namespace platform
