/*
 * Works out the tax of one amount or of a whole cart and returns it as a JSON map with a total and
 * a breakdown. The tax type decides whether tax is split out of the amount, with rounding, or
 * added on top without it. The cart runs its lines through the item calculation and merges their
 * breakdowns.
 */
#include "corvantakiosk/services/tax_calculator_service.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/json_errors.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <algorithm>

namespace corvanta {

using core::json::Json;

namespace {

// Rounds by way of the 2-decimal text and reads that back; a text that does not parse gives the
// value back unrounded.
double twoPlaces(double value)
{
    return core::json::parseDecimal(core::json::twoDecimals(value)).value_or(value);
}

// 1 and 10, and a missing type, are percentages; any other whole number is a fixed amount.
bool isPercentage(const Json &tax)
{
    const Json *type = core::json::valueOf(tax, "type");
    if (!type)
        return true;
    if (!core::json::isInteger(*type))
        throw core::json::JsonTypeError(
            QStringLiteral("type"), QStringLiteral("integer"), core::json::kindName(*type));
    const qint64 kind = type->get<qint64>();
    return kind == 1 || kind == 10;
}

double rateOf(const Json &tax, bool required)
{
    const Json *rate = core::json::valueOf(tax, "tax_rate");
    if (!rate) {
        if (required)
            throw core::json::JsonTypeError(
                QStringLiteral("tax_rate"), QStringLiteral("number"), QStringLiteral("null"));
        return 0.0;
    }
    return core::json::asNumber(*rate, "tax_rate");
}

Json copied(const Json &tax, std::string_view key)
{
    const Json *value = core::json::find(tax, key);
    return value ? *value : Json();
}

Json entry(const Json &tax, double amount)
{
    return Json::object({{"tax_name", copied(tax, "name")}, {"tax_rate", copied(tax, "tax_rate")},
        {"tax_type", copied(tax, "type")}, {"tax_amount", amount}});
}

// Null for no group, a group that is not a map or one without taxes; the caller turns that into
// zero tax.
const Json *taxesOf(const Json *group)
{
    if (!group || !group->is_object())
        return nullptr;
    const Json *taxes = core::json::valueOf(*group, "taxes");
    if (!taxes)
        return nullptr;
    return &core::json::asList(*taxes, "taxes");
}

Json inclusiveTax(const Json &taxes, double amount)
{
    double fixedLeft = std::max(0.0, amount);
    double rateSum = 0.0;
    int lastPercentage = -1;
    int index = 0;
    for (const Json &tax : taxes) {
        // This first pass also checks that each entry is a map with a numeric rate, before any
        // amount is shared out.
        const double rate = rateOf(core::json::requireMap(tax, "tax"), true);
        if (isPercentage(tax)) {
            rateSum += rate;
            lastPercentage = index;
        }
        ++index;
    }
    // The fixed amounts come out of the price first; the percentage taxes share the rest.
    std::vector<double> amounts(taxes.size(), 0.0);
    index = 0;
    for (const Json &tax : taxes) {
        if (!isPercentage(tax)) {
            // Fixed taxes are served in list order: one above what is left takes only that, a
            // negative one takes 0. The remainder never drops below 0, as std::clamp needs its
            // bounds in order.
            const double taken = std::clamp(twoPlaces(rateOf(tax, true)), 0.0, fixedLeft);
            amounts[std::size_t(index)] = taken;
            fixedLeft = twoPlaces(fixedLeft - taken);
        }
        ++index;
    }
    const double rest = fixedLeft;
    const double contained = rateSum > 0 ? rest * rateSum / (100.0 + rateSum) : 0.0;
    const double rounded = std::max(0.0, twoPlaces(contained));
    double shared = 0.0;
    index = 0;
    for (const Json &tax : taxes) {
        if (isPercentage(tax)) {
            double share = 0.0;
            if (index == lastPercentage) {
                share = std::max(0.0, twoPlaces(rounded - shared));
            } else if (rateSum > 0) {
                share = std::max(0.0, twoPlaces(rateOf(tax, true) * contained / rateSum));
                // Stops rounded-up shares from exceeding the total. On 0.10 with rates 8, 8 and 1,
                // the contained 0.0145 rounds to 0.01; the first share takes all of it and the
                // second is cut to 0.
                share = std::min(share, std::max(0.0, twoPlaces(rounded - shared)));
            }
            amounts[std::size_t(index)] = share;
            shared += share;
        }
        ++index;
    }
    Json breakdown = Json::array();
    double total = 0.0;
    index = 0;
    for (const Json &tax : taxes) {
        const double amountOfTax = amounts[std::size_t(index++)];
        breakdown.push_back(entry(tax, amountOfTax));
        total += amountOfTax;
    }
    return Json::object({{"total_tax", total}, {"tax_breakdown", std::move(breakdown)}});
}

// A fixed tax is charged per unit, so one line of two costs what two lines of one do.
Json exclusiveTax(const Json &taxes, double amount, int units)
{
    Json breakdown = Json::array();
    double total = 0.0;
    for (const Json &tax : taxes) {
        const double rate = rateOf(core::json::requireMap(tax, "tax"), false);
        // For 2 units worth 50 together, a 10 percent tax gives 5 and a fixed tax of 3 gives 6.
        const double amountOfTax = isPercentage(tax) ? rate * amount / 100.0 : rate * units;
        breakdown.push_back(entry(tax, amountOfTax));
        total += amountOfTax;
    }
    return Json::object({{"total_tax", total}, {"tax_breakdown", std::move(breakdown)}});
}

} // namespace

Json TaxCalculatorService::zeroTax()
{
    return Json::object({{"total_tax", 0.0}, {"tax_breakdown", Json::array()}});
}

bool TaxCalculatorService::isExclusive(const std::optional<QString> &taxType)
{
    return taxType.value_or(QStringLiteral("inclusive")) == QLatin1String("exclusive");
}

// Counts as one unit whatever the amount, so a fixed exclusive tax is charged once here.
Json TaxCalculatorService::calculateItemTax(const Product &product, double amount)
{
    return calculateItemTax(
        product.taxType, product.taxGroup ? &*product.taxGroup : nullptr, amount);
}

Json TaxCalculatorService::calculateItemTax(
    const std::optional<QString> &taxType, const Json *taxGroup, double amount, int units)
{
    const QString type = taxType.value_or(QStringLiteral("inclusive"));
    // Tested before the group is read, so a malformed group raises nothing for an untaxed item.
    if (type == QLatin1String("none"))
        return zeroTax();
    const Json *taxes = taxesOf(taxGroup);
    if (!taxes)
        return zeroTax();
    if (type == QLatin1String("inclusive"))
        return inclusiveTax(*taxes, amount);
    return exclusiveTax(*taxes, amount, units);
}

Json TaxCalculatorService::calculateCartTax(
    const QList<CartItem> &lines, const Catalogue &catalogue)
{
    double total = 0.0;
    double exclusive = 0.0;
    Json breakdown = Json::array();
    // Position of each merged tax in the breakdown, kept as an index because the array may move
    // its elements when it grows.
    QHash<QString, std::size_t> places;
    for (const CartItem &line : lines) {
        std::optional<QString> taxType;
        const Json *taxGroup = nullptr;
        const auto product = catalogue.constFind(line.id);
        // A product found here decides alone: if it has no tax group the line is untaxed, even
        // when the line kept a group of its own.
        if (product != catalogue.constEnd()) {
            taxType = (*product)->taxType;
            taxGroup = (*product)->taxGroup ? &*(*product)->taxGroup : nullptr;
        } else if (line.taxType || line.taxGroup) {
            taxType = line.taxType;
            taxGroup = line.taxGroup ? &*line.taxGroup : nullptr;
        } else {
            continue;
        }
        const Json tax = calculateItemTax(
            taxType, taxGroup, line.numericPrice() * line.quantity, line.quantity);
        const double lineTax = tax["total_tax"].get<double>();
        total += lineTax;
        if (isExclusive(taxType))
            exclusive += lineTax;
        for (const Json &part : tax["tax_breakdown"]) {
            const QString key = core::json::textForm(part["tax_name"]) + QLatin1Char('|')
                + core::json::textForm(part["tax_rate"]) + QLatin1Char('|')
                + core::json::textForm(part["tax_type"]);
            auto place = places.constFind(key);
            if (place == places.constEnd()) {
                place = places.insert(key, breakdown.size());
                Json fresh = part;
                // Starts at 0 because the sum below adds this part for new and known taxes alike;
                // keeping its amount would count the first part twice.
                fresh["tax_amount"] = 0.0;
                breakdown.push_back(std::move(fresh));
            }
            Json &stored = breakdown[*place]["tax_amount"];
            stored = stored.get<double>() + part["tax_amount"].get<double>();
        }
    }
    return Json::object({{"total_tax", total}, {"exclusive_tax", exclusive},
        {"tax_breakdown", std::move(breakdown)}});
}

} // namespace corvanta
