#pragma once

#include "corvantakiosk/views/branch/branch_map.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace corvanta {

enum class LocationPermission { denied, deniedForever, granted };

// Where the kiosk stands: whether location services are on, the permission to read the
// position, and the position itself. The branch details screen reads it through this
// interface; tests give it one of their own.
class Geolocation
{
public:
    virtual ~Geolocation() = default;
    virtual QCoro::Task<bool> isLocationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // Raises when the position cannot be had.
    virtual QCoro::Task<MapPosition> getCurrentPosition() = 0;

    using Factory = std::function<std::unique_ptr<Geolocation>()>;
    // The geolocation the screens use: the native plugin's channel unless a test set another
    // (an empty factory puts the channel back).
    static std::unique_ptr<Geolocation> make();
    static void setFactory(Factory factory);
};

// The geolocation plugin's side in the application, over the "geolocation" channel.
class ChannelGeolocation : public Geolocation
{
public:
    static constexpr const char *kChannel = "geolocation";

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<MapPosition> getCurrentPosition() override;

    static LocationPermission permissionOf(const QString &answer);
};

} // namespace corvanta
