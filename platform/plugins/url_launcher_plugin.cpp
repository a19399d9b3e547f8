/*
 * Answers the two link calls of the channel by testing a link's scheme and, for a launch, handing
 * it to the desktop. handle() parses the text strictly and runs it through isLaunchable() for both
 * methods, so "canLaunch" and "launch" agree on what is allowed.
 */
#include "platform/plugins/url_launcher_plugin.h"

#include <QDesktopServices>

namespace platform {

UrlLauncherPlugin::UrlLauncherPlugin(Messenger &messenger)
    : m_messenger(messenger)
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

UrlLauncherPlugin::~UrlLauncherPlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

bool UrlLauncherPlugin::isLaunchable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")
        || scheme == QLatin1String("sms");
}

QCoro::Task<QVariant> UrlLauncherPlugin::handle(MethodCall call)
{
    const QVariant raw = call.arguments.toMap().value(QString::fromLatin1("url"));
    if (raw.metaType().id() != QMetaType::QString) {
        throw PlatformException(
            QString::fromLatin1("bad_arguments"), QString::fromLatin1("Expected a text \"url\""));
    }
    const QUrl url(raw.toString(), QUrl::StrictMode);
    if (call.method == QLatin1String("canLaunch"))
        co_return isLaunchable(url);
    // The check comes first, so a refused link never reaches the desktop; the answer is then
    // false, not an error.
    if (call.method == QLatin1String("launch"))
        co_return isLaunchable(url) && QDesktopServices::openUrl(url);
    throw MethodNotImplemented();
}

} // namespace platform
