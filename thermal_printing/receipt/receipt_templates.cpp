// The built-in receipts and kitchen tickets, and the kitchen ticket's title.
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/receipt/receipt_template_elements.h"
#include "thermal_printing/receipt/receipt_values.h"

#include "core_package/json/json_value.h"
#include "platform/prefs/preferences.h"

namespace thermal_printing {

using namespace template_elements;
using Json = ReceiptTemplates::Json;

namespace {

// Builds the layout map of an `items` element. The quantity, name and amount widths are meant to
// add up to the characters on one line: 4 + 18 + 10 = 32 on 58 mm paper, 4 + 32 + 12 = 48 on 80
// mm.
Json itemFormat(int quantityWidth, int nameWidth, int amountWidth, int variationIndent)
{
    return Json {{"quantity_width", quantityWidth}, {"name_width", nameWidth},
        {"amount_width", amountWidth}, {"variation_indent", variationIndent}, {"extra_indent", 2},
        {"styles", styles(left1)}};
}

// The order of the calls is the order on paper. The last text argument, where given, is the
// element's condition: a line such as the collection code disappears when its value is missing or
// blank, so no bare label is printed.
Json buildReceipt(PaperSize paper)
{
    const bool narrow = paper == PaperSize::mm58;
    Json t = Json::array();
    t.push_back(logo());
    t.push_back(text("{tenant_name}", center2Bold));
    t.push_back(text("{branch_address}", center1));
    t.push_back(text("Phone: {branch_phone}", center1));
    t.push_back(text("FSSAI: {food_license}", center1, "{food_license}"));
    t.push_back(text("GSTIN: {tax_registration}", center1, "{tax_registration}"));
    t.push_back(dashedLine());
    t.push_back(text("Order #: {order_number}", left1));
    t.push_back(text("Collection Code: {collection_code}", left1Bold, "{collection_code}"));
    // A 32-character line has little room for token and order type side by side, so narrow paper
    // gives each its own line. On wide paper the bar in the text separates the two halves of one
    // split row.
    if (narrow) {
        t.push_back(text("Token: {token_number}", left1));
        t.push_back(text("Order Type: {order_type}", left1));
    } else {
        t.push_back(text("Token: {token_number}|{order_type}", split1));
    }
    t.push_back(text("Date: {order_time}", left1));
    t.push_back(text("{pre_order_label}", center1Bold, "{pre_order_label}"));
    t.push_back(text("Delivery: {scheduled_at_formatted}", left1Bold, "{scheduled_at_formatted}"));
    t.push_back(text("Note: {preorder_notes}", left1, "{preorder_notes}"));
    t.push_back(text("Cashier: {cashier_name}", left1, "{cashier_name}"));
    // The shorter label saves room for the value on narrow paper: "Customer: " takes 10 characters
    // where "Customer Name: " takes 15.
    t.push_back(text(narrow ? "Customer: {customer_name}" : "Customer Name: {customer_name}", left1,
        "{customer_name}"));
    t.push_back(text(narrow ? "Phone: {customer_phone}" : "Customer Phone: {customer_phone}", left1,
        "{customer_phone}"));
    // The heading has the same condition as the address below it, so the two appear or vanish
    // together.
    t.push_back(text("Delivery Address:", left1Bold, "{delivery_address}"));
    t.push_back(text("{delivery_address}", left1Wrap, "{delivery_address}"));
    t.push_back(text("Delivery Notes: {delivery_notes}", left1Wrap, "{delivery_notes}"));
    t.push_back(text("Order Note: {order_note}", left1Bold, "{order_note}"));
    t.push_back(text("** Note: {cooking_instruction}", left1Bold, "{cooking_instruction}"));
    t.push_back(dashedLine());
    if (narrow)
        t.push_back(columns({{"Qty", 4, "left"}, {"Item", 18, "left"}, {"Amount", 10, "right"}}));
    else
        t.push_back(columns({{"Qty", 6, "left"}, {"Item", 26, "left"}, {"Amount", 16, "right"}}));
    t.push_back(dashedLine());
    t.push_back(items(narrow ? itemFormat(4, 18, 10, 2) : itemFormat(4, 32, 12, 4)));
    t.push_back(dashedLine());
    appendTotals(t, narrow);
    t.push_back(text("Thank You, Visit Again!", center1));
    return t;
}

Json buildKitchenTicket(PaperSize paper)
{
    const bool narrow = paper == PaperSize::mm58;
    Json t = Json::array();
    // getKotTemplate() finds the title by this exact text, and takes the first match. If the text
    // changes here but not there, the title modes stop having any effect.
    t.push_back(text("{tenant_name}", center2Bold));
    t.push_back(text("{kot_label}", center1Bold, "{kot_label}"));
    t.push_back(text("Kitchen: {kitchen_name}", center1Bold, "{kitchen_name}"));
    // This rule depends on the kitchen name, so a ticket without one does not get a separator for
    // a heading that is not there.
    t.push_back(dashedLine("{kitchen_name}"));
    t.push_back(
        text("Token: {token_number}", narrow ? center1Bold : center2Bold, "{token_number}"));
    t.push_back(dashedLine());
    t.push_back(text("Order #: {order_number}", left1Bold, "{order_number}"));
    t.push_back(text("Type: {order_type}|Time: {order_time}", split1Bold));
    t.push_back(text("Table: {table_name}", left1, "{table_name}"));
    t.push_back(text("Waiter: {waiter_name}", left1, "{waiter_name}"));
    t.push_back(text("Customer: {customer_name}", left1, "{customer_name}"));
    t.push_back(text("Delivery To:", left1Bold, "{delivery_address}"));
    t.push_back(text("{delivery_address}", left1Wrap, "{delivery_address}"));
    t.push_back(text("Delivery Notes: {delivery_notes}", left1Wrap, "{delivery_notes}"));
    t.push_back(text("Order Note: {order_note}", left1BoldWrap, "{order_note}"));
    t.push_back(text("** Note: {cooking_instruction}", left1Bold, "{cooking_instruction}"));
    t.push_back(dashedLine());
    // Kitchen tickets print no amounts: an amount width of 0 drops the amount column.
    if (narrow) {
        t.push_back(columns({{"Qty", 4, "left"}, {"Item", 28, "left"}}));
    } else {
        t.push_back(columns({{"Qty", 6, "left"}, {"Item", 42, "left"}}));
    }
    t.push_back(dashedLine());
    // The widths repeat those of the column header above, 4 + 28 = 32 or 6 + 42 = 48, which keeps
    // quantities and names under their headings.
    t.push_back(items(narrow ? itemFormat(4, 28, 0, 2) : itemFormat(6, 42, 0, 2)));
    t.push_back(dashedLine());
    t.push_back(text("Order via: {aggregator_name}", center1Bold, "{aggregator_name}"));
    return t;
}

// Both sizes are built on the first call and then kept by the static pointers until the program
// ends. Callers share these lists, so they are const and a variant must start from a copy.
const ReceiptTemplates::SharedTemplate &sharedKitchenTicket(PaperSize paper)
{
    static const ReceiptTemplates::SharedTemplate wide
        = std::make_shared<const Json>(buildKitchenTicket(PaperSize::mm80));
    static const ReceiptTemplates::SharedTemplate narrow
        = std::make_shared<const Json>(buildKitchenTicket(PaperSize::mm58));
    return paper == PaperSize::mm58 ? narrow : wide;
}

} // namespace

const Json &ReceiptTemplates::template80mm()
{
    // Built once, on first use; later calls return a reference to the same list, so callers can
    // hold it without copying.
    static const Json list = buildReceipt(PaperSize::mm80);
    return list;
}

const Json &ReceiptTemplates::template58mm()
{
    static const Json list = buildReceipt(PaperSize::mm58);
    return list;
}

// Any size other than 58 mm gets the 80 mm layout.
const Json &ReceiptTemplates::getTemplate(PaperSize paperSize)
{
    return paperSize == PaperSize::mm58 ? template58mm() : template80mm();
}

const Json &ReceiptTemplates::kotTemplate80mm()
{
    return *sharedKitchenTicket(PaperSize::mm80);
}

const Json &ReceiptTemplates::kotTemplate58mm()
{
    return *sharedKitchenTicket(PaperSize::mm58);
}

// A recognised "title_mode" wins over the "show_branch_title" switch: with "none" and true
// together the result is "none". An unrecognised mode is ignored and the switch decides, so the
// result is one of the four known texts.
QString ReceiptTemplates::resolveTitleMode(const std::optional<Json> &config)
{
    if (!config)
        return QStringLiteral("business_only");
    if (const Json *mode = receipt_values::find(*config, "title_mode")) {
        const QString text = receipt_values::textOf(*mode);
        if (text == QLatin1String("business_and_branch") || text == QLatin1String("branch_only")
            || text == QLatin1String("business_only") || text == QLatin1String("none"))
            return text;
    }
    // Only the boolean true counts: a text "true" or the number 1 does not.
    const Json *branchTitle = receipt_values::find(*config, "show_branch_title");
    // The type is tested before the value is read, because get<bool>() throws on a JSON value that
    // is not a boolean.
    if (branchTitle && branchTitle->is_boolean() && branchTitle->get<bool>())
        return QStringLiteral("business_and_branch");
    return QStringLiteral("business_only");
}

// Returns the shared ticket itself when the title needs no change, otherwise a private copy with
// the title edited. The result is shared ownership either way, so the caller need not know which
// one it got.
ReceiptTemplates::SharedTemplate ReceiptTemplates::getKotTemplate(
    PaperSize paperSize, const std::optional<Json> &config)
{
    const SharedTemplate &base = sharedKitchenTicket(paperSize);
    const QString mode = resolveTitleMode(config);
    if (!config || mode == QLatin1String("business_only"))
        return base;

    // The edits below must not reach the shared ticket, which other callers are using, so they
    // work on a deep copy.
    auto copy = std::make_shared<Json>(*base);
    auto title = std::find_if(copy->begin(), copy->end(), [](const Json &element) {
        const auto it = element.find("text");
        return it != element.end() && it->is_string() && *it == "{tenant_name}";
    });
    // Without a title element there is nothing to edit, and the iterator must not be dereferenced.
    if (title == copy->end())
        return copy;
    if (mode == QLatin1String("none")) {
        copy->erase(title);
    } else if (mode == QLatin1String("branch_only")) {
        (*title)["text"] = "{branch_name_or_tenant}";
    } else {
        // The branch line copies the title's styles so that both look alike, with centred bold as
        // the fallback. This has to happen before the insert, which can move the array's elements
        // and invalidate both iterators.
        const auto titleStyles = title->find("styles");
        Json branch = {{"text", "{branch_name}"},
            {"styles",
                titleStyles != title->end() && titleStyles->is_object()
                    ? *titleStyles
                    : Json {{"align", "center"}, {"bold", true}}},
            {"condition", "{branch_name}"}};
        // Inserting at title + 1 puts the branch directly below the business name. Its condition
        // removes it again when the data has no branch name.
        copy->insert(title + 1, std::move(branch));
    }
    return copy;
}

// A null pointer and an unknown text both end in "qty_item_amount", so callers can compare the
// result with the four known formats and need no error case.
QString ReceiptTemplates::resolveItemRowFormat(const Json *value)
{
    const QString text = value ? receipt_values::textOf(*value) : QString();
    if (text == QLatin1String("qty_item_amount") || text == QLatin1String("qty_item_price_amount")
        || text == QLatin1String("item_qty_price_amount") || text == QLatin1String("two_line"))
        return text;
    return QStringLiteral("qty_item_amount");
}

std::optional<Json> ReceiptTemplates::configFromText(const std::optional<QString> &storedText)
{
    if (!storedText)
        return std::nullopt;
    std::optional<Json> config = core::json::tryParse(*storedText);
    // Text that does not parse, a JSON value that is not an object, and an empty object all count
    // as no configuration. A stored "{}" therefore leaves the default kitchen ticket in use.
    if (!config || !config->is_object() || config->empty())
        return std::nullopt;
    return config;
}

// Reads the preference on each call and keeps nothing, so a changed setting applies the next time
// this is called.
std::optional<Json> ReceiptTemplates::configFromPreferences(
    const platform::Preferences &preferences)
{
    return configFromText(preferences.getString(QString::fromLatin1(kConfigPreferenceKey)));
}

} // namespace thermal_printing
