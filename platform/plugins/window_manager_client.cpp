/*
 * Turns typed window calls into messages on the channel and the replies back into typed answers.
 * The methods follow one path: pack any arguments into a map, send them through invoke() and await
 * the task it returns. Setters drop the reply, getters convert it. An exception that comes out of
 * the await is not caught here and passes on to whoever awaits the method.
 */
#include "platform/plugins/window_manager_client.h"

#include <QVariantMap>

namespace platform {

namespace {
// Makes a one-entry argument map such as {"isFullScreen": true}; the name must be the one the
// native side looks up.
QVariantMap flag(const char *name, bool value)
{
    return {{QString::fromLatin1(name), value}};
}
} // namespace

// Hands back the channel's task without awaiting it; the calling method does the waiting.
QCoro::Task<QVariant> WindowManager::invoke(const char *method, const QVariant &arguments)
{
    return m_channel.invokeMethod(QString::fromLatin1(method), arguments);
}

WindowManager::WindowManager(Messenger *messenger)
    : m_channel(QString::fromLatin1(kChannel), messenger)
{ }

QCoro::Task<void> WindowManager::ensureInitialized()
{
    auto call = invoke("ensureInitialized");
    co_await call;
}

QCoro::Task<void> WindowManager::waitUntilReadyToShow()
{
    auto call = invoke("waitUntilReadyToShow");
    co_await call;
}

QCoro::Task<void> WindowManager::setFullScreen(bool isFullScreen)
{
    QVariant arguments = flag("isFullScreen", isFullScreen);
    auto call = invoke("setFullScreen", arguments);
    co_await call;
}

QCoro::Task<void> WindowManager::setResizable(bool isResizable)
{
    QVariant arguments = flag("isResizable", isResizable);
    auto call = invoke("setResizable", arguments);
    co_await call;
}

QCoro::Task<void> WindowManager::setAlwaysOnTop(bool isAlwaysOnTop)
{
    QVariant arguments = flag("isAlwaysOnTop", isAlwaysOnTop);
    auto call = invoke("setAlwaysOnTop", arguments);
    co_await call;
}

QCoro::Task<void> WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility)
{
    QVariantMap arguments = flag("windowButtonVisibility", windowButtonVisibility);
    // Added to the same map, so both settings travel in one message: {"windowButtonVisibility":
    // true, "titleBarStyle": "hidden"}.
    arguments.insert(QString::fromLatin1("titleBarStyle"),
        QString::fromLatin1(style == TitleBarStyle::Hidden ? "hidden" : "normal"));
    auto call = invoke("setTitleBarStyle", arguments);
    co_await call;
}

QCoro::Task<void> WindowManager::show()
{
    auto call = invoke("show");
    co_await call;
}

QCoro::Task<void> WindowManager::focus()
{
    auto call = invoke("focus");
    co_await call;
}

QCoro::Task<bool> WindowManager::isFullScreen()
{
    auto call = invoke("isFullScreen");
    const QVariant reply = co_await call;
    // An empty reply converts to false, here and in the other boolean getters.
    co_return reply.toBool();
}

QCoro::Task<bool> WindowManager::isAlwaysOnTop()
{
    auto call = invoke("isAlwaysOnTop");
    const QVariant reply = co_await call;
    co_return reply.toBool();
}

QCoro::Task<bool> WindowManager::isResizable()
{
    auto call = invoke("isResizable");
    const QVariant reply = co_await call;
    co_return reply.toBool();
}

QCoro::Task<bool> WindowManager::isVisible()
{
    auto call = invoke("isVisible");
    const QVariant reply = co_await call;
    co_return reply.toBool();
}

QCoro::Task<bool> WindowManager::isFocused()
{
    auto call = invoke("isFocused");
    const QVariant reply = co_await call;
    co_return reply.toBool();
}

QCoro::Task<WindowManager::TitleBarStyle> WindowManager::getTitleBarStyle()
{
    auto call = invoke("getTitleBarStyle");
    const QVariant reply = co_await call;
    const QString style = reply.toMap().value(QString::fromLatin1("titleBarStyle")).toString();
    // Any answer but "hidden", a missing entry included, reads as Normal. The button visibility is
    // not passed on.
    co_return style == QLatin1String("hidden") ? TitleBarStyle::Hidden : TitleBarStyle::Normal;
}

} // namespace platform
