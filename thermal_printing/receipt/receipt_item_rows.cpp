// Item rows of ReceiptTemplateParser: each order line of a data map becomes one item group of
// fixed-width lines (main row, further name lines, offer tag, weight, variations, extras,
// combo choices, sweet-box contents, instructions, HSN). The generator prints them unchanged,
// so the widths of the item format decide the layout.
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/receipt/receipt_values.h"

#include "core_package/json/json_value.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace thermal_printing {

using namespace receipt_values;
using Json = ReceiptTemplateParser::Json;

namespace {

// Column widths and switches of one item layout, in characters. readFormat fills it once per
// processItems call and the line builders only read it. The defaults give rows of 6 + 20 + 10 = 36
// characters.
struct ItemFormat
{
    int quantityWidth = 6;
    int nameWidth = 20;
    int amountWidth = 10;
    // With 0 the price is not padded, so the formats with a price column need a width of their
    // own.
    int priceWidth = 0;
    int variationIndent = 4;
    int extraIndent = 2;
    QString rowFormat = QStringLiteral("qty_item_amount");
    bool showHsnTax = false;
};

// Gives the fallback for a missing key or a value that is not a whole number. Zero and negative
// widths are accepted: they pad nothing, and for the amount column they mean that it is switched
// off.
int widthAt(const Json &format, const char *key, int fallback)
{
    const Json *value = find(format, key);
    if (!value)
        return fallback;
    const std::optional<qint64> width = integerOrIntegerText(*value);
    if (!width)
        return fallback;
    // A huge width would make every row a huge padded string, so it is refused with an error. A
    // very negative one is harmless and is only limited, which also keeps the conversion to int in
    // range.
    if (*width > ReceiptTemplateParser::kMaxLayoutWidth)
        throw ReceiptTemplateError(std::string("item_format \"") + key + "\" of "
            + std::to_string(*width) + " is wider than any paper");
    return int(std::max<qint64>(*width, -ReceiptTemplateParser::kMaxLayoutWidth));
}

ItemFormat readFormat(const Json &format)
{
    // The member defaults serve as fallbacks, so the format needs to name only the widths it
    // changes.
    ItemFormat f;
    f.quantityWidth = widthAt(format, "quantity_width", f.quantityWidth);
    f.nameWidth = widthAt(format, "name_width", f.nameWidth);
    f.amountWidth = widthAt(format, "amount_width", f.amountWidth);
    f.priceWidth = widthAt(format, "price_width", f.priceWidth);
    f.variationIndent = widthAt(format, "variation_indent", f.variationIndent);
    f.extraIndent = widthAt(format, "extra_indent", f.extraIndent);
    const Json *rowFormat = find(format, "row_format");
    f.rowFormat = ReceiptTemplates::resolveItemRowFormat(rowFormat);
    const Json *hsn = find(format, "show_hsn_tax");
    f.showHsnTax = hsn && hsn->is_boolean() && hsn->get<bool>();
    return f;
}

QString blanks(int count)
{
    // Indents may be negative, and those must give an empty text.
    return count > 0 ? QString(count, QLatin1Char(' ')) : QString();
}

// Padding never cuts a text that is already longer.
QString padRight(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), false);
}
QString padLeft(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '), false);
}

// Only a JSON true counts; the text "true" or the number 1 does not.
bool isTrue(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Wraps one finished line as a left-aligned text element of size 1, since the padding has already
// placed its columns.
Json itemLine(const QString &text)
{
    return Json {{"text", toJson(text)},
        {"styles", Json {{"align", "left"}, {"size", 1}, {"lineSpacing", 0}}}};
}

// A whole number without decimals, others with `decimals` decimals.
QString wholeOr(double value, int decimals)
{
    if (value == std::trunc(value))
        return shortestNumber(value);
    return decimals == 1 ? fixedDecimals(value, 1) : twoDecimals(value);
}

// Names that are pieces of a record dumped as text rather than real names.
bool isRawVariation(const QString &name)
{
    // A colon alone is not enough to reject a name: "Crust: Thin" is kept, while "Variations:
    // Thin" or any name with both "{" and ":" is dropped.
    const QString lower = name.toLower();
    return name.startsWith(QLatin1Char('{')) || name.startsWith(QLatin1Char('['))
        || lower.startsWith(QLatin1String("variations:"))
        || lower.startsWith(QLatin1String("modifiers:"))
        || lower.startsWith(QLatin1String("addons:")) || lower.startsWith(QLatin1String("extras:"))
        || name.contains(QLatin1String("variation_name"))
        || name.contains(QLatin1String("addon_item_name"))
        || (name.contains(QLatin1Char('{')) && name.contains(QLatin1Char(':')));
}

bool isRawExtra(const QString &name)
{
    // Looser than isRawVariation: "Addons: Cheese" passes here, and addExtraLines then shortens it
    // to "Cheese".
    const QString lower = name.toLower();
    return name.startsWith(QLatin1Char('{')) || name.startsWith(QLatin1Char('['))
        || lower.startsWith(QLatin1String("extras:"))
        || lower.startsWith(QLatin1String("modifiers:"))
        || name.contains(QLatin1String("addon_item_name"))
        || (name.contains(QLatin1Char('{')) && name.contains(QLatin1Char(':')));
}

// The quantity shown in the row: 1 for weighed items, else the quantity cut toward zero.
QString quantityText(const Json &item, bool weighed)
{
    if (weighed)
        return QStringLiteral("1");
    const Json *quantity = find(item, "quantity");
    // A missing or unreadable quantity counts as 1.
    const double number = quantity ? numberOf(*quantity).value_or(1.0) : 1.0;
    // Only a quantity that is present can be non-finite, because the default is 1, so the pointer
    // is valid in the message.
    if (!std::isfinite(number))
        throw ReceiptTemplateError(
            "item quantity \"" + textOf(*quantity).toStdString() + "\" is not a finite number");
    // A quantity of 2.7 prints as "2".
    return shortestNumber(std::trunc(number));
}

void addWeightLine(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const Json *info = find(item, "weight_info");
    if (!info)
        return;
    QString weight = textOf(*info).trimmed();
    // A note in parentheses after the weight ("0.5 kg (about 4 pieces)") is not printed.
    const qsizetype open = weight.indexOf(QLatin1Char('('));
    // The note is cut only when the closing parenthesis ends the text. When the whole text is a
    // note, nothing remains and no line is printed.
    if (weight.endsWith(QLatin1Char(')')) && open >= 0 && open < weight.size() - 1)
        weight = weight.left(open).trimmed();
    if (!weight.isEmpty())
        lines << blanks(f.variationIndent) + weight;
}

void addVariationLines(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const Json *variations = find(item, "variations");
    if (!variations || !variations->is_array())
        return;
    for (const Json &variation : *variations) {
        // A variation of the wrong shape stops the whole item list with an error, whereas one that
        // merely lacks a usable name is skipped.
        if (!variation.is_object())
            throw ReceiptTemplateError("a variation of an item is not a map");
        QString name = textAt(variation, "name");
        if (name.isEmpty())
            name = textAt(variation, "variation_name");
        if (name.isEmpty()) {
            qDebug().noquote() << "[ReceiptTemplateParser] variation without a name skipped";
            continue;
        }
        if (isRawVariation(name)) {
            qDebug().noquote() << "[ReceiptTemplateParser] raw variation data skipped:" << name;
            continue;
        }
        lines << blanks(f.variationIndent) + QStringLiteral("- ") + name;
    }
}

void addExtraLines(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const Json *extras = find(item, "extras");
    if (!extras || !extras->is_array())
        return;
    for (const Json &extra : *extras) {
        QString name;
        // An extra may be a map or a plain value. A map without a name is represented by its whole
        // text form, which then has to pass the raw-data check below.
        if (extra.is_object()) {
            const Json *own = find(extra, "name");
            name = own ? textOf(*own) : textOf(extra);
        } else {
            name = textOf(extra);
        }
        if (isRawExtra(name)) {
            qDebug().noquote() << "[ReceiptTemplateParser] raw extra data skipped:" << name;
            continue;
        }
        // Keeps what follows the last colon: "Toppings: Cheese" prints as "Cheese". This must come
        // after the raw-data check, which needs the prefix.
        if (name.contains(QLatin1Char(':')))
            name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1).trimmed();

        double price = 0.0;
        if (const Json *priceValue = extra.is_object() ? find(extra, "price") : nullptr)
            price = numberOf(*priceValue).value_or(0.0);
        // A price is shown only when it is positive and there is an amount column to hold it;
        // otherwise the name is printed alone and uncut.
        if (f.amountWidth >= 1 && price > 0) {
            // Only a whole number counts; a text holding digits is not a count.
            const Json *quantity = find(extra, "quantity");
            const qint64 count
                = quantity && core::json::isInteger(*quantity) ? quantity->get<qint64>() : 1;
            if (count > 1)
                name = QString::number(count) + QStringLiteral(" x ") + name;
            const int textWidth = f.quantityWidth + f.nameWidth;
            // Cut one short of the amount column so that at least one blank separates the two.
            // With the default widths the text gets 25 of 26 characters. The lower bound of 0 is
            // needed because a negative length would return the whole text.
            const QString text = (blanks(f.extraIndent) + QStringLiteral("+ ") + name)
                                     .left(std::max(0, textWidth - 1));
            // The price is per piece: 2 extras at 15 print "2 x " before the name and 30.00 in the
            // amount column. Counts below 1 are charged as one.
            const double total = price * double(count > 1 ? count : 1);
            lines << padRight(text, textWidth) + padLeft(twoDecimals(total), f.amountWidth);
        } else {
            lines << blanks(f.extraIndent) + QStringLiteral("+ ") + name;
        }
    }
}

// Prints one line per chosen item, such as "+ Drink: Cola (Large)"; the group name and the
// variation are left out when empty. Entries of the wrong shape are skipped here, not reported as
// errors.
void addComboLines(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const Json *groups = find(item, "combo_groups");
    if (!groups || !groups->is_array())
        return;
    for (const Json &group : *groups) {
        if (!group.is_object())
            continue;
        const QString groupName = textAt(group, "group_name");
        const Json *selections = find(group, "selections");
        if (!selections || !selections->is_array())
            continue;
        for (const Json &selection : *selections) {
            if (!selection.is_object())
                continue;
            const QString itemName = textAt(selection, "item_name");
            if (itemName.isEmpty())
                continue;
            QString line = blanks(f.extraIndent) + QStringLiteral("+ ");
            if (!groupName.isEmpty())
                line += groupName + QStringLiteral(": ");
            line += itemName;
            const QString variation = textAt(selection, "variation_name");
            if (!variation.isEmpty())
                line += QStringLiteral(" (") + variation + QLatin1Char(')');
            lines << line;
        }
    }
}

// A number, or none when missing; present but not a number is a wrongly shaped item.
std::optional<double> strictNumber(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value)
        return std::nullopt;
    // Stricter than the other readers: a number written as text is an error here and is not
    // converted.
    if (!value->is_number())
        throw ReceiptTemplateError(std::string("sweet box \"") + key + "\" is not a number");
    return value->get<double>();
}

void addSweetBoxLines(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const Json *contents = find(item, "sweet_box_items");
    if (!contents || !contents->is_array() || contents->empty())
        return;
    // The room right of the indent, so that indent plus width reaches the right edge of the
    // quantity, name and amount columns: 6 + 20 + 10 - 4 = 32 with the defaults. The price column
    // is not counted.
    const int width = f.quantityWidth + f.nameWidth + f.amountWidth - f.variationIndent;
    if (width < 1)
        throw ReceiptTemplateError("the item columns leave the sweet box no width");
    const QString indent = blanks(f.variationIndent);
    // The rule follows the width but stays between 8 and 40 dashes.
    lines << indent + QString(std::clamp(width, 8, 40), QLatin1Char('-'));

    // Each line ends at the right edge of the item columns; a label too long for the room left
    // is cut to it.
    const auto rightAligned = [&](const QString &lead, QString label, const QString &right) {
        // The 2 stands for the lead, which is "- " or "+ ". With width 32 and "2 pcs" on the right
        // the room is 25, so a label of 4 characters gets a gap of 21: 2 + 4 + 21 + 5 = 32.
        const int room = width - int(right.size()) - 2;
        if (room < 0)
            label.clear();
        else if (label.size() > room)
            label = label.left(room);
        const int gap = std::clamp(room - int(label.size()), 1, width);
        return indent + lead + label + blanks(gap) + right;
    };
    for (const Json &content : *contents) {
        if (!content.is_object())
            continue;
        const QString name = textAt(content, "name");
        // A missing quantity counts as 1. Whole counts print without decimals and others with one,
        // so 2.5 gives "2.5 pcs".
        const double count = strictNumber(content, "qty").value_or(1.0);
        const QString unit = textAt(content, "unit", QStringLiteral("pcs"));
        const QString right = wholeOr(count, 1) + QLatin1Char(' ') + unit;
        lines << rightAligned(QStringLiteral("- "), name, right);
    }
    // The packaging cost belongs to the item, not to a single content entry, so it is added once
    // after the contents.
    const std::optional<double> cost = strictNumber(item, "sweet_box_packaging_cost");
    if (cost && *cost > 0)
        lines << rightAligned(QStringLiteral("+ "), QStringLiteral("Packaging"), wholeOr(*cost, 2));
}

void addInstructionLines(QStringList &lines, const Json &item)
{
    const QString instruction = textAt(item, "instruction");
    if (instruction.isEmpty())
        return;
    // Accepts both line-break styles; the expression is compiled once and kept for later calls.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    for (const QString &piece : instruction.split(lineBreak)) {
        // Blank lines inside an instruction are dropped, so they use no paper.
        if (!piece.trimmed().isEmpty())
            lines << QStringLiteral("    ** ") + piece.trimmed();
    }
}

void addHsnLine(QStringList &lines, const Json &item, const ItemFormat &f)
{
    const QString code = textAt(item, "hsn_sac_code");
    const QString label = textAt(item, "tax_label");
    // Either part may be missing; the line is left out only when both are. Both together read like
    // "HSN: 1234  GST 5%".
    if (code.isEmpty() && label.isEmpty())
        return;
    QStringList parts;
    if (!code.isEmpty())
        parts << QStringLiteral("HSN: ") + code;
    if (!label.isEmpty())
        parts << label;
    lines << blanks(f.extraIndent) + parts.join(QStringLiteral("  "));
}

// Builds the printed lines of one order line from top to bottom. The order of the appends is the
// order on paper, so a new kind of line must be inserted at its printed place.
QStringList itemLines(const Json &item, const ItemFormat &f)
{
    QStringList lines;
    // A short code, when present, replaces the full item name on the receipt.
    QString name = textAt(item, "short_code");
    if (name.isEmpty())
        name = textAt(item, "item_name");
    const QStringList nameLines = ReceiptTemplateParser::wrapTextToLines(name, f.nameWidth);
    const QString amount = textAt(item, "total_currency_price");
    // A weight text alone is enough to treat the item as weighed, even without the flag. Weighed
    // items show quantity 1, and their unit price is the full amount.
    const bool weighed
        = isTrue(item, "is_weight_product") || !textAt(item, "weight_info").isEmpty();
    const QString quantity = quantityText(item, weighed);
    const QString quantityColumn = padRight(quantity, f.quantityWidth);

    // The price test compares text: what is left after stripping must be exactly "0.00". A price
    // that reads "0" is not recognised as free by this test and needs one of the flags.
    const Json *price = find(item, "total_currency_price");
    const bool free = isTrue(item, "is_free_item") || isTrue(item, "is_free")
        || (price && keepDigitsAnd(textOf(*price), QStringLiteral(".")) == QLatin1String("0.00"));
    // "offer_info" is printed for any item that has it, while "offer_type" and the plain "FREE"
    // are fallbacks for free items only.
    QString tag = textAt(item, "offer_info").toUpper();
    if (tag.isEmpty() && free)
        tag = textAt(item, "offer_type").toUpper();
    if (tag.isEmpty() && free)
        tag = QStringLiteral("FREE");

    const bool amountColumn = f.amountWidth >= 1;
    // Without an amount column the layout is forced to the simple one, so the branches that print
    // a price are never reached with a zero amount width.
    const QString rowFormat = amountColumn ? f.rowFormat : QStringLiteral("qty_item_amount");
    const QString unitPrice
        = ReceiptTemplateParser::unitPriceText(amount, find(item, "quantity"), weighed);
    // Gives an empty text instead of failing when wrapping returns no lines.
    const QString firstName = nameLines.value(0);

    // Further name lines must start under the first one: behind the quantity column when the
    // quantity leads the row, at the left edge when the name does.
    bool indentFurtherNames = true;
    if (rowFormat == QLatin1String("qty_item_price_amount")) {
        lines << quantityColumn + padRight(firstName, f.nameWidth)
                + padLeft(unitPrice, f.priceWidth) + padLeft(amount, f.amountWidth);
    } else if (rowFormat == QLatin1String("item_qty_price_amount")) {
        lines << padRight(firstName, f.nameWidth) + padLeft(quantity.trimmed(), f.quantityWidth)
                + padLeft(unitPrice, f.priceWidth) + padLeft(amount, f.amountWidth);
        indentFurtherNames = false;
    } else if (rowFormat == QLatin1String("two_line")) {
        lines << firstName;
        indentFurtherNames = false;
    } else if (!amountColumn) {
        lines << quantityColumn + firstName;
    } else {
        // Also the fallback for a row format that none of the branches above names. With the
        // default widths the amount ends at column 36.
        lines << quantityColumn + padRight(firstName, f.nameWidth) + padLeft(amount, f.amountWidth);
    }
    for (qsizetype i = 1; i < nameLines.size(); ++i)
        lines << (indentFurtherNames ? blanks(f.quantityWidth) : QString()) + nameLines[i];
    // Checked a second time because the price row has to follow all the wrapped name lines. For 2
    // pieces at 100.00 in total it reads "2 x 50" after the indent, with 100.00 right-aligned in
    // the amount column.
    if (rowFormat == QLatin1String("two_line")) {
        const QString left
            = blanks(f.extraIndent) + quantity.trimmed() + QStringLiteral(" x ") + unitPrice;
        lines << padRight(left, f.quantityWidth + f.nameWidth) + padLeft(amount, f.amountWidth);
    }

    if (!tag.isEmpty())
        lines << QStringLiteral("    ** ") + tag;
    // A weighed item prints its weight in place of variations, so variations it may carry do not
    // appear.
    if (weighed)
        addWeightLine(lines, item, f);
    else
        addVariationLines(lines, item, f);
    addExtraLines(lines, item, f);
    addComboLines(lines, item, f);
    // The contents of a sweet box take the place of the instruction text, which is not printed for
    // such items.
    const bool sweetBox = isTrue(item, "is_sweet_box");
    if (sweetBox)
        addSweetBoxLines(lines, item, f);
    else
        addInstructionLines(lines, item);
    if (f.showHsnTax)
        addHsnLine(lines, item, f);
    return lines;
}

} // namespace

Json ReceiptTemplateParser::defaultItemFormat()
{
    // Widths left out here, such as the amount and the indents, come from the ItemFormat defaults
    // when readFormat reads this map.
    return Json {{"quantity_width", 6}, {"name_width", 26}, {"price_width", 16}};
}

Json ReceiptTemplateParser::processItems(const Json &items, const Json &itemFormat)
{
    // Read before the list is looked at, so an unusable format raises its error even when there
    // are no items.
    const ItemFormat format = readFormat(itemFormat);
    Json groups = Json::array();
    if (!items.is_array())
        return groups;
    for (const Json &item : items) {
        // The error ends the whole call, and the groups built so far are discarded with it.
        if (!item.is_object())
            throw ReceiptTemplateError("an entry of the item list is not a map");
        // Items the kitchen has cancelled or voided (status 5 and 6) are not printed.
        if (const Json *status = find(item, "kitchen_status"); status && status->is_number_integer()
            && (status->get<qint64>() == 5 || status->get<qint64>() == 6))
            continue;
        // Each remaining order line gives exactly one group, which keeps its lines together for
        // the generator.
        Json lines = Json::array();
        for (const QString &line : itemLines(item, format))
            lines.push_back(itemLine(line));
        groups.push_back(Json {{"item_group", std::move(lines)}});
    }
    return groups;
}

// Derives the price of one piece from the printed line total: "$1,250.00" with quantity 2 gives
// "625". Text without a number is returned unchanged, so a word in the amount column appears in
// the price column as well.
QString ReceiptTemplateParser::unitPriceText(
    const QString &amountText, const Json *quantity, bool weighed)
{
    // Starts at the first digit, which skips a currency symbol in front. Commas are accepted as
    // grouping and removed before the number is read.
    static const QRegularExpression firstNumber(QStringLiteral("[0-9][0-9,]*(?:\\.[0-9]+)?"));
    const QRegularExpressionMatch match = firstNumber.match(amountText);
    if (!match.hasMatch())
        return amountText;
    const std::optional<double> number = readNumber(match.captured(0).remove(QLatin1Char(',')));
    if (!number)
        return amountText;
    // A missing or unreadable quantity divides by 1, and a quantity of 0 or less leaves the total
    // undivided, so there is no division by zero.
    const double divisor = weighed ? 1.0 : (quantity ? numberOf(*quantity).value_or(1.0) : 1.0);
    const double unit = divisor > 0 ? *number / divisor : *number;
    return trimWholeDecimals(twoDecimals(unit));
}

QString ReceiptTemplateParser::trimWholeDecimals(const QString &twoDecimalText)
{
    // "50.00" becomes "50", while "12.50" keeps its decimals. Expects text that already has two
    // decimals.
    return twoDecimalText.endsWith(QLatin1String(".00")) ? twoDecimalText.chopped(3)
                                                         : twoDecimalText;
}

} // namespace thermal_printing
