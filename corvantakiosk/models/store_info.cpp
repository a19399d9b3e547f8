/*
 * Converts the store record between its JSON form and StoreInfo. fromJson reads the required
 * members strictly and hands each nested record to its own type through nested; toJson mirrors it
 * through nestedJson, writing null for what is absent, which nested reads back as none. A key
 * added on one side must be added on the other, or it is lost when the record is saved and read
 * again.
 */
#include "corvantakiosk/models/store_info.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

namespace {

// A nested record: a map through its own fromJson, none when absent or null.
template<class Record>
std::optional<Record> nested(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return std::nullopt;
    // Called for its check: a value that is not a map is reported under this key, before the
    // record's own fromJson sees it.
    asMap(*value, key);
    try {
        return Record::fromJson(*value);
    } catch (const JsonTypeError &error) {
        // Puts the outer key in front of the inner one, so a failure at "id" inside "device" is
        // reported as "device.id". The size is passed because a string_view need not end in a null
        // character.
        throw error.under(QString::fromUtf8(key.data(), qsizetype(key.size())));
    }
}

template<class Record>
Json nestedJson(const std::optional<Record> &record)
{
    return record ? record->toJson() : Json(nullptr);
}

} // namespace

StoreInfo StoreInfo::fromJson(const Json &map)
{
    requireMap(map, "store info");
    StoreInfo info;
    info.branchId = requiredInteger(map, "branchId");
    info.branchName = requiredText(map, "branchName");
    info.branchEmail = requiredText(map, "branchEmail");
    info.branchPhone = requiredText(map, "branchPhone");
    info.branchAddress = requiredText(map, "branchAddress");
    info.city = textOr(map, "city");
    info.state = textOr(map, "state");
    info.zipCode = textOr(map, "zipCode");
    info.tenantId = requiredInteger(map, "tenantId");
    info.tenantName = requiredText(map, "tenantName");
    info.subdomain = requiredText(map, "subdomain");
    info.device = nested<DeviceInfo>(map, "device");
    info.kioskSettings = nested<KioskSettings>(map, "kioskSettings");
    info.paymentGateways = optionalListOfMaps(map, "payment_gateways");
    info.razorpaySettings = nested<RazorpaySettings>(map, "razorpay_settings");
    info.licenses = nested<LicenseInfo>(map, "licenses");
    info.taxes = nested<TaxInfo>(map, "taxes");
    info.posSettings = mapIfMap(map, "posSettings");
    // Either spelling is accepted, though toJson writes only "outletType". The extra lookup picks
    // the key name that an error will carry.
    if (const Json *outlet = firstValueOf(map, "outletType", "outlet_type"))
        info.outletType
            = asText(*outlet, valueOf(map, "outletType") ? "outletType" : "outlet_type");
    info.menuFilterSettings = mapIfMap(map, "menuFilterSettings");
    return info;
}

Json StoreInfo::toJson() const
{
    Json map = Json::object();
    map["branchId"] = branchId;
    map["branchName"] = core::json::toJson(branchName);
    map["branchEmail"] = core::json::toJson(branchEmail);
    map["branchPhone"] = core::json::toJson(branchPhone);
    map["branchAddress"] = core::json::toJson(branchAddress);
    map["city"] = core::json::toJson(city);
    map["state"] = core::json::toJson(state);
    map["zipCode"] = core::json::toJson(zipCode);
    map["tenantId"] = tenantId;
    map["tenantName"] = core::json::toJson(tenantName);
    map["subdomain"] = core::json::toJson(subdomain);
    // Nested records go through nestedJson, which calls each record's own toJson; the plain
    // optionals use the free core::json::toJson, qualified because this member hides it.
    map["device"] = nestedJson(device);
    map["kioskSettings"] = nestedJson(kioskSettings);
    map["payment_gateways"] = core::json::toJson(paymentGateways);
    map["razorpay_settings"] = nestedJson(razorpaySettings);
    map["licenses"] = nestedJson(licenses);
    map["taxes"] = nestedJson(taxes);
    map["posSettings"] = core::json::toJson(posSettings);
    map["outletType"] = core::json::toJson(outletType);
    map["menuFilterSettings"] = core::json::toJson(menuFilterSettings);
    return map;
}
