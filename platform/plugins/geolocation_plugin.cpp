/*
 * Answers the application's location questions from one PositionSource that the plugin owns.
 * Service state and permission both follow its enabled(), and failures reach the caller as
 * exceptions thrown inside the coroutine.
 */
#include "platform/plugins/geolocation_plugin.h"

#include <QVariantMap>

namespace platform {

// A null source becomes NoPositionSource, so handle() can use m_source without a null check.
GeolocationPlugin::GeolocationPlugin(Messenger &messenger, std::unique_ptr<PositionSource> source)
    : m_messenger(messenger)
    , m_source(source ? std::move(source) : std::make_unique<NoPositionSource>())
{
    m_messenger.setHandler(
        QString::fromLatin1(kChannel), [this](MethodCall call) { return handle(std::move(call)); });
}

GeolocationPlugin::~GeolocationPlugin()
{
    m_messenger.setHandler(QString::fromLatin1(kChannel), {});
}

QCoro::Task<QVariant> GeolocationPlugin::handle(MethodCall call)
{
    const QString &method = call.method;
    if (method == QLatin1String("isLocationServiceEnabled"))
        co_return m_source->enabled();
    // Nobody is prompted: requesting reads the same switch as checking, so both give the same
    // answer.
    if (method == QLatin1String("checkPermission") || method == QLatin1String("requestPermission"))
        co_return QString::fromLatin1(m_source->enabled() ? "granted" : "denied");
    if (method == QLatin1String("getCurrentPosition")) {
        // A disabled source is not asked for a position; it ends in the same error as an enabled
        // one that has none.
        const auto position = m_source->enabled() ? m_source->current() : std::nullopt;
        if (!position) {
            throw PlatformException(QString::fromLatin1("POSITION_UNAVAILABLE"),
                QString::fromLatin1("The position of this machine is not known"));
        }
        co_return QVariantMap {{QString::fromLatin1("latitude"), position->latitude},
            {QString::fromLatin1("longitude"), position->longitude}};
    }
    throw MethodNotImplemented();
}

} // namespace platform
