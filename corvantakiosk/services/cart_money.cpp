/*
 * Works out a cart's figures in two stages: cartGoods sums the lines and their tax, then cartMoney
 * puts charges and rounding on that result. Goods already worked out can thus be passed in again
 * with other charges. A tax failure ends up in taxFault instead of reaching the caller, and the
 * totals are still filled in.
 */
#include "corvantakiosk/services/cart_money.h"

#include "corvantakiosk/services/tax_calculator_service.h"
#include "corvantakiosk/utils/money_rounding.h"

#include "core_package/json/json_cast.h"

#include <algorithm>
#include <exception>

namespace corvanta {

using core::json::Json;

namespace {

double numberUnder(const Json &tax, std::string_view key)
{
    const Json *value = core::json::valueOf(tax, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

} // namespace

CartMoney cartGoods(const QList<CartItem> &lines, const QHash<QString, const Product *> &catalogue)
{
    CartMoney money;
    for (const CartItem &line : lines)
        money.totalAmount += line.totalPrice();
    // Set before the try, so a throw leaves zero tax in place for the reads below.
    money.tax = TaxCalculatorService::zeroTax();
    if (!lines.isEmpty()) {
        try {
            money.tax = TaxCalculatorService::calculateCartTax(lines, catalogue);
        } catch (const std::exception &e) {
            money.taxFault = QString::fromUtf8(e.what());
        }
    }
    money.totalTax = numberUnder(money.tax, "total_tax");
    money.exclusiveTaxTotal = numberUnder(money.tax, "exclusive_tax");
    money.grandTotal = money.totalAmount + money.exclusiveTaxTotal;
    // Inclusive tax already sits in totalAmount: goods of 105 holding 5, plus 10 exclusive, give
    // 105 + 10 - 15 = 100.
    money.subtotal = money.totalAmount + money.exclusiveTaxTotal - money.totalTax;
    return money;
}

CartMoney cartMoney(CartMoney goods, const CartCharges &charges)
{
    CartMoney money = std::move(goods);
    money.packagingCharge = charges.packagingCharge;
    money.discountAmount = charges.discountAmount;
    money.offerDiscount = charges.offerDiscount;
    // Discounts larger than the bill stop at zero: 10 + 100 - 80 - 50 = -20 becomes 0.
    money.payable = std::max(0.0,
        (money.packagingCharge + money.grandTotal) - money.discountAmount - money.offerDiscount);
    money.rounded = MoneyRounding::roundForMethod(charges.roundingMethod, money.payable);
    // Negative when rounding went down: 99 - 99.4 = -0.4.
    money.roundOff = money.rounded - money.payable;
    return money;
}

CartMoney cartMoney(const QList<CartItem> &lines, const QHash<QString, const Product *> &catalogue,
    const CartCharges &charges)
{
    return cartMoney(cartGoods(lines, catalogue), charges);
}

} // namespace corvanta
