#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

#include <functional>

namespace platform {

class Engine;

// Native side of the "window_manager" channel. It acts on the top-level window that holds
// the engine's view (a host may put the view inside a window of its own).
class WindowManagerPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "window_manager";

    WindowManagerPlugin(Messenger &messenger, Engine *engine);
    ~WindowManagerPlugin() override;

    // The window the plugin acts on: the top of the view's parent chain.
    QWindow *window() const;

private:
    QCoro::Task<QVariant> handle(MethodCall call);
    QCoro::Task<void> waitUntilReadyToShow();
    void setResizable(bool resizable);
    QVariantMap titleBarStyle() const;

    Messenger &m_messenger;
    QPointer<Engine> m_engine;
    bool m_resizable = true;
    bool m_buttonsVisible = true;
};

} // namespace platform
