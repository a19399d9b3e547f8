#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// How a product's variation attributes are named in a cart line's customisation map.
namespace customisation_attributes {

using Json = core::json::Json;

// The type of an attribute: the "item_attribute" "name" of its first option, "Option" when
// absent.
QString typeOf(const Json &options);

// The key under which the customisation map holds the attribute's choice, ignoring case:
// "size" for a type naming a size, "crust", "nonVegToppings", "vegToppings"; any other type
// trimmed, split at single blanks and joined in lower camel case ("Spice Level" gives
// "spiceLevel", "Box Weight" gives "boxWeight").
QString keyOf(const QString &type);

} // namespace customisation_attributes
