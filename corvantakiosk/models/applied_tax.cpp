/*
 * Converts a tax between its JSON map and the struct; a map without "rate" or "amount" reads them
 * as 0, and writing puts out all three keys.
 */
#include "corvantakiosk/models/applied_tax.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

AppliedTax AppliedTax::fromJson(const Json &map)
{
    requireMap(map, "applied tax");
    AppliedTax tax;
    tax.taxName = textOr(map, "tax_name");
    tax.rate = numberOr(map, "rate", 0);
    tax.amount = numberOr(map, "amount", 0);
    return tax;
}

Json AppliedTax::toJson() const
{
    Json map = Json::object();
    map["tax_name"] = core::json::toJson(taxName);
    map["rate"] = rate;
    map["amount"] = amount;
    return map;
}
