/*
 * Converts a variation between its struct and two JSON map forms: the stored row, where the
 * default flag is the integer 1 or 0, and a general form, where it is a boolean.
 */
#include "core_package/models/product_variation.h"

#include "core_package/json/json_cast.h"

namespace core {

using json::Json;

Json ProductVariation::toDatabase() const
{
    return Json::object({{"id", id}, {"product_id", productId}, {"name", json::toJson(name)},
        {"price_modifier", priceModifier}, {"is_default", isDefault ? 1 : 0}});
}

ProductVariation ProductVariation::fromDatabase(const Json &row)
{
    json::requireMap(row, "product_variations row");
    ProductVariation variation;
    variation.id = json::requiredInteger(row, "id");
    variation.productId = json::requiredInteger(row, "product_id");
    variation.name = json::requiredText(row, "name");
    // Falls back to 0.0, unlike the required fields around it.
    variation.priceModifier = json::numberOr(row, "price_modifier", 0.0);
    // Only 1 means default: a stored 0, 2 or -1 gives false.
    variation.isDefault = json::requiredInteger(row, "is_default") == 1;
    return variation;
}

Json ProductVariation::toJson() const
{
    return Json::object({{"id", id}, {"product_id", productId}, {"name", json::toJson(name)},
        {"price_modifier", priceModifier}, {"is_default", isDefault}});
}

} // namespace core
