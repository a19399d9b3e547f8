#pragma once

#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// What the customisation sheet charges, as pure functions of the product and the choices:
// the primary choice (box weight, else size, weight or the like) that sets the price, the
// half-and-half pair, the choices that add to it, and the price shown on each option row.
// Also the readings of a product's variation data that the sheet's rows share.
namespace corvanta::sheet_pricing {

using Json = core::json::Json;

// ---- Reading the product's variation data -------------------------------------------------

// The product's variations map; an empty map when it holds none.
const Json &variationsOf(const Product &product);
// The product's fixed weight variants; an empty list when it has none or they cannot be read.
Json variantWeightsOf(const Product &product);
// The product has fixed weight variants (false when they cannot be read).
bool hasFixedVariants(const Product &product);
// Fixed weight variants and a non-empty list of them: the sheet offers a box weight.
bool offersBoxWeight(const Product &product);
// The type of an attribute's options: the first option's "item_attribute" name; "Option"
// when there is none.
QString variationType(const Json &options);
// Size, weight or crust: one of them is chosen, and size or weight sets the price.
bool isPrimaryAttribute(const QString &type);
// Toppings: several may be chosen.
bool isMultiSelectType(const QString &type);
bool isCrustType(const QString &type);
bool isBoxWeightType(const QString &type);
// The first option of a list named `name`; null when none.
const Json *optionNamed(const Json &options, const QString &name);
// The selection of an attribute as text; empty when it is no text.
QString selectedText(const Json &selections, const std::string &key);

// ---- Prices -------------------------------------------------------------------------------

// The price set by the primary choice: the base plus the chosen box weight's price, else plus
// the price of the first chosen size, weight or the like (crusts excepted); the base alone
// when nothing is chosen.
struct PrimaryPrice
{
    double amount = 0.0;
    std::optional<QString> choice; // the size (or the like) that set it; none for a box weight
};
PrimaryPrice primaryPrice(const Product &product, double base, const Json &selections);

// A half-and-half partner's price in the primary choice of the first half: its base plus its
// option of that name; its base when there is no primary choice; none when it lacks the option.
std::optional<double> halfBasePrice(
    const Product &candidate, double candidateBase, const std::optional<QString> &primary);

// The pair's price by the store's rule ("average", else the higher half), to two decimals.
double halfPairPrice(double first, double second, const QString &rule);

// `total` plus what the other choices add, in this order: the crusts, the other attributes
// (one option or a list), the extras (by choice price when the product is priced by choice,
// else the extra's "convert_price") and the add-ons.
double withChoices(double total, const Product &product, bool choicePriced, const Json &selections,
    const QStringList &extras, const Json &addons);

// The price on an option row: the online price when it is above 0; else, for a modifier row,
// the option's own price (nothing for a free option of a product priced by choice); else the
// product's price plus the option's.
QString priceLabel(const Product &product, bool choicePriced, const QString &currency,
    const Json &price, const Json *onlinePrice, bool modifierRow);

} // namespace corvanta::sheet_pricing
