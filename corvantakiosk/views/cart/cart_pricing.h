#pragma once

#include "core_package/json/json_value.h"

#include <QList>
#include <QString>

namespace corvanta {

// The money summary of the cart page, row by row, as texts. The amounts come from the cart and
// the offers controller; "Total" and "Rounded Total" are the payable total T and its rounding R
// that the order charges (packaging included), so the page never shows a total the order will
// not charge.
namespace CartPricing {

using Json = core::json::Json;

struct Row
{
    enum class Kind {
        Subtotal,
        ManualDiscount,
        Offer,
        Tax,
        TotalTax,
        Packaging,
        Rule,
        Total,
        RoundedTotal,
        Savings,
    };
    Kind kind = Kind::Subtotal;
    QString label;
    QString value;
    QString struckValue; // the amount before discounts, struck through above "Total"

    friend bool operator==(const Row &, const Row &) = default;
};

struct AppliedOffer
{
    QString name;
    double savingsAmount = 0.0;
};

// The cart page writes the savings as one text ("You saved " and the amount); checkout puts
// "You saved" on the left and the amount on the right, and shows the cart's own discount as
// "Manual Discount" above the offers.
enum class Style { cartPage, checkout };

struct Inputs
{
    Style style = Style::cartPage;
    double totalAmount = 0.0;
    double exclusiveTaxTotal = 0.0;
    double totalTax = 0.0;
    QString formattedTotalTax;
    Json taxBreakdown = Json::array();
    double packagingCharge = 0.0;
    double discountAmount = 0.0;
    double offerDiscount = 0.0; // the applied offers' discount (O)
    double payableTotal = 0.0; // T
    double roundedPayableTotal = 0.0; // R
    QList<AppliedOffer> appliedOffers;
    QString currency;
};

// The rows top to bottom: "Subtotal"; one row per applied offer ("- " and its saving); the
// non-zero taxes (none when the total tax is not above 0) with "Total Tax" after two or more;
// "Packaging Charge" when above 0; the dashed rule; "Total" (T, under the undiscounted amount
// struck through while a discount applies); "Rounded Total" (R) when it differs from T by more
// than 0.001; "You saved " and the discounts while they are above 0.
QList<Row> rows(const Inputs &inputs);

// A tax row's label: the name ("Tax" when absent), then the rate in brackets, "5%" for a
// percentage tax (type 1 or 10), "₹5" for a fixed one.
QString taxLabel(const Json &entry, const QString &currency);

} // namespace CartPricing

} // namespace corvanta
