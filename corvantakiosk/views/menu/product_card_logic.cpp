/*
 * Decides what a product card shows and what a tap on add does, from the product and cart lines
 * passed in and without keeping state. Stock and choice availability come first, since the
 * controls, the price line and the add decision build on them. decideAdd then tries its steps in a
 * fixed order and returns the first that fits, with the index of a cart line when a repeat is
 * offered. Weight settings that throw while being read are logged and count as absent, so a tap
 * still leads to a decision.
 */
#include "corvantakiosk/views/menu/product_card_logic.h"

#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <QCoreApplication>

#include "core_package/json/json_cast.h"
#include "core_package/json/json_errors.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

namespace corvanta::product_card {

using Json = core::json::Json;

bool isOutOfStock(const Product &product)
{
    return product.trackInventory.value_or(false) && product.availableStock < 1;
}

bool isChoiceUnavailable(const Product &product)
{
    return !product.modifierGroups.empty() && PriceByChoice::choiceListUnavailable(product);
}

std::optional<double> choiceFromPrice(const Product &product)
{
    if (product.modifierGroups.empty())
        return std::nullopt;
    return PriceByChoice::fromPrice(product);
}

// An empty list does not count, nor does a null "box_weight". A line that holds only
// "combo_groups" is not customised by this rule, so it never leads to the repeat dialog.
bool hasCustomizations(const CartItem &line)
{
    const Json &map = line.customizations;
    if (!map.is_object())
        return false;
    for (const char *key : {"variations", "extras", "addons"}) {
        const auto found = map.find(key);
        if (found != map.end() && found->is_array() && !found->empty())
            return true;
    }
    const auto weight = map.find("box_weight");
    return weight != map.end() && !weight->is_null();
}

std::optional<qsizetype> findExistingCustomizedItem(
    const Product &product, const QList<CartItem> &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == product.id && hasCustomizations(lines[i]))
            return i;
    }
    return std::nullopt;
}

// The quantity is looked at first, so a product already in the cart keeps its minus button even
// when its choice is unavailable. Stock plays no part here; decideAdd refuses the tap instead.
Controls controlsFor(const Product &product, int quantityInCart)
{
    if (quantityInCart > 0)
        return Controls::Stepper;
    return isChoiceUnavailable(product) ? Controls::Unavailable : Controls::AddButton;
}

namespace {

// Calls the getter through a member pointer so that an exception from it ends here. False then
// lets decideAdd go on to its later steps.
bool flagOf(const Product &product, bool (Product::*read)() const)
{
    try {
        return (product.*read)();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Weight configuration of %1 does not read: %2")
                 .arg(product.name, QString::fromUtf8(error.what())));
        return false;
    }
}

bool hasVariantWeights(const Product &product)
{
    try {
        return !product.variantWeights().empty();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Weight variants of %1 do not read: %2")
                 .arg(product.name, QString::fromUtf8(error.what())));
        return false;
    }
}

AddDecision repeatOrSheet(const Product &product, const QList<CartItem> &lines)
{
    if (const auto line = findExistingCustomizedItem(product, lines))
        return {AddStep::RepeatDialog, line};
    return {AddStep::CustomizationSheet, std::nullopt};
}

} // namespace

// The order matters where a product fits several steps. A scale product with weight variants gets
// the weight panel, and a customisable combo with groups gets the combo sheet. A combo without
// groups is treated like an ordinary product.
AddDecision decideAdd(const Product &product, const QList<CartItem> &lines)
{
    if (isOutOfStock(product) || isChoiceUnavailable(product))
        return {};
    if (flagOf(product, &Product::requiresScale))
        return {AddStep::WeightPanel, std::nullopt};
    if (hasVariantWeights(product))
        return repeatOrSheet(product, lines);
    if (product.isCombo && !product.comboGroups.empty())
        return {AddStep::ComboSheet, std::nullopt};
    if (product.isCustomizable())
        return repeatOrSheet(product, lines);
    return {AddStep::CheckAndAdd, std::nullopt};
}

int orderTypeCodeFor(const QString &serviceType)
{
    // The match is exact and case-sensitive; an empty text, as when no service is known, gives 10.
    return serviceType == QStringLiteral("DINEIN") ? 20 : 10;
}

QString formatPriceWithUnit(const Product &product, int orderType)
{
    QString text = QString::number(product.getEffectivePrice(orderType), 'f', 2);
    const QString unit = product.unit.value_or(QString());
    if (!unit.isEmpty())
        text += QLatin1Char('/') + unit;
    return text;
}

QString priceLine(const Product &product, int orderType, const QString &currency)
{
    // A "From" price wins over the unavailable text, and it ignores both order type and unit.
    if (const auto from = choiceFromPrice(product)) {
        return QCoreApplication::translate("ProductCard", "From %1%2")
            .arg(currency, QString::number(*from, 'f', 2));
    }
    if (isChoiceUnavailable(product))
        return QCoreApplication::translate("ProductCard", "Currently unavailable");
    return currency + formatPriceWithUnit(product, orderType);
}

// The first variation with this name in any of the lists decides. With an effective price of 100
// and a variation price of "50" the size costs 150; a price that does not parse adds 0, and an
// unknown size costs the effective price alone.
double sizePrice(const Product &product, const QString &size, int orderType)
{
    const Json name = size.toStdString();
    for (const auto &entries : product.variations) {
        for (const Json &entry : entries) {
            const Json *entryName = core::json::find(entry, "name");
            if (!entryName || *entryName != name)
                continue;
            const Json *extra = core::json::find(entry, "price");
            return product.getEffectivePrice(orderType)
                + core::json::parseDecimal(core::json::textForm(extra ? *extra : Json()))
                      .value_or(0);
        }
    }
    return product.getEffectivePrice(orderType);
}

double cardHeight(double width, bool outOfStock)
{
    // The three width shares add up to 1.145: a width of 200 gives 229 + 20 = 249, or 289 when out
    // of stock.
    return 0.65 * width + 0.12 * width + 0.375 * width + 20 + (outOfStock ? 40 : 0);
}

} // namespace corvanta::product_card
