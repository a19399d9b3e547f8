#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>

namespace platform {

class Engine;

// Native side of the "window_size" channel: "getWindowFrame" answers the position and size
// (logical pixels) of the top-level window that holds the view.
class WindowSizePlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "window_size";

    WindowSizePlugin(Messenger &messenger, Engine *engine);
    ~WindowSizePlugin() override;

private:
    QCoro::Task<QVariant> handle(MethodCall call);

    Messenger &m_messenger;
    QPointer<Engine> m_engine;
};

} // namespace platform
