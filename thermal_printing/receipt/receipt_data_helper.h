#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace thermal_printing {

// Derives the discount, offer, tax-summary and aggregator-charge fields of a receipt from an
// order record. Checkout calls prepareReceiptData with the order it is about to print and
// copies the discount and offer fields into the receipt data map; the tax summary and the
// processed charges are what the template's tax_summary and aggregator_charges elements read
// when the prepared map itself is printed.
//
// Static and synchronous; reads every key leniently: a missing value, or one that does not
// read as a number, counts as 0 or empty.
class ReceiptDataHelper
{
public:
    using Json = nlohmann::ordered_json;

    ReceiptDataHelper() = delete;

    // A new map: every key of the order record, then "discount", "discount_label",
    // "applied_offers", "applied_offers_show", "tax_summary" and, when the order has aggregator
    // charges worth printing, "aggregator_charges_processed" with the delivery, service and
    // packaging fields emptied (the charges list replaces them). The order is not changed; the
    // currency symbol only appears in diagnostic lines.
    static Json prepareReceiptData(const Json &order, const QString &currencySymbol);
    // Only the keys that prepareReceiptData adds or empties, in its order and with its values,
    // without a copy of the order's own keys (what checkout reads of the prepared map).
    static Json preparedFields(const Json &order, const QString &currencySymbol);

    // Manual discount plus offer discount, with two decimals.
    static QString calculateTotalDiscount(const QString &currencySymbol, const Json &order);
    // The discount's caption: the membership plan, a percentage, "FLAT Discount" or "Discount".
    static QString formatDiscountLabel(const Json &order);
    // "Name - saving" of each applied offer that saves money and gives no free items, joined
    // by ", ".
    static QString extractAppliedOfferNames(const Json &order);
    // "yes" when there are offer names to print, else empty text.
    static QString shouldShowOffers(const Json &order);
    // One entry per tax name and rate over the tax-exclusive order lines, in first-met order:
    // "tax_name", "tax_rate" (the rate text) and "tax_amount" (two decimals); totals of 0 are
    // left out.
    static Json aggregateTaxSummary(const Json &order);
    // The charges worth printing: "title", "amount" and, when taxed, "tax_amount".
    static Json processAggregatorCharges(const Json &order);
};

} // namespace thermal_printing
