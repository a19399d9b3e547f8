/*
 * Makes cart lines from a product or from a stored map, writes them back and works out their
 * prices. The weight and customisation factories both start from fromProduct and then overwrite
 * its price texts. Every total goes through numericPrice, which chooses between weightedPrice and
 * the flatPrice text by what customizations holds, so those three members must be changed
 * together. totalPrice multiplies that by the quantity for both the stored form and the display
 * text.
 */
#include "corvantakiosk/models/cart_item.h"

#include "corvantakiosk/models/weight_variant.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "core_package/logging/log_categories.h"

#include <QDebug>

#include <array>
#include <limits>

using namespace core::json;

namespace {

// A bare list becomes the single group "default", so the rest of the record can count on a map of
// groups: [a, b] gives {"default": [a, b]}. A missing value, or one that is neither list nor map,
// gives an empty map.
Json readVariations(const Json &map)
{
    const Json *value = valueOf(map, "variations");
    if (!value)
        return Json::object();
    if (value->is_array())
        return Json::object({{"default", *value}});
    if (!value->is_object())
        return Json::object();
    // The result is dropped: the call is here for its check that each group is a list, and the
    // path names the group at fault.
    for (const auto &[group, entries] : value->items())
        asList(entries, "variations." + group);
    return *value;
}

// Static, so the reference handed out stays valid after the call.
const Json &nullJson()
{
    static const Json null;
    return null;
}

} // namespace

CartItem CartItem::fromProduct(const Product &product, std::optional<double> price)
{
    CartItem item;
    item.id = product.id;
    item.name = product.name;
    item.description = product.description;
    item.coverImage = product.cover;
    item.previewImage = product.preview;
    item.thumbImage = product.thumb;
    item.flatPrice = price ? twoDecimals(*price) : product.flatPrice;
    item.currencyPrice = product.currencyPrice;
    item.addons = product.addons;
    item.extras = product.extras;
    item.variations = product.variations;
    item.shortCode = product.shortCode;
    item.spiceLevel = product.spiceLevel;
    item.taxType = product.taxType;
    if (product.taxGroup)
        item.taxGroup = *product.taxGroup;
    return item;
}

CartItem CartItem::fromProductWithWeight(const Product &product, double weight,
    const QString &currencySymbol, const std::optional<Json> &variant)
{
    // A fixed weight variant is sold at the price its tile shows; a measured weight at the unit
    // price times the weight.
    double total = product.price() * weight;
    // A variant replaces the weight-based total outright. One that is not a map, or whose price is
    // missing or unreadable, leaves the total at 0 rather than falling back to the weight.
    if (variant) {
        const Json *price = variant->is_object() ? valueOf(*variant, "price") : nullptr;
        const std::optional<double> read
            = price ? parseDecimal(textForm(*price)) : std::optional<double>();
        total = read.value_or(0.0);
    }
    CartItem item = fromProduct(product);
    item.flatPrice = twoDecimals(total);
    item.currencyPrice = currencySymbol + item.flatPrice;
    // Kept unrounded, and preferred by numericPrice over the text. At 2.50 a unit, a weight of
    // 0.333 gives 0.8325; three of them total 2.4975, where the text "0.83" would give 2.49.
    item.weightedPrice = total;
    // numericPrice uses weightedPrice only while "weight" is a number and "unitType" is present,
    // so both keys must be set here.
    item.customizations = Json::object({
        {"weight", weight},
        {"unitType",
            core::json::toJson(
                product.unitTypeName.isEmpty() ? QStringLiteral("Weight") : product.unitTypeName)},
        {"unit", core::json::toJson(product.unit.value_or(QStringLiteral("kg")))},
    });
    if (variant && variant->is_object()) {
        if (const Json *id = valueOf(*variant, "variation_id"))
            item.customizations["variation_id"] = *id;
    }
    return item;
}

CartItem CartItem::fromProductWithCustomizations(const Product &product, Json customizations,
    const QString &unitPrice, const QString &currencySymbol)
{
    // Parsed before the line is built, so an unreadable price raises instead of yielding a line
    // that sells at 0.
    const std::optional<double> given = parseDecimal(unitPrice);
    if (!given)
        throw JsonFormatError(QStringLiteral("unit price is not a number"), unitPrice);
    // The given price is the whole configuration's: a fixed weight variant's price is in it
    // already, with the extras, add-ons and toppings chosen beside it.
    const double price = *given;
    CartItem item = fromProduct(product);
    item.flatPrice = twoDecimals(price);
    item.currencyPrice = currencySymbol + item.flatPrice;
    // weightedPrice stays unset, so the given price applies even if these customisations carry a
    // numeric "weight" and a "unitType".
    item.customizations = std::move(customizations);
    return item;
}

CartItem CartItem::fromJson(const Json &map)
{
    requireMap(map, "cart line");
    CartItem item;
    item.variations = readVariations(map);
    item.id = requiredText(map, "id");
    item.name = requiredText(map, "name");
    item.description = requiredText(map, "description");
    item.coverImage = requiredText(map, "coverImage");
    item.previewImage = requiredText(map, "previewImage");
    item.thumbImage = requiredText(map, "thumbImage");
    item.flatPrice = requiredText(map, "flatPrice");
    item.currencyPrice = requiredText(map, "currencyPrice");
    item.addons = listOr(map, "addons");
    item.extras = listOr(map, "extras");
    item.customizations = mapOr(map, "customizations");
    item.weightedPrice = optionalDecimal(map, "weightedPrice");
    item.shortCode = optionalText(map, "shortCode");
    const Json *spice = valueOf(map, "spiceLevel");
    item.spiceLevel = Product::parseSpice(spice ? *spice : nullJson());
    // A missing quantity counts as 1. The range is checked before narrowing, since 4294967297
    // would otherwise wrap to 1. Zero and negative values within range are accepted.
    const qint64 quantity = integerOr(map, "quantity", 1);
    if (quantity < std::numeric_limits<int>::min() || quantity > std::numeric_limits<int>::max())
        throw JsonTypeError(QStringLiteral("quantity"), QStringLiteral("integer"),
            QStringLiteral("integer out of range"));
    item.quantity = int(quantity);
    item.taxType = optionalText(map, "tax_type");
    item.taxGroup = mapIfMap(map, "tax_group");
    return item;
}

CartItem::Json CartItem::toJson() const
{
    using core::json::toJson;
    // "total_price" is derived on each write and fromJson does not read it, so a restored line
    // computes its total afresh.
    Json stored = Json::object({
        {"id", toJson(id)},
        {"name", toJson(name)},
        {"description", toJson(description)},
        {"coverImage", toJson(coverImage)},
        {"previewImage", toJson(previewImage)},
        {"thumbImage", toJson(thumbImage)},
        {"flatPrice", toJson(flatPrice)},
        {"currencyPrice", toJson(currencyPrice)},
        {"addons", addons},
        {"extras", extras},
        {"variations", variations},
        {"customizations", customizations},
        {"quantity", quantity},
        {"weightedPrice", toJson(weightedPrice)},
        {"total_price", totalPrice()},
        {"shortCode", toJson(shortCode)},
        {"spiceLevel", spiceLevel},
    });
    // The two tax keys are left out when unset, not written as null.
    if (taxType)
        stored["tax_type"] = toJson(*taxType);
    if (taxGroup)
        stored["tax_group"] = *taxGroup;
    return stored;
}

// All three conditions must hold for the weighted price. A "weight" stored as text, such as "1.5"
// or "Large", therefore prices by flatPrice, even though weight() can read the first.
double CartItem::numericPrice() const
{
    const Json *weightValue = find(customizations, "weight");
    if (weightValue && weightValue->is_number() && find(customizations, "unitType")
        && weightedPrice)
        return *weightedPrice;
    if (const std::optional<double> price = parseDecimal(flatPrice))
        return *price;
    qCDebug(core::lcRecords).noquote()
        << QStringLiteral("Error parsing price: invalid number \"%1\"").arg(flatPrice);
    return 0.0;
}

double CartItem::totalPrice() const
{
    return numericPrice() * quantity;
}

// Formatted after multiplying, so a weighed line's unrounded unit price carries into the total.
QString CartItem::formattedTotalPrice(const QString &currencySymbol) const
{
    return currencySymbol + twoDecimals(totalPrice());
}

// Variant names are ruled out before parsing: "Large" gives none, "1.5" gives 1.5, and a number is
// returned as it is.
std::optional<double> CartItem::weight() const
{
    const Json *value = find(customizations, "weight");
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    if (value->is_string()) {
        const QString text = textOf(*value);
        if (_isWeightVariantName(text))
            return std::nullopt;
        return parseDecimal(text);
    }
    return std::nullopt;
}

// True exactly when weight() has a value; a change to the accepted forms must be made in both.
bool CartItem::isWeightedProduct() const
{
    const Json *value = find(customizations, "weight");
    if (!value)
        return false;
    if (value->is_number())
        return true;
    if (!value->is_string())
        return false;
    const QString text = textOf(*value);
    return !_isWeightVariantName(text) && parseDecimal(text).has_value();
}

// Matches a word anywhere in the text, whatever its case, so "Extra Large" counts as a variant.
bool CartItem::_isWeightVariantName(const QString &text)
{
    static const std::array<QLatin1String, 6> variantWords
        = {QLatin1String("regular"), QLatin1String("family"), QLatin1String("jumbo"),
            QLatin1String("small"), QLatin1String("medium"), QLatin1String("large")};
    const QString lower = text.toLower();
    for (const QLatin1String word : variantWords) {
        if (lower.contains(word))
            return true;
    }
    return false;
}
