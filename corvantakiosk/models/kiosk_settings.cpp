/*
 * Reads the outlet's kiosk settings from JSON and writes them back under the same five keys.
 */
#include "corvantakiosk/models/kiosk_settings.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

KioskSettings KioskSettings::fromJson(const Json &map)
{
    requireMap(map, "kioskSettings");
    KioskSettings settings;
    settings.paymentModes = textListOr(map, "payment_modes");
    // The three flags fall back to false, so a settings map that leaves them out turns the
    // matching features off instead of failing; a flag of another kind raises.
    settings.kotPrint = boolOr(map, "kot_print", false);
    settings.kotPrintWithQr = boolOr(map, "kot_print_with_qr", false);
    settings.customerPhoneMandatory = boolOr(map, "customer_phone_mandatory", false);
    settings.adminPin = textOr(map, "admin_pin");
    return settings;
}

Json KioskSettings::toJson() const
{
    Json map = Json::object();
    map["payment_modes"] = core::json::toJson(paymentModes);
    map["kot_print"] = kotPrint;
    map["kot_print_with_qr"] = kotPrintWithQr;
    map["customer_phone_mandatory"] = customerPhoneMandatory;
    map["admin_pin"] = core::json::toJson(adminPin);
    return map;
}
