#include "corvantakiosk/views/branch/geolocation.h"

#include "platform/channels/method_channel.h"

#include <QVariantMap>

namespace corvanta {

namespace {

Geolocation::Factory &factory()
{
    static Geolocation::Factory made;
    return made;
}

QCoro::Task<QVariant> call(QString method)
{
    platform::MethodChannel channel(QString::fromLatin1(ChannelGeolocation::kChannel));
    auto calling = channel.invokeMethod(method);
    co_return co_await calling;
}

} // namespace

std::unique_ptr<Geolocation> Geolocation::make()
{
    if (factory())
        return factory()();
    return std::make_unique<ChannelGeolocation>();
}

void Geolocation::setFactory(Factory made)
{
    factory() = std::move(made);
}

LocationPermission ChannelGeolocation::permissionOf(const QString &answer)
{
    if (answer == QLatin1String("granted"))
        return LocationPermission::granted;
    if (answer == QLatin1String("deniedForever"))
        return LocationPermission::deniedForever;
    return LocationPermission::denied;
}

QCoro::Task<bool> ChannelGeolocation::isLocationServiceEnabled()
{
    const QVariant answer = co_await call(QStringLiteral("isLocationServiceEnabled"));
    co_return answer.toBool();
}

QCoro::Task<LocationPermission> ChannelGeolocation::checkPermission()
{
    const QVariant answer = co_await call(QStringLiteral("checkPermission"));
    co_return permissionOf(answer.toString());
}

QCoro::Task<LocationPermission> ChannelGeolocation::requestPermission()
{
    const QVariant answer = co_await call(QStringLiteral("requestPermission"));
    co_return permissionOf(answer.toString());
}

QCoro::Task<MapPosition> ChannelGeolocation::getCurrentPosition()
{
    const QVariantMap answer = (co_await call(QStringLiteral("getCurrentPosition"))).toMap();
    co_return MapPosition::of(answer.value(QStringLiteral("latitude")).toDouble(),
        answer.value(QStringLiteral("longitude")).toDouble());
}

} // namespace corvanta
