#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <optional>

// Fixed weight variants: a weighed product sold in set weights (a 500 g box, a 1 kg box), each
// named by a weight choice in the customisation map. The cart keeps such lines apart and
// prices them here; a cart line made from customisations uses the same price.
struct WeightVariant
{
    // Whether the customisations name a fixed weight variant of the product: the product's
    // weight configuration has fixed variants, and a customisation whose key contains "weight"
    // (any case) holds the text of a "variant_weights" entry's "variation_name", or the "name"
    // of a variation whose "item_attribute" is a weight. Never raises.
    static bool isWeightVariantFromCustomizations(
        const Product &product, const core::json::Json &customizations);

    // The price of the first weight variant named by such a customisation, in key order: the
    // product's flat price plus the variant's "price" (each 0 when it does not read). None when
    // no customisation names one. Does not look at "has_fixed_variants". Never raises.
    static std::optional<double> getWeightVariantPrice(
        const Product &product, const core::json::Json &customizations);
};
