#pragma once

#include "corvantakiosk/models/tenant_model.h"

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// A branch of the business as the branch endpoint sends it. The last five members are read
// only: toJson does not write them.
struct BranchModel
{
    using Json = core::json::Json;

    qint64 id = 0;
    QString name;
    QString email;
    QString phone;
    QString latitude;
    QString longitude;
    QString city;
    QString state;
    QString zipCode;
    QString address;
    qint64 status = 0;
    double distance = 0;
    std::optional<TenantModel> tenant;
    Json paymentGateways = Json::array(); // a list of maps
    std::optional<Json> kioskSettings; // a map
    QString logoUrl;
    std::optional<Json> posSettings;
    QString outletType;
    std::optional<Json> menuFilterSettings;
    std::optional<Json> licenses; // any value, unchanged
    std::optional<Json> taxes; // any value, unchanged

    // Raises core::json::JsonTypeError when a key holds a value of another kind than its
    // member; "restaurant" and "tenant" must be maps, "payment_gateways" a list of maps and
    // "kiosk_settings" a map when present.
    static BranchModel fromJson(const Json &map);
    Json toJson() const;

    // none -> 0; a decimal unchanged; an integer as a decimal; a text keeps only its digits and
    // points and is read as a decimal (0 when that fails: "2.5 km" -> 2.5, "1,200 m" -> 1200);
    // any other value -> 0.
    static double _parseDistanceValue(const Json &value);

    friend bool operator==(const BranchModel &, const BranchModel &) = default;
};
