/*
 * Decodes the store record from the preferences afresh at each call, so a newly stored record is
 * seen at once, while the device id lives in memory only.
 */
#include "corvantakiosk/view_models/device_controller.h"

#include "core_package/json/json_value.h"
#include "corvantakiosk/services/api_service.h"
#include "platform/prefs/preferences.h"

namespace corvanta {

// The preferences are kept by reference and must outlive this controller.
DeviceController::DeviceController(platform::Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_api(platform::ServiceRegistry::instance().find<ApiService>())
{ }

std::optional<StoreInfo> DeviceController::getStoreInfo() const
{
    const std::optional<QString> stored = m_preferences.getString(QLatin1String(kStoreInfoKey));
    if (!stored)
        return std::nullopt;
    return StoreInfo::fromJson(core::json::parse(*stored));
}

void DeviceController::setDeviceId(const QString &id)
{
    if (m_deviceId == id)
        return;
    m_deviceId = id;
    emit deviceIdChanged();
}

} // namespace corvanta
