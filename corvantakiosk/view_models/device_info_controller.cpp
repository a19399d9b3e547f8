/*
 * Gathers the store record's fields into one map and builds the labelled rows of the device
 * information from it. onInit starts the load, which refreshes the store record first and then
 * copies the fields; deviceInfoChanged marks the moment the map is filled. The shows... methods
 * decide whether a section appears, and the matching row methods supply its content.
 */
#include "corvantakiosk/view_models/device_info_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <QPointer>

namespace corvanta {

// These names match the keys that loadDeviceInfo inserts, so a key added or renamed there has to
// change here too.
const QStringList &DeviceInfoController::keys()
{
    static const QStringList list {QStringLiteral("tenantName"), QStringLiteral("branchName"),
        QStringLiteral("deviceId"), QStringLiteral("deviceType"), QStringLiteral("branchEmail"),
        QStringLiteral("branchPhone"), QStringLiteral("branchAddress"), QStringLiteral("city"),
        QStringLiteral("state"), QStringLiteral("zipCode")};
    return list;
}

DeviceInfoController::DeviceInfoController(QObject *parent)
    : QObject(parent)
{ }

DeviceInfoController *DeviceInfoController::ensure()
{
    auto &registry = platform::ServiceRegistry::instance();
    if (auto *registered = registry.tryFind<DeviceInfoController>())
        return registered;
    return registry.put(std::make_unique<DeviceInfoController>());
}

void DeviceInfoController::onInit()
{
    runInBackground(loadDeviceInfo());
}

QCoro::Task<> DeviceInfoController::loadDeviceInfo()
{
    // The controller can be destroyed while the load is suspended; the pointer then turns null and
    // the load ends before it touches a member.
    QPointer<DeviceInfoController> self(this);
    co_await StoreInfoManager::initialize();
    co_await StoreInfoManager::refreshStoreInfo();
    if (!self)
        co_return;
    // Filled aside and assigned in one step: if a read throws, the previous map stays whole and no
    // signal goes out.
    QVariantMap info;
    {
        // Lives only for this block, so strict reading has ended before the signal runs its
        // handlers.
        StoreInfoManager::StrictReading strict;
        info.insert(QStringLiteral("tenantName"), StoreInfoManager::tenantName());
        info.insert(QStringLiteral("branchName"), StoreInfoManager::branchName());
        info.insert(QStringLiteral("deviceId"), StoreInfoManager::deviceId());
        info.insert(QStringLiteral("deviceType"), StoreInfoManager::deviceType());
        info.insert(QStringLiteral("branchEmail"), StoreInfoManager::branchEmail());
        info.insert(QStringLiteral("branchPhone"), StoreInfoManager::branchPhone());
        info.insert(QStringLiteral("branchAddress"), StoreInfoManager::branchAddress());
        info.insert(QStringLiteral("city"), StoreInfoManager::city());
        info.insert(QStringLiteral("state"), StoreInfoManager::state());
        info.insert(QStringLiteral("zipCode"), StoreInfoManager::zipCode());
    }
    m_deviceInfo = info;
    emit deviceInfoChanged();
    diag(QStringLiteral("Device info loaded for device %1")
             .arg(info.value(QStringLiteral("deviceId")).toLongLong()));
}

QString DeviceInfoController::getValueAsString(const QVariant &value)
{
    // A key missing from the map gives an invalid value, which reads as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

bool DeviceInfoController::isSet(const QString &key) const
{
    // Judged by the text, so a number 0 counts as set ("0") while an empty string does not.
    const QVariant value = m_deviceInfo.value(key);
    return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}

// Both rows are present even when their values are empty; upper case applies to the shown type
// only, not to the map.
InfoRows DeviceInfoController::deviceRows() const
{
    return {{tr("Device ID"), text(QStringLiteral("deviceId"))},
        {tr("Device Type"), text(QStringLiteral("deviceType")).toUpper()}};
}

bool DeviceInfoController::showsOrganization() const
{
    return isSet(QStringLiteral("tenantName"));
}

InfoRows DeviceInfoController::organizationRows() const
{
    return {{tr("Tenant"), text(QStringLiteral("tenantName"))},
        {tr("Branch"), text(QStringLiteral("branchName"))}};
}

// Depends on the branch name alone, so the section can show while branchDetailRows is empty.
bool DeviceInfoController::showsBranchDetails() const
{
    return isSet(QStringLiteral("branchName"));
}

InfoRows DeviceInfoController::branchDetailRows() const
{
    const QList<std::pair<QString, QString>> candidates {
        {tr("Email"), QStringLiteral("branchEmail")}, {tr("Phone"), QStringLiteral("branchPhone")},
        {tr("Address"), QStringLiteral("branchAddress")}, {tr("City"), QStringLiteral("city")},
        {tr("State"), QStringLiteral("state")}, {tr("ZIP Code"), QStringLiteral("zipCode")}};
    InfoRows rows;
    // Unset fields are left out and the rest keep this order: with only the city and ZIP code set,
    // the result is two rows, City then ZIP Code.
    for (const auto &[label, key] : candidates) {
        if (isSet(key))
            rows << InfoRow {label, text(key)};
    }
    return rows;
}

} // namespace corvanta
