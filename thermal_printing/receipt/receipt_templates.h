#pragma once

#include "thermal_printing/models/paper_size.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace platform {
class Preferences;
}

namespace thermal_printing {

// The layouts the printing package ships with, written in the receipt template language: the
// customer receipt and the kitchen order ticket for 58 mm and 80 mm paper, and the receipt
// built from a stored receipt template configuration.
//
// The built-in lists are built once, at first use, and then shared read-only for the life of
// the process. Nobody changes them: whoever needs a changed list works on a copy (the parser
// makes its own deep copy of whatever it is given).
class ReceiptTemplates
{
public:
    using Json = nlohmann::ordered_json;
    using SharedTemplate = std::shared_ptr<const Json>;

    ReceiptTemplates() = delete;

    // The built-in customer receipts: 47 elements on 80 mm paper, 48 on 58 mm paper.
    static const Json &template80mm();
    static const Json &template58mm();
    // The built-in receipt for the paper size (58 mm, or 80 mm for every other size).
    static const Json &getTemplate(PaperSize paperSize);

    // The built-in kitchen tickets, 22 elements each.
    static const Json &kotTemplate80mm();
    static const Json &kotTemplate58mm();
    // The kitchen ticket for the paper size, titled as the configuration's title mode says.
    // Without a configuration, or with the business-name title, this is the shared built-in
    // list itself; otherwise a new list that belongs to the caller.
    static SharedTemplate getKotTemplate(PaperSize paperSize, const std::optional<Json> &config);

    // The title mode of a configuration: "business_only", "business_and_branch",
    // "branch_only" or "none".
    static QString resolveTitleMode(const std::optional<Json> &config);

    // The item-row format a value names: the value's text when it is exactly one of
    // "qty_item_amount", "qty_item_price_amount", "item_qty_price_amount" and "two_line";
    // "qty_item_amount" for anything else (no trimming, no change of case). `value` null means
    // absent.
    static QString resolveItemRowFormat(const Json *value);

    // The customer receipt that a receipt template configuration describes, for the paper
    // size: a new list on every call, owned by the caller. No configuration value makes it
    // fail; every key accepts any JSON value.
    static Json buildFromConfig(const Json &config, PaperSize paperSize);

    // The address lines of `custom_address`: its text cut at line breaks, each piece trimmed,
    // empty pieces dropped, at most the first 6. `value` null means absent.
    static QStringList customAddressLines(const Json *value);

    // A stored configuration counts only when it is JSON text of an object with at least one
    // key; anything else (missing, not JSON, a list, an empty object) means no configuration.
    static std::optional<Json> configFromText(const std::optional<QString> &storedText);
    // The configuration stored under "receipt_template_config", read afresh at every print.
    static std::optional<Json> configFromPreferences(const platform::Preferences &preferences);

    static constexpr const char *kConfigPreferenceKey = "receipt_template_config";
};

} // namespace thermal_printing
