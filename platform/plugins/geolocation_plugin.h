#pragma once

#include "platform/channels/method_channel.h"

#include <QObject>

#include <memory>
#include <optional>

namespace platform {

// Where the machine says it stands, when it can say at all.
class PositionSource
{
public:
    struct Position
    {
        double latitude = 0;
        double longitude = 0;
    };

    virtual ~PositionSource() = default;
    // Whether the machine has location services that are switched on.
    virtual bool enabled() const = 0;
    // The current position; none when it cannot be had now.
    virtual std::optional<Position> current() = 0;
};

// A machine without location services: the kiosks this runs on have none.
class NoPositionSource : public PositionSource
{
public:
    bool enabled() const override { return false; }
    std::optional<Position> current() override { return std::nullopt; }
};

// Native side of the "geolocation" channel: "isLocationServiceEnabled" (a boolean),
// "checkPermission" and "requestPermission" ("granted" while the source has location services,
// else "denied"), and "getCurrentPosition" ({"latitude", "longitude"}, or the error
// "POSITION_UNAVAILABLE").
class GeolocationPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "geolocation";

    explicit GeolocationPlugin(
        Messenger &messenger, std::unique_ptr<PositionSource> source = nullptr);
    ~GeolocationPlugin() override;

private:
    QCoro::Task<QVariant> handle(MethodCall call);

    Messenger &m_messenger;
    std::unique_ptr<PositionSource> m_source;
};

} // namespace platform
