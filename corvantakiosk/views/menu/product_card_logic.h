#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/product.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvanta {

// The product card's rules, worked out from the product and the cart each time: its states,
// its controls, its price line and the add flow's decision.
namespace product_card {

// Stock is tracked and the available stock is below 1. Untracked (false or absent) never is.
bool isOutOfStock(const Product &product);
// Modifier groups whose choice list cannot be served.
bool isChoiceUnavailable(const Product &product);
// The "From" price of a choice-priced product; none without modifier groups.
std::optional<double> choiceFromPrice(const Product &product);

// A line holding a non-empty "variations", "extras" or "addons" list, or any "box_weight".
bool hasCustomizations(const CartItem &line);
// The index of the first line of this product that is customised by that rule.
std::optional<qsizetype> findExistingCustomizedItem(
    const Product &product, const QList<CartItem> &lines);

enum class Controls { Unavailable, AddButton, Stepper };
Controls controlsFor(const Product &product, int quantityInCart);

// What a tap on "Add to Cart" or on the plus button does: the first step that applies.
enum class AddStep {
    Nothing, // out of stock, or the choice is unavailable
    WeightPanel, // a product weighed on the scale
    RepeatDialog, // a customised line exists: repeat it or make a new one
    CustomizationSheet,
    ComboSheet,
    CheckAndAdd, // the direct add behind a stock check
};
struct AddDecision
{
    AddStep step = AddStep::Nothing;
    std::optional<qsizetype> line; // the customised line the repeat dialog repeats
    friend bool operator==(const AddDecision &, const AddDecision &) = default;
};
AddDecision decideAdd(const Product &product, const QList<CartItem> &lines);

// The order-type code of the service chosen: dine-in 20, else take-away 10.
int orderTypeCodeFor(const QString &serviceType);
// The price for that order type with two decimals, then "/" and the unit when there is one
// (120.00/kg).
QString formatPriceWithUnit(const Product &product, int orderType);
// The price line: "From ₹149.00", "Currently unavailable", or the currency and the price.
QString priceLine(const Product &product, int orderType, const QString &currency);
// What one size costs, as the customisation sheet charges it: the price for the order type
// plus the price of the variation of that name, which adds to it.
double sizePrice(const Product &product, const QString &size, int orderType);

// The card's height for the width the grid gives it.
double cardHeight(double width, bool outOfStock);

} // namespace product_card

} // namespace corvanta
