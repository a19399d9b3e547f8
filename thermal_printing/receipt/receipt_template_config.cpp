// The customer receipt built from a receipt template configuration: a JSON object of named
// options, provisioned on the device, that shapes the receipt without a template of its own.
#include "thermal_printing/receipt/receipt_template_elements.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/receipt/receipt_values.h"

#include <QRegularExpression>

namespace thermal_printing {

using namespace template_elements;
using Json = ReceiptTemplates::Json;

namespace {

// The three ways a configuration value is read.
class ConfigReader
{
public:
    // Keeps a reference and no copy, so the configuration must outlive the reader, as it does in
    // buildFromConfig, where the reader is a local.
    explicit ConfigReader(const Json &config)
        : m_config(config)
    { }

    // On unless the value is false or a text whose lower case is exactly "false": absent,
    // null, 0, other words and " false" (with a blank) are all on.
    bool flag(const char *key) const
    {
        const Json *value = receipt_values::find(m_config, key);
        if (!value)
            return true;
        if (value->is_boolean())
            return value->get<bool>();
        return receipt_values::textOf(*value).toLower() != QLatin1String("false");
    }

    // On only for the JSON boolean true.
    bool strictBool(const char *key) const
    {
        const Json *value = receipt_values::find(m_config, key);
        // The type is tested before get<bool>, which throws on a JSON value of another type.
        return value && value->is_boolean() && value->get<bool>();
    }

    // The value's text form; absent or null is no text.
    QString text(const char *key) const { return receipt_values::textAt(m_config, key); }
    // For callers that need the raw value and must tell an absent one, a null pointer, from an
    // empty text.
    const Json *value(const char *key) const { return receipt_values::find(m_config, key); }

private:
    const Json &m_config;
};

// JSON strings hold UTF-8, which is what toStdString produces, so custom lines in other scripts
// keep their characters.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Adds the name lines for the title mode; a mode other than the three below adds no title. The
// names go in as placeholders and are filled when the list is parsed with an order's data.
void appendTitle(Json &t, const QString &mode)
{
    if (mode == QLatin1String("business_only")) {
        t.push_back(text("{tenant_name}", center2Bold));
    } else if (mode == QLatin1String("business_and_branch")) {
        t.push_back(text("{tenant_name}", center2Bold));
        // The condition drops this line for an order without a branch name, which would otherwise
        // leave a blank line under the title.
        t.push_back(text("{branch_name}", center1Bold, "{branch_name}"));
    } else if (mode == QLatin1String("branch_only")) {
        t.push_back(text("{branch_name_or_tenant}", center2Bold));
    }
}

void appendItemBlock(Json &t, const QString &rowFormat, bool narrow, bool showHsnTax)
{
    const Json itemStyles = styles(left1);
    const int variationIndent = narrow ? 2 : 4;
    if (rowFormat == QLatin1String("qty_item_amount")) {
        // The headings of this format fill the line exactly: 4 + 18 + 10 = 32 characters when
        // narrow, 6 + 26 + 16 = 48 otherwise.
        if (narrow)
            t.push_back(
                columns({{"Qty", 4, "left"}, {"Item", 18, "left"}, {"Amount", 10, "right"}}));
        else
            t.push_back(
                columns({{"Qty", 6, "left"}, {"Item", 26, "left"}, {"Amount", 16, "right"}}));
        t.push_back(dashedLine());
        t.push_back(items(Json {{"quantity_width", 4}, {"name_width", narrow ? 18 : 32},
            {"amount_width", narrow ? 10 : 12}, {"variation_indent", variationIndent},
            {"extra_indent", 2}, {"styles", itemStyles}, {"show_hsn_tax", showHsnTax}}));
        return;
    }

    // The other formats derive their columns from the line width.
    const int lineWidth = narrow ? 32 : 48;
    const int quantity = narrow ? 3 : 4;
    const int amount = narrow ? 10 : 12;
    const int price = rowFormat == QLatin1String("two_line") ? 0 : (lineWidth < 44 ? 9 : 10);
    // The name takes what the other columns leave. With a price that is 48 - 4 - 12 - 10 = 22 on
    // wide paper and 32 - 3 - 10 - 9 = 10 on narrow. For two_line the price is 0 wide, so the name
    // grows to 32 or 19.
    const int name = lineWidth - quantity - amount - price;
    if (rowFormat == QLatin1String("qty_item_price_amount")) {
        t.push_back(columns({{"Qty", quantity, "left"}, {"Item", name, "left"},
            {"Price", price, "right"}, {"Amount", amount, "right"}}));
    } else if (rowFormat == QLatin1String("item_qty_price_amount")) {
        t.push_back(columns({{"Item", name, "left"}, {"Qty", quantity, "right"},
            {"Price", price, "right"}, {"Amount", amount, "right"}}));
    } else {
        // The quantity has no heading of its own here, so "Item" spans both columns: (4 + 32) + 12
        // = 48 for a wide two_line.
        t.push_back(columns({{"Item", quantity + name, "left"}, {"Amount", amount, "right"}}));
    }
    t.push_back(dashedLine());
    // The rows get the same numbers as the heading above; a width changed in only one of the two
    // places would move the amounts out from under their heading.
    t.push_back(items(
        Json {{"row_format", utf8(rowFormat)}, {"quantity_width", quantity}, {"name_width", name},
            {"amount_width", amount}, {"price_width", price}, {"variation_indent", variationIndent},
            {"extra_indent", 2}, {"styles", itemStyles}, {"show_hsn_tax", showHsnTax}}));
}

} // namespace

// Splits at either kind of line ending, then trims the pieces and drops blank ones: "A\r\n\r\nB"
// gives "A" and "B". An absent value gives an empty list, which buildFromConfig takes as the sign
// to print the branch address.
QStringList ReceiptTemplates::customAddressLines(const Json *value)
{
    const QString all = value ? receipt_values::textOf(*value) : QString();
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines;
    for (const QString &piece : all.split(lineBreak)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines << line;
        // Counts the lines kept and not the pieces read, so blank lines do not use up the limit of
        // six.
        if (lines.size() == 6)
            break;
    }
    return lines;
}

// Appends the elements in print order. The configuration's flags decide here whether an element
// exists at all, while conditions naming a data key are left for the parser, because the order's
// data is not known at this point.
Json ReceiptTemplates::buildFromConfig(const Json &config, PaperSize paperSize)
{
    const ConfigReader read(config);
    const bool narrow = paperSize == PaperSize::mm58;
    Json t = Json::array();

    if (read.flag("show_logo"))
        t.push_back(logo());
    // A configuration that is not an object is passed on as none, which leaves the title mode to
    // resolveTitleMode.
    appendTitle(
        t, resolveTitleMode(config.is_object() ? std::optional<Json>(config) : std::nullopt));
    if (read.flag("show_address")) {
        const QStringList address = customAddressLines(read.value("custom_address"));
        if (address.isEmpty()) {
            t.push_back(text("{branch_address}", center1));
        } else {
            // Custom lines replace the branch address entirely. They are ordinary text elements,
            // so a known placeholder typed into one is filled as well.
            for (const QString &line : address)
                t.push_back(text(utf8(line), center1));
        }
    }
    if (read.flag("show_phone"))
        t.push_back(text("Phone: {branch_phone}", center1));
    if (read.flag("show_fssai_gstin")) {
        t.push_back(text("FSSAI: {food_license}", center1, "{food_license}"));
        t.push_back(text("GSTIN: {tax_registration}", center1, "{tax_registration}"));
    }
    // Trimmed before the test, so a header made of blanks counts as none and adds no empty line.
    if (const QString header = read.text("custom_header").trimmed(); !header.isEmpty())
        t.push_back(text(utf8(header), center1));
    t.push_back(dashedLine());

    if (read.flag("show_order_number"))
        t.push_back(text("Order #: {order_number}", left1));
    // No flag governs this line; its condition alone keeps it off orders without a code.
    t.push_back(text("Collection Code: {collection_code}", left1Bold, "{collection_code}"));
    const bool token = read.flag("show_token");
    const bool orderType = read.flag("show_order_type");
    if (narrow) {
        if (token)
            t.push_back(text("Token: {token_number}", left1));
        if (orderType)
            t.push_back(text("Order Type: {order_type}", left1));
    } else if (token && orderType) {
        // Without a token number this fills to "Token: |Takeaway", which the parser's empty-label
        // rule cuts down to "Takeaway" at the left margin.
        t.push_back(text("Token: {token_number}|{order_type}", split1));
    } else if (token) {
        t.push_back(text("Token: {token_number}", left1));
    } else if (orderType) {
        t.push_back(text("Order Type: {order_type}", left1));
    }
    if (read.flag("show_datetime"))
        t.push_back(text("Date: {order_time}", left1));
    t.push_back(text("{pre_order_label}", center1Bold, "{pre_order_label}"));
    t.push_back(text("Delivery: {scheduled_at_formatted}", left1Bold, "{scheduled_at_formatted}"));
    t.push_back(text("Note: {preorder_notes}", left1, "{preorder_notes}"));
    if (read.flag("show_cashier"))
        t.push_back(text("Cashier: {cashier_name}", left1, "{cashier_name}"));
    if (read.flag("show_customer")) {
        t.push_back(text(narrow ? "Customer: {customer_name}" : "Customer Name: {customer_name}",
            left1, "{customer_name}"));
        t.push_back(text(narrow ? "Phone: {customer_phone}" : "Customer Phone: {customer_phone}",
            left1, "{customer_phone}"));
        // Carries the same condition as the address below, so that heading and address appear or
        // vanish together.
        t.push_back(text("Delivery Address:", left1Bold, "{delivery_address}"));
        t.push_back(text("{delivery_address}", left1Wrap, "{delivery_address}"));
        t.push_back(text("Delivery Notes: {delivery_notes}", left1Wrap, "{delivery_notes}"));
    }
    if (read.flag("show_order_note"))
        t.push_back(text("Order Note: {order_note}", left1Bold, "{order_note}"));
    t.push_back(text("** Note: {cooking_instruction}", left1Bold, "{cooking_instruction}"));
    t.push_back(dashedLine());

    // The tax detail under items is read with strictBool, so unlike the other switches it stays
    // off when its key is absent.
    appendItemBlock(t, resolveItemRowFormat(read.value("item_row_format")), narrow,
        read.strictBool("show_item_hsn_tax"));
    t.push_back(dashedLine());

    // These values enter TotalsShown by position and are all booleans: a changed order here or in
    // the struct would swap switches without a compile error.
    appendTotals(t, narrow,
        TotalsShown {read.flag("show_subtotal"), read.flag("show_tax_detail"),
            read.flag("show_charges"), read.flag("show_discount"),
            read.flag("show_payment_method")});
    const QString footer = read.text("custom_footer").trimmed();
    // A blank footer falls back to the thanks, so this list ends with a text line under every
    // configuration.
    t.push_back(
        text(footer.isEmpty() ? std::string("Thank You, Visit Again!") : utf8(footer), center1));
    return t;
}

} // namespace thermal_printing
