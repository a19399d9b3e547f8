#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace corvanta {

// The tax of cart lines from a tax type ("inclusive", "exclusive" or "none"; none given counts
// as "inclusive", any other text as "exclusive") and a tax group ({"taxes": [{"name",
// "tax_rate", "type"}]}). A tax's "type" 1 or 10 is a percentage, a missing one too; any other
// whole number is a fixed amount.
//
// Result map: {"total_tax": double, "exclusive_tax": double (cart only), "tax_breakdown":
// [{"tax_name", "tax_rate", "tax_type", "tax_amount"}]}, name, rate and type copied from the
// group.
//
// Inclusive tax is contained in the amount: the fixed taxes come out first (never more than
// what is left), the percentage taxes share the rest's tax X = rest × R / (100 + R) rounded to
// 2 decimals, each but the last percentage tax taking its share to 2 decimals and the last
// taking the remainder; no amount is ever negative. Exclusive tax is added on top: rate ×
// amount / 100 for a percentage, the rate per unit for a fixed tax, unrounded.
//
// A group whose values do not have these forms raises core::json::JsonTypeError.
class TaxCalculatorService
{
public:
    TaxCalculatorService() = delete;

    using Json = core::json::Json;
    // The catalogue's products by id; the products are the catalogue's own, not copies.
    using Catalogue = QHash<QString, const Product *>;

    static Json calculateItemTax(const Product &product, double amount);
    // `units`: how many units the amount is for (a fixed exclusive tax is charged per unit).
    static Json calculateItemTax(
        const std::optional<QString> &taxType, const Json *taxGroup, double amount, int units = 1);

    // The cart's tax: each line taxed by its catalogue product when the catalogue holds it,
    // else by the tax type and group the line kept when it was added; lines with neither add
    // no tax. Breakdown entries of equal name, rate and type (as texts) are summed, in the
    // order first met.
    static Json calculateCartTax(const QList<CartItem> &lines, const Catalogue &catalogue);

    static Json zeroTax();
    // "exclusive" for a type that counts as exclusive, "inclusive" for none, else the text.
    static bool isExclusive(const std::optional<QString> &taxType);
};

} // namespace corvanta
