/*
 * Converts a product add-on to and from its own database row and to JSON, with the same five keys
 * in both forms. Reading needs all five values and throws if one is missing.
 */
#include "core_package/models/product_addon.h"

#include "core_package/json/json_cast.h"

namespace core {

using json::Json;

Json ProductAddon::toDatabase() const
{
    return Json::object({{"id", id}, {"product_id", productId}, {"name", json::toJson(name)},
        {"price", price}, {"is_available", isAvailable ? 1 : 0}});
}

ProductAddon ProductAddon::fromDatabase(const Json &row)
{
    json::requireMap(row, "product_addons row");
    ProductAddon addon;
    addon.id = json::requiredInteger(row, "id");
    addon.productId = json::requiredInteger(row, "product_id");
    addon.name = json::requiredText(row, "name");
    addon.price = json::requiredNumber(row, "price");
    // Stored as 1 or 0 by toDatabase; other integers read as not available.
    addon.isAvailable = json::requiredInteger(row, "is_available") == 1;
    return addon;
}

Json ProductAddon::toJson() const
{
    return Json::object({{"id", id}, {"product_id", productId}, {"name", json::toJson(name)},
        {"price", price}, {"is_available", isAvailable}});
}

} // namespace core
