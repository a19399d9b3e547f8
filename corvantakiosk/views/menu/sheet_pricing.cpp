/*
 * Works out sheet prices from a product's loosely typed JSON and the choices made, without
 * changing either. primaryPrice turns a base into the price of the chosen box weight or size, and
 * withChoices then adds crusts, other options, extras and add-ons to a running total. For
 * half-and-half, the choice name returned by primaryPrice goes to halfBasePrice for the partner,
 * and halfPairPrice joins the two amounts. Choices are matched to the product's options by exact
 * name, and a name that matches nothing leaves the amount as it was.
 */
#include "corvantakiosk/views/menu/sheet_pricing.h"

#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/views/menu/sheet_values.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <algorithm>

namespace corvanta::sheet_pricing {

using core::json::textOf;
using namespace sheetvalues;

namespace {

QString nameOf(const Json &option)
{
    return textAt(option, "name");
}

} // namespace

// Returned by reference, so the empty case needs a static object that outlives the call.
const Json &variationsOf(const Product &product)
{
    static const Json empty = Json::object();
    const Json &variations = product.variations.get();
    return variations.is_object() ? variations : empty;
}

// Reading the variants may throw on malformed data; the sheet then behaves as if the product had
// none.
Json variantWeightsOf(const Product &product)
{
    try {
        const Json variants = product.variantWeights();
        return variants.is_array() ? variants : Json::array();
    } catch (const std::exception &) {
        return Json::array();
    }
}

bool hasFixedVariants(const Product &product)
{
    try {
        return product.hasFixedWeightVariants();
    } catch (const std::exception &) {
        return false;
    }
}

bool offersBoxWeight(const Product &product)
{
    try {
        if (!product.hasFixedWeightVariants())
            return false;
        const Json variants = product.variantWeights();
        return variants.is_array() && !variants.empty();
    } catch (const std::exception &) {
        return false;
    }
}

// Only the first option is read, so it speaks for the whole group. The lookups chain because at()
// yields null for anything that is no map, and that null ends in "Option".
QString variationType(const Json &options)
{
    if (!options.is_array() || options.empty())
        return QStringLiteral("Option");
    const Json &attribute = at(options.front(), "item_attribute");
    const Json &name = at(attribute, "name");
    if (name.is_null())
        return QStringLiteral("Option");
    return name.is_string() ? textOf(name) : core::json::textForm(name);
}

// Size and weight match anywhere in the name, so "Pack Size" is primary, but crust must be the
// whole name: "Cheese Crust" is not primary and is priced as an ordinary added choice in
// withChoices.
bool isPrimaryAttribute(const QString &type)
{
    const QString l = type.toLower();
    return l.contains(QLatin1String("size")) || l.contains(QLatin1String("weight"))
        || l == QLatin1String("crust");
}

bool isMultiSelectType(const QString &type)
{
    return type.toLower().contains(QLatin1String("topping"));
}

bool isCrustType(const QString &type)
{
    return type.toLower() == QLatin1String("crust");
}

bool isBoxWeightType(const QString &type)
{
    const QString l = type.toLower();
    return l.contains(QLatin1String("box")) && l.contains(QLatin1String("weight"));
}

// The pointer refers into `options` and is valid only while that list lives unchanged.
const Json *optionNamed(const Json &options, const QString &name)
{
    if (!options.is_array())
        return nullptr;
    for (const Json &option : options) {
        if (option.is_object() && nameOf(option) == name)
            return &option;
    }
    return nullptr;
}

QString selectedText(const Json &selections, const std::string &key)
{
    const Json &value = at(selections, key);
    return value.is_string() ? textOf(value) : QString();
}

// The result is one amount and the name that set it. With base 100 and a chosen "Large" priced
// "20.50", it is 120.5 with "Large". A box weight returns no name, so halfBasePrice then takes the
// partner's plain base.
PrimaryPrice primaryPrice(const Product &product, double base, const Json &selections)
{
    const QString box = selectedText(selections, "box_weight");
    // A box weight wins over every attribute. If its name is not among the variants, the
    // attributes below are tried instead.
    if (hasFixedVariants(product) && !box.isEmpty()) {
        for (const Json &entry : variantWeightsOf(product)) {
            if (textAt(entry, "variation_name") == box)
                return {base + numberAt(entry, "price"), std::nullopt};
        }
    }
    // A crust sets no base: it is added once, with the other crusts, by withChoices.
    for (const auto &[key, options] : variationsOf(product).items()) {
        // The first group in the map's iteration order with a usable choice sets the price. A
        // group with no choice, or with a name it does not offer, passes the turn to the next.
        const QString type = variationType(options);
        if (!isPrimaryAttribute(type) || isCrustType(type))
            continue;
        const QString chosen = selectedText(selections, key);
        if (chosen.isEmpty())
            continue;
        if (const Json *option = optionNamed(options, chosen))
            return {base + numberAt(*option, "price"), chosen};
    }
    return {base, std::nullopt};
}

// An empty result means the partner has no option of that name, which callers must keep apart from
// a price of 0. With base 80 and a "Large" of 40 it gives 120.
std::optional<double> halfBasePrice(
    const Product &candidate, double candidateBase, const std::optional<QString> &primary)
{
    if (!primary)
        return candidateBase;
    for (const auto &[key, options] : variationsOf(candidate).items()) {
        if (!isPrimaryAttribute(variationType(options)))
            continue;
        if (const Json *option = optionNamed(options, *primary))
            return candidateBase + numberAt(*option, "price");
    }
    return std::nullopt;
}

// For halves of 200 and 250, "average" gives 225 and any other rule text, even an empty one, gives
// 250.
double halfPairPrice(double first, double second, const QString &rule)
{
    const double pair
        = rule == QLatin1String("average") ? (first + second) / 2 : std::max(first, second);
    // Rounding goes through the two-decimal text and back, so the amount agrees with the money
    // text made from it. The unrounded pair stands in if the text cannot be read.
    return core::json::parseDecimal(core::json::twoDecimals(pair)).value_or(pair);
}

// `total` should already hold the primary choice's price, since size and weight groups are skipped
// here. For example, 120 with a crust of 30 and toppings of 15 and 10 comes to 175.
double withChoices(double total, const Product &product, bool choicePriced, const Json &selections,
    const QStringList &extras, const Json &addons)
{
    for (const auto &[key, options] : variationsOf(product).items()) {
        const QString type = variationType(options);
        // Crust has to be tested before the primary check, which also accepts it and would skip
        // its price.
        if (isCrustType(type)) {
            const QString chosen = selectedText(selections, key);
            if (!chosen.isEmpty()) {
                if (const Json *option = optionNamed(options, chosen))
                    total += numberAt(*option, "price");
            }
            continue;
        }
        if (isPrimaryAttribute(type))
            continue;
        const Json &chosen = at(selections, key);
        if (chosen.is_string() && !textOf(chosen).isEmpty()) {
            if (const Json *option = optionNamed(options, textOf(chosen)))
                total += numberAt(*option, "price");
        } else if (chosen.is_array()) {
            // Each entry of a list is priced on its own, so a name listed twice is charged twice.
            for (const Json &name : chosen) {
                if (!name.is_string())
                    continue;
                if (const Json *option = optionNamed(options, textOf(name)))
                    total += numberAt(*option, "price");
            }
        }
    }
    const Json &productExtras = product.extras.get();
    for (const QString &entry : extras) {
        // A choice that cannot be resolved falls through to the plain lookup by name below.
        if (choicePriced) {
            if (const auto option = PriceByChoice::resolveSelectedOption(
                    entry, productExtras, product.modifierGroups.get())) {
                total += numberAt(*option, "price");
                continue;
            }
        }
        // Keeps what follows the last colon: "Dips:Mayo" becomes "Mayo". Without a colon,
        // lastIndexOf gives -1 and mid(0) keeps the whole entry.
        const QString reduced = entry.mid(entry.lastIndexOf(QLatin1Char(':')) + 1);
        if (productExtras.is_array()) {
            for (const Json &extra : productExtras) {
                if (extra.is_object() && nameOf(extra) == reduced) {
                    total += numberAt(extra, "convert_price");
                    // Stops at the first extra of that name, so duplicates in the product's list
                    // are not charged again.
                    break;
                }
            }
        }
    }
    const Json &productAddons = product.addons.get();
    // Only the name is taken from the chosen add-on; its price is read from the product's own
    // list.
    for (const Json &chosen : addons) {
        const QString name = textAt(chosen, "addon_item_name");
        if (!productAddons.is_array())
            break;
        for (const Json &addon : productAddons) {
            if (addon.is_object() && textAt(addon, "addon_item_name") == name) {
                const Json &price = at(addon, "total_convert_price");
                // The fallback price applies only when the total is absent or null. A total that
                // is present but not numeric counts as 0.
                total += price.is_null() ? numberAt(addon, "addon_item_convert_price")
                                         : number(price).value_or(0.0);
                break;
            }
        }
    }
    return total;
}

// With a product price of 100 and an option of 20, an ordinary row shows 120.00 and a modifier row
// 20.00.
QString priceLabel(const Product &product, bool choicePriced, const QString &currency,
    const Json &price, const Json *onlinePrice, bool modifierRow)
{
    if (onlinePrice && !onlinePrice->is_null()) {
        const QString text
            = onlinePrice->is_string() ? textOf(*onlinePrice) : core::json::textForm(*onlinePrice);
        const std::optional<double> online = number(*onlinePrice);
        // A usable online price replaces the whole label, so the product's price is not added to
        // it even on an ordinary row. Zero, negative or unreadable values fall through to the
        // regular price.
        if (!text.isEmpty() && text != QLatin1String("null") && online && *online > 0)
            return money(currency, *online);
    }
    const double value = number(price).value_or(0.0);
    if (modifierRow) {
        if (choicePriced && value <= 0)
            return {};
        return money(currency, value);
    }
    return money(currency, product.price() + value);
}

} // namespace corvanta::sheet_pricing
