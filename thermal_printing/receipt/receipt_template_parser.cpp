/*
 * Turns a list of template elements and one receipt's data into the flat list of elements to
 * print. The parse runs in two passes: the first fills, wraps and checks each element, awaits its
 * image and marks it for removal where needed; the second writes out the survivors, where one
 * wrapped text, tax summary or charges element can become several lines. The working state sits in
 * a record beside each element. An element of the wrong shape throws and ends the whole parse,
 * whereas a logo that cannot be had is merely left out. The seat block is appended last.
 */
#include "thermal_printing/receipt/receipt_template_parser.h"

#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_images.h"
#include "thermal_printing/receipt/receipt_values.h"

#include <QDebug>

#include <cmath>

namespace thermal_printing {

using namespace receipt_values;
using Json = ReceiptTemplateParser::Json;

namespace {

enum class Kind { text, line, columns, items, qrCode, logo, taxSummary, aggregatorCharges, other };

// The first of these keys that an element holds decides its kind.
Kind kindOf(const Json &element)
{
    // The order settles mixed elements: one holding both "text" and "logo" is a text, and its logo
    // is never fetched.
    static const std::pair<const char *, Kind> order[] = {
        {"text", Kind::text},
        {"line", Kind::line},
        {"columns", Kind::columns},
        {"items", Kind::items},
        {"qr_code", Kind::qrCode},
        {"logo", Kind::logo},
        {"tax_summary", Kind::taxSummary},
        {"aggregator_charges", Kind::aggregatorCharges},
    };
    for (const auto &[key, kind] : order) {
        if (element.contains(key))
            return kind;
    }
    // Such an element is no error: parse passes it to the output without preparing it.
    return Kind::other;
}

// The parse's working state of one element, kept beside it rather than in it.
struct Working
{
    Json element;
    Kind kind = Kind::other;
    // Set in the first pass and acted on in the second, so a removed element still takes its place
    // in the working list.
    bool remove = false;
    // Set only when the text really has to be broken. The element's own "text" then still holds
    // the unfilled template text and must not be printed.
    std::optional<QStringList> wrappedLines;
    Json expandFrom; // the data list a tax summary or aggregator charges element expands
    // Images travel beside the JSON, which cannot hold a QImage; finished attaches them to the
    // print element.
    std::optional<QImage> qrCodeImage;
    std::optional<QImage> logoImage;
};

// Keys of the parser's own; a template cannot smuggle them into the output.
constexpr const char *kWorkingKeys[]
    = {"_wrapped_lines", "_shouldRemove", "_tax_summary_lines", "_aggregator_charge_lines"};

// Messages count from one: index 0 is reported as "template element 1".
std::string describe(size_t index)
{
    return "template element " + std::to_string(index + 1);
}

// The element's "styles": a map, or nullptr when absent; anything else is a wrongly shaped
// element.
const Json *stylesOf(const Json &element, size_t index)
{
    const auto it = element.find("styles");
    if (it == element.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        throw ReceiptTemplateError(describe(index) + ": \"styles\" is not a map");
    // Points into the element, so it holds only until a key is added to or erased from that
    // element.
    return &*it;
}

// Compared with a whole name that was trimmed and lowered, so entries must be lower case. The list
// is longer than the forms isWalkInCustomer knows: "guest" drops a conditional line here, but is
// not blanked by the placeholder itself.
const QStringList &walkInWords()
{
    static const QStringList words = {
        QStringLiteral("walk-in"),
        QStringLiteral("walk in"),
        QStringLiteral("walkin"),
        QStringLiteral("walk-in customer"),
        QStringLiteral("walk in customer"),
        QStringLiteral("walkin customer"),
        QStringLiteral("walking customer"),
        QStringLiteral("guest"),
    };
    return words;
}

// Strips the braces, so "{token_number}" and "token_number" name the same data key.
std::string conditionKey(const Json &condition)
{
    QString key = textOf(condition);
    key.remove(QLatin1Char('{'));
    key.remove(QLatin1Char('}'));
    return key.toStdString();
}

// Steps for a text element: fill, choose the wrap width, apply the empty-label rule, wrap,
// then test the condition.
void prepareText(Working &w, const Json &data, size_t index)
{
    Json &e = w.element;
    const Json &source = e["text"];
    if (!source.is_string())
        throw ReceiptTemplateError(describe(index) + ": \"text\" is not text");
    QString filled = ReceiptTemplateParser::replacePlaceholders(textOf(source), data);

    const Json *styles = stylesOf(e, index);
    int size = 1;
    bool bold = false;
    QString align = QStringLiteral("left");
    if (styles) {
        // Only a JSON integer sets the size; the text "2" leaves it at 1. Clamping comes before
        // the cast because a 64-bit value may not fit an int.
        if (const Json *s = find(*styles, "size"); s && s->is_number_integer())
            size = int(std::clamp<qint64>(s->get<qint64>(), -1000, 1000));
        const Json *b = find(*styles, "bold");
        bold = b && b->is_boolean() && b->get<bool>();
        if (const Json *a = find(*styles, "align"))
            align = textOf(*a);
    }

    // The line widths of 80 mm paper; the parser does not look at the paper size.
    int width = size >= 3 ? 24 : size == 2 ? (bold ? 21 : 24) : (bold ? 42 : 48);
    bool toBeWrapped = true;
    // An explicit wrap_width replaces the width derived from size and bold, and it also makes a
    // split text wrap, which otherwise stays whole. A value that cannot be read leaves the derived
    // width in place.
    if (const Json *wrapWidth = find(e, "wrap_width")) {
        // Zero and negative widths survive the clamp as 0 or -1, and the width > 0 test further
        // down then turns wrapping off.
        if (const std::optional<qint64> w = integerOrIntegerText(*wrapWidth))
            width = int(std::clamp<qint64>(*w, -1, std::numeric_limits<int>::max()));
    } else if (align == QLatin1String("split") || width >= filled.size()) {
        toBeWrapped = false;
    }

    // Empty-label rule: "Token: |Takeaway" prints only the value, at the left margin.
    if (align == QLatin1String("split") && filled.contains(QLatin1Char('|'))) {
        const QStringList parts = filled.split(QLatin1Char('|'));
        // Applies only to a text with exactly one bar. "Token: 12|Takeaway" stays split, since its
        // label does not end in a colon; "Token: |Takeaway" becomes "Takeaway". A label that ends
        // in a colon right before the bar is therefore dropped whenever a value follows.
        if (parts.size() == 2) {
            const QString label = parts[0].trimmed();
            const QString value = parts[1].trimmed();
            if ((label.isEmpty() || label.endsWith(QLatin1Char(':'))) && !value.isEmpty()) {
                filled = value;
                if (styles) {
                    // Changes a copy and assigns it to the existing key, so the other styles, such
                    // as bold, are kept.
                    Json leftStyles = *styles;
                    leftStyles["align"] = "left";
                    e["styles"] = std::move(leftStyles);
                }
            }
        }
    }

    if (toBeWrapped && width > 0 && width < filled.size())
        w.wrappedLines = ReceiptTemplateParser::wrapTextToLines(filled, width);
    else
        e["text"] = toJson(filled);

    // The condition looks at the data and not at the filled text, so a fallback such as "Unknown
    // Cashier" does not keep a line. It may also name a data key that no placeholder has, such as
    // applied_offers_show.
    if (const Json *condition = find(e, "condition")) {
        const std::string key = conditionKey(*condition);
        const Json *value = find(data, key);
        // Covers a null pointer too, so the walk-in test below can dereference the value.
        if (ReceiptTemplateParser::isZeroOrEmptyCondition(value)) {
            w.remove = true;
        } else if (key == "customer_name" || key == "customer_phone") {
            // A walk-in customer is no customer to print.
            w.remove = walkInWords().contains(textOf(*value).trimmed().toLower());
        }
    }
}

void prepareLine(Working &w, const Json &data)
{
    Json &e = w.element;
    if (const Json *condition = find(e, "condition")) {
        const Json *value = find(data, conditionKey(*condition));
        // Only emptiness counts here: a value of "0" keeps the line, although it would remove a
        // text element.
        if (!value || textOf(*value).trimmed().isEmpty())
            w.remove = true;
    }
    const Json &kind = e["line"];
    const char *character = nullptr;
    // A kind other than these three gets no line_type or line_ch and goes out as the template
    // wrote it.
    if (kind == "dashed")
        character = "-";
    else if (kind == "solid")
        character = "_";
    else if (kind == "double")
        character = "=";
    if (character) {
        // Adding keys can move the storage of an ordered JSON object, so the reference to "line"
        // must not be used from here on.
        e["line_type"] = "hr";
        e["line_ch"] = character;
    }
}

// Flattens the headings into one padded text. Qty 4 left, Item 18 left and Amount 10 right give
// "Qty ", then "Item" with 14 blanks, then "Amount" after 4 blanks: 32 characters.
void prepareColumns(Working &w, size_t index)
{
    Json &e = w.element;
    const Json &columns = e["columns"];
    if (!columns.is_array())
        throw ReceiptTemplateError(describe(index) + ": \"columns\" is not a list");
    QString row;
    for (const Json &column : columns) {
        if (!column.is_object())
            throw ReceiptTemplateError(describe(index) + ": a column is not a map");
        const QString text = textAt(column, "text");
        const Json *widthValue = find(column, "width");
        // A missing or unreadable width counts as 0, which means no padding.
        const qint64 width = widthValue ? integerOrIntegerText(*widthValue).value_or(0) : 0;
        // Checked before the cast to int and before padding, so a huge number cannot overflow or
        // build an enormous row.
        if (width > ReceiptTemplateParser::kMaxLayoutWidth)
            throw ReceiptTemplateError(describe(index) + ": a column is wider than any paper");
        const Json *styles = find(column, "styles");
        const Json *align = styles ? find(*styles, "align") : nullptr;
        const bool right = align && textOf(*align) == QLatin1String("right");
        const int padTo = int(std::max<qint64>(width, 0));
        // The false keeps text that is longer than its column; it is not cut and pushes the later
        // columns to the right.
        row += right ? text.rightJustified(padTo, QLatin1Char(' '), false)
                     : text.leftJustified(padTo, QLatin1Char(' '), false);
    }
    e["text"] = toJson(row);
    // Replaces any styles the element had; of a column's own styles only the alignment has an
    // effect.
    e["styles"] = Json {{"align", "left"}, {"bold", true}};
}

void prepareItems(Working &w, const Json &data, size_t index)
{
    Json &e = w.element;
    const auto format = e.find("item_format");
    const bool hasFormat = format != e.end() && !format->is_null();
    // Checked before the data is looked at, so a malformed format fails even for an order without
    // items.
    if (hasFormat && !format->is_object())
        throw ReceiptTemplateError(describe(index) + ": \"item_format\" is not a map");
    // If the data has no item list, the element keeps the "items" it came with.
    if (const Json *items = find(data, "items"); items && items->is_array()) {
        e["items"] = ReceiptTemplateParser::processItems(
            *items, hasFormat ? *format : ReceiptTemplateParser::defaultItemFormat());
    }
}

// "tax_breakdown" is preferred over "tax_summary". A value that is present but no list fails the
// parse, unlike the aggregator charges, which are simply left out.
void prepareTaxSummary(Working &w, const Json &data)
{
    const char *key = find(data, "tax_breakdown") ? "tax_breakdown" : "tax_summary";
    const Json *list = find(data, key);
    if (list && !list->is_array())
        throw ReceiptTemplateError(std::string("the data's \"") + key + "\" is not a list");
    const double tax
        = readNumber(keepDigitsAnd(textAt(data, "tax"), QStringLiteral("."))).value_or(0.0);
    // The tax total must be above zero as well: with a missing, unreadable or zero "tax" the
    // summary goes, even when the list has entries.
    if (list && !list->empty() && tax > 0)
        w.expandFrom = *list;
    else
        w.remove = true;
}

void prepareAggregatorCharges(Working &w, const Json &data)
{
    const Json *list = find(data, "aggregator_charges_processed");
    if (list && list->is_array() && !list->empty())
        w.expandFrom = *list;
    else
        w.remove = true;
}

PrintElement splitLine(const QString &text)
{
    return PrintElement(
        Json {{"text", toJson(text)}, {"styles", Json {{"align", "split"}, {"size", 1}}}});
}

// A missing or unreadable type counts as a percentage; of the numeric codes only 1 and 10 do.
bool isPercentageTax(const Json &entry)
{
    const Json *type = find(entry, "tax_type");
    if (!type)
        return true;
    const std::optional<qint64> code = readInteger(textOf(*type));
    return !code || *code == 1 || *code == 10;
}

// Writes one split line per tax, with the label before the bar and the amount after it. Formatted
// values are preferred, and the raw rate and amount stand in when they are absent.
void expandTaxSummary(const Json &entries, PrintElementList &out)
{
    for (const Json &entry : entries) {
        if (!entry.is_object())
            continue;
        const QString name = textAt(entry, "tax_name");
        const Json *rateValue = find(entry, "formatted_rate");
        if (!rateValue)
            rateValue = find(entry, "tax_rate");
        QString rate = rateValue ? textOf(*rateValue) : QString();
        // Adds the percent sign only to a bare number: a rate of 5 becomes "5%" for a percentage
        // tax and stays "5" for another type.
        if (const std::optional<double> number = readNumber(rate.trimmed());
            number && isPercentageTax(entry) && !rate.contains(QLatin1Char('%')))
            rate = shortestNumber(*number) + QLatin1Char('%');

        const Json *amountValue = find(entry, "tax_amount_formatted");
        if (!amountValue)
            amountValue = find(entry, "tax_amount");
        const QString amount = amountValue ? textOf(*amountValue) : QString();
        // An amount that cannot be read is an empty optional and not equal to 0.0, so only real
        // zeros are skipped.
        if (readNumber(keepDigitsAnd(amount, QStringLiteral(".-"))) == 0.0)
            continue;

        QString label = name;
        // Avoids naming the rate twice: "CGST" with "9%" becomes "CGST 9%", while the name "CGST
        // 9%" stays as it is. An empty rate is contained in any name, so nothing is added then.
        if (!name.contains(QLatin1Char('%')) && !name.contains(rate))
            label = (name + QLatin1Char(' ') + rate).trimmed();
        out.push_back(splitLine(label + QLatin1Char('|') + amount));
    }
}

void expandAggregatorCharges(const Json &entries, PrintElementList &out)
{
    for (const Json &entry : entries) {
        if (!entry.is_object())
            continue;
        out.push_back(splitLine(textAt(entry, "title", QStringLiteral("Charge")) + QLatin1Char('|')
            + textAt(entry, "amount")));
        // The tax on a charge gets an indented line of its own directly below it, and none when
        // the amount is empty.
        if (const QString tax = textAt(entry, "tax_amount"); !tax.isEmpty())
            out.push_back(splitLine(QStringLiteral("  + Tax|") + tax));
    }
}

PrintElement finished(Working &w)
{
    for (const char *key : kWorkingKeys)
        w.element.erase(key);
    // Moves the element and its images out, so the working record must not be read after this
    // call.
    PrintElement element(std::move(w.element));
    element.qrCodeImage = std::move(w.qrCodeImage);
    element.logoImage = std::move(w.logoImage);
    return element;
}

// The seat picked for a dine-in order prints last, large and centred.
void appendSeatBlock(const Json &data, PrintElementList &out)
{
    QString seat = textAt(data, "seat_display").trimmed();
    if (seat.isEmpty()) {
        const QString table = textAt(data, "table_name").trimmed();
        // A table name stands in for the seat only when it holds a middle dot between blanks: "T4
        // · S2" does, while "Table 4" adds no block.
        if (table.contains(QStringLiteral(" \u00B7 ")))
            seat = table;
    }
    if (seat.isEmpty())
        return;
    out.push_back(PrintElement(Json {{"line_type", "hr"}, {"line_ch", "-"}}));
    // The dot is swapped for a plain ASCII hyphen after the test that depends on it, giving "T4 -
    // S2".
    seat.replace(QChar(0x00B7), QLatin1Char('-'));
    out.push_back(PrintElement(Json {{"text", toJson(seat)},
        {"styles", Json {{"align", "center"}, {"bold", true}, {"size", 2}}}}));
}

} // namespace

// A null logoCache selects the shared cache, and that choice is recorded once, here. If a cache
// that was passed in is destroyed later, its pointer reads as null, and the logo is then fetched
// without a cache instead of through the shared one.
ReceiptTemplateParser::ReceiptTemplateParser(
    const Json &templateList, ReceiptParserDurations durations, LogoCacheManager *logoCache)
    // A private deep copy: later changes to the caller's list never reach this parser.
    : m_template(templateList)
    , m_durations(durations)
    , m_logoCache(logoCache)
    , m_sharedLogoCache(logoCache == nullptr)
{ }

QCoro::Task<PrintElementList> ReceiptTemplateParser::parseTemplate(Json data) const
{
    // The job carries its own copies, so the running parse does not depend on this parser staying
    // alive while it is suspended.
    return parse(Job {m_template, std::move(data), m_durations, m_logoCache, m_sharedLogoCache});
}

QCoro::Task<PrintElementList> ReceiptTemplateParser::parse(Job job)
{
    if (!job.elements.is_array())
        throw ReceiptTemplateError("the template is not a list of elements");
    // Refers into the job, which is a by-value parameter and so lives as long as the coroutine.
    const Json &data = job.data;

    std::vector<Working> working;
    working.reserve(job.elements.size());
    for (size_t i = 0; i < job.elements.size(); ++i) {
        Json &element = job.elements[i];
        if (!element.is_object())
            throw ReceiptTemplateError(describe(i) + " is not a map");
        Working w;
        // The kind has to be read before the next line moves the element away.
        w.kind = kindOf(element);
        w.element = std::move(element);
        switch (w.kind) {
        case Kind::text:
            prepareText(w, data, i);
            break;
        case Kind::line:
            prepareLine(w, data);
            break;
        case Kind::columns:
            prepareColumns(w, i);
            break;
        case Kind::items:
            prepareItems(w, data, i);
            break;
        case Kind::qrCode: {
            const Json &source = w.element["qr_code"];
            if (!source.is_string())
                throw ReceiptTemplateError(describe(i) + ": \"qr_code\" is not text");
            // Awaited in place, so elements keep the template's order. Unlike a logo, a code
            // without an image does not remove its element.
            w.qrCodeImage = co_await generateQRImage(replacePlaceholders(textOf(source), data));
            break;
        }
        case Kind::logo: {
            const QString url = textAt(data, "logo_url");
            if (url.isEmpty()) {
                qDebug().noquote() << "[ReceiptTemplateParser] no logo address, logo left out";
                w.remove = true;
                // Leaves only the switch: the element is still stored and is skipped in the second
                // pass.
                break;
            }
            LogoCacheManager *cache
                = job.sharedLogoCache ? &LogoCacheManager::instance() : job.logoCache.data();
            w.logoImage = co_await logoFor(url, job.durations, cache);
            w.remove = !w.logoImage;
            break;
        }
        case Kind::taxSummary:
            prepareTaxSummary(w, data);
            break;
        case Kind::aggregatorCharges:
            prepareAggregatorCharges(w, data);
            break;
        case Kind::other:
            break;
        }
        working.push_back(std::move(w));
    }

    PrintElementList out;
    out.reserve(working.size() + 8);
    for (Working &w : working) {
        if (w.remove)
            continue;
        // Each wrapped line becomes an element with the same styles; other keys, such as the
        // condition, are not carried over.
        if (w.kind == Kind::text && w.wrappedLines) {
            const Json *styles = find(w.element, "styles");
            for (const QString &line : *w.wrappedLines) {
                out.push_back(PrintElement(
                    Json {{"text", toJson(line)}, {"styles", styles ? *styles : Json::object()}}));
            }
        } else if (w.kind == Kind::taxSummary) {
            expandTaxSummary(w.expandFrom, out);
        } else if (w.kind == Kind::aggregatorCharges) {
            expandAggregatorCharges(w.expandFrom, out);
        } else {
            out.push_back(finished(w));
        }
    }
    appendSeatBlock(data, out);
    co_return out;
}

// The arguments are taken by value because they are used after suspension points. The cache is a
// QPointer for the same reason: it may be destroyed during an await, so it is tested again before
// the download is stored.
QCoro::Task<std::optional<QImage>> ReceiptTemplateParser::logoFor(
    QString url, ReceiptParserDurations durations, QPointer<LogoCacheManager> cache)
{
    try {
        if (cache) {
            // Only a logo loaded from this very address: a changed logo address never prints
            // the previous picture.
            std::optional<QImage> cached = co_await cache->logoFor(url);
            // A cached but null image counts as a miss and leads to a download.
            if (cached && !cached->isNull()) {
                qDebug().noquote() << "[ReceiptTemplateParser] logo taken from the cache";
                co_return cached;
            }
        }
        // The time limit comes from the durations handed to the parser.
        std::optional<QImage> downloaded
            = co_await receipt_images::downloadLogoImage(url, durations.logoDownloadLimit);
        if (!downloaded || downloaded->isNull()) {
            qDebug().noquote() << "[ReceiptTemplateParser] logo could not be downloaded, left out";
            co_return std::nullopt;
        }
        qDebug().noquote() << "[ReceiptTemplateParser] logo downloaded";
        // Keep it for the next receipt, in memory and on disk.
        if (cache)
            co_await cache->cacheLogo(url);
        co_return downloaded;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ReceiptTemplateParser] logo left out:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QImage>> ReceiptTemplateParser::downloadLogoImage(QString url)
{
    // No limit of its own: a 24-hour deadline stands in for none, so that no await can hang
    // for ever.
    co_return co_await receipt_images::downloadLogoImage(url, std::chrono::hours(24));
}

QCoro::Task<std::optional<QImage>> ReceiptTemplateParser::generateQRImage(QString text)
{
    co_return co_await receipt_images::generateQRImage(text);
}

// Decides whether a condition removes its line. "0.00" and "$0.00" count as zero, "0.01" does not,
// and "Paid" is kept because it has no digits to read.
bool ReceiptTemplateParser::isZeroOrEmptyCondition(const Json *value)
{
    if (!value)
        return true;
    const QString text = textOf(*value).trimmed();
    if (text.isEmpty())
        return true;
    const QString numeric = keepDigitsAnd(text, QStringLiteral(".-"));
    if (numeric.isEmpty())
        return false;
    const std::optional<double> number = readNumber(numeric);
    // The small tolerance treats rounding remains as zero; a text that yields no number keeps its
    // line.
    return number && std::fabs(*number) < 0.001;
}

// Fills lines greedily at blanks: "red green blue" at width 10 gives "red green" (9 characters)
// and "blue". Widths count QString units, which are UTF-16 code units.
QStringList ReceiptTemplateParser::wrapTextToLines(const QString &text, int width)
{
    // A width below one character cannot be filled; such a text stays on one line.
    if (width < 1 || width >= text.size())
        return {text};
    QStringList lines;
    QString current;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // A word longer than the line is cut into pieces: "abcdefgh" at width 5 gives "abcde" and
        // "fgh". The line in progress is written first to keep the order, and the next word does
        // not join the last piece.
        if (word.size() > width) {
            if (!current.isEmpty())
                lines << current;
            current.clear();
            for (qsizetype at = 0; at < word.size(); at += width)
                lines << word.mid(at, width);
        } else if (!current.isEmpty() && current.size() + 1 + word.size() <= width) {
            current += QLatin1Char(' ') + word;
        } else {
            if (!current.isEmpty())
                lines << current;
            current = word;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return ReceiptGenerator::avoidStrandedLastLine(lines, width);
}

} // namespace thermal_printing
