#pragma once

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

namespace corvanta {

// The receipt fields the kiosk completes or reads leniently from a back-office order record:
// money texts that may carry a currency sign, the packaging charge, a line's amount, and the
// values the posted order body knows better than a record that left them at zero.
class KioskReceiptFields
{
public:
    using Json = core::json::Json;

    KioskReceiptFields() = delete;

    // Digits, "." and "-" of the text, when they read as a number; "0.00" otherwise (none and
    // blank texts included).
    static QString clean(const std::optional<QString> &text);
    // The value's text through clean(), as a number; 0 when missing or unreadable.
    static double _number(const Json *value);
    // Present, and its text is not blank.
    static bool _hasText(const Json *value);

    // {"packaging_charge", "packaging_charge_label"}: the charge with two decimals and
    // "Packaging Charge" when the record carries a charge above 0, else two empty texts.
    static Json packagingFields(const Json &order);
    // An order item's amount: the amount without tax for a tax-exclusive item that has one,
    // else its total.
    static QString lineAmount(const Json &orderItem);
    // The order data completed from the order body that placed it: cooking instruction,
    // packaging charge and rounding where the record has none. No body: the data as given.
    // A caller that owns the data moves it in, and nothing is copied.
    static Json completeFromPayload(Json orderData, const std::optional<Json> &orderBody);
    // A copy of the order data whose payment status is paid (5).
    static Json markPaid(const Json &orderData);
};

} // namespace corvanta
