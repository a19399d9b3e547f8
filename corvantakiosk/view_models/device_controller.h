#pragma once

#include "corvantakiosk/models/store_info.h"
#include "platform/registry/service_registry.h"

#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class Preferences;
}

namespace corvanta {

// The device record as the preferences hold it: the store record kept under "store_info"
// and the device id that the MQTT client uses as its client id.
class ApiService;

class DeviceController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY deviceIdChanged)
public:
    static constexpr const char *kStoreInfoKey = "store_info";

    // Needs the REST client registered.
    explicit DeviceController(platform::Preferences &preferences, QObject *parent = nullptr);

    // The store record kept under "store_info"; none when the key is absent. A stored text
    // that does not decode raises core::json::JsonFormatError (or JsonTypeError) to the caller.
    std::optional<StoreInfo> getStoreInfo() const;

    // The REST client that device calls go through.
    ApiService *api() const { return m_api; }

    // Nothing in the kiosk sets it, so the MQTT client id stays empty.
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString &id);

signals:
    void deviceIdChanged();

private:
    platform::Preferences &m_preferences;
    ApiService *m_api;
    QString m_deviceId;
};

} // namespace corvanta
