/*
 * Reads money and texts out of order records leniently and fills the gaps in them. Amounts go
 * through clean(), and through _number() where they are compared, so a currency sign or a missing
 * value does not stop a receipt. completeFromPayload() treats the record as the first source and
 * the posted body as the second, and writes amounts back as two-decimal texts. The two sides name
 * the same amount differently, so both key names matter.
 */
#include "corvantakiosk/utils/kiosk_receipt_fields.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <cmath>

namespace corvanta {

namespace cj = core::json;
using Json = core::json::Json;

namespace {

// The text of a value that may be missing: none for an absent or null value.
std::optional<QString> textOfValue(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return cj::textForm(*value);
}

} // namespace

QString KioskReceiptFields::clean(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("0.00");
    QString kept;
    kept.reserve(text->size());
    // Currency signs, spaces and grouping commas fall away here: "₹1,234.50" becomes "1234.50".
    // What is left can still be no number, such as "1-2", hence the parse below.
    for (const QChar c : *text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
            || c == QLatin1Char('-'))
            kept.append(c);
    }
    if (!cj::parseDecimal(kept))
        return QStringLiteral("0.00");
    return kept;
}

double KioskReceiptFields::_number(const Json *value)
{
    const std::optional<QString> text = textOfValue(value);
    if (!text)
        return 0.0;
    const std::optional<double> number = cj::parseDecimal(clean(text));
    // An infinite value would pass the "above 0" tests of the callers and reach the receipt, so it
    // counts as 0.
    return number && std::isfinite(*number) ? *number : 0.0;
}

bool KioskReceiptFields::_hasText(const Json *value)
{
    const std::optional<QString> text = textOfValue(value);
    return text && !text->trimmed().isEmpty();
}

KioskReceiptFields::Json KioskReceiptFields::packagingFields(const Json &order)
{
    const double charge = _number(cj::find(order, "packaging_charge_currency_price"));
    Json fields = Json::object();
    if (charge > 0) {
        fields["packaging_charge"] = cj::toUtf8(cj::twoDecimals(charge));
        fields["packaging_charge_label"] = "Packaging Charge";
    } else {
        // Both keys are set in either case, so a reader finds them without testing for their
        // presence.
        fields["packaging_charge"] = "";
        fields["packaging_charge_label"] = "";
    }
    return fields;
}

QString KioskReceiptFields::lineAmount(const Json &orderItem)
{
    const std::optional<QString> pricing = textOfValue(cj::find(orderItem, "tax_pricing_type"));
    const Json *withoutTax = cj::find(orderItem, "total_without_tax_currency_price");
    // A tax-exclusive item whose amount without tax is missing or blank falls through to its
    // total, rather than showing "0.00".
    if (pricing && pricing->toLower() == QLatin1String("exclusive") && _hasText(withoutTax))
        return clean(textOfValue(withoutTax));
    return clean(textOfValue(cj::find(orderItem, "total_currency_price")).value_or(QString()));
}

KioskReceiptFields::Json KioskReceiptFields::completeFromPayload(
    Json orderData, const std::optional<Json> &orderBody)
{
    Json order = std::move(orderData);
    if (!orderBody || !order.is_object())
        return order;
    const Json &body = *orderBody;

    const Json *bodyInstruction = cj::find(body, "cooking_instruction");
    // A blank instruction in the record counts as none. _hasText() has already shown that the
    // body's text exists, which is what allows the dereference in the next line.
    if (!_hasText(cj::find(order, "cooking_instruction")) && _hasText(bodyInstruction))
        order["cooking_instruction"] = cj::toUtf8(textOfValue(bodyInstruction)->trimmed());

    const double bodyPackaging = _number(cj::find(body, "packing_charges"));
    if (_number(cj::find(order, "packaging_charge_currency_price")) <= 0 && bodyPackaging > 0)
        order["packaging_charge_currency_price"] = cj::toUtf8(cj::twoDecimals(bodyPackaging));

    // Anything smaller than 0.005 would read as zero at two decimals. The absolute value is needed
    // because rounding can go down: -0.40 is a real round-off, and a record that has one keeps its
    // own rounded total too.
    if (std::abs(_number(cj::find(order, "round_off_currency_price"))) >= 0.005)
        return order;
    const double roundOff = _number(cj::find(body, "round_off"));
    if (std::abs(roundOff) >= 0.005) {
        order["round_off_currency_price"] = cj::toUtf8(cj::twoDecimals(roundOff));
        // The rounded total comes from the same body as the round-off, so the two fit together.
        order["rounded_total_currency_price"]
            = cj::toUtf8(cj::twoDecimals(_number(cj::find(body, "rounded_total"))));
    }
    return order;
}

KioskReceiptFields::Json KioskReceiptFields::markPaid(const Json &orderData)
{
    Json order = orderData;
    if (order.is_object())
        order["payment_status"] = 5;
    return order;
}

} // namespace corvanta
