/*
 * Converts the signed-in user to and from a JSON map under the same keys in both directions.
 * Amounts of money stay text throughout, so no rounding can creep in between reading and writing.
 */
#include "corvantakiosk/models/user.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

User User::fromJson(const Json &map)
{
    requireMap(map, "user");
    User user;
    user.id = integerOr(map, "id", 0);
    user.name = textOr(map, "name");
    user.firstName = textOr(map, "first_name");
    user.lastName = textOr(map, "last_name");
    // The phone is the only optional field, which keeps a missing number distinct from an empty
    // one.
    user.phone = optionalText(map, "phone");
    user.email = textOr(map, "email");
    user.username = textOr(map, "username");
    // Both balance fallbacks repeat the member initialisers in the struct; change them together,
    // or a user read from a map without balances differs from a default one.
    user.balance = textOr(map, "balance", QStringLiteral("0.00"));
    user.currencyBalance = textOr(map, "currency_balance", QStringLiteral("₹0.00"));
    user.image = textOr(map, "image");
    user.roleId = integerOr(map, "role_id", 0);
    user.countryCode = textOr(map, "country_code");
    user.order = integerOr(map, "order", 0);
    user.createDate = textOr(map, "create_date");
    user.updateDate = textOr(map, "update_date");
    return user;
}

Json User::toJson() const
{
    // A new field needs a line here and one in fromJson, or it is lost when the user is stored.
    Json map = Json::object();
    map["id"] = id;
    map["name"] = core::json::toJson(name);
    map["first_name"] = core::json::toJson(firstName);
    map["last_name"] = core::json::toJson(lastName);
    map["phone"] = core::json::toJson(phone);
    map["email"] = core::json::toJson(email);
    map["username"] = core::json::toJson(username);
    map["balance"] = core::json::toJson(balance);
    map["currency_balance"] = core::json::toJson(currencyBalance);
    map["image"] = core::json::toJson(image);
    map["role_id"] = roleId;
    map["country_code"] = core::json::toJson(countryCode);
    map["order"] = order;
    map["create_date"] = core::json::toJson(createDate);
    map["update_date"] = core::json::toJson(updateDate);
    return map;
}
