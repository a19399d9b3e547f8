/*
 * Pins down the exact bytes that the receipt generator and its ESC/POS builder send to a printer.
 * Expected streams are written as hex mixed with quoted text, turned into bytes by wire() and
 * compared with what the generator makes of JSON elements. The builder keeps the last style and
 * writes only what changes, so the commands expected for a line depend on the lines before it.
 * Further tests cover wrapping, text cleaning, line widths, picture dots, the test page and the
 * coroutine entry point.
 */
#include "platform/clock/clock.h"
#include "support/task_wait.h"
#include "thermal_printing/platform/escpos_builder.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace thermal_printing;
using Json = nlohmann::ordered_json;

// QFETCH and addColumn carry values through Qt's meta-type system, so these two types have to be
// declared to it.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Hex with blanks for readability; `"text"` pieces are literal Latin-1 text.
QByteArray wire(const QString &spec)
{
    QByteArray out;
    // Splitting at the quote mark leaves hex at even indexes and literal text at odd ones: 1B40
    // "A" 0A becomes 1B 40 41 0A. A quote mark inside the text would flip the roles of all that
    // follows, so it has to be given as hex 22.
    const QStringList parts = spec.split(u'"');
    for (int i = 0; i < parts.size(); ++i)
        out += i % 2 ? parts[i].toLatin1() : QByteArray::fromHex(parts[i].toLatin1());
    return out;
}

// Each receipt opens with a reset and left alignment.
const QString kStart = QStringLiteral("1B40 1B6100 ");
// The ending sets left again, feeds one line, adds five line feeds and cuts.
const QString kEnd = QStringLiteral(" 1B6100 1B6401 0A0A0A0A0A 1D5630");

// One printed line: the move to column 0, the style commands that change, the fixed 1C2E, the text
// and a line feed. An empty styleHex means that the line keeps the style of the one before it.
QString line(const QString &styleHex, const QString &text)
{
    // The two-argument arg() fills both places in one pass, so a "%1" within the text stays as it
    // is.
    return QStringLiteral(" 1B240000 %1 1C2E \"%2\" 0A ").arg(styleHex, text);
}

QString spaces(int n)
{
    return QString(n, u' ');
}

// Fills the JSON fields only; tests that need a picture set the image members themselves.
PrintElementList elements(const Json &list)
{
    PrintElementList out;
    for (const Json &entry : list)
        out.emplace_back(entry);
    return out;
}

// Shows both streams as hex when they differ.
void compareBytes(const QByteArray &actual, const QByteArray &expected)
{
    if (actual != expected) {
        qWarning().noquote() << "actual:  " << actual.toHex(' ');
        qWarning().noquote() << "expected:" << expected.toHex(' ');
    }
    // QCOMPARE returns from this helper and not from its caller, so a test goes on after a
    // mismatch here although it is already marked as failed.
    QCOMPARE(actual, expected);
}

} // namespace

class TestEscPosGenerator : public QObject
{
    Q_OBJECT

private slots:
    void rendersElements_data();
    void rendersElements();
    void refusesElementsOfTheWrongKind_data();
    void refusesElementsOfTheWrongKind();
    void wrapsGreedilyAndAvoidsStrandedLines_data();
    void wrapsGreedilyAndAvoidsStrandedLines();
    void sanitizesForTheLatin1Printer_data();
    void sanitizesForTheLatin1Printer();
    void picksCharactersPerLine();
    void writesOnlyTheStyleCommandsThatChange();
    void rastersPicturesInStripesOf24Dots();
    void greyLevelDecidesEachDot_data();
    void greyLevelDecidesEachDot();
    void printsPictureElements();
    void refusesTextOutsideLatin1InTheBuilder();
    void buildsTheTestPage();
    void generatesFromTheEventLoop();
};

// Each row gives the JSON elements, the stored line width and the expected stream. Alignment shows
// up twice: the generator writes 1B61 with 00, 01 or 02 ahead of an element, and the builder
// writes it with the digits 30, 31 or 32 as part of the line's style, only when it changes.
void TestEscPosGenerator::rendersElements_data()
{
    QTest::addColumn<Json>("list");
    QTest::addColumn<std::optional<int>>("chars");
    QTest::addColumn<QString>("expected");

    // Without a stored width the 80 mm paper of this test gives 48 characters.
    const std::optional<int> none;
    QTest::newRow("empty list") << Json::array() << none << kStart + kEnd;
    QTest::newRow("empty text") << Json::parse(R"([{"text": ""}])") << none
                                << kStart + "1B6401" + kEnd;
    // The element becomes a one-line feed before its alignment is looked at, so no centring
    // command appears.
    QTest::newRow("null text") << Json::parse(R"([{"text": null, "styles": {"align": "center"}}])")
                               << none << kStart + "1B6401" + kEnd;
    // Cleaning removes all four signs, and the text left over is empty, so it is handled like the
    // row above.
    QTest::newRow("only currency signs")
        << Json::parse(R"([{"text": "₹€£¥"}])") << none << kStart + "1B6401" + kEnd;
    QTest::newRow("number text form")
        << Json::parse(R"([{"text": 120.0}, {"text": true}])") << none
        << kStart + "1B6100" + line("", "120.0") + "1B6100" + line("", "true") + kEnd;
    // The rupee sign goes and the blank behind it is trimmed: 5 + 37 + 6 characters fill the 48 of
    // the line.
    QTest::newRow("split spreads the two sides over the line")
        << Json::parse(R"([{"text": "Total|₹ 120.00", "styles": {"align": "split"}}])") << none
        << kStart + "1B6100" + line("", "Total" + spaces(37) + "120.00") + kEnd;
    // 30 + 30 characters already pass 48, so the gap stays at one space and the line runs to 61
    // characters without being wrapped.
    QTest::newRow("split keeps one space when the sides are too long") << Json::parse(Json::array(
        {{{"text", std::string(30, 'a') + "|" + std::string(30, 'b')},
            {"styles", {{"align", "split"}}}}}).dump()) << none
                                                                       << kStart + "1B6100"
            + line("", QString(30, u'a') + " " + QString(30, u'b')) + kEnd;
    // The gap is worked out from the full width, 1 + 30 + 1 = 32, although the text prints at
    // double size.
    QTest::newRow("split bold double size, no reverse") << Json::parse(
        R"([{"text": "A|B", "styles": {"align": "split", "bold": true, "size": 2, "reverse": true}}])")
                                                        << std::optional<int>(32)
                                                        << kStart + "1B6100"
            + line("1B4501 1D2111", "A" + spaces(30) + "B") + kEnd;
    QTest::newRow("split of three parts prints unchanged")
        << Json::parse(R"([{"text": "A|B|C", "styles": {"align": "split"}}])") << none
        << kStart + "1B6100" + line("", "A|B|C") + kEnd;
    QTest::newRow("split without a bar prints as other alignments")
        << Json::parse(R"([{"text": "Plain", "styles": {"align": "split", "underline": true}}])")
        << none << kStart + "1B6100" + line("1B2D01", "Plain") + kEnd;
    // The upper-case word still selects centring, but 60 characters on a line of 48 stay in one
    // piece.
    QTest::newRow("upper-case CENTER centres without wrapping") << Json::parse(
        Json::array({{{"text", std::string(60, 'x')}, {"styles", {{"align", "CENTER"}}}}}).dump())
                                                                << none
                                                                << kStart + "1B6101"
            + line("1B6131", QString(60, u'x')) + kEnd;
    QTest::newRow("no style map: left, normal, unwrapped")
        << Json::parse(Json::array({{{"text", std::string(60, 'y')}}}).dump()) << none
        << kStart + "1B6100" + line("", QString(60, u'y')) + kEnd;
    // The 57 characters pass the width of 48, yet wrapping would break up columns that were laid
    // out with blanks.
    QTest::newRow("left with two spaces in a row is never wrapped") << Json::parse(
        R"([{"text": "2  Paneer butter masala with extra cheese and naan 250.00", "styles": {"align": "left"}}])")
                                                                    << none
                                                                    << kStart + "1B6100"
            + line("", "2  Paneer butter masala with extra cheese and naan 250.00") + kEnd;
    // Size 2 leaves 24 characters. Greedy filling would give "with extra cheese and" and strand
    // "naan", so "cheese and" moves down to join it. The size command stands on the first line
    // only, because the builder keeps it, and underline has no effect on a left-aligned line.
    QTest::newRow("left wraps at half the line for size 2") << Json::parse(
        R"([{"text": "Paneer butter masala with extra cheese and naan", "styles": {"align": "left", "size": 2, "underline": true}}])")
                                                            << none
                                                            << kStart + "1B6100"
            + line("1D2111", "Paneer butter masala") + line("", "with extra")
            + line("", "cheese and naan") + kEnd;
    // The word selects triple size, 1D2122, while the wrap width stays at 48; at a half or a third
    // of it the 30 letters would have been cut.
    QTest::newRow("size word prints large but wraps as size 1") << Json::parse(Json::array(
        {{{"text", std::string(30, 'w')},
            {"styles", {{"align", "left"}, {"size", "LARGE"}}}}}).dump())
                                                                << none
                                                                << kStart + "1B6100"
            + line("1D2122", QString(30, u'w')) + kEnd;
    // Half of 48 is 24, and the first two words need 25, so the line breaks after the first word
    // even though no size command is written.
    QTest::newRow("size 9 prints at size 1 but wraps at half the line") << Json::parse(
        R"([{"text": "aaaaaaaaaaaa bbbbbbbbbbbb ccccc", "styles": {"align": "left", "size": 9}}])")
                                                                        << none
                                                                        << kStart + "1B6100"
            + line("", "aaaaaaaaaaaa") + line("", "bbbbbbbbbbbb ccccc") + kEnd;
    // 32 * 7 / 8 = 28: five words take 24 characters, and a sixth would make 29, which the plain
    // width of 32 would still have held.
    QTest::newRow("bold left wraps at seven eighths") << Json::parse(
        R"([{"text": "aaaa bbbb cccc dddd eeee ffff gggg hhhh", "styles": {"align": "left", "bold": true}}])")
                                                      << std::optional<int>(32)
                                                      << kStart + "1B6100"
            + line("1B4501", "aaaa bbbb cccc dddd eeee") + line("", "ffff gggg hhhh") + kEnd;
    // The style commands come in a fixed order: alignment, bold, reverse, underline, size. The
    // size word does not halve the width, as 16 could not hold the 20 characters of the first
    // line. Greedy filling would leave "today" by itself, so "with us" moves down to it.
    QTest::newRow("center applies every style and wraps") << Json::parse(
        R"([{"text": "Thank you for dining with us today", "styles": {"align": "center", "bold": true, "reverse": true, "underline": true, "size": "medium"}}])")
                                                          << std::optional<int>(32)
                                                          << kStart + "1B6101"
            + line("1B6131 1B4501 1D4201 1B2D01 1D2111", "Thank you for dining")
            + line("", "with us today") + kEnd;
    QTest::newRow("right prints one unwrapped line")
        << Json::parse(R"([{"text": "Paid", "styles": {"align": "right", "bold": true}}])") << none
        << kStart + "1B6102" + line("1B6132 1B4501", "Paid") + kEnd;
    QTest::newRow("unknown alignment prints left")
        << Json::parse(R"([{"text": "Odd", "styles": {"align": "justify", "size": 4}}])") << none
        << kStart + "1B6100" + line("1D2133", "Odd") + kEnd;
    // Only the first character of "=~" is repeated, over the whole width. The generator sends no
    // alignment for a rule; the 1B6130 comes from the builder, which still holds the centred style
    // of "Hi".
    QTest::newRow("rule of the line character, no justification") << Json::parse(
        R"([{"text": "Hi", "styles": {"align": "center"}}, {"line_type": "hr", "line_ch": "=~"}])")
                                                                  << std::optional<int>(32)
                                                                  << kStart + "1B6101"
            + line("1B6131", "Hi") + line("1B6130", QString(32, u'=')) + kEnd;
    // The value of line_type does not matter here, and a null line_ch counts as absent.
    QTest::newRow("rule without a character is dashed")
        << Json::parse(R"([{"line_type": "whatever", "line_ch": null}])") << std::optional<int>(8)
        << kStart + line("", "--------") + kEnd;
    QTest::newRow("template line key alone prints nothing")
        << Json::parse(R"([{"line": "dashed"}, {"condition": "{x}"}, {}])") << none
        << kStart + kEnd;
    // The number under "items" would raise an error if it were read, so this also shows that the
    // other keys are not checked once "text" is found.
    QTest::newRow("text decides before the other kinds")
        << Json::parse(R"([{"items": 5, "line_type": "hr", "text": "T"}])") << none
        << kStart + "1B6100" + line("", "T") + kEnd;
    // A feed of 0 goes between entries, not after the last one. The null group prints nothing but
    // still has its separator, hence two 1B6400 in a row. Item lines get no alignment command from
    // the generator, just the builder's 1B6132 and 1B6130, and a null text gives an empty line
    // here where a text element would feed.
    QTest::newRow("item block separates its entries") << Json::parse(R"([{"items": [
                    {"item_group": [{"text": "1  Tea  20.00", "styles": {"bold": true}}, {"text": "   + Sugar", "styles": null}]},
                    {"item_group": null},
                    {"item_group": [{"text": "2  Coffee ₹ 80.00", "styles": {"align": "right"}}, {"text": null}]}
                ]}])") << none
                                                      << kStart + line("1B4501", "1  Tea  20.00")
            + line("1B4500", "   + Sugar") + "1B6400" + "1B6400"
            + line("1B6132", "2  Coffee  80.00") + line("1B6130", "") + kEnd;
    QTest::newRow("null items print nothing")
        << Json::parse(R"([{"items": null}, {"items": []}])") << none << kStart + kEnd;
    QTest::newRow("QR without a picture still feeds 0")
        << Json::parse(R"([{"qr_code_image": null, "qr_code": "x"}])") << none
        << kStart + "1B6400" + kEnd;
    QTest::newRow("logo without a picture adds nothing")
        << Json::parse(R"([{"logo_image": null, "logo": true}])") << none << kStart + kEnd;
    // The accent becomes an apostrophe and the right guillemet a quote mark, while the left
    // guillemet stays as AB. The text is in hex because wire() takes a quote mark as a delimiter.
    QTest::newRow("builder replaces acute accent and guillemet")
        << Json::parse(R"([{"text": "it´s »here«"}])") << none
        << kStart + "1B6100 1B240000 1C2E 6974277320 22 68657265 AB 0A" + kEnd;
}

void TestEscPosGenerator::rendersElements()
{
    QFETCH(Json, list);
    QFETCH(std::optional<int>, chars);
    QFETCH(QString, expected);
    compareBytes(
        ReceiptGenerator::receiptBytes(elements(list), chars, PaperSize::mm80), wire(expected));
}

// One value of the wrong kind per row, at different depths of the element. Null is not among them,
// since rendersElements shows that it counts as absent.
void TestEscPosGenerator::refusesElementsOfTheWrongKind_data()
{
    QTest::addColumn<Json>("list");
    QTest::newRow("bold as text") << Json::parse(R"([{"text": "x", "styles": {"bold": "yes"}}])");
    QTest::newRow("reverse as number on a centre line")
        << Json::parse(R"([{"text": "x", "styles": {"align": "center", "reverse": 1}}])");
    QTest::newRow("underline on an item line") << Json::parse(
        R"([{"items": [{"item_group": [{"text": "x", "styles": {"underline": "no"}}]}]}])");
    QTest::newRow("styles as text") << Json::parse(R"([{"text": "x", "styles": "bold"}])");
    QTest::newRow("items as map") << Json::parse(R"([{"items": {"a": 1}}])");
    QTest::newRow("item entry as text") << Json::parse(R"([{"items": ["x"]}])");
    QTest::newRow("item_group as map") << Json::parse(R"([{"items": [{"item_group": {}}]}])");
    QTest::newRow("item line as number") << Json::parse(R"([{"items": [{"item_group": [3]}]}])");
    QTest::newRow("QR picture as text") << Json::parse(R"([{"qr_code_image": "png"}])");
    QTest::newRow("logo picture as list") << Json::parse(R"([{"logo_image": []}])");
    // An empty string is refused although null gives a dashed rule: there is no first character to
    // repeat.
    QTest::newRow("empty rule character") << Json::parse(R"([{"line_type": "hr", "line_ch": ""}])");
    QTest::newRow("rule character as number")
        << Json::parse(R"([{"line_type": "hr", "line_ch": 5}])");
    // The rule character does not pass through the cleaning that drops a euro sign from text, so
    // it has to be Latin-1 already.
    QTest::newRow("rule character outside Latin-1")
        << Json::parse(R"([{"line_type": "hr", "line_ch": "€"}])");
}

void TestEscPosGenerator::refusesElementsOfTheWrongKind()
{
    QFETCH(Json, list);
    // A valid element goes first, so the error comes up after printable output exists and must
    // still refuse the receipt as a whole.
    PrintElementList good = elements(Json::parse(R"([{"text": "before"}])"));
    PrintElementList all = elements(list);
    good.insert(good.end(), all.begin(), all.end());
    try {
        ReceiptGenerator::receiptBytes(good, std::nullopt, PaperSize::mm80);
        QFAIL("no error raised");
    } catch (const ReceiptGenerationError &error) {
        QVERIFY2(
            QByteArray(error.what()).startsWith("Error generating receipt bytes: "), error.what());
    }
}

// Lines are filled greedily. When the last word would stand alone, up to two words move down from
// the line above, provided that the joined line still fits the width.
void TestEscPosGenerator::wrapsGreedilyAndAvoidsStrandedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "short text" << 10 << QStringList {"short text"};
    QTest::newRow("two words move onto the stranded line")
        << "Paneer butter masala with extra cheese and naan" << 24
        << QStringList {"Paneer butter masala", "with extra", "cheese and naan"};
    // The first word is cut at 16 characters and its remaining 18 stay whole, although they pass
    // the width.
    QTest::newRow("a long first word is cut once")
        << "Supercalifragilisticexpialidocious word" << 16
        << QStringList {"Supercalifragili", "sticexpialidocious", "word"};
    QTest::newRow("a long later word moves whole")
        << "ab Supercalifragilisticexpialidocious" << 10
        << QStringList {"ab", "Supercalifragilisticexpialidocious"};
    // Moving the long word down would make 15 + 1 + 6 = 22 characters, over the width of 20.
    QTest::newRow("no move when the result would not fit")
        << "aaaa bbbbbbbbbbbbbbb cccccc" << 20 << QStringList {"aaaa bbbbbbbbbbbbbbb", "cccccc"};
    QTest::newRow("a move that just fits") << "aaaaaaaaa bbbbbbbbb ccccccccc" << 19
                                           << QStringList {"aaaaaaaaa", "bbbbbbbbb ccccccccc"};
    // Greedy filling puts "b c d" on the first line, exactly 30 characters, and strands "e". Only
    // "c" and "d" move, so "b" stays behind.
    QTest::newRow("at most two words move") << "aaaaaaaaaaaaaaaaaaaaaaaa b c d e" << 30
                                            << QStringList {"aaaaaaaaaaaaaaaaaaaaaaaa b", "c d e"};
    // The empty word between the two blanks counts as one of the two that move, which gives the
    // second line its leading blank and exactly 10 characters.
    QTest::newRow("double blanks give empty words")
        << "aaaa  bbbb cccc" << 10 << QStringList {"aaaa", " bbbb cccc"};
}

void TestEscPosGenerator::wrapsGreedilyAndAvoidsStrandedLines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(ReceiptGenerator::wrapText(text, width), lines);
}

void TestEscPosGenerator::sanitizesForTheLatin1Printer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("Rs. before digits") << "Rs.100"
                                       << "100";
    // The stop is taken with "Rs" only when a digit follows directly; before a blank it stays in
    // the printed text.
    QTest::newRow("Rs. before a blank keeps the stop") << "Rs. 100"
                                                       << ". 100";
    QTest::newRow("rs any case") << "rs 5 RS"
                                 << " 5 ";
    QTest::newRow("INR") << "INR 50"
                         << " 50";
    // The currency words go only when they stand as words of their own, so the letters in "Mrs" or
    // "INRI" are kept.
    QTest::newRow("inside words stays") << "Mrs Rsvp INRI"
                                        << "Mrs Rsvp INRI";
    QTest::newRow("currency signs") << "₹12 £3 €4 ¥5"
                                    << "12 3 4 5";
    QTest::newRow("typographic punctuation")
        << QString::fromUtf8("‘a’ “b” c–d e—f g…") << "'a' \"b\" c-d e--f g...";
    // Each UTF-16 code unit outside Latin-1 becomes a question mark. The emoji is a surrogate pair
    // and so gives two, while the accented e is Latin-1 and stays.
    QTest::newRow("outside Latin-1 per code unit")
        << QString::fromUtf8("Café 東京 😀") << QString::fromUtf8("Café ?? ??");
}

void TestEscPosGenerator::sanitizesForTheLatin1Printer()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QCOMPARE(ReceiptGenerator::sanitizeForPrinter(text), printed);
}

void TestEscPosGenerator::picksCharactersPerLine()
{
    QCOMPARE(ReceiptGenerator::charsPerLineFor(std::nullopt, PaperSize::mm58), 32);
    QCOMPARE(ReceiptGenerator::charsPerLineFor(std::nullopt, PaperSize::mm80), 48);
    QCOMPARE(ReceiptGenerator::charsPerLineFor(42, PaperSize::mm58), 42);
    // A stored width that lays out nothing falls back to the paper's own.
    QCOMPARE(ReceiptGenerator::charsPerLineFor(0, PaperSize::mm58), 32);
    QCOMPARE(ReceiptGenerator::charsPerLineFor(-4, PaperSize::mm80), 48);
    // The upper limit is 512, which bounds the padding and rules that a huge stored width could
    // ask for.
    QCOMPARE(ReceiptGenerator::charsPerLineFor(100000, PaperSize::mm80), 512);

    const auto rule = elements(Json::parse(R"([{"line_type": "hr"}])"));
    QCOMPARE(ReceiptGenerator::receiptBytes(rule, std::nullopt, PaperSize::mm58),
        wire(kStart + line("", QString(32, u'-')) + kEnd));
}

// The calls share one builder and depend on their order, as each expected line contains only what
// differs from the call before.
void TestEscPosGenerator::writesOnlyTheStyleCommandsThatChange()
{
    EscPosBuilder builder;
    PosStyles big;
    big.bold = true;
    big.width = 3;
    big.height = 2;
    // The size byte holds width - 1 in its high half and height - 1 in its low half, so 3 by 2
    // gives 21.
    QCOMPARE(builder.text("a", big), wire(line("1B4501 1D2121", "a")));
    QCOMPARE(builder.text("b", big), wire(line("", "b")));
    // Going back to the plain style has to be spelled out, with bold off and size 1 by 1.
    QCOMPARE(builder.text("c", PosStyles {}), wire(line("1B4500 1D2100", "c")));
    QCOMPARE(builder.feed(3), wire("1B6403"));
    QCOMPARE(builder.cut(), wire("0A0A0A0A0A 1D5630"));
    // The feed count travels as a single byte, so 256 is the first value that does not fit.
    QVERIFY_THROWS_EXCEPTION(EscPosEncodingError, builder.feed(256));
}

void TestEscPosGenerator::rastersPicturesInStripesOf24Dots()
{
    // 3 dots wide, 26 high: two stripes, the second padded with blank dots.
    QImage picture(3, 26, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(0, 0, 0)); // top dot of column 0: highest bit of its 1st byte
    picture.setPixel(1, 9, qRgb(0, 0, 0)); // column 1, 2nd byte, 2nd bit
    picture.setPixel(2, 23, qRgb(0, 0, 0)); // column 2, 3rd byte, lowest bit
    picture.setPixel(2, 25, qRgb(0, 0, 0)); // second stripe, column 2, 1st byte, 2nd bit
    EscPosBuilder builder;
    // 0300 is the width of 3 dots, low byte first, and each group of six digits is one column of
    // 24 dots from top to bottom. Row 25 is the second dot of the second stripe, hence 400000. The
    // line spacing is set to 0 around the stripes so that they join, then put back by 1B32.
    compareBytes(builder.image(picture),
        wire("1B6131 1C2E 1B3300"
             " 1B2A21 0300 800000 004000 000001 0A"
             " 1B2A21 0300 000000 000000 400000 0A"
             " 1B32"));
    // The picture leaves the builder centred: the next normal line sets left again.
    QCOMPARE(builder.text("x", PosStyles {}), wire(line("1B6130", "x")));
}

// A dot prints when its grey level, after blending with white paper, is below 128.
void TestEscPosGenerator::greyLevelDecidesEachDot_data()
{
    QTest::addColumn<uint>("pixel");
    QTest::addColumn<bool>("dark");
    QTest::newRow("black") << uint(qRgb(0, 0, 0)) << true;
    QTest::newRow("white") << uint(qRgb(255, 255, 255)) << false;
    QTest::newRow("grey 127") << uint(qRgb(127, 127, 127)) << true;
    QTest::newRow("grey 128") << uint(qRgb(128, 128, 128)) << false;
    QTest::newRow("pure red is dark") << uint(qRgb(255, 0, 0)) << true;
    // An unweighted average would give 85 for each pure colour and make green dark. Qt's qGray
    // weighs green at 16 parts in 32, which gives 127 and would fail this row as well.
    QTest::newRow("pure green is light") << uint(qRgb(0, 255, 0)) << false;
    QTest::newRow("pure blue is dark") << uint(qRgb(0, 0, 255)) << true;
    QTest::newRow("transparent black is paper") << uint(qRgba(0, 0, 0, 0)) << false;
    // Black at alpha 129 over white comes to 255 - 129 = 126, just dark; alpha 127 in the next row
    // comes to 128, just light.
    QTest::newRow("half-transparent black") << uint(qRgba(0, 0, 0, 129)) << true;
    QTest::newRow("less than half-covered black") << uint(qRgba(0, 0, 0, 127)) << false;
}

void TestEscPosGenerator::greyLevelDecidesEachDot()
{
    QFETCH(uint, pixel);
    QFETCH(bool, dark);
    QCOMPARE(EscPosBuilder::isDark(pixel), dark);
}

void TestEscPosGenerator::printsPictureElements()
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    PrintElement qr(Json::parse(R"({"qr_code": "x"})"));
    qr.qrCodeImage = dot;
    PrintElement logo(Json::parse(R"({"logo": true})"));
    logo.logoImage = dot;
    PrintElement nullLogo;
    nullLogo.logoImage = QImage();
    // One dot wide, with 800000 for the single dot at the top of its column.
    const QString raster = QStringLiteral(" 1B3300 1B2A21 0100 800000 0A 1B32 ");
    // The second picture has no 1B6131, because the builder is still centred from the first one.
    // The null picture at the end of the list adds no bytes at all.
    compareBytes(
        ReceiptGenerator::receiptBytes({logo, qr, nullLogo}, std::nullopt, PaperSize::mm80),
        wire(kStart + "1B6101 1B6131 1C2E" + raster + "1B6401 1B6101" + " 1B6101 1C2E" + raster
            + "1B6101 1B6400" + kEnd));
}

void TestEscPosGenerator::refusesTextOutsideLatin1InTheBuilder()
{
    EscPosBuilder builder;
    QVERIFY_THROWS_EXCEPTION(EscPosEncodingError, builder.text(QStringLiteral("€"), PosStyles {}));
    // The failed line did not change the kept style.
    QCOMPARE(builder.keptStyle(), PosStyles {});
}

void TestEscPosGenerator::buildsTheTestPage()
{
    // The page prints the current time, so the clock is fixed to make the stream predictable.
    platform::ManualClock clock(QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9)));
    platform::Clock::install(&clock);
    const QByteArray bytes = ReceiptGenerator::testReceiptBytes(std::nullopt, PaperSize::mm58);
    // The installed clock is a local variable, so it has to be withdrawn before this function
    // returns. Doing it ahead of the comparison also keeps it from affecting later calls.
    platform::Clock::install(nullptr);
    // The heading's bold and double size are switched off by the second line, and the rule sets
    // the builder's style back to left. The line feed inside the last text is sent as it stands,
    // within one builder line. The ending has one more 1B6401 than kEnd.
    compareBytes(bytes,
        wire("1B40 1B6101" + line("1B6131 1B4501 1D2111", "** TEST PRINT **")
            + line("1B4500 1D2100", "Corvanta Thermal Printing") + line("1B6130", QString(32, u'-'))
            + "1B6100" + line("", "Paper Size: 58mm") + line("", "Date: 2026-01-31 14:05:09")
            + line("", QString(32, u'-'))
            + line("", "If you can read this,\nyour printer is working correctly!")
            + "1B6100 1B6401 1B6401 0A0A0A0A0A 1D5630"));
    // The clock is no longer fixed here, so the test looks for the paper size and not for the
    // whole stream.
    QVERIFY(ReceiptGenerator::testReceiptBytes(40, PaperSize::mm80).contains("Paper Size: 80mm"));
}

void TestEscPosGenerator::generatesFromTheEventLoop()
{
    auto list = elements(Json::parse(R"([{"text": "a"}])"));
    // The coroutine must give the same bytes as the direct call, whose content the other tests
    // already check.
    const QByteArray bytes = kiosktest::waitFor(
        ReceiptGenerator::generateReceiptBytes(list, std::nullopt, PaperSize::mm80));
    QCOMPARE(bytes, ReceiptGenerator::receiptBytes(list, std::nullopt, PaperSize::mm80));
    // The error reaches whoever awaits the generation.
    const auto errorOf = [](PrintElementList list) -> QCoro::Task<QString> {
        try {
            co_await ReceiptGenerator::generateReceiptBytes(
                std::move(list), std::nullopt, PaperSize::mm80);
        } catch (const ReceiptGenerationError &error) {
            co_return QString::fromUtf8(error.what());
        }
        // An empty string means that no error was raised, which makes the comparison with the
        // message fail.
        co_return QString();
    };
    const QString message = kiosktest::waitFor(errorOf(elements(Json::parse(R"([{"items": 1}])"))));
    // The message names the key and the kind it found, behind the prefix that
    // refusesElementsOfTheWrongKind() checks.
    QCOMPARE(message, "Error generating receipt bytes: \"items\" must be a list, got number");
}

// waitFor() pumps the event loop, which needs the core application that this macro creates.
QTEST_GUILESS_MAIN(TestEscPosGenerator)
#include "tst_escpos_generator.moc"
