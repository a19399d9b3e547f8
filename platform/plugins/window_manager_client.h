#pragma once

#include "platform/channels/method_channel.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace platform {

// The application's side of the window-manager plugin: each call goes over the
// "window_manager" channel and completes when the native side has acted on the window.
class WindowManager
{
public:
    static constexpr const char *kChannel = "window_manager";

    enum class TitleBarStyle { Normal, Hidden };

    explicit WindowManager(Messenger *messenger = nullptr);

    QCoro::Task<void> ensureInitialized();
    // Completes once the window can be shown (the engine has drawn its first frame).
    QCoro::Task<void> waitUntilReadyToShow();
    QCoro::Task<void> setFullScreen(bool isFullScreen);
    QCoro::Task<void> setResizable(bool isResizable);
    QCoro::Task<void> setAlwaysOnTop(bool isAlwaysOnTop);
    QCoro::Task<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility = true);
    // Shows the window, restoring it when it was minimised.
    QCoro::Task<void> show();
    QCoro::Task<void> focus();

    QCoro::Task<bool> isFullScreen();
    QCoro::Task<bool> isAlwaysOnTop();
    QCoro::Task<bool> isResizable();
    QCoro::Task<bool> isVisible();
    QCoro::Task<bool> isFocused();
    QCoro::Task<TitleBarStyle> getTitleBarStyle();

private:
    QCoro::Task<QVariant> invoke(const char *method, const QVariant &arguments = QVariant());

    MethodChannel m_channel;
};

} // namespace platform
