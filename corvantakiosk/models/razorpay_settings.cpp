/*
 * Reads the four gateway texts from a JSON map and writes them back under the same keys; StoreInfo
 * nests this record in its own.
 */
#include "corvantakiosk/models/razorpay_settings.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

RazorpaySettings RazorpaySettings::fromJson(const Json &map)
{
    requireMap(map, "razorpay_settings");
    RazorpaySettings settings;
    settings.key = textOr(map, "key");
    settings.razorpayKey = textOr(map, "razorpay_key");
    settings.razorpayMode = textOr(map, "razorpay_mode");
    settings.razorpayStatus = textOr(map, "razorpay_status");
    return settings;
}

Json RazorpaySettings::toJson() const
{
    Json map = Json::object();
    // The qualified name is needed because the member toJson hides the free function inside this
    // class.
    map["key"] = core::json::toJson(key);
    map["razorpay_key"] = core::json::toJson(razorpayKey);
    map["razorpay_mode"] = core::json::toJson(razorpayMode);
    map["razorpay_status"] = core::json::toJson(razorpayStatus);
    return map;
}
