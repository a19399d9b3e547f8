/*
 * Reads a branch from its JSON map and writes it back. Reading takes the plain fields first, then
 * the tenant, whose lookup also hands back the "restaurant" map that the logo choice needs later,
 * so the tenant step must come before the logo step. Writing puts out a smaller set of keys than
 * reading takes in.
 */
#include "corvantakiosk/models/branch_model.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

using namespace core::json;

namespace {

std::optional<Json> optionalMapMember(const Json &map, std::string_view key)
{
    return optionalMap(map, key);
}

// A "restaurant" map wins over a "tenant" map; with neither, the branch has no tenant. The
// restaurant map goes back through the second parameter, and stays empty when the tenant came from
// "tenant".
std::optional<TenantModel> tenantOf(const Json &map, std::optional<Json> &restaurant)
{
    restaurant = optionalMapMember(map, "restaurant");
    const std::optional<Json> tenant = optionalMapMember(map, "tenant");
    const std::optional<Json> &source = restaurant ? restaurant : tenant;
    if (!source)
        return std::nullopt;
    try {
        return TenantModel::fromJson(*source);
    } catch (const JsonTypeError &error) {
        // Puts the key that was really read into the error, so the message points at the right
        // nested map.
        throw error.under(restaurant ? QStringLiteral("restaurant") : QStringLiteral("tenant"));
    }
}

} // namespace

BranchModel BranchModel::fromJson(const Json &map)
{
    requireMap(map, "branch");
    BranchModel branch;
    branch.id = integerOr(map, "id", 0);
    branch.name = textOr(map, "name");
    branch.email = textOr(map, "email");
    branch.phone = textOr(map, "phone");
    branch.latitude = textOr(map, "latitude");
    branch.longitude = textOr(map, "longitude");
    branch.city = textOr(map, "city");
    branch.state = textOr(map, "state");
    branch.zipCode = textOr(map, "zip_code");
    branch.address = textOr(map, "address");
    branch.status = integerOr(map, "status", 0);
    const Json *distance = find(map, "distance");
    // A missing distance is passed on as JSON null, which gives 0.
    branch.distance = _parseDistanceValue(distance ? *distance : Json(nullptr));

    std::optional<Json> restaurant;
    branch.tenant = tenantOf(map, restaurant);
    branch.paymentGateways = listOfMapsOr(map, "payment_gateways");
    branch.kioskSettings = optionalMapMember(map, "kiosk_settings");

    // The restaurant's logo comes before the branch's own. A logo inside a "tenant" map is not
    // looked at here.
    const Json *restaurantLogo = restaurant ? valueOf(*restaurant, "logo_url") : nullptr;
    const Json *ownLogo = valueOf(map, "logo_url");
    if (restaurantLogo)
        branch.logoUrl = textForm(*restaurantLogo);
    else if (ownLogo)
        branch.logoUrl = textForm(*ownLogo);

    branch.posSettings = mapIfMap(map, "pos_settings");
    branch.outletType = textOr(map, "outlet_type");
    branch.menuFilterSettings = mapIfMap(map, "menu_filter_settings");
    if (const Json *licenses = valueOf(map, "licenses"))
        branch.licenses = *licenses;
    if (const Json *taxes = valueOf(map, "taxes"))
        branch.taxes = *taxes;
    return branch;
}

// The tenant is written under "tenant" even when it was read from "restaurant". POS settings,
// outlet type, menu filter settings, licenses and taxes are not written.
Json BranchModel::toJson() const
{
    Json map = Json::object();
    map["id"] = id;
    map["name"] = core::json::toJson(name);
    map["email"] = core::json::toJson(email);
    map["phone"] = core::json::toJson(phone);
    map["latitude"] = core::json::toJson(latitude);
    map["longitude"] = core::json::toJson(longitude);
    map["city"] = core::json::toJson(city);
    map["state"] = core::json::toJson(state);
    map["zip_code"] = core::json::toJson(zipCode);
    map["address"] = core::json::toJson(address);
    map["status"] = status;
    map["distance"] = distance;
    map["tenant"] = tenant ? tenant->toJson() : Json(nullptr);
    map["payment_gateways"] = paymentGateways;
    map["kiosk_settings"] = core::json::toJson(kioskSettings);
    map["logo_url"] = core::json::toJson(logoUrl);
    return map;
}

double BranchModel::_parseDistanceValue(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return 0;
    // Keeps only digits and dots, so units and thousands commas fall away: "1,234.5 km" becomes
    // "1234.5" and gives 1234.5. A text with no digits, or one that does not parse, gives 0.
    QString kept;
    for (QChar c : textOf(value)) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept.append(c);
    }
    return parseDecimal(kept).value_or(0);
}
