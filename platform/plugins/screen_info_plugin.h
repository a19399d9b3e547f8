#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QPointer>

namespace platform {

class Engine;

// Native side of the "screen_info" channel: "getScreenInfo" answers the size (logical
// pixels), device pixel ratio, dots per inch and name of the screen that shows the view.
class ScreenInfoPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "screen_info";

    ScreenInfoPlugin(Messenger &messenger, Engine *engine);
    ~ScreenInfoPlugin() override;

private:
    QCoro::Task<QVariant> handle(MethodCall call);

    Messenger &m_messenger;
    QPointer<Engine> m_engine;
};

} // namespace platform
