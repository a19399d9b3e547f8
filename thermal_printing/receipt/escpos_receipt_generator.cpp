/*
 * Builds one ESC/POS byte stream from a list of print elements, or from a fixed test page.
 * receiptBytes creates a Writer for the call, starts its buffer with a printer reset, passes it
 * the elements in list order and closes with finish(); the Writer appends whatever its command
 * builder returns. Text is sanitized first, because that can change its length, and then split,
 * wrapped or printed as it is, depending on the style map. The JSON helpers either throw on a
 * wrong kind or fall back to a default. An exception on the way discards the partial stream, so
 * the caller gets a whole receipt or a ReceiptGenerationError.
 */
#include "thermal_printing/receipt/escpos_receipt_generator.h"

#include "core_package/json/text_form.h"
#include "platform/clock/clock.h"
#include "thermal_printing/platform/escpos_builder.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <string>

namespace thermal_printing {

namespace {

using Json = nlohmann::ordered_json;

// Cap applied by charsPerLineFor, which keeps the Writer's m_chars within 1 to 512.
constexpr int kMaxCharsPerLine = 512;

// A value of the wrong kind in an element; caught at the top and reported as a failed
// generation.
class ElementError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string kindOf(const Json &value)
{
    return value.type_name();
}

QString fromUtf8(const std::string &s)
{
    return QString::fromStdString(s);
}

// The printed text form of any JSON value; null prints nothing.
QString textForm(const Json &value)
{
    return value.is_null() ? QString() : core::json::textForm(value);
}

// The pointer leads into `map` and is good only while that value lives unchanged. An absent key
// and a `map` that is no object both give nullptr, but a key holding JSON null gives a real
// pointer, so callers test is_null themselves where null should count as absent.
const Json *member(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The style map of an element or item line: absent and null give an empty map.
Json toStyleMap(const Json *styles)
{
    if (!styles || styles->is_null())
        return Json::object();
    // A style map of the wrong kind fails the whole receipt, whereas an unusable "align" or "size"
    // inside it falls back to a default.
    if (!styles->is_object())
        throw ElementError("\"styles\" must be a map, got " + kindOf(*styles));
    return *styles;
}

// A flag of the style map: true or false; absent (or null) is false.
bool flag(const Json &styles, const char *key)
{
    const Json *value = member(styles, key);
    if (!value || value->is_null())
        return false;
    if (!value->is_boolean())
        throw ElementError(
            std::string("\"") + key + "\" must be true or false, got " + value->dump());
    return value->get<bool>();
}

// Ignores letter case; an absent value, an unknown word or a non-text value gives left.
PosAlign alignment(const Json &styles)
{
    const Json *value = member(styles, "align");
    if (!value || !value->is_string())
        return PosAlign::left;
    const QString align = fromUtf8(value->get_ref<const std::string &>()).toLower();
    if (align == QLatin1String("center"))
        return PosAlign::center;
    if (align == QLatin1String("right"))
        return PosAlign::right;
    return PosAlign::left;
}

// Factor from 1 to 8, taken from an integer or a size word. Anything else gives 1 without an
// error, including 0, 9, an unknown word and the non-integer number 2.0.
int textSize(const Json &styles)
{
    const Json *value = member(styles, "size");
    if (!value)
        return 1;
    if (value->is_number_integer()) {
        const auto size = value->get<qint64>();
        // The range is tested on the 64-bit value, before narrowing, so a huge number cannot wrap
        // round to a valid size.
        return size >= 1 && size <= 8 ? int(size) : 1;
    }
    if (!value->is_string())
        return 1;
    static const QHash<QString, int> words = {
        {QStringLiteral("1"), 1},
        {QStringLiteral("small"), 1},
        {QStringLiteral("size1"), 1},
        {QStringLiteral("2"), 2},
        {QStringLiteral("medium"), 2},
        {QStringLiteral("size2"), 2},
        {QStringLiteral("3"), 3},
        {QStringLiteral("large"), 3},
        {QStringLiteral("size3"), 3},
        {QStringLiteral("4"), 4},
        {QStringLiteral("xlarge"), 4},
        {QStringLiteral("size4"), 4},
        {QStringLiteral("5"), 5},
        {QStringLiteral("size5"), 5},
        {QStringLiteral("6"), 6},
        {QStringLiteral("size6"), 6},
        {QStringLiteral("7"), 7},
        {QStringLiteral("size7"), 7},
        {QStringLiteral("8"), 8},
        {QStringLiteral("size8"), 8},
    };
    return words.value(fromUtf8(value->get_ref<const std::string &>()).toLower(), 1);
}

// Height and width take the same factor. Throws ElementError through flag() when bold, reverse or
// underline is not a boolean.
PosStyles posStyles(const Json &styles)
{
    PosStyles out;
    out.align = alignment(styles);
    out.height = out.width = textSize(styles);
    out.bold = flag(styles, "bold");
    out.reverse = flag(styles, "reverse");
    out.underline = flag(styles, "underline");
    return out;
}

QByteArray alignmentBytes(PosAlign align)
{
    // ESC a n, with n being 0 for left, 1 for center and 2 for right. The length is given because
    // the last byte is NUL: measured as a C string the array would hold two bytes, and out[2]
    // would be out of range.
    QByteArray out("\x1b\x61\x00", 3);
    out[2] = char(align == PosAlign::center ? 1 : align == PosAlign::right ? 2 : 0);
    return out;
}

// Wrap width of the "left" and "center" layouts. A size word counts as size 1 here even
// though it sets the printed size.
int wrapWidth(const Json &styles, int chars)
{
    const Json *size = member(styles, "size");
    const qint64 s = size && size->is_number_integer() ? size->get<qint64>() : 1;
    const Json *boldValue = member(styles, "bold");
    const bool bold = boldValue && boldValue->is_boolean() && boldValue->get<bool>();
    // With 48 characters, size 1 wraps at 48 or, in bold, at 42; size 2 at 24 or, in bold, at 21;
    // and 3 upwards at 24. The multiplication comes first because 7 / 8 is 0 in integers. A "bold"
    // of the wrong kind is ignored here and reported by flag() when the line's style is built.
    if (s >= 3)
        return chars / 2;
    if (s == 2)
        return bold ? 7 * chars / 16 : chars / 2;
    return bold ? 7 * chars / 8 : chars;
}

// The generator's state for one stream.
class Writer
{
public:
    Writer(int chars, PaperSize paperSize)
        : m_chars(chars)
        , m_builder(paperSize)
    { }

    // receiptBytes seeds this with the reset bytes before the first element and takes it after
    // finish(); the methods in between only append.
    QByteArray out;

    void element(const PrintElement &element);
    void finish();

private:
    void textElement(const PrintElement &element);
    void rule(const PrintElement &element);
    void itemBlock(const Json &items);
    void qrPicture(const PrintElement &element);
    void logoPicture(const PrintElement &element);
    std::optional<QImage> picture(
        const PrintElement &element, const char *key, const std::optional<QImage> &slot);

    int m_chars;
    EscPosBuilder m_builder;
};

// The first key that matches decides, so an element with both text and items prints only its text.
// An element with none of the keys adds nothing and raises no error.
void Writer::element(const PrintElement &element)
{
    if (element.contains(PrintElement::kText))
        textElement(element);
    else if (element.contains(PrintElement::kLineType))
        rule(element);
    else if (element.contains(PrintElement::kItems))
        itemBlock(element.fields.at(PrintElement::kItems));
    else if (element.contains(PrintElement::kQrCodeImage))
        qrPicture(element);
    else if (element.contains(PrintElement::kLogoImage))
        logoPicture(element);
}

void Writer::textElement(const PrintElement &element)
{
    const QString t
        = ReceiptGenerator::sanitizeForPrinter(textForm(element.fields.at(PrintElement::kText)));
    // Also reached when sanitizing leaves nothing, as with a lone currency sign. The styles have
    // not been read yet, so a wrong kind in them goes unreported here.
    if (t.isEmpty()) {
        out += m_builder.feed(1);
        return;
    }
    const Json *stylesValue = member(element.fields, PrintElement::kStyles);
    // A named copy, since alignValue points into it and has to stay valid.
    const Json styles = toStyleMap(stylesValue);
    const Json *alignValue = member(styles, "align");
    const std::string align
        = alignValue && alignValue->is_string() ? alignValue->get<std::string>() : std::string();

    if (align == "split" && t.contains(u'|')) {
        const QStringList parts = t.split(u'|');
        if (parts.size() == 2) {
            const QString left = parts[0].trimmed();
            const QString right = parts[1].trimmed();
            // With 48 characters, "Tea" and "4.50" get 48 - 3 - 4 = 41 spaces. When the two sides
            // already fill the line, the minimum of 1 keeps them apart and the line runs over the
            // width. The clamp needs m_chars to be at least 1, which charsPerLineFor ensures.
            const int gap = std::clamp(int(m_chars - left.size() - right.size()), 1, m_chars);
            PosStyles line;
            line.bold = flag(styles, "bold");
            line.height = line.width = textSize(styles);
            out += alignmentBytes(PosAlign::left);
            out += m_builder.text(left + QString(gap, u' ') + right, line);
        } else {
            // "split" is no justification: the line prints at the left as it is.
            PosStyles line = posStyles(styles);
            out += alignmentBytes(PosAlign::left);
            out += m_builder.text(t, line);
        }
        return;
    }
    if (align == "left") {
        // Two spaces in a row mean the text is already laid out in columns.
        const QStringList lines = t.contains(QLatin1String("  "))
            ? QStringList {t}
            : ReceiptGenerator::wrapText(t, wrapWidth(styles, m_chars));
        // Only bold and size are taken from the map; underline and reverse have no effect in this
        // layout.
        PosStyles line;
        line.bold = flag(styles, "bold");
        line.height = line.width = textSize(styles);
        out += alignmentBytes(PosAlign::left);
        for (const QString &l : lines)
            out += m_builder.text(l, line);
        return;
    }
    if (align == "center") {
        const QStringList lines = ReceiptGenerator::wrapText(t, wrapWidth(styles, m_chars));
        PosStyles line = posStyles(styles);
        line.align = PosAlign::center;
        out += alignmentBytes(PosAlign::center);
        for (const QString &l : lines)
            out += m_builder.text(l, line);
        return;
    }
    if (align == "right") {
        out += alignmentBytes(PosAlign::right);
        out += m_builder.text(t, posStyles(styles));
        return;
    }
    // Reached without "align" or with a word the exact comparisons above miss. "Center" is one:
    // alignment() lowers its case, so the text is centered, but it is not wrapped.
    const PosStyles line = posStyles(styles);
    out += alignmentBytes(line.align);
    out += m_builder.text(t, line);
}

void Writer::rule(const PrintElement &element)
{
    QString ch = QStringLiteral("-");
    if (const Json *value = member(element.fields, PrintElement::kLineCh);
        value && !value->is_null()) {
        // Refusing an empty text here protects the ch.at(0) below. Null counts as absent and keeps
        // the dash.
        if (!value->is_string() || value->get_ref<const std::string &>().empty())
            throw ElementError("\"line_ch\" must be a non-empty text, got " + value->dump());
        // Only the first character counts: "=-" draws a line of "=".
        ch = fromUtf8(value->get_ref<const std::string &>()).left(1);
    }
    out += m_builder.text(QString(m_chars, ch.at(0)), PosStyles {});
}

void Writer::itemBlock(const Json &items)
{
    if (items.is_null())
        return;
    if (!items.is_array())
        throw ElementError("\"items\" must be a list, got " + kindOf(items));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json &entry = items[i];
        if (!entry.is_object())
            throw ElementError("an item entry must be a map, got " + kindOf(entry));
        const Json *group = member(entry, PrintElement::kItemGroup);
        if (group && !group->is_null()) {
            if (!group->is_array())
                throw ElementError("\"item_group\" must be a list, got " + kindOf(*group));
            for (const Json &line : *group) {
                if (!line.is_object())
                    throw ElementError("an item line must be a map, got " + kindOf(line));
                const Json *text = member(line, PrintElement::kText);
                const QString t
                    = ReceiptGenerator::sanitizeForPrinter(text ? textForm(*text) : QString());
                // Item lines go straight to the builder, without wrapping or the split layout. A
                // line without text is still passed on as an empty string, so its styles are
                // checked too.
                out += m_builder.text(
                    t, posStyles(toStyleMap(member(line, PrintElement::kStyles))));
            }
        }
        // ESC d 0 prints what is buffered without feeding further lines. It goes between entries
        // only, so three entries get two of them, and an entry without a group still counts.
        if (i + 1 < items.size())
            out += QByteArray("\x1b\x64\x00", 3);
    }
}

// A filled slot gives its picture, and a null QImage in it counts as none, so the builder is not
// handed one. With an empty slot, an absent or null key gives none, while any other value throws,
// because pictures are not decoded here.
std::optional<QImage> Writer::picture(
    const PrintElement &element, const char *key, const std::optional<QImage> &slot)
{
    if (slot)
        return slot->isNull() ? std::nullopt : slot;
    const Json *value = member(element.fields, key);
    if (value && !value->is_null())
        throw ElementError(
            std::string("\"") + key + "\" must be a decoded picture, got " + kindOf(*value));
    return std::nullopt;
}

void Writer::qrPicture(const PrintElement &element)
{
    if (const auto image = picture(element, PrintElement::kQrCodeImage, element.qrCodeImage)) {
        out += alignmentBytes(PosAlign::center);
        out += m_builder.image(*image);
        out += alignmentBytes(PosAlign::center);
    }
    // Sent with or without a picture, whereas a missing logo adds no bytes at all.
    out += m_builder.feed(0);
}

void Writer::logoPicture(const PrintElement &element)
{
    const auto image = picture(element, PrintElement::kLogoImage, element.logoImage);
    if (!image)
        return;
    out += alignmentBytes(PosAlign::center);
    out += m_builder.image(*image);
    out += m_builder.feed(1);
    out += alignmentBytes(PosAlign::center);
}

void Writer::finish()
{
    out += alignmentBytes(PosAlign::left);
    out += m_builder.feed(1);
    out += m_builder.cut();
}

// Tests the keys in the same order as Writer::element, so that the log names the branch that ran.
// Change the two together.
const char *kindName(const PrintElement &element)
{
    if (element.contains(PrintElement::kText))
        return "text element";
    if (element.contains(PrintElement::kLineType))
        return "rule";
    if (element.contains(PrintElement::kItems))
        return "item block";
    if (element.contains(PrintElement::kQrCodeImage))
        return "QR picture";
    if (element.contains(PrintElement::kLogoImage))
        return "logo picture";
    return "element";
}

} // namespace

// 42 stays 42 and 600 becomes 512; unset, 0 and -5 give the paper's default.
int ReceiptGenerator::charsPerLineFor(std::optional<int> charsPerLine, PaperSize paperSize)
{
    // A stored value below one character is no layout at all; take the paper's own. A huge
    // one would only fill memory with rules nobody can print.
    if (charsPerLine && *charsPerLine >= 1)
        return std::min(*charsPerLine, kMaxCharsPerLine);
    return paperSize == PaperSize::mm58 ? 32 : 48;
}

QByteArray ReceiptGenerator::receiptBytes(
    const PrintElementList &elements, std::optional<int> charsPerLine, PaperSize paperSize)
{
    Writer writer(charsPerLineFor(charsPerLine, paperSize), paperSize);
    // ESC @ resets the printer, so modes set by an earlier job do not carry over, and ESC a 0
    // selects left alignment. The length of 5 keeps the final NUL.
    writer.out = QByteArray("\x1b\x40\x1b\x61\x00", 5);
    // Declared outside the try so the handler can tell which element failed. If finish() throws,
    // it equals the list size and the log says "end" instead of reading past the list.
    std::size_t index = 0;
    try {
        for (; index < elements.size(); ++index)
            writer.element(elements[index]);
        writer.finish();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Error generating receipt bytes:" << error.what();
        qWarning().noquote() << "  at element" << index << "("
                             << (index < elements.size() ? kindName(elements[index]) : "end")
                             << ") of" << elements.size();
        throw ReceiptGenerationError(
            std::string("Error generating receipt bytes: ") + error.what());
    }
    return writer.out;
}

// The list is taken by value, so the coroutine owns it. Nothing is awaited inside: the receipt is
// built in one go, and a ReceiptGenerationError reaches the caller on awaiting the task.
QCoro::Task<QByteArray> ReceiptGenerator::generateReceiptBytes(
    PrintElementList elements, std::optional<int> charsPerLine, PaperSize paperSize)
{
    co_return receiptBytes(elements, charsPerLine, paperSize);
}

// Uses the builder directly, without the Writer or its error handling, so an exception from the
// builder leaves unchanged.
QByteArray ReceiptGenerator::testReceiptBytes(std::optional<int> charsPerLine, PaperSize paperSize)
{
    const int chars = charsPerLineFor(charsPerLine, paperSize);
    EscPosBuilder builder(paperSize);
    QByteArray out("\x1b\x40", 2);
    out += alignmentBytes(PosAlign::center);

    PosStyles title;
    title.align = PosAlign::center;
    title.bold = true;
    // At double width the 16 characters of the title take 32 columns, exactly the default line of
    // 58 mm paper.
    title.height = title.width = 2;
    out += builder.text(QStringLiteral("** TEST PRINT **"), title);
    PosStyles centred;
    centred.align = PosAlign::center;
    out += builder.text(QStringLiteral("Corvanta Thermal Printing"), centred);
    out += builder.text(QString(chars, u'-'), PosStyles {});
    out += alignmentBytes(PosAlign::left);
    out += builder.text(QStringLiteral("Paper Size: ")
            + (paperSize == PaperSize::mm58 ? QStringLiteral("58mm") : QStringLiteral("80mm")),
        PosStyles {});
    out += builder.text(QStringLiteral("Date: ")
            + platform::Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        PosStyles {});
    out += builder.text(QString(chars, u'-'), PosStyles {});
    out += builder.text(
        QStringLiteral("If you can read this,\nyour printer is working correctly!"), PosStyles {});
    out += alignmentBytes(PosAlign::left);
    out += builder.feed(1);
    out += builder.feed(1);
    out += builder.cut();
    return out;
}

QCoro::Task<QByteArray> ReceiptGenerator::generateTestReceipt(
    std::optional<int> charsPerLine, PaperSize paperSize)
{
    co_return testReceiptBytes(charsPerLine, paperSize);
}

// With width 20, "Paneer butter masala" and "x2" become "Paneer butter" and "masala x2" in the
// first pass. That last line has 9 characters, so the second pass goes on to "Paneer" and "butter
// masala x2".
QStringList &ReceiptGenerator::avoidStrandedLastLine(QStringList &lines, int width)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (lines.size() < 2)
            break;
        QString &last = lines.last();
        QString &before = lines[lines.size() - 2];
        if (last.size() > 10)
            break;
        const qsizetype space = before.lastIndexOf(u' ');
        // Without a space after its first character, the line before would be left empty by the
        // move, so it stays.
        if (space <= 0)
            break;
        const QString moved = before.mid(space + 1);
        if (moved.size() + 1 + last.size() > width)
            break;
        last = moved + u' ' + last;
        before.truncate(space);
    }
    return lines;
}

QStringList ReceiptGenerator::wrapText(const QString &text, int width)
{
    // Text that fits is returned untouched, repeated spaces included.
    if (text.size() <= width)
        return {text};
    width = std::max(width, 0);
    QStringList lines;
    QString current;
    for (const QString &word : text.split(u' ')) {
        // Repeated spaces give empty words. Inside a line they are put back with their space; at
        // the start of a line they vanish.
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (candidate.size() > width) {
            if (!current.isEmpty()) {
                lines.append(current);
                current = word;
            } else {
                lines.append(word.left(width));
                current = word.mid(width);
            }
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return avoidStrandedLastLine(lines, width);
}

QString ReceiptGenerator::sanitizeForPrinter(const QString &text)
{
    // The word boundaries turn "Rs.50" into "50" but leave "Mrs" alone.
    static const QRegularExpression rupees(
        QStringLiteral("\\bRs\\.?\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inr(
        QStringLiteral("\\bINR\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // These go before the final loop, which would turn the rupee and euro signs into "?" and let
    // the pound and yen signs through, as they are within Latin-1.
    for (const char16_t sign : {u'\u20B9', u'\u00A3', u'\u20AC', u'\u00A5'})
        out.remove(QChar(sign));
    out.remove(rupees);
    out.remove(inr);
    // Also has to precede the final loop, since these characters lie above 0xFF. The long dash
    // grows to two characters and the ellipsis to three, so widths are measured on the result.
    out.replace(QChar(u'\u2019'), u'\'')
        .replace(QChar(u'\u2018'), u'\'')
        .replace(QChar(u'\u201C'), u'"')
        .replace(QChar(u'\u201D'), u'"')
        .replace(QChar(u'\u2013'), u'-')
        .replace(QChar(u'\u2014'), QLatin1String("--"))
        .replace(QChar(u'\u2026'), QLatin1String("..."));
    for (QChar &ch : out) {
        if (ch.unicode() > 0xFF)
            ch = u'?';
    }
    return out;
}

} // namespace thermal_printing
