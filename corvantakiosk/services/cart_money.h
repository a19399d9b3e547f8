#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json_value.h"

#include <QHash>
#include <QList>
#include <QString>

namespace corvanta {

// The money of a cart, worked out in one place from its lines, the menu's catalogue and the
// order's charges, so that the cart page, checkout, the order body and the payment all read one
// set of figures.
struct CartMoney
{
    using Json = core::json::Json;

    double totalAmount = 0.0; // goods: sum over the lines of unit price × quantity
    Json tax; // the tax result map: "total_tax", "exclusive_tax", "tax_breakdown"
    QString taxFault; // why the tax could not be worked out (the tax is then none)
    double totalTax = 0.0; // all tax, inclusive and exclusive
    double exclusiveTaxTotal = 0.0; // tax added on top
    double grandTotal = 0.0; // G = totalAmount + exclusiveTaxTotal
    double subtotal = 0.0; // G − totalTax: the amount before any tax
    double packagingCharge = 0.0;
    double discountAmount = 0.0; // the cart's own discount
    double offerDiscount = 0.0; // O: the discounts of the applied offers
    double payable = 0.0; // T = max(0, packagingCharge + G − discountAmount − O)
    double rounded = 0.0; // R: T rounded by the rounding method
    double roundOff = 0.0; // R − T
};

// What the cart adds to its goods and takes off them.
struct CartCharges
{
    double packagingCharge = 0.0;
    double discountAmount = 0.0;
    double offerDiscount = 0.0;
    QString roundingMethod; // as the app settings name it ("nearest_1", ...)
};

// The lines' goods and tax: each line taxed by its catalogue product when the catalogue holds
// it, else by the tax the line kept (TaxCalculatorService::calculateCartTax). A tax group that
// cannot be read gives no tax at all and names the fault.
CartMoney cartGoods(const QList<CartItem> &lines, const QHash<QString, const Product *> &catalogue);

// The whole money of the cart: its goods and tax with the charges, the payable total and its
// rounding.
CartMoney cartMoney(CartMoney goods, const CartCharges &charges);
CartMoney cartMoney(const QList<CartItem> &lines, const QHash<QString, const Product *> &catalogue,
    const CartCharges &charges);

} // namespace corvanta
