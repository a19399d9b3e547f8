/*
 * Turns one order record into the discount, offer, tax and charge fields of a receipt.
 * preparedFields runs each calculation on the untouched order and gathers the results in a new
 * map, and prepareReceiptData lays that map over a copy of the order. The calculations share no
 * state: each one looks up its own keys and passes amounts through amountOf, so a missing or
 * unreadable amount adds nothing. The discount total and the printed offer names read the same
 * "applied_offers" list but filter it differently, so the named savings need not add up to the
 * discount.
 */
#include "thermal_printing/receipt/receipt_data_helper.h"

#include "thermal_printing/receipt/receipt_values.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace thermal_printing {

using namespace receipt_values;
using Json = ReceiptDataHelper::Json;

namespace {

// A money value read from its text form; anything that is not a finite number counts as 0.
double amountOf(const Json *value)
{
    // A null pointer stands for a missing key, so callers can pass the result of find straight in.
    if (!value)
        return 0.0;
    const double number = numberOf(*value).value_or(0.0);
    // A single NaN or infinity would spoil every sum it is added to, so it is dropped here, before
    // the callers add or compare.
    return std::isfinite(number) ? number : 0.0;
}

// Whole rates without decimals (10), others with two (12.50).
QString rateText(double rate)
{
    return rate == std::trunc(rate) ? shortestNumber(rate) : twoDecimals(rate);
}

// The sum of the savings of the applied offers that name one.
double appliedOfferSavings(const Json &order)
{
    // Adds up "discount_amount" over the list; an entry that is not a map is passed over, and one
    // without the key adds 0. Free-item and nameless offers count here, although
    // extractAppliedOfferNames leaves them out.
    double sum = 0.0;
    const Json *offers = find(order, "applied_offers");
    if (!offers || !offers->is_array())
        return sum;
    for (const Json &offer : *offers) {
        if (offer.is_object())
            sum += amountOf(find(offer, "discount_amount"));
    }
    return sum;
}

} // namespace

Json ReceiptDataHelper::prepareReceiptData(const Json &order, const QString &currencySymbol)
{
    // An order that is not a map still gives a valid receipt map, holding just the derived fields.
    Json prepared = order.is_object() ? order : Json::object();
    Json fields = preparedFields(order, currencySymbol);
    // Derived values overwrite order keys of the same name. "applied_offers" is a list in the
    // order but becomes text here, so the fields must be computed from the order and not from a
    // map that was already prepared: the list would no longer be found there.
    for (auto &[key, value] : fields.items())
        prepared[key] = std::move(value);
    return prepared;
}

Json ReceiptDataHelper::preparedFields(const Json &order, const QString &currencySymbol)
{
    Json prepared = Json::object();
    prepared["discount"] = toJson(calculateTotalDiscount(currencySymbol, order));
    prepared["discount_label"] = toJson(formatDiscountLabel(order));
    prepared["applied_offers"] = toJson(extractAppliedOfferNames(order));
    prepared["applied_offers_show"] = toJson(shouldShowOffers(order));
    prepared["tax_summary"] = aggregateTaxSummary(order);

    Json charges = processAggregatorCharges(order);
    if (!charges.empty()) {
        // The aggregator's own charge lines replace the outlet's charge lines.
        prepared["aggregator_charges_processed"] = std::move(charges);
        // The keys are set to empty text rather than left out, because prepareReceiptData copies
        // only keys that exist in this map; without them the order's own charges would stay in the
        // result beside the aggregator's.
        for (const char *key : {"delivery_fee", "service_charge", "service_charge_label",
                 "packaging_charge", "packaging_charge_label"})
            prepared[key] = "";
    }
    qDebug().noquote() << "[ReceiptDataHelper] discount" << currencySymbol
                       << textAt(prepared, "discount") << "|" << textAt(prepared, "discount_label")
                       << "| offers:" << textAt(prepared, "applied_offers")
                       << "| tax lines:" << prepared["tax_summary"].size();
    return prepared;
}

QString ReceiptDataHelper::calculateTotalDiscount(const QString &currencySymbol, const Json &order)
{
    // The manual discount arrives as display text, so it is reduced to digits and points before it
    // is read; text that gives no number counts as 0.
    const double manual
        = readNumber(keepDigitsAnd(textAt(order, "discount_currency_price"), QStringLiteral(".")))
              .value_or(0.0);
    double offer = 0.0;
    if (const Json *total = find(order, "total_offer_discount")) {
        offer = amountOf(total);
        // A total between 0 and 100 may be a percentage rather than an amount: the offers'
        // own savings, when they name any, are the amount.
        if (offer > 0 && offer < 100) {
            // A total of 10 with offers that save 45 gives 45, while the same total with no
            // savings named stays 10. Totals of 100 and more are taken as amounts without looking
            // at the offers.
            const double savings = appliedOfferSavings(order);
            if (savings > 0)
                offer = savings;
        }
    } else if (const Json *summary = find(order, "offer_summary");
               summary && summary->is_object()) {
        // Reached only when the order has no total of its own; a total that is present but 0 does
        // not fall through to the summary.
        offer = amountOf(find(*summary, "total_offer_discount"));
    } else {
        offer = appliedOfferSavings(order);
    }
    qDebug().noquote() << "[ReceiptDataHelper] manual discount" << currencySymbol << manual
                       << "offer discount" << currencySymbol << offer;
    // Both parts are added before rounding: a manual discount of 20 and an offer of 45 give
    // "65.00". The text carries no currency symbol.
    return twoDecimals(manual + offer);
}

QString ReceiptDataHelper::formatDiscountLabel(const Json &order)
{
    const QString plan = textAt(order, "membership_plan_name");
    const QString type = textAt(order, "discount_type");
    const Json *value = find(order, "discount_value");
    const std::optional<double> rate = value ? numberOf(*value) : std::nullopt;
    // A missing, zero, negative or non-finite rate is left out of the caption, which then falls
    // back to its form without a number.
    const bool positiveRate = rate && std::isfinite(*rate) && *rate > 0;

    // A membership plan outranks the discount type. Plan "Gold" with a percentage of 10 reads
    // "Gold (10% off)"; with any other type, or no usable rate, it reads "Gold (Membership)".
    if (!plan.isEmpty()) {
        if (type == QLatin1String("percentage") && positiveRate)
            return plan + QStringLiteral(" (") + rateText(*rate) + QStringLiteral("% off)");
        return plan + QStringLiteral(" (Membership)");
    }
    if (type == QLatin1String("percentage")) {
        if (positiveRate)
            return QStringLiteral("% Discount (") + rateText(*rate) + QStringLiteral("%)");
        return QStringLiteral("% Discount");
    }
    if (type == QLatin1String("fixed") || type == QLatin1String("fixed_amount"))
        return QStringLiteral("FLAT Discount");
    return QStringLiteral("Discount");
}

QString ReceiptDataHelper::extractAppliedOfferNames(const Json &order)
{
    const Json *offers = find(order, "applied_offers");
    if (!offers || !offers->is_array())
        return {};
    QStringList names;
    for (const Json &offer : *offers) {
        if (!offer.is_object())
            continue;
        // Offers that give free items print as item lines instead.
        if (const Json *free = find(offer, "free_items");
            free && free->is_array() && !free->empty())
            continue;
        const double saving = amountOf(find(offer, "discount_amount"));
        if (!(saving > 0))
            continue;
        QString name;
        // The name inside "offer_details" wins; the offer's own "offer_name" is used only when
        // that one is missing or empty.
        if (const Json *details = find(offer, "offer_details"); details && details->is_object())
            name = textAt(*details, "offer_name");
        if (name.isEmpty())
            name = textAt(offer, "offer_name");
        // A bare "offer", in any letter case, tells the customer nothing and is treated like a
        // missing name.
        if (name.isEmpty() || name.toLower() == QLatin1String("offer"))
            continue;
        // Text already formatted in the order is printed as it stands; without it a saving of 45
        // gives "Lunch Deal - 45.00".
        const Json *formatted = find(offer, "discount_amount_formatted");
        names << name + QStringLiteral(" - ")
                + (formatted ? textOf(*formatted) : twoDecimals(saving));
    }
    return names.join(QStringLiteral(", "));
}

QString ReceiptDataHelper::shouldShowOffers(const Json &order)
{
    // Asks the name list itself, so the flag cannot disagree with the text printed under it.
    return extractAppliedOfferNames(order).isEmpty() ? QString() : QStringLiteral("yes");
}

Json ReceiptDataHelper::aggregateTaxSummary(const Json &order)
{
    // One tax line being summed. Name and rate text together form the key, so "5%" and "5.0%"
    // remain separate groups.
    struct Group
    {
        QString name;
        QString rate;
        double total = 0.0;
    };
    // A vector with a linear search keeps the groups in the order they were first met, which is
    // the order they print in.
    std::vector<Group> groups;
    const Json *lines = find(order, "items");
    if (lines && lines->is_array()) {
        for (const Json &line : *lines) {
            if (!line.is_object())
                continue;
            // Tax already inside the line's price is not listed again.
            if (const Json *inclusive = find(line, "is_inclusive_tax");
                inclusive && inclusive->is_boolean() && inclusive->get<bool>())
                continue;
            const Json *taxes = find(line, "tax_breakdown");
            if (!taxes || !taxes->is_array())
                continue;
            for (const Json &tax : *taxes) {
                if (!tax.is_object())
                    continue;
                const QString name = textAt(tax, "tax_name");
                QString rate = textAt(tax, "formatted_rate");
                // Tests whether the key is present, not whether it is empty: a rate is built from
                // "tax_rate" (5 becomes "5%") only when "formatted_rate" is missing.
                if (!find(tax, "formatted_rate"))
                    rate = find(tax, "tax_rate") ? textAt(tax, "tax_rate") + QLatin1Char('%')
                                                 : QString();
                const double amount = amountOf(find(tax, "tax_amount"));
                // Two order lines taxed 5.00 and 3.25 under the same name and rate end as one
                // group of 8.25.
                auto group = std::find_if(groups.begin(), groups.end(),
                    [&](const Group &g) { return g.name == name && g.rate == rate; });
                if (group == groups.end())
                    groups.push_back({name, rate, amount});
                else
                    group->total += amount;
            }
        }
    }
    Json summary = Json::array();
    for (const Group &g : groups) {
        // Only a sum of exactly 0 is dropped; negative totals are kept.
        if (g.total == 0.0)
            continue;
        summary.push_back(Json {{"tax_name", toJson(g.name)}, {"tax_rate", toJson(g.rate)},
            {"tax_amount", toJson(twoDecimals(g.total))}});
    }
    return summary;
}

Json ReceiptDataHelper::processAggregatorCharges(const Json &order)
{
    Json processed = Json::array();
    const Json *charges = find(order, "aggregator_charges");
    if (!charges || !charges->is_array())
        return processed;
    for (const Json &charge : *charges) {
        if (!charge.is_object())
            continue;
        const double value = amountOf(find(charge, "value"));
        if (!(value > 0))
            continue;
        // The formatted texts are preferred, with the caption "Charge" and the two-decimal value
        // as fallbacks.
        Json entry = {{"title", toJson(textAt(charge, "title", QStringLiteral("Charge")))},
            {"amount", toJson(textAt(charge, "value_formatted", twoDecimals(value)))}};
        const double tax = amountOf(find(charge, "tax_amount"));
        // "tax_amount" is added only for taxed charges, so its absence means there is no tax to
        // print.
        if (tax > 0)
            entry["tax_amount"] = toJson(textAt(charge, "tax_amount_formatted", twoDecimals(tax)));
        processed.push_back(std::move(entry));
    }
    return processed;
}

} // namespace thermal_printing
