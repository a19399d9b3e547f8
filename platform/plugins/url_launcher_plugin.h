#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>
#include <QUrl>

namespace platform {

// Native side of the "url_launcher" channel: "canLaunch" and "launch" with {"url": text}.
// Only web, mail, telephone and text-message links are opened; anything else (files, custom
// schemes) is refused, so that a text from outside cannot start arbitrary programs.
class UrlLauncherPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "url_launcher";

    explicit UrlLauncherPlugin(Messenger &messenger);
    ~UrlLauncherPlugin() override;

    static bool isLaunchable(const QUrl &url);

private:
    QCoro::Task<QVariant> handle(MethodCall call);

    Messenger &m_messenger;
};

} // namespace platform
