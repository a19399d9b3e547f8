#include "platform/plugins/window_manager_client.h"

#include <QVariantMap>

namespace platform {

namespace {
QVariantMap flag(const char *name, bool value)
{
    return {{QString::fromLatin1(name), value}};
}
} // namespace

QCoro::Task<QVariant> WindowManager::invoke(const char *method, QVariant arguments)
{
    return m_channel.invokeMethod(QString::fromLatin1(method), std::move(arguments));
}

WindowManager::WindowManager(Messenger *messenger)
    : m_channel(QString::fromLatin1(kChannel), messenger)
{ }

QCoro::Task<void> WindowManager::ensureInitialized()
{
    co_await invoke("ensureInitialized");
}

QCoro::Task<void> WindowManager::waitUntilReadyToShow()
{
    co_await invoke("waitUntilReadyToShow");
}

QCoro::Task<void> WindowManager::setFullScreen(bool isFullScreen)
{
    co_await invoke("setFullScreen", flag("isFullScreen", isFullScreen));
}

QCoro::Task<void> WindowManager::setResizable(bool isResizable)
{
    co_await invoke("setResizable", flag("isResizable", isResizable));
}

QCoro::Task<void> WindowManager::setAlwaysOnTop(bool isAlwaysOnTop)
{
    co_await invoke("setAlwaysOnTop", flag("isAlwaysOnTop", isAlwaysOnTop));
}

QCoro::Task<void> WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility)
{
    QVariantMap arguments = flag("windowButtonVisibility", windowButtonVisibility);
    arguments.insert(QString::fromLatin1("titleBarStyle"),
        QString::fromLatin1(style == TitleBarStyle::Hidden ? "hidden" : "normal"));
    co_await invoke("setTitleBarStyle", arguments);
}

QCoro::Task<void> WindowManager::show()
{
    co_await invoke("show");
}

QCoro::Task<void> WindowManager::focus()
{
    co_await invoke("focus");
}

QCoro::Task<bool> WindowManager::isFullScreen()
{
    co_return (co_await invoke("isFullScreen")).toBool();
}

QCoro::Task<bool> WindowManager::isAlwaysOnTop()
{
    co_return (co_await invoke("isAlwaysOnTop")).toBool();
}

QCoro::Task<bool> WindowManager::isResizable()
{
    co_return (co_await invoke("isResizable")).toBool();
}

QCoro::Task<bool> WindowManager::isVisible()
{
    co_return (co_await invoke("isVisible")).toBool();
}

QCoro::Task<bool> WindowManager::isFocused()
{
    co_return (co_await invoke("isFocused")).toBool();
}

QCoro::Task<WindowManager::TitleBarStyle> WindowManager::getTitleBarStyle()
{
    const QVariant reply = co_await invoke("getTitleBarStyle");
    const QString style = reply.toMap().value(QString::fromLatin1("titleBarStyle")).toString();
    co_return style == QLatin1String("hidden") ? TitleBarStyle::Hidden : TitleBarStyle::Normal;
}

} // namespace platform
