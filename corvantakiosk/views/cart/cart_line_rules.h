#pragma once

#include "corvantakiosk/models/cart_item.h"

#include "core_package/json/json_value.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvanta {

// What a cart line shows, worked out from the line alone (no window): the rows under its name on
// the cart page and on checkout, its weight texts and the flags that decide its controls.
//
// The two row sets differ on purpose. The cart page's summary shows a weight row (with an icon)
// for anything that looks weighed and multiplies the extras' and add-ons' surcharges by the
// quantity; the checkout line writes the weight as a plain row, shows the line's instruction
// as a note and gives each surcharge once per unit.
namespace CartLineRules {

using Json = core::json::Json;

struct Row
{
    enum class Kind { Weight, Bullet };
    Kind kind = Kind::Bullet;
    QString text;
    std::optional<double> price; // shown only when above 0

    friend bool operator==(const Row &, const Row &) = default;
};

// The cart page's rows under a line's name at `quantity`. `productExtras` is the catalogue
// product's "extras" list (none when the product is not in the menu).
QList<Row> summaryRows(
    const CartItem &line, int quantity, const std::optional<Json> &productExtras);
// The checkout line's rows.
QList<Row> checkoutRows(const CartItem &line, const std::optional<Json> &productExtras);

// ---- Flags -------------------------------------------------------------------------------
// A free line: marked "isRewardItem", carrying an "offerName", or priced 0 without
// "price_by_choice" true (a price that does not read is not free).
bool isRewardItem(const CartItem &line);
// Weighed by the customer: the map holds "weight" and "unitType".
bool isWeightBasedProduct(const CartItem &line);
// Plus asks "Repeat Same" or "Create New": not weighed, and non-empty "variations", "extras" or
// "addons", or a "box_weight".
bool hasCustomizationsForRepeatDialog(const CartItem &line);
// The line's cooking instruction ("instruction" as text; empty when absent).
QString instruction(const CartItem &line);

// ---- Weight texts --------------------------------------------------------------------------
// Digits with an optional fraction, optional blanks, then g, kg, gram or kilo as a whole word.
bool containsWeightPattern(const QString &text);
// Whether the summary may show a weight row.
bool isWeightedForSummary(const Json &customizations, const QString &name);
// The summary's weight text ("0.5 Weight", "500g"); empty for none.
QString weightDisplayText(const Json &customizations);
// The weight chip: the weight times the quantity in kg/g (L/ml for volume), "500 g", "1.5 kg".
QString totalWeightDisplay(const Json &customizations, int quantity);

// ---- Labels --------------------------------------------------------------------------------
// The summary's label of an attribute key: a blank before every capital, the first character
// upper-cased (spiceLevel: "Spice Level").
QString formatKeyForDisplay(const QString &key);
// The checkout's label: words cut before a capital that follows a lower-case letter, each word
// capitalised (spiceLevel: "Spice Level"; box_weight stays one word: "Box_weight").
QString checkoutKeyLabel(const QString &key);

// A value as the rows write it: a list's elements joined with ", ", anything else its text.
QString valueText(const Json &value);
// A number read from a number or a text; none otherwise.
std::optional<double> readNumber(const Json &value);

} // namespace CartLineRules

} // namespace corvanta
