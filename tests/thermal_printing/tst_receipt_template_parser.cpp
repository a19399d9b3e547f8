// The template parser: element kinds, conditions, wrapping, columns, tax and charge lines,
// the seat block, pictures, and the shape errors that fail a parse.
#include "escpos_loopback_server.h"
#include "template_test_support.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_templates.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace template_tests;
using namespace std::chrono_literals;
using thermal_printing::LogoCacheManager;
using thermal_printing::ReceiptTemplateError;
using thermal_printing::ReceiptTemplates;

namespace {

// Styles and condition are added only when given, so a test can tell an element without styles
// from one with an empty map.
Json textElement(const char *text, Json styles = nullptr, const char *condition = nullptr)
{
    Json e = {{"text", text}};
    if (!styles.is_null())
        e["styles"] = styles;
    if (condition)
        e["condition"] = condition;
    return e;
}

// Encodes a plain picture in memory for the test server to hand out. The fill is needed because a
// new QImage holds undefined pixels; the tests look only at the size.
QByteArray png(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The logo tests share one local server and a temporary home, both prepared in initTestCase, which
// Qt Test runs before the other slots. The remaining tests build a small template and a data map,
// parse them and compare the resulting elements.
class TestReceiptTemplateParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void passesUnknownElementsUnchanged();
    void dropsConditionedTexts_data();
    void dropsConditionedTexts();
    void keepsWalkInCustomersOffConditionedLines();
    void printsOnlyTheValueOfAnEmptyLabel_data();
    void printsOnlyTheValueOfAnEmptyLabel();
    void wrapsLongTexts_data();
    void wrapsLongTexts();
    void wrapsWords_data();
    void wrapsWords();
    void drawsRules_data();
    void drawsRules();
    void laysOutColumns();
    void expandsTheTaxSummary();
    void dropsTheTaxSummaryWithoutTax();
    void expandsAggregatorCharges();
    void appendsTheSeatBlock_data();
    void appendsTheSeatBlock();
    void expandsItemsOnlyFromAList();
    void drawsQrCodes();
    void takesTheLogoFromItsOwnAddressOnly();
    void leavesTheLogoOutWhenItCannotBeHad();
    void failsOnWronglyShapedElements_data();
    void failsOnWronglyShapedElements();
    void neverChangesTemplateOrData();
    void leavesNoWorkingKeys();

private:
    // Deleted together with the test object, so files written below the home or XDG directories do
    // not outlive the run.
    QTemporaryDir m_home;
    // Request counts add up across tests, so a test compares the count before and after a step and
    // not with a fixed number.
    LoopbackServer m_server;
};

void TestReceiptTemplateParser::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The environment has to change before the first LogoCacheManager exists, as paths looked up
    // earlier would still point to the real user's directories.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
    // The two pictures differ in size so that a test can tell which one it got: 600 by 300 is
    // scaled down to 200 by 100, while 50 by 50 stays as it is.
    m_server.route("/logo.png", {200, png(600, 300)});
    m_server.route("/other.png", {200, png(50, 50)});
    m_server.route("/slow.png", {200, {}, true});
}

void TestReceiptTemplateParser::passesUnknownElementsUnchanged()
{
    // None of these keys makes a known element kind, so even a "styles" value that is not a map
    // passes. On a text element the same mistake fails the parse.
    const Json element = {{"spacer", 2}, {"word_wrap", true}, {"styles", "odd"}};
    const PrintElementList out = parse(Json::array({element}), Json::object());
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(out[0].fields, element);
}

void TestReceiptTemplateParser::dropsConditionedTexts_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("removed");
    // A null value stands for a key that is left out of the data; the test body does not store it.
    QTest::newRow("missing") << Json() << true;
    QTest::newRow("blank") << Json("   ") << true;
    QTest::newRow("0.00") << Json("0.00") << true;
    QTest::newRow("integer 0") << Json(0) << true;
    // The currency sign does not stop the amount from being read as zero, and a tiny amount such
    // as -0.0001 counts as zero too.
    QTest::newRow("currency zero") << Json("₹0.00") << true;
    QTest::newRow("tiny negative") << Json("-0.0001") << true;
    QTest::newRow("amount") << Json("12.50") << false;
    QTest::newRow("number 12") << Json(12) << false;
    QTest::newRow("word") << Json("Festive") << false;
    // Only a text that is a number as a whole can be zero. A date starts with digits but is kept,
    // and so is the boolean false.
    QTest::newRow("date") << Json("2024-05-01") << false;
    QTest::newRow("false") << Json(false) << false;
}

void TestReceiptTemplateParser::dropsConditionedTexts()
{
    QFETCH(Json, value);
    QFETCH(bool, removed);
    Json data = Json::object();
    if (!value.is_null())
        data["discount"] = value;
    const Json tpl = Json::array(
        {textElement("{discount_label}|{discount}", {{"align", "split"}}, "{discount}")});
    QCOMPARE(parse(tpl, data).empty(), removed);
    // The same value goes straight to the static check, so the parser and this function cannot
    // drift apart in what they call empty.
    QCOMPARE(
        ReceiptTemplateParser::isZeroOrEmptyCondition(value.is_null() ? nullptr : &value), removed);
}

void TestReceiptTemplateParser::keepsWalkInCustomersOffConditionedLines()
{
    // A condition may be written with or without braces. The middle line has no condition and
    // shows that the name itself is still printed.
    const Json tpl = Json::array({
        textElement("Customer: {customer_name}", {{"align", "left"}}, "{customer_name}"),
        textElement("Name: {customer_name}", {{"align", "left"}}),
        textElement("Phone: {customer_phone}", {{"align", "left"}}, "customer_phone"),
    });
    QCOMPARE(texts(parse(tpl, {{"customer_name", "Guest"}, {"customer_phone", "98"}})),
        QStringList({"Name: Guest", "Phone: 98"}));
    // The name keeps its outer spaces, hence two spaces after "Name:". The phone line goes because
    // its own value is a walk-in word.
    QCOMPARE(
        texts(parse(tpl, {{"customer_name", " Walking Customer "}, {"customer_phone", "walk in"}})),
        QStringList({"Name:  Walking Customer "}));
    QCOMPARE(texts(parse(tpl, {{"customer_name", "Asha"}, {"customer_phone", "98"}})),
        QStringList({"Customer: Asha", "Name: Asha", "Phone: 98"}));
}

void TestReceiptTemplateParser::printsOnlyTheValueOfAnEmptyLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("align");
    // The left half has a placeholder that came out empty, so "Token: " would be a label without a
    // value. Only the right half prints, and the alignment changes to left because there is
    // nothing left to split.
    QTest::newRow("token missing")
        << "Token: {token_number}|{order_type}" << Json {{"order_type", 10}} << "Takeaway"
        << "left";
    QTest::newRow("token present")
        << "Token: {token_number}|{order_type}" << Json {{"order_type", 10}, {"token_number", "T7"}}
        << "Token: T7|Takeaway"
        << "split";
    QTest::newRow("kitchen type missing") << "Type: {order_type}|Time: {order_time}"
                                          << Json {{"order_time", "12:30"}} << "Time: 12:30"
                                          << "left";
    QTest::newRow("empty label") << "{service_charge_label}|{service_charge}"
                                 << Json {{"service_charge", "15.00"}} << "15.00"
                                 << "left";
    // With both halves empty there is no value to keep, so the text and its split alignment stay.
    // Texts with more than two parts are not touched either.
    QTest::newRow("both empty") << "Token: {token_number}|{order_type}" << Json::object()
                                << "Token: |"
                                << "split";
    QTest::newRow("three parts") << "a:|b|c" << Json::object() << "a:|b|c"
                                 << "split";
}

void TestReceiptTemplateParser::printsOnlyTheValueOfAnEmptyLabel()
{
    QFETCH(QString, text);
    QFETCH(Json, data);
    QFETCH(QString, expected);
    QFETCH(QString, align);
    const Json styles = {{"align", "split"}, {"size", 1}, {"bold", true}};
    const PrintElementList out
        = parse(Json::array({textElement(text.toUtf8().constData(), styles)}), data);
    QCOMPARE(texts(out), QStringList {expected});
    // Only the alignment may change; size and bold must survive the rewrite.
    Json expectedStyles = styles;
    expectedStyles["align"] = align.toStdString();
    QCOMPARE(out[0].fields["styles"], expectedStyles);
}

void TestReceiptTemplateParser::wrapsLongTexts_data()
{
    QTest::addColumn<Json>("element");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("longest");
    // 29 letters, a space and 30 letters make 60 characters. At 48 the break falls on the space,
    // so the longest line has 30.
    const std::string sixty = std::string(29, 'a') + " " + std::string(30, 'b');
    QTest::newRow("60 characters at 48") << textElement(sixty.c_str(), {{"size", 1}}) << 2 << 30;
    QTest::newRow("no styles") << textElement(sixty.c_str()) << 2 << 30;
    // Three words take 32 characters and a fourth makes 43. That is over 42 but under 48, so a
    // longest line of 32 proves the narrower bold width.
    QTest::newRow("bold wraps at 42")
        << textElement("aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeee", {{"bold", true}}) << 2
        << 32;
    // The first two words fill exactly 21 characters, which would leave "cc" alone on the last
    // line. The second word moves down to join it, giving lines of 10 and 13.
    QTest::newRow("size 2 bold wraps at 21")
        << textElement("aaaaaaaaaa bbbbbbbbbb cc", {{"size", 2}, {"bold", true}}) << 2 << 13;
    QTest::newRow("size 3 wraps at 24")
        << textElement("aaaaaaaaaa bbbbbbbbbb cccc", {{"size", 3}}) << 2 << 15;
    // A size given as text is not read as a number, so the width stays 48 and 26 characters fit on
    // one line. A wrap width, by contrast, may be text, as "9" shows below.
    QTest::newRow("size as text counts as 1")
        << textElement("aaaaaaaaaa bbbbbbbbbb cccc", {{"size", "3"}}) << 1 << 26;
    QTest::newRow("split is not wrapped")
        << textElement((sixty + "|x").c_str(), {{"align", "split"}}) << 1 << 62;
    Json narrow = textElement("one two three", {{"align", "center"}});
    narrow["wrap_width"] = "9";
    QTest::newRow("wrap width as text") << narrow << 2 << 9;
    Json odd = textElement(sixty.c_str());
    odd["wrap_width"] = "wide";
    QTest::newRow("unreadable wrap width keeps the default") << odd << 2 << 30;
    // Zero is a valid width that turns wrapping off, unlike an unreadable one, which falls back to
    // the default.
    Json zero = textElement(sixty.c_str());
    zero["wrap_width"] = 0;
    QTest::newRow("wrap width 0 does not wrap") << zero << 1 << 60;
    // An explicit width overrides the exemption of split texts, and the bar counts as an ordinary
    // character: "aaaa", "bbbb|c", "ccc".
    Json splitNarrow = textElement("aaaa bbbb|cccc", {{"align", "split"}});
    splitNarrow["wrap_width"] = 6;
    QTest::newRow("a wrap width wraps split texts too") << splitNarrow << 3 << 6;
}

void TestReceiptTemplateParser::wrapsLongTexts()
{
    QFETCH(Json, element);
    QFETCH(int, lines);
    QFETCH(int, longest);
    const PrintElementList out = parse(Json::array({element}), Json::object());
    QCOMPARE(int(out.size()), lines);
    int widest = 0;
    for (const auto &e : out) {
        // Counted in QString characters and not in UTF-8 bytes, since one printed character can
        // take several bytes.
        widest = std::max(widest, int(QString::fromStdString(e.fields["text"]).size()));
        // Wrapped lines carry the element's styles, an empty map when it has none.
        const Json expected = element.contains("styles") ? element["styles"]
            : lines > 1                                  ? Json::object()
                                                         : Json();
        QCOMPARE(e.fields.value("styles", Json()), expected);
    }
    QCOMPARE(widest, longest);

    // A wrapped text that its condition removes prints no line at all.
    element["condition"] = "{missing}";
    // The condition belongs to the whole text, so it has to remove the wrapped lines together and
    // not just the first.
    QVERIFY(parse(Json::array({element}), Json::object()).empty());
}

void TestReceiptTemplateParser::wrapsWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "short" << 10 << QStringList {"short"};
    QTest::newRow("stranded last words move down")
        << "Paneer butter masala with extra cheese and naan" << 24
        << QStringList {"Paneer butter masala", "with extra", "cheese and naan"};
    // The 34 letters are cut into 16, 16 and 2. The rest "us" keeps its own line, although "us
    // word" would fit into 16.
    QTest::newRow("long word cut into pieces")
        << "Supercalifragilisticexpialidocious word" << 16
        << QStringList {"Supercalifragili", "sticexpialidocio", "us", "word"};
    // The short word closes its line first, so the cutting of the long word starts at a full width
    // of 10.
    QTest::newRow("long word after others")
        << "ab Supercalifragilistic" << 10 << QStringList {"ab", "Supercalif", "ragilistic"};
    QTest::newRow("no width stays one line") << "a b c" << 0 << QStringList {"a b c"};
}

void TestReceiptTemplateParser::wrapsWords()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(ReceiptTemplateParser::wrapTextToLines(text, width), lines);
}

void TestReceiptTemplateParser::drawsRules_data()
{
    QTest::addColumn<Json>("element");
    QTest::addColumn<Json>("data");
    // Besides the rule character this column has two special values: "removed" expects no element
    // at all, and an empty text expects the element back without drawing keys.
    QTest::addColumn<QString>("character");
    QTest::newRow("dashed") << Json {{"line", "dashed"}} << Json::object() << "-";
    QTest::newRow("solid") << Json {{"line", "solid"}} << Json::object() << "_";
    QTest::newRow("double") << Json {{"line", "double"}} << Json::object() << "=";
    QTest::newRow("other kind prints nothing") << Json {{"line", "dotted"}} << Json::object() << "";
    QTest::newRow("blank condition removes")
        << Json {{"line", "dashed"}, {"condition", "{kitchen_name}"}}
        << Json {{"kitchen_name", "  "}} << "removed";
    // Rules use a weaker test than texts: only a blank value removes them, while "0" would have
    // removed a conditioned text.
    QTest::newRow("zero does not remove a rule")
        << Json {{"line", "dashed"}, {"condition", "{kitchen_name}"}}
        << Json {{"kitchen_name", "0"}} << "-";
}

void TestReceiptTemplateParser::drawsRules()
{
    QFETCH(Json, element);
    QFETCH(Json, data);
    QFETCH(QString, character);
    const PrintElementList out = parse(Json::array({element}), data);
    if (character == "removed") {
        QVERIFY(out.empty());
        return;
    }
    QCOMPARE(out.size(), size_t(1));
    Json expected = element;
    if (!character.isEmpty()) {
        // The drawing keys are added to the element, and its own keys, the condition included,
        // stay in place.
        expected["line_type"] = "hr";
        expected["line_ch"] = character.toStdString();
    }
    QCOMPARE(out[0].fields, expected);
}

void TestReceiptTemplateParser::laysOutColumns()
{
    // Widths 6, 8 and 9 pad their texts, and the 8 may be given as text. "Overlong" is not cut to
    // 3, and the column without text and with an unreadable width adds nothing. The placeholder
    // stays as written although the data has that key.
    const Json tpl = Json::array({Json {{"columns",
        Json::array({Json {{"text", "Qty"}, {"width", 6}, {"styles", {{"align", "left"}}}},
            Json {{"text", "{item}"}, {"width", "8"}},
            Json {{"text", "Amount"}, {"width", 9}, {"styles", {{"align", "right"}}}},
            Json {{"text", "Overlong"}, {"width", 3}}, Json {{"width", "x"}}})}}});
    const PrintElementList out = parse(tpl, {{"item", "ignored"}});
    QCOMPARE(texts(out), QStringList {"Qty   {item}     AmountOverlong"});
    QCOMPARE(out[0].fields["styles"], (Json {{"align", "left"}, {"bold", true}}));
}

void TestReceiptTemplateParser::expandsTheTaxSummary()
{
    // The summary stands between two texts to show that its lines take the place of the element
    // and are not added at the end.
    const Json tpl = Json::array({textElement("Subtotal|{subtotal}", {{"align", "split"}}),
        Json {{"tax_summary", true}}, textElement("Total|{total}", {{"align", "split"}})});
    const Json data = {
        {"subtotal", "100.00"},
        {"total", "110.00"},
        {"tax", "₹10.00"},
        {"tax_breakdown",
            Json::array({
                Json {{"tax_name", "CGST"}, {"tax_rate", 2.5}, {"tax_amount_formatted", "5.00"}},
                Json {{"tax_name", "SGST"}, {"formatted_rate", "2.5%"}, {"tax_amount", 5}},
                Json {{"tax_name", "VAT 5%"}, {"tax_rate", "5.0"}, {"tax_amount", "3.00"}},
                Json {{"tax_name", "Cess"}, {"tax_rate", 20}, {"tax_type", 2},
                    {"tax_amount", "1.00"}},
                Json {{"tax_name", "GST 5"}, {"tax_rate", "5"}, {"tax_type", "10"},
                    {"tax_amount", "2"}},
                Json {{"tax_name", "Zero"}, {"tax_rate", 5}, {"tax_amount_formatted", "0.00"}},
                "not a map",
            })},
    };
    const PrintElementList out = parse(tpl, data);
    // A rate gets a percent sign unless the name already has one, as in "VAT 5%"; "GST 5" has only
    // the digit and still gets "5%". Tax type 2 prints the bare rate, so Cess shows 20. The zero
    // amount and the entry that is not a map print no line.
    QCOMPARE(texts(out),
        QStringList({"Subtotal|100.00", "CGST 2.5%|5.00", "SGST 2.5%|5", "VAT 5%|3.00",
            "Cess 20|1.00", "GST 5 5%|2", "Total|110.00"}));
    QCOMPARE(out[1].fields,
        (Json {{"text", "CGST 2.5%|5.00"}, {"styles", {{"align", "split"}, {"size", 1}}}}));

    // Without "tax_breakdown" the older "tax_summary" list serves.
    const Json older = {{"tax", 4},
        {"tax_summary",
            Json::array({Json {{"tax_name", "GST"}, {"tax_rate", "5%"}, {"tax_amount", "4.00"}}})}};
    QCOMPARE(texts(parse(Json::array({Json {{"tax_summary", true}}}), older)),
        QStringList {"GST 5%|4.00"});
}

void TestReceiptTemplateParser::dropsTheTaxSummaryWithoutTax()
{
    const Json tpl = Json::array({Json {{"tax_summary", true}}});
    const Json entries = Json::array({Json {{"tax_name", "CGST"}, {"tax_amount", "5.00"}}});
    // The summary needs both a tax total that is not zero and a list with entries. Good entries
    // alone print nothing when the total is zero or missing.
    QVERIFY(parse(tpl, {{"tax", "0.00"}, {"tax_breakdown", entries}}).empty());
    QVERIFY(parse(tpl, {{"tax_breakdown", entries}}).empty());
    QVERIFY(parse(tpl, {{"tax", "5.00"}, {"tax_breakdown", Json::array()}}).empty());
    QVERIFY(parse(tpl, {{"tax", "5.00"}}).empty());
}

void TestReceiptTemplateParser::expandsAggregatorCharges()
{
    const Json tpl = Json::array({Json {{"aggregator_charges", true}}});
    const Json data = {{"aggregator_charges_processed",
        Json::array({Json {{"title", "Delivery"}, {"amount", "40.00"}, {"tax_amount", "2.00"}},
            Json {{"amount", 5}}, 7})}};
    // A charge with tax prints a second, indented line. One without a title is called "Charge",
    // and an entry that is not a map is skipped.
    QCOMPARE(texts(parse(tpl, data)), QStringList({"Delivery|40.00", "  + Tax|2.00", "Charge|5"}));
    QVERIFY(parse(tpl, {{"aggregator_charges_processed", Json::array()}}).empty());
    // A value that is not a list prints nothing here, whereas a wrongly shaped tax list fails the
    // parse.
    QVERIFY(parse(tpl, {{"aggregator_charges_processed", "x"}}).empty());
}

void TestReceiptTemplateParser::appendsTheSeatBlock_data()
{
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("seat");
    QTest::newRow("seat display") << Json {{"seat_display", " Screen 1 · Row B · Seat 7 "}}
                                  << "Screen 1 - Row B - Seat 7";
    // A table name counts as a seat only when it contains the middle dot; "Table 4" adds no block.
    // The dots print as hyphens and outer spaces are trimmed.
    QTest::newRow("table name with seat dots")
        << Json {{"table_name", "Screen 2 · Row A · Seat 1"}} << "Screen 2 - Row A - Seat 1";
    QTest::newRow("plain table name") << Json {{"table_name", "Table 4"}} << "";
    QTest::newRow("seat display wins")
        << Json {{"seat_display", "S1"}, {"table_name", "A · B"}} << "S1";
    QTest::newRow("none") << Json::object() << "";
}

void TestReceiptTemplateParser::appendsTheSeatBlock()
{
    QFETCH(Json, data);
    QFETCH(QString, seat);
    // The QR code follows the footer text, so the checks on positions 2 and 3 prove that the seat
    // block comes after everything in the template.
    const Json footer = textElement("Thank You, Visit Again!", {{"align", "center"}});
    const PrintElementList out
        = parse(Json::array({footer, Json {{"qr_code", "{order_number}"}}}), data);
    if (seat.isEmpty()) {
        QCOMPARE(out.size(), size_t(2));
        return;
    }
    QCOMPARE(out.size(), size_t(4));
    QCOMPARE(out[2].fields, (Json {{"line_type", "hr"}, {"line_ch", "-"}}));
    QCOMPARE(out[3].fields,
        (Json {{"text", seat.toStdString()},
            {"styles", {{"align", "center"}, {"bold", true}, {"size", 2}}}}));
}

void TestReceiptTemplateParser::expandsItemsOnlyFromAList()
{
    const Json element = {{"items", Json::array()}};
    // Without a list in the data, whether the key is missing or holds another type, the element
    // passes through and does not fail.
    QCOMPARE(parse(Json::array({element}), {{"items", "none"}})[0].fields, element);
    QCOMPARE(parse(Json::array({element}), Json::object())[0].fields, element);

    // Without an item format: quantity 6 wide, name 26, amount 10.
    const PrintElementList out = parse(Json::array({element}),
        {{"items",
            Json::array({Json {
                {"quantity", 2}, {"item_name", "Tea"}, {"total_currency_price", "40.00"}}})}});
    // "2" is padded to 6, "Tea" with 23 spaces to 26, and the amount of 5 characters is set right
    // in 10, which makes a line of 42.
    QCOMPARE(itemLines(out[0].fields["items"]),
        QStringList {"2     Tea" + QString(23, ' ') + "     40.00"});
}

void TestReceiptTemplateParser::drawsQrCodes()
{
    // A QR code holds at most 7089 digits, so 8000 cannot be encoded at any size.
    const Json tpl = Json::array({Json {{"qr_code", "upi://pay?tr={order_number}"}},
        Json {{"qr_code", std::string(8000, '9')}}});
    const PrintElementList out = parse(tpl, {{"order_number", "A-17"}});
    QCOMPARE(out.size(), size_t(2));
    QVERIFY(out[0].qrCodeImage.has_value());
    QCOMPARE(out[0].qrCodeImage->size(), QSize(250, 250));
    // The picture travels beside the fields, which keep the template's text with its placeholder
    // unfilled.
    QCOMPARE(out[0].fields, tpl[0]);
    // A text too long for a QR code: the element stays and prints nothing.
    QVERIFY(!out[1].qrCodeImage.has_value());
    QVERIFY(!out[1].contains("qr_code_image"));
}

void TestReceiptTemplateParser::takesTheLogoFromItsOwnAddressOnly()
{
    LogoCacheManager cache;
    const Json tpl = Json::array({Json {{"logo", true}}, textElement("x")});
    const QString url = m_server.url("/logo.png");

    // The same cache object serves all three parses, because the later checks depend on what the
    // earlier ones left in it.
    PrintElementList out = parse(tpl, {{"logo_url", url.toStdString()}}, {}, &cache);
    QCOMPARE(out.size(), size_t(2));
    QVERIFY(out[0].logoImage.has_value());
    QCOMPARE(out[0].logoImage->size(), QSize(200, 100));
    QCOMPARE(cache.logoUrl().value_or(QString()), url);

    // The next receipt finds it in memory, without a request.
    const int before = m_server.hits("/logo.png");
    out = parse(tpl, {{"logo_url", url.toStdString()}}, {}, &cache);
    QVERIFY(out[0].logoImage.has_value());
    QCOMPARE(m_server.hits("/logo.png"), before);

    // A changed address never prints the previous outlet's picture.
    out = parse(tpl, {{"logo_url", m_server.url("/other.png").toStdString()}}, {}, &cache);
    QVERIFY(out[0].logoImage.has_value());
    QCOMPARE(out[0].logoImage->size(), QSize(50, 50));
}

void TestReceiptTemplateParser::leavesTheLogoOutWhenItCannotBeHad()
{
    LogoCacheManager cache;
    const Json tpl = Json::array({Json {{"logo", true}}, textElement("x")});
    // A short limit keeps the slow address from holding up the run for the default time.
    const thermal_printing::ReceiptParserDurations quick {300ms};
    for (const Json &data : {Json::object(), Json {{"logo_url", ""}},
             Json {{"logo_url", m_server.url("/missing.png").toStdString()}},
             Json {{"logo_url", m_server.url("/slow.png").toStdString()}},
             Json {{"logo_url", "http://127.0.0.1:1/refused.png"}}}) {
        // A logo that cannot be had is not an error: its element is left out and the rest of the
        // receipt still prints.
        const PrintElementList out = parse(tpl, data, quick, &cache);
        QCOMPARE(texts(out), QStringList {"x"});
        QCOMPARE(out.size(), size_t(1));
    }
}

void TestReceiptTemplateParser::failsOnWronglyShapedElements_data()
{
    QTest::addColumn<Json>("tpl");
    QTest::addColumn<Json>("data");
    QTest::newRow("template not a list") << Json {{"text", "x"}} << Json::object();
    QTest::newRow("element not a map") << Json::array({"text"}) << Json::object();
    // Data values may be numbers, but the text of a template element is not converted and has to
    // be a string.
    QTest::newRow("text not text") << Json::array({Json {{"text", 5}}}) << Json::object();
    QTest::newRow("null text") << Json::array({Json {{"text", nullptr}}}) << Json::object();
    QTest::newRow("styles not a map")
        << Json::array({Json {{"text", "x"}, {"styles", "bold"}}}) << Json::object();
    QTest::newRow("item format not a map")
        << Json::array({Json {{"items", Json::array()}, {"item_format", 3}}}) << Json::object();
    QTest::newRow("columns not a list")
        << Json::array({Json {{"columns", "Qty"}}}) << Json::object();
    QTest::newRow("column not a map")
        << Json::array({Json {{"columns", Json::array({1})}}}) << Json::object();
    // The width is bounded, since padding to it would otherwise build a line of a hundred million
    // characters.
    QTest::newRow("column too wide")
        << Json::array({Json {{"columns", Json::array({Json {{"width", 100000000}}})}}})
        << Json::object();
    QTest::newRow("qr code not text") << Json::array({Json {{"qr_code", true}}}) << Json::object();
    // The tax has to be above zero in these two rows, because a summary without tax is dropped and
    // does not fail.
    QTest::newRow("tax breakdown not a list") << Json::array({Json {{"tax_summary", true}}})
                                              << Json {{"tax", "5"}, {"tax_breakdown", "CGST"}};
    QTest::newRow("tax summary not a list") << Json::array({Json {{"tax_summary", true}}})
                                            << Json {{"tax", "5"}, {"tax_summary", Json::object()}};
    // A missing or non-list "items" value is tolerated, but once there is a list, each entry has
    // to be a map.
    QTest::newRow("item not a map")
        << Json::array({Json {{"items", true}}}) << Json {{"items", Json::array({1})}};
}

void TestReceiptTemplateParser::failsOnWronglyShapedElements()
{
    QFETCH(Json, tpl);
    QFETCH(Json, data);
    QVERIFY_THROWS_EXCEPTION(ReceiptTemplateError, parse(tpl, data));
}

void TestReceiptTemplateParser::neverChangesTemplateOrData()
{
    Json tpl = ReceiptTemplates::template80mm();
    tpl.erase(tpl.begin()); // no logo: no network
    // The empty token, zero discount, tax list and long item name make the parser drop, shorten,
    // expand and wrap, the steps most likely to write into their input.
    const Json data = {
        {"tenant_name", "Spice Hub"},
        {"token_number", ""},
        {"order_type", 20},
        {"discount", "0.00"},
        {"tax", "5.00"},
        {"tax_breakdown",
            Json::array({Json {{"tax_name", "GST"}, {"tax_rate", 5}, {"tax_amount", "5.00"}}})},
        {"items",
            Json::array({Json {{"item_name", "A very long item name that wraps around"},
                {"quantity", 1}, {"total_currency_price", "100.00"}}})},
    };
    const Json tplBefore = tpl;
    const Json dataBefore = data;
    ReceiptTemplateParser parser(tpl);
    // The parser has to work on its own copy. If it kept a reference to the caller's template,
    // this edit would show up in templateList() and in the output.
    tpl[0]["text"] = "changed after the parser was made";
    const PrintElementList first = kiosktest::waitFor(parser.parseTemplate(data));
    // Parsing twice with one parser shows that the first run leaves nothing behind that alters the
    // second.
    const PrintElementList second = kiosktest::waitFor(parser.parseTemplate(data));
    QCOMPARE(data, dataBefore);
    QCOMPARE(parser.templateList(), tplBefore);
    QCOMPARE(fields(first), fields(second));
    QCOMPARE(texts(first).value(0), QString("Spice Hub"));
}

void TestReceiptTemplateParser::leavesNoWorkingKeys()
{
    // Keys with these names are stripped even when the template brings them along, and their
    // values have no effect: "_shouldRemove" does not drop the text, and "_wrapped_lines" does not
    // replace "kept" with "x".
    const Json tpl = Json::array(
        {Json {{"text", "kept"}, {"_shouldRemove", true}, {"_wrapped_lines", Json::array({"x"})}},
            Json {{"spacer", 1}, {"_tax_summary_lines", 1}, {"_aggregator_charge_lines", 1}}});
    const PrintElementList out = parse(tpl, Json::object());
    QCOMPARE(fields(out), Json::array({Json {{"text", "kept"}}, Json {{"spacer", 1}}}));
}

// A core application is enough, as QImage works without a display; the event loop it provides is
// needed for the network requests of the logo tests.
QTEST_GUILESS_MAIN(TestReceiptTemplateParser)
#include "tst_receipt_template_parser.moc"
