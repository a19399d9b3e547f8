/*
 * Carries three licence numbers between JSON and LicenseInfo, using the same keys in both
 * directions.
 */
#include "corvantakiosk/models/license_info.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

LicenseInfo LicenseInfo::fromJson(const Json &map)
{
    requireMap(map, "licenses");
    LicenseInfo info;
    info.foodLicenseNumber = textOr(map, "food_license_number");
    info.businessLicenseNumber = textOr(map, "business_license_number");
    info.alcoholLicenseNumber = textOr(map, "alcohol_license_number");
    return info;
}

Json LicenseInfo::toJson() const
{
    // All three keys are written whatever fromJson found, so a reader of this map need not expect
    // any of them to be missing.
    Json map = Json::object();
    map["food_license_number"] = core::json::toJson(foodLicenseNumber);
    map["business_license_number"] = core::json::toJson(businessLicenseNumber);
    map["alcohol_license_number"] = core::json::toJson(alcoholLicenseNumber);
    return map;
}
