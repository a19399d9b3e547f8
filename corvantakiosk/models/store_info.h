#pragma once

#include "corvantakiosk/models/device_info.h"
#include "corvantakiosk/models/kiosk_settings.h"
#include "corvantakiosk/models/license_info.h"
#include "corvantakiosk/models/razorpay_settings.h"
#include "corvantakiosk/models/tax_info.h"

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// The store record: which tenant, branch and device this kiosk is, and how the outlet wants to
// be served. Saved as its JSON form in secure storage and read through the store-information
// manager. A value: nothing changes after construction.
struct StoreInfo
{
    using Json = core::json::Json;

    qint64 branchId = 0;
    QString branchName;
    QString branchEmail;
    QString branchPhone;
    QString branchAddress;
    QString city;
    QString state;
    QString zipCode;
    qint64 tenantId = 0;
    QString tenantName;
    QString subdomain;
    std::optional<DeviceInfo> device;
    std::optional<KioskSettings> kioskSettings;
    std::optional<Json> paymentGateways; // a list of maps; gateway credentials inside
    std::optional<RazorpaySettings> razorpaySettings;
    std::optional<LicenseInfo> licenses;
    std::optional<TaxInfo> taxes;
    std::optional<Json> posSettings; // a map
    QString outletType;
    std::optional<Json> menuFilterSettings; // a map of filter key to bool

    // Fails as a whole with core::json::JsonTypeError (or JsonFormatError for a device date)
    // when a required member is missing or mistyped, an optional one has the wrong kind, or a
    // nested record fails. The error names the key, nested keys as "device.id".
    static StoreInfo fromJson(const Json &map);
    // Every key in a fixed order, absent members as null.
    Json toJson() const;

    friend bool operator==(const StoreInfo &, const StoreInfo &) = default;
};
