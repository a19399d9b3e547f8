/*
 * Turns amounts already worked out by the cart into the ordered money rows of the cart page and
 * checkout. It decides which rows appear and how they read, and adds up only the struck-through
 * total and the savings; the result depends on the inputs and the translations, with no state kept
 * between calls.
 */
#include "corvantakiosk/views/cart/cart_pricing.h"

#include "corvantakiosk/utils/money_rounding.h"
#include "corvantakiosk/utils/money_text.h"

#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <QCoreApplication>

#include <cmath>

namespace corvanta::CartPricing {

namespace {

// A missing key, a JSON null and an entry that is not a map all give null, so callers test once.
// The pointer leads into the entry and is valid only as long as that is.
const Json *field(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return nullptr;
    const auto found = entry.find(key);
    return found == entry.end() || found->is_null() ? nullptr : &*found;
}

// A missing type, or one written as text, is not a percentage; taxLabel() then shows the rate as a
// sum of money.
bool isPercentage(const Json *type)
{
    if (!type || !type->is_number())
        return false;
    const double kind = type->get<double>();
    return kind == 10 || kind == 1;
}

QString text(const char *source)
{
    return QCoreApplication::translate("CartPricing", source);
}

} // namespace

// With the name "VAT", a rate of 5 and currency "$", type 10 gives "VAT (5%)" and type 2 gives
// "VAT ($5)".
QString taxLabel(const Json &entry, const QString &currency)
{
    const Json *name = field(entry, "tax_name");
    const Json *rate = field(entry, "tax_rate");
    const QString rateText = rate ? core::json::textForm(*rate) : QStringLiteral("null");
    const QString shownRate = isPercentage(field(entry, "tax_type")) ? rateText + QLatin1Char('%')
                                                                     : currency + rateText;
    return (name ? core::json::textForm(*name) : text("Tax")) + QStringLiteral(" (") + shownRate
        + QLatin1Char(')');
}

QList<Row> rows(const Inputs &in)
{
    using Kind = Row::Kind;
    const auto money = [&](double value) {
        return MoneyText::amount(value, in.currency);
    };
    QList<Row> rows;
    const bool checkout = in.style == Style::checkout;
    rows << Row {Kind::Subtotal, text("Subtotal"), money(in.totalAmount), {}};
    // The cart page leaves this row out, yet the discount still counts in its struck total and
    // savings below.
    if (checkout && in.discountAmount > 0) {
        rows << Row {Kind::ManualDiscount, text("Manual Discount"),
            MoneyText::deduction(in.discountAmount, in.currency), {}};
    }
    for (const AppliedOffer &offer : in.appliedOffers) {
        rows << Row {
            Kind::Offer, offer.name, MoneyText::deduction(offer.savingsAmount, in.currency), {}};
    }

    // Gathered apart from the other rows so that the taxes actually shown can be counted: "Total
    // Tax" appears only from the second one on.
    QList<Row> taxes;
    if (in.totalTax > 0 && in.taxBreakdown.is_array()) {
        for (const Json &entry : in.taxBreakdown) {
            const Json *amount = field(entry, "tax_amount");
            // Only an amount that is present and zero hides the tax. An entry without an amount,
            // or with a text that is not a number, is still listed, with 0.
            if (amount && isZeroTaxAmount(*amount))
                continue;
            double value = 0.0;
            if (amount && amount->is_number())
                value = amount->get<double>();
            else if (amount && amount->is_string())
                value = core::json::parseDecimal(core::json::textForm(*amount)).value_or(0.0);
            taxes << Row {Kind::Tax, taxLabel(entry, in.currency), money(value), {}};
        }
    }
    rows << taxes;
    if (taxes.size() > 1)
        rows << Row {Kind::TotalTax, text("Total Tax"), in.formattedTotalTax, {}};
    if (in.packagingCharge > 0)
        rows << Row {Kind::Packaging, text("Packaging Charge"), money(in.packagingCharge), {}};
    rows << Row {Kind::Rule, {}, {}, {}};

    const double discounts = in.discountAmount + in.offerDiscount;
    Row total {Kind::Total, text("Total"), money(in.payableTotal), {}};
    // The price before discounts: with 100 of goods, 5 of added tax, 2 of packaging and 10 off,
    // 107 is struck through beside the payable total.
    if (discounts > 0)
        total.struckValue = money(in.totalAmount + in.exclusiveTaxTotal + in.packagingCharge);
    rows << total;
    // The tolerance keeps floating-point noise from adding a second, equal total; 104.60 rounded
    // to 105 does show the row.
    if (std::abs(in.roundedPayableTotal - in.payableTotal) > 0.001) {
        rows << Row {Kind::RoundedTotal, text("Rounded Total"), money(in.roundedPayableTotal), {}};
    }
    // Checkout puts the sum in the value column, while the cart page writes it into the label and
    // leaves the value empty.
    if (discounts > 0 && checkout)
        rows << Row {Kind::Savings, text("You saved"), money(discounts), {}};
    else if (discounts > 0)
        rows << Row {Kind::Savings, text("You saved ") + money(discounts), {}, {}};
    return rows;
}

} // namespace corvanta::CartPricing
