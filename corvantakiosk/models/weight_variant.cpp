/*
 * Matches weight choices in a customisation map against a product's fixed weight variants and
 * prices the match. Both public functions collect the choices first, then look each one up in the
 * product's weight configuration and after that among its variations. The lookups return pointers
 * into the product's own JSON, or null when nothing matches, so the product must stay alive and
 * unchanged while they are used.
 */
#include "corvantakiosk/models/weight_variant.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

using namespace core::json;

namespace {

bool hasWeightInName(const QString &text)
{
    return text.contains(QLatin1String("weight"), Qt::CaseInsensitive);
}

// The texts of the customisations whose key names a weight, in key order.
QList<Json> weightChoices(const Json &customizations)
{
    QList<Json> choices;
    if (!customizations.is_object())
        return choices;
    for (const auto &[key, value] : customizations.items()) {
        // Values that are not text are skipped, so a number under a weight key never counts as a
        // choice.
        if (value.is_string() && hasWeightInName(toQString(key)))
            choices.append(value);
    }
    return choices;
}

// Gives null alike for a missing map, a missing key and a value that is no list, so callers need a
// single test.
const Json *listUnder(const core::json::OptionalLazyJson &map, std::string_view key)
{
    if (!map)
        return nullptr;
    const Json *value = find(*map, key);
    return value && value->is_array() ? value : nullptr;
}

const Json *variantWeightNamed(const Product &product, const Json &choice)
{
    if (const Json *variants = listUnder(product.weightConfig, "variant_weights")) {
        for (const Json &entry : *variants) {
            const Json *name = find(entry, "variation_name");
            // Compares JSON values, and the choice is text, so a numeric variation_name of 500
            // does not match "500".
            if (name && *name == choice)
                return &entry;
        }
    }
    return nullptr;
}

// A variation named `choice` whose attribute is a weight.
const Json *weightVariationNamed(const Product &product, const Json &choice)
{
    for (const auto &entries : product.variations) {
        if (!entries.is_array())
            continue;
        for (const Json &entry : entries) {
            const Json *name = find(entry, "name");
            if (!name || *name != choice)
                continue;
            // A name match alone is not enough: a size called "500 g" under an attribute "Box" is
            // passed over and the search goes on.
            const Json *attribute = find(entry, "item_attribute");
            if (!attribute || !attribute->is_object())
                continue;
            const Json *attributeName = find(*attribute, "name");
            if (attributeName && hasWeightInName(textForm(*attributeName)))
                return &entry;
        }
    }
    return nullptr;
}

// With a flat price of 200, a "price" of "50" gives 250; a missing or unreadable one adds 0 and
// gives 200.
double flatPlus(const Product &product, const Json &entry)
{
    const Json *price = find(entry, "price");
    const double extra = price ? parseDecimal(textForm(*price)).value_or(0.0) : 0.0;
    return product.price() + extra;
}

} // namespace

bool WeightVariant::isWeightVariantFromCustomizations(
    const Product &product, const Json &customizations)
{
    if (!product.weightConfig)
        return false;
    const Json *fixed = find(*product.weightConfig, "has_fixed_variants");
    // Only a real boolean true passes; the text "true" or the number 1 counts as no fixed
    // variants.
    if (!fixed || !fixed->is_boolean() || !fixed->get<bool>())
        return false;
    for (const Json &choice : weightChoices(customizations)) {
        if (variantWeightNamed(product, choice) || weightVariationNamed(product, choice))
            return true;
    }
    return false;
}

std::optional<double> WeightVariant::getWeightVariantPrice(
    const Product &product, const Json &customizations)
{
    for (const Json &choice : weightChoices(customizations)) {
        // The weight configuration wins over a variation of the same name, and an earlier choice
        // wins over a later one.
        if (const Json *variant = variantWeightNamed(product, choice))
            return flatPlus(product, *variant);
        if (const Json *variation = weightVariationNamed(product, choice))
            return flatPlus(product, *variation);
    }
    return std::nullopt;
}
