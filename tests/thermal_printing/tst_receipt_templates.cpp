// The built-in receipts and kitchen tickets, the kitchen ticket's title modes and the receipt
// built from a receipt template configuration.
#include "platform/prefs/preferences.h"
#include "template_test_support.h"
#include "thermal_printing/receipt/receipt_templates.h"

#include <QTemporaryDir>

using namespace template_tests;
using thermal_printing::PaperSize;
using thermal_printing::ReceiptTemplates;

namespace {

// One word per element: its text, or the key that makes its kind.
QStringList outline(const Json &tpl)
{
    // The texts come back unfilled, placeholders included, so a test can compare order and wording
    // of a whole template at once.
    QStringList out;
    for (const Json &e : tpl) {
        // An element without text is named by its first key, so the key that makes the kind has to
        // come first. The kitchen ticket's dashed line also carries a condition, yet is expected
        // as "line".
        if (e.contains("text"))
            out << QString::fromStdString(e["text"].get<std::string>());
        else
            out << QString::fromStdString(e.begin().key());
    }
    return out;
}

// Returns a pointer into `tpl`, valid only as long as that list lives and is not changed. With a
// temporary list it may be dereferenced only within the same expression. When two elements share a
// text, the first one wins; no match gives null.
const Json *elementWithText(const Json &tpl, const std::string &text)
{
    for (const Json &e : tpl) {
        if (e.contains("text") && e["text"] == text)
            return &e;
    }
    return nullptr;
}

// Finds the first element that holds item rows; the tests read its "item_format" to see the widths
// and the HSN flag. The reference points into `tpl`, so a temporary list must not be gone before
// it is read.
const Json &itemsElement(const Json &tpl)
{
    for (const Json &e : tpl) {
        if (e.contains("items"))
            return e;
    }
    // A static null value gives the function something to refer to when nothing matches; a local
    // one would leave a dangling reference.
    static const Json none;
    return none;
}

// Finds the heading row in the same way as `itemsElement`, with the same limit on how long the
// reference may be used.
const Json &columnsElement(const Json &tpl)
{
    for (const Json &e : tpl) {
        if (e.contains("columns"))
            return e;
    }
    static const Json none;
    return none;
}

// The built-in receipt as the configuration builder makes it: the same list, whose item format
// also says that HSN lines are off.
Json builtInWithHsnFlag(PaperSize paper)
{
    // `getTemplate` hands out a shared list by const reference, so the copy made here is what
    // keeps the edit below out of the built-in receipt.
    Json expected = ReceiptTemplates::getTemplate(paper);
    for (Json &e : expected) {
        if (e.contains("item_format"))
            e["item_format"]["show_hsn_tax"] = false;
    }
    return expected;
}

// Braces such as {{"show_logo", false}} turn into an object with one key, which keeps the calls
// short. The result is a list of its own, so callers may keep it or change it.
Json built(const Json &config, PaperSize paper = PaperSize::mm80)
{
    return ReceiptTemplates::buildFromConfig(config, paper);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once per
// row.
class TestReceiptTemplates : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheBuiltInReceipts();
    void makesThe58mmReceiptFromThe80mmOne();
    void sharesBuiltInListsReadOnly();
    void buildsTheKitchenTickets();
    void titlesKitchenTickets_data();
    void titlesKitchenTickets();
    void copiesKitchenTicketsOnlyWhenTitled();
    void resolvesItemRowFormats_data();
    void resolvesItemRowFormats();
    void readsStoredConfigurations_data();
    void readsStoredConfigurations();
    void readsTheConfigurationPreference();
    void buildsTheBuiltInReceiptFromDefaults_data();
    void buildsTheBuiltInReceiptFromDefaults();
    void readsFlags_data();
    void readsFlags();
    void printsCustomAddressLines();
    void dropsBlocksWhoseFlagIsOff();
    void placesTokenAndOrderType();
    void keepsThe58mmEmptyLineBeforePayment();
    void laysOutItemRowFormats_data();
    void laysOutItemRowFormats();
    void readsStrictBooleans();
    void printsHeaderAndFooter();
    void titlesConfiguredReceipts();
};

// Pins the 80 mm list by position, because other tests here address its elements by index. Adding
// or removing an element shifts those indices and also the expected counts of 47 and 48.
void TestReceiptTemplates::buildsTheBuiltInReceipts()
{
    const Json &wide = ReceiptTemplates::getTemplate(PaperSize::mm80);
    QCOMPARE(wide.size(), size_t(47));
    // The extra parentheses around the Json braces are needed: the preprocessor would otherwise
    // take the commas inside them as separators between macro arguments.
    QCOMPARE(wide.front(), (Json {{"logo", true}, {"styles", {{"align", "center"}}}}));
    QCOMPARE(wide.back(),
        (Json {
            {"text", "Thank You, Visit Again!"}, {"styles", {{"align", "center"}, {"size", 1}}}}));
    QCOMPARE(wide[1],
        (Json {{"text", "{tenant_name}"},
            {"styles", {{"align", "center"}, {"bold", true}, {"size", 2}}}}));
    QCOMPARE(wide[8],
        (Json {{"text", "Collection Code: {collection_code}"},
            {"styles", {{"align", "left"}, {"bold", true}, {"size", 1}}},
            {"condition", "{collection_code}"}}));
    QCOMPARE(wide[18],
        (Json {{"text", "{delivery_address}"},
            {"styles", {{"align", "left"}, {"size", 1}, {"word_wrap", true}}},
            {"condition", "{delivery_address}"}}));
    QCOMPARE(wide[22], Json({{"line", "dashed"}}));
    // The heading widths add up to the 48 characters of an 80 mm line: 6 + 26 + 16.
    QCOMPARE(wide[23],
        (Json {{"columns",
            Json::array({Json {{"text", "Qty"}, {"width", 6},
                             {"styles", {{"align", "left"}, {"bold", true}}}},
                Json {{"text", "Item"}, {"width", 26},
                    {"styles", {{"align", "left"}, {"bold", true}}}},
                Json {{"text", "Amount"}, {"width", 16},
                    {"styles", {{"align", "right"}, {"bold", true}}}}})}}));
    // The item rows fill the same 48 characters with another split, 4 + 32 + 12, so their columns
    // do not start where the headings do. The items list itself is empty in the template.
    QCOMPARE(wide[25],
        (Json {{"items", Json::array()},
            {"item_format",
                {{"quantity_width", 4}, {"name_width", 32}, {"amount_width", 12},
                    {"variation_indent", 4}, {"extra_indent", 2},
                    {"styles", {{"align", "left"}, {"size", 1}}}}}}));
    QCOMPARE(wide[28], Json({{"tax_summary", true}}));
    QCOMPARE(wide[29], Json({{"aggregator_charges", true}}));
    // The condition names the round-off and not the rounded total that the line prints.
    QCOMPARE(wide[38],
        (Json {{"text", "Rounded Total|{rounded_total}"},
            {"styles", {{"align", "split"}, {"bold", true}, {"size", 1}}},
            {"condition", "{round_off}"}}));
    // Starting at index 26 and taking 21 elements reaches index 46, the last of the 47, so the
    // whole lower part of the receipt is fixed in its order.
    QCOMPARE(outline(wide).mid(26, 21),
        QStringList({"line", "Subtotal|{subtotal}", "tax_summary", "aggregator_charges",
            "Delivery Fee|{delivery_fee}", "{service_charge_label}|{service_charge}",
            "{packaging_charge_label}|{packaging_charge}", "{discount_label}|{discount}",
            "Offer: {applied_offers}",
            "Loyalty Redeemed ({loyalty_points_used} pts)|-{loyalty_discount}", "line",
            "Total|{total}", "Rounded Total|{rounded_total}",
            "Advance Collected|{advance_amount_formatted}",
            "Balance Collected|{balance_paid_formatted}", "Balance Due|{balance_due_formatted}",
            "Points Earned|{loyalty_points_earned}", "{payment_status}: {payment_method}",
            "{payment_status_only}", "Order via: {aggregator_name}", "Thank You, Visit Again!"}));

    // The narrow list has one element more than the wide one, since token and order type take a
    // line each. Its other differences are checked in `makesThe58mmReceiptFromThe80mmOne`.
    const Json &narrow = ReceiptTemplates::getTemplate(PaperSize::mm58);
    QCOMPARE(narrow.size(), size_t(48));
    QCOMPARE(narrow.front(), wide.front());
    QCOMPARE(narrow.back(), wide.back());
}

void TestReceiptTemplates::makesThe58mmReceiptFromThe80mmOne()
{
    // The 58 mm list is the 80 mm list with exactly these changes.
    Json expected = ReceiptTemplates::template80mm();
    // The edits below use the indices of the 80 mm list. They replace elements or values in place,
    // so the positions hold until the insertion at the end.
    const Json left = {{"align", "left"}, {"size", 1}};
    const Json center = {{"align", "center"}, {"size", 1}};
    expected[43] = {{"text", ""}};
    expected[44] = {{"text", "Payment: {payment_status}"}, {"styles", center},
        {"condition", "{payment_status}"}};
    expected[30]["text"] = "Delivery|{delivery_fee}";
    // Quantity width stays at 4, so the item row becomes 4 + 18 + 10 = 32 characters, the width of
    // a 58 mm line.
    expected[25]["item_format"]["name_width"] = 18;
    expected[25]["item_format"]["amount_width"] = 10;
    expected[25]["item_format"]["variation_indent"] = 2;
    // The headings come to the same 32 characters: 4 + 18 + 10.
    expected[23]["columns"][0]["width"] = 4;
    expected[23]["columns"][1]["width"] = 18;
    expected[23]["columns"][2]["width"] = 10;
    expected[15]["text"] = "Customer: {customer_name}";
    expected[16]["text"] = "Phone: {customer_phone}";
    expected[9] = {{"text", "Token: {token_number}"}, {"styles", left}};
    // This insertion has to come last. It moves the elements from index 10 on by one, so an edit
    // made after it would need other indices: the payment line, for example, goes from 44 to 45.
    expected.insert(
        expected.begin() + 10, Json {{"text", "Order Type: {order_type}"}, {"styles", left}});
    const Json &narrow = ReceiptTemplates::template58mm();
    // The size is compared first because a failed QCOMPARE leaves the test, which keeps
    // `narrow[i]` within the list in the loop below.
    QCOMPARE(narrow.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(narrow[i], expected[i]);
}

// Compares addresses and not contents: repeated calls must give the very same list, so callers
// share it and have to copy before they change anything.
void TestReceiptTemplates::sharesBuiltInListsReadOnly()
{
    QCOMPARE(&ReceiptTemplates::getTemplate(PaperSize::mm80), &ReceiptTemplates::template80mm());
    QCOMPARE(&ReceiptTemplates::getTemplate(PaperSize::mm58), &ReceiptTemplates::template58mm());
    QCOMPARE(&ReceiptTemplates::getTemplate(PaperSize::mm80),
        &ReceiptTemplates::getTemplate(PaperSize::mm80));
    // Taken by value, so the edits reach only this copy. The text is changed before the erase,
    // while the title is still at index 1 behind the logo.
    Json copy = ReceiptTemplates::getTemplate(PaperSize::mm80);
    copy[1]["text"] = "changed";
    copy.erase(copy.begin());
    QCOMPARE(ReceiptTemplates::template80mm()[1]["text"], Json("{tenant_name}"));
    QCOMPARE(ReceiptTemplates::template80mm().size(), size_t(47));
}

// Both papers have the same 22 elements in the same order. Only the size of the token line and the
// widths of the heading and item rows depend on the paper.
void TestReceiptTemplates::buildsTheKitchenTickets()
{
    const Json &wide = ReceiptTemplates::kotTemplate80mm();
    const Json &narrow = ReceiptTemplates::kotTemplate58mm();
    QCOMPARE(wide.size(), size_t(22));
    QCOMPARE(narrow.size(), size_t(22));
    QCOMPARE(outline(wide),
        QStringList({"{tenant_name}", "{kot_label}", "Kitchen: {kitchen_name}", "line",
            "Token: {token_number}", "line", "Order #: {order_number}",
            "Type: {order_type}|Time: {order_time}", "Table: {table_name}", "Waiter: {waiter_name}",
            "Customer: {customer_name}", "Delivery To:", "{delivery_address}",
            "Delivery Notes: {delivery_notes}", "Order Note: {order_note}",
            "** Note: {cooking_instruction}", "line", "columns", "line", "items", "line",
            "Order via: {aggregator_name}"}));
    // The dashed line below the kitchen name carries the kitchen's condition, so the rule depends
    // on the same value as the text above it.
    QCOMPARE(wide[3], (Json {{"line", "dashed"}, {"condition", "{kitchen_name}"}}));
    QCOMPARE(wide[4]["styles"]["size"], Json(2));
    QCOMPARE(narrow[4]["styles"]["size"], Json(1));
    QCOMPARE(wide[14]["styles"],
        (Json {{"align", "left"}, {"bold", true}, {"size", 1}, {"word_wrap", true}}));
    QCOMPARE(wide[17]["columns"][1]["width"], Json(42));
    QCOMPARE(narrow[17]["columns"][0]["width"], Json(4));
    QCOMPARE(narrow[17]["columns"][1]["width"], Json(28));
    // There is no amount column on a kitchen ticket: 6 + 42 + 0 fills the 48 characters, and on 58
    // mm 4 + 28 + 0 fills 32.
    QCOMPARE(wide[19]["item_format"],
        (Json {{"quantity_width", 6}, {"name_width", 42}, {"amount_width", 0},
            {"variation_indent", 2}, {"extra_indent", 2},
            {"styles", {{"align", "left"}, {"size", 1}}}}));
    QCOMPARE(narrow[19]["item_format"]["quantity_width"], Json(4));
    QCOMPARE(narrow[19]["item_format"]["name_width"], Json(28));

    // Apart from those three changes the two papers share every element.
    Json widened = narrow;
    // The narrow ticket is given the wide values at indices 4, 17 and 19. If the lists are then
    // equal, no other element differs between the papers.
    widened[4]["styles"]["size"] = 2;
    widened[17] = wide[17];
    widened[19] = wide[19];
    QCOMPARE(widened, wide);
}

// The counts follow from the 22 elements of the built-in ticket: "none" removes the title and
// leaves 21, "branch_only" replaces it in place and stays at 22, and "business_and_branch" adds a
// line and gives 23.
void TestReceiptTemplates::titlesKitchenTickets_data()
{
    QTest::addColumn<Json>("config");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::newRow("no configuration") << Json() << "business_only" << 22 << "{tenant_name}";
    QTest::newRow("none") << Json {{"title_mode", "none"}} << "none" << 21 << "{kot_label}";
    QTest::newRow("branch only") << Json {{"title_mode", "branch_only"}} << "branch_only" << 22
                                 << "{branch_name_or_tenant}";
    QTest::newRow("business and branch") << Json {{"title_mode", "business_and_branch"}}
                                         << "business_and_branch" << 23 << "{tenant_name}";
    QTest::newRow("branch title flag")
        << Json {{"show_branch_title", true}} << "business_and_branch" << 23 << "{tenant_name}";
    // A recognized title_mode decides alone; show_branch_title is looked at only when the mode is
    // absent or not usable.
    QTest::newRow("mode wins over the flag")
        << Json {{"title_mode", "business_only"}, {"show_branch_title", true}} << "business_only"
        << 22 << "{tenant_name}";
    // The branch title flag needs a real boolean true. The text "true" does not count, unlike the
    // text "false" for the flags in `readsFlags_data`.
    QTest::newRow("flag as text") << Json {{"show_branch_title", "true"}} << "business_only" << 22
                                  << "{tenant_name}";
    // Modes are matched by exact case. "NONE" is therefore unknown and the flag decides, which
    // gives the branch line and not a ticket without a title.
    QTest::newRow("mode in capitals falls back")
        << Json {{"title_mode", "NONE"}, {"show_branch_title", true}} << "business_and_branch" << 23
        << "{tenant_name}";
    QTest::newRow("mode as number")
        << Json {{"title_mode", 3}} << "business_only" << 22 << "{tenant_name}";
}

void TestReceiptTemplates::titlesKitchenTickets()
{
    QFETCH(Json, config);
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(QString, first);
    // A null row in the table stands for no configuration at all, which is passed on as an empty
    // optional and not as a null value.
    const std::optional<Json> maybe = config.is_null() ? std::nullopt : std::optional<Json>(config);
    QCOMPARE(ReceiptTemplates::resolveTitleMode(maybe), mode);
    for (PaperSize paper : {PaperSize::mm80, PaperSize::mm58}) {
        const auto kot = ReceiptTemplates::getKotTemplate(paper, maybe);
        QCOMPARE(int(kot->size()), count);
        QCOMPARE(outline(*kot).first(), first);
        if (mode == "business_and_branch") {
            // On a kitchen ticket the branch line takes over the styles of the title above it. On
            // a receipt it is smaller than the title, as `titlesConfiguredReceipts` shows.
            const Json title = (*kot)[0];
            QCOMPARE((*kot)[1],
                (Json {{"text", "{branch_name}"}, {"styles", title["styles"]},
                    {"condition", "{branch_name}"}}));
        }
    }
}

// Without a title setting the returned pointer is the built-in ticket itself, so nothing is
// copied. Only a changed title costs a new list, made afresh on each call.
void TestReceiptTemplates::copiesKitchenTicketsOnlyWhenTitled()
{
    const Json *builtIn = &ReceiptTemplates::kotTemplate80mm();
    QCOMPARE(ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt).get(), builtIn);
    // A configuration that says nothing about the title counts as untitled too, so the footer text
    // given here does not lead to a copy.
    QCOMPARE(ReceiptTemplates::getKotTemplate(PaperSize::mm80, Json {{"custom_footer", "x"}}).get(),
        builtIn);
    const Json none = {{"title_mode", "none"}};
    const auto first = ReceiptTemplates::getKotTemplate(PaperSize::mm80, none);
    const auto second = ReceiptTemplates::getKotTemplate(PaperSize::mm80, none);
    // Both results are still held at this point, so different addresses really mean two lists; a
    // released one could have had its address used again.
    QVERIFY(first.get() != second.get());
    QVERIFY(first.get() != builtIn);
    // Removing the title from the two copies must leave the shared ticket with its title and its
    // 22 elements.
    QCOMPARE(builtIn->front()["text"], Json("{tenant_name}"));
    QCOMPARE(builtIn->size(), size_t(22));
    // A kitchen ticket with the title removed parses without a title line.
    const PrintElementList out
        = parse(*first, {{"tenant_name", "Spice Hub"}, {"token_number", "7"}});
    QVERIFY(!texts(out).contains("Spice Hub"));
    QVERIFY(texts(out).contains("Token: 7"));
}

// A format counts only if it is a text that matches exactly. Other types, capitals and a leading
// blank lead to "qty_item_amount", without trimming or folding of case.
void TestReceiptTemplates::resolvesItemRowFormats_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("format");
    QTest::newRow("absent") << Json() << "qty_item_amount";
    QTest::newRow("number") << Json(2) << "qty_item_amount";
    QTest::newRow("capitals") << Json("TWO_LINE") << "qty_item_amount";
    QTest::newRow("leading blank") << Json(" two_line") << "qty_item_amount";
    QTest::newRow("two_line") << Json("two_line") << "two_line";
    QTest::newRow("item_qty_price_amount")
        << Json("item_qty_price_amount") << "item_qty_price_amount";
    QTest::newRow("qty_item_price_amount")
        << Json("qty_item_price_amount") << "qty_item_price_amount";
    QTest::newRow("qty_item_amount") << Json("qty_item_amount") << "qty_item_amount";
}

void TestReceiptTemplates::resolvesItemRowFormats()
{
    QFETCH(Json, value);
    QFETCH(QString, format);
    // The function takes a pointer, so an absent key is passed as null. The null row of the table
    // is turned into that here.
    QCOMPARE(ReceiptTemplates::resolveItemRowFormat(value.is_null() ? nullptr : &value), format);
}

// Text counts as a configuration only if it parses to an object with at least one key. Broken
// JSON, lists, plain texts and "{}" give an empty optional, the same result as no text.
void TestReceiptTemplates::readsStoredConfigurations_data()
{
    QTest::addColumn<QString>("stored");
    // A column of its own is needed to tell a missing value from an empty text, since both rows
    // carry "" as the stored text.
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("counts");
    QTest::newRow("missing") << "" << true << false;
    QTest::newRow("empty text") << "" << false << false;
    QTest::newRow("not JSON") << "{show_logo: false" << false << false;
    QTest::newRow("a list") << "[{\"show_logo\": false}]" << false << false;
    QTest::newRow("a text") << "\"show_logo\"" << false << false;
    QTest::newRow("empty object") << "{}" << false << false;
    QTest::newRow("an option") << "{\"show_logo\": false}" << false << true;
}

void TestReceiptTemplates::readsStoredConfigurations()
{
    QFETCH(QString, stored);
    QFETCH(bool, missing);
    QFETCH(bool, counts);
    const auto config
        = ReceiptTemplates::configFromText(missing ? std::nullopt : std::optional<QString>(stored));
    QCOMPARE(config.has_value(), counts);
    if (counts)
        QCOMPARE(*config, Json({{"show_logo", false}}));
}

void TestReceiptTemplates::readsTheConfigurationPreference()
{
    // The folder is declared before the preferences and so is destroyed after them; its files are
    // removed at that moment.
    QTemporaryDir folder;
    platform::Preferences preferences(folder.filePath("prefs.json"));
    QVERIFY(!ReceiptTemplates::configFromPreferences(preferences));
    QVERIFY(preferences.setString("receipt_template_config", "{\"title_mode\": \"none\"}"));
    // With `value_or` a missing configuration fails the comparison as a null value, where
    // dereferencing an empty optional would be undefined behavior.
    QCOMPARE(ReceiptTemplates::configFromPreferences(preferences).value_or(Json()),
        Json({{"title_mode", "none"}}));
    // Only JSON text counts; an object stored as such is not the provisioned form.
    QVERIFY(preferences.set("receipt_template_config", Json {{"title_mode", "none"}}));
    QVERIFY(!ReceiptTemplates::configFromPreferences(preferences));
}

void TestReceiptTemplates::buildsTheBuiltInReceiptFromDefaults_data()
{
    QTest::addColumn<Json>("config");
    QTest::newRow("empty") << Json::object();
    // Some values here are not the defaults themselves but are read as such: null, "yes" and 1
    // leave a block on, blank texts count as not set, and the text "true" leaves the HSN lines
    // off. An unknown key changes nothing.
    QTest::newRow("every key at its default") << Json {{"show_logo", true},
        {"title_mode", "business_only"}, {"show_branch_title", false}, {"show_address", nullptr},
        {"custom_address", " \n "}, {"show_phone", "yes"}, {"show_fssai_gstin", 1},
        {"custom_header", "  "}, {"show_order_number", true}, {"show_token", true},
        {"show_order_type", true}, {"show_datetime", true}, {"show_cashier", true},
        {"show_customer", true}, {"show_order_note", true}, {"item_row_format", "qty_item_amount"},
        {"show_item_hsn_tax", "true"}, {"show_subtotal", true}, {"show_tax_detail", true},
        {"show_charges", true}, {"show_discount", true}, {"show_payment_method", true},
        {"custom_footer", nullptr}, {"unknown_key", false}};
}

void TestReceiptTemplates::buildsTheBuiltInReceiptFromDefaults()
{
    QFETCH(Json, config);
    QCOMPARE(built(config, PaperSize::mm80), builtInWithHsnFlag(PaperSize::mm80));
    QCOMPARE(built(config, PaperSize::mm58), builtInWithHsnFlag(PaperSize::mm58));
}

// Only the boolean false and the word "false" in any case turn a block off. Everything else in the
// table, such as 0, "no" or "false" with a blank next to it, leaves it on, so a malformed value
// does not make a block vanish.
void TestReceiptTemplates::readsFlags_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("logo");
    QTest::newRow("false") << Json(false) << false;
    QTest::newRow("text false") << Json("false") << false;
    QTest::newRow("text FALSE") << Json("FALSE") << false;
    QTest::newRow("text False") << Json("False") << false;
    QTest::newRow("true") << Json(true) << true;
    QTest::newRow("null") << Json() << true;
    QTest::newRow("number 0") << Json(0) << true;
    QTest::newRow("another word") << Json("no") << true;
    QTest::newRow("leading blank") << Json(" false") << true;
    QTest::newRow("trailing blank") << Json("false ") << true;
    QTest::newRow("a list") << Json::array({false}) << true;
}

void TestReceiptTemplates::readsFlags()
{
    QFETCH(Json, value);
    QFETCH(bool, logo);
    const Json tpl = built({{"show_logo", value}});
    QCOMPARE(tpl.size(), size_t(logo ? 47 : 46));
    QCOMPARE(tpl.front().contains("logo"), logo);
    // Switching the logo off may remove the first element only; the other 46 have to stay exactly
    // as they are.
    if (!logo) {
        Json expected = builtInWithHsnFlag(PaperSize::mm80);
        expected.erase(expected.begin());
        QCOMPARE(tpl, expected);
    }
}

void TestReceiptTemplates::printsCustomAddressLines()
{
    const Json center = {{"align", "center"}, {"size", 1}};
    // The text is split at line ends, each piece is trimmed and blank pieces are dropped. Three
    // lines thus become two elements at indices 2 and 3, in place of the branch address and right
    // before the phone line.
    Json tpl = built({{"custom_address", "Shop 4, MG Road\r\n   \r\n  Bengaluru 560001 "}});
    QCOMPARE(outline(tpl).mid(2, 3),
        QStringList({"Shop 4, MG Road", "Bengaluru 560001", "Phone: {branch_phone}"}));
    QCOMPARE(tpl[2], (Json {{"text", "Shop 4, MG Road"}, {"styles", center}}));
    QVERIFY(!elementWithText(tpl, "{branch_address}"));

    // At most six lines are kept: of the nine given here, 7, 8 and 9 are dropped without an error.
    const Json nine = "1\n2\n3\n4\n5\n6\n7\n8\n9";
    QCOMPARE(
        ReceiptTemplates::customAddressLines(&nine), QStringList({"1", "2", "3", "4", "5", "6"}));
    const Json blanks = "  \n \r\n ";
    QVERIFY(ReceiptTemplates::customAddressLines(&blanks).isEmpty());
    QVERIFY(ReceiptTemplates::customAddressLines(nullptr).isEmpty());
    // A custom address made only of blanks counts as not set, so the branch address comes back and
    // the block does not end up empty.
    QVERIFY(elementWithText(built({{"custom_address", "  \n "}}), "{branch_address}"));

    // Without the address block, neither the custom lines nor the branch address print.
    tpl = built({{"show_address", false}, {"custom_address", "Shop 4"}});
    QCOMPARE(outline(tpl).mid(1, 3),
        QStringList({"{tenant_name}", "Phone: {branch_phone}", "FSSAI: {food_license}"}));
}

void TestReceiptTemplates::dropsBlocksWhoseFlagIsOff()
{
    // These eleven flags remove nineteen elements, since one flag can govern several lines:
    // show_charges, for instance, takes out the delivery fee, the service charge and the packaging
    // charge. One flag is given as the text "FALSE", which also counts as off.
    const Json tpl = built({{"show_customer", false}, {"show_charges", "FALSE"},
        {"show_discount", false}, {"show_subtotal", false}, {"show_tax_detail", false},
        {"show_cashier", false}, {"show_order_note", false}, {"show_datetime", false},
        {"show_order_number", false}, {"show_phone", false}, {"show_fssai_gstin", false}});
    const QStringList words = outline(tpl);
    for (const char *gone : {"Customer Name: {customer_name}", "Customer Phone: {customer_phone}",
             "Delivery Address:", "{delivery_address}", "Delivery Notes: {delivery_notes}",
             "Delivery Fee|{delivery_fee}", "{service_charge_label}|{service_charge}",
             "{packaging_charge_label}|{packaging_charge}", "{discount_label}|{discount}",
             "Offer: {applied_offers}", "Subtotal|{subtotal}", "tax_summary",
             "Cashier: {cashier_name}", "Order Note: {order_note}", "Date: {order_time}",
             "Order #: {order_number}", "Phone: {branch_phone}", "FSSAI: {food_license}",
             "GSTIN: {tax_registration}"})
        QVERIFY2(!words.contains(gone), gone);
    // What no flag governs stays.
    for (const char *kept : {"Collection Code: {collection_code}", "** Note: {cooking_instruction}",
             "aggregator_charges",
             "Loyalty Redeemed ({loyalty_points_used} pts)|-{loyalty_discount}", "Total|{total}",
             "Order via: {aggregator_name}", "{pre_order_label}"})
        QVERIFY2(words.contains(kept), kept);
    // The nineteen elements are those listed above as gone. The count makes sure that nothing
    // beyond them was dropped, which the two loops alone would not notice.
    QCOMPARE(tpl.size(), size_t(47 - 19));
}

void TestReceiptTemplates::placesTokenAndOrderType()
{
    // Picks out elements by how their text begins, so the test sees which of the two lines are
    // left and in what order, wherever they stand in the list.
    const auto tokenLines = [](const Json &tpl) {
        QStringList out;
        for (const QString &w : outline(tpl)) {
            if (w.startsWith("Token") || w.startsWith("Order Type"))
                out << w;
        }
        return out;
    };
    // On 80 mm paper the one that stays on gets a plain line of its own, left aligned and of size
    // 1. With both off, no line is left.
    QCOMPARE(tokenLines(built({{"show_token", false}})), QStringList {"Order Type: {order_type}"});
    QCOMPARE(
        tokenLines(built({{"show_order_type", false}})), QStringList {"Token: {token_number}"});
    QVERIFY(tokenLines(built({{"show_token", false}, {"show_order_type", false}})).isEmpty());
    // The pointer leads into a temporary list. That list lives until the comparison has finished,
    // so the pointer must not be stored for later use.
    QCOMPARE(
        elementWithText(built({{"show_token", false}}), "Order Type: {order_type}")->at("styles"),
        (Json {{"align", "left"}, {"size", 1}}));
    QCOMPARE(tokenLines(built({{"show_token", false}}, PaperSize::mm58)),
        QStringList {"Order Type: {order_type}"});
    QCOMPARE(tokenLines(built({{"show_order_type", false}}, PaperSize::mm58)),
        QStringList {"Token: {token_number}"});
    QCOMPARE(tokenLines(built(Json::object(), PaperSize::mm58)),
        QStringList({"Token: {token_number}", "Order Type: {order_type}"}));
}

// On 58 mm paper the empty text before the payment line is an element of its own, which
// show_payment_method does not govern. It stays when the payment line goes; the 80 mm list has no
// such spacer.
void TestReceiptTemplates::keepsThe58mmEmptyLineBeforePayment()
{
    const Json narrow = built({{"show_payment_method", false}}, PaperSize::mm58);
    QCOMPARE(outline(narrow).mid(narrow.size() - 3),
        QStringList({"", "Order via: {aggregator_name}", "Thank You, Visit Again!"}));
    QCOMPARE(narrow[narrow.size() - 3], Json({{"text", ""}}));
    const Json wide = built({{"show_payment_method", false}}, PaperSize::mm80);
    QCOMPARE(outline(wide).mid(wide.size() - 3),
        QStringList({"Points Earned|{loyalty_points_earned}", "Order via: {aggregator_name}",
            "Thank You, Visit Again!"}));
}

void TestReceiptTemplates::laysOutItemRowFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<Json>("itemFormat");
    // Takes quantity, name, price, amount and variation indent in this order, whatever the order
    // of the printed columns. The extra indent of 2 and the HSN flag being off are the same for
    // each row.
    const auto f = [](const char *row, int q, int n, int p, int a, int v) {
        return Json {{"row_format", row}, {"quantity_width", q}, {"name_width", n},
            {"amount_width", a}, {"price_width", p}, {"variation_indent", v}, {"extra_indent", 2},
            {"styles", {{"align", "left"}, {"size", 1}}}, {"show_hsn_tax", false}};
    };
    // The widths fill the line exactly: 3 + 10 + 9 + 10 = 32 here, and 4 + 22 + 10 + 12 = 48 on
    // the wide paper.
    QTest::newRow("qty_item_price_amount 58")
        << "qty_item_price_amount" << true << QStringList {"Qty", "Item", "Price", "Amount"}
        << QList<int> {3, 10, 9, 10} << f("qty_item_price_amount", 3, 10, 9, 10, 2);
    QTest::newRow("qty_item_price_amount 80")
        << "qty_item_price_amount" << false << QStringList {"Qty", "Item", "Price", "Amount"}
        << QList<int> {4, 22, 10, 12} << f("qty_item_price_amount", 4, 22, 10, 12, 4);
    // Only the headings and their widths change places. The item format names its widths by key,
    // so it differs from the previous layout in nothing but row_format.
    QTest::newRow("item_qty_price_amount 58")
        << "item_qty_price_amount" << true << QStringList {"Item", "Qty", "Price", "Amount"}
        << QList<int> {10, 3, 9, 10} << f("item_qty_price_amount", 3, 10, 9, 10, 2);
    QTest::newRow("item_qty_price_amount 80")
        << "item_qty_price_amount" << false << QStringList {"Item", "Qty", "Price", "Amount"}
        << QList<int> {22, 4, 10, 12} << f("item_qty_price_amount", 4, 22, 10, 12, 4);
    // The Item heading spans quantity and name together: 3 + 19 = 22, and with 10 for the amount
    // that makes 32. On 80 mm it is 4 + 32 = 36, plus 12 makes 48. There is no price column, so
    // its width is 0.
    QTest::newRow("two_line 58") << "two_line" << true << QStringList {"Item", "Amount"}
                                 << QList<int> {22, 10} << f("two_line", 3, 19, 0, 10, 2);
    QTest::newRow("two_line 80") << "two_line" << false << QStringList {"Item", "Amount"}
                                 << QList<int> {36, 12} << f("two_line", 4, 32, 0, 12, 4);
}

void TestReceiptTemplates::laysOutItemRowFormats()
{
    QFETCH(QString, format);
    QFETCH(bool, narrow);
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, widths);
    QFETCH(Json, itemFormat);
    const Json tpl = built(
        {{"item_row_format", format.toStdString()}}, narrow ? PaperSize::mm58 : PaperSize::mm80);
    const Json &columns = columnsElement(tpl)["columns"];
    QStringList actualHeadings;
    QList<int> actualWidths;
    int total = 0;
    for (const Json &c : columns) {
        actualHeadings << QString::fromStdString(c["text"].get<std::string>());
        actualWidths << c["width"].get<int>();
        total += c["width"].get<int>();
        QCOMPARE(c["styles"]["bold"], Json(true));
        // Quantity is left aligned as the first column but right aligned when it follows the item
        // name. The heading has to be appended before this line, because `last()` reads it.
        const bool right = actualHeadings.last() == "Price" || actualHeadings.last() == "Amount"
            || (actualHeadings.last() == "Qty" && format == "item_qty_price_amount");
        QCOMPARE(c["styles"]["align"], Json(right ? "right" : "left"));
    }
    QCOMPARE(actualHeadings, headings);
    QCOMPARE(actualWidths, widths);
    // The headings must use up the line width exactly, 32 characters on 58 mm and 48 on 80 mm.
    QCOMPARE(total, narrow ? 32 : 48);
    QCOMPARE(itemsElement(tpl)["item_format"], itemFormat);
    // A row format rewrites the heading and item elements in place, so the list is as long as the
    // built-in one.
    QCOMPARE(tpl.size(), size_t(narrow ? 48 : 47));
}

// HSN lines are off unless the value is the boolean true. This is stricter than the flags that
// drop blocks, where anything not read as false counts as on.
void TestReceiptTemplates::readsStrictBooleans()
{
    QCOMPARE(itemsElement(built({{"show_item_hsn_tax", true}}))["item_format"]["show_hsn_tax"],
        Json(true));
    for (const Json &off : {Json("true"), Json(1), Json()})
        QCOMPARE(itemsElement(built({{"show_item_hsn_tax", off}}))["item_format"]["show_hsn_tax"],
            Json(false));
}

void TestReceiptTemplates::printsHeaderAndFooter()
{
    // Header and footer are trimmed. A footer of blanks only counts as not set, so the built-in
    // closing line stays.
    Json tpl = built({{"custom_header", "  Happy Hours 4-7 pm  "}, {"custom_footer", "   "}});
    const Json *header = elementWithText(tpl, "Happy Hours 4-7 pm");
    // Checked before the pointer is used. It also keeps the position check below honest, as
    // `indexOf` gives -1 for a text that is not there.
    QVERIFY(header);
    QCOMPARE(header->at("styles"), (Json {{"align", "center"}, {"size", 1}}));
    // The custom header stands directly above the first dashed line of the receipt.
    QCOMPARE(outline(tpl).indexOf("Happy Hours 4-7 pm") + 1, outline(tpl).indexOf("line"));
    QCOMPARE(tpl.back()["text"], Json("Thank You, Visit Again!"));

    // This assignment replaces the list that `header` points into, so that pointer must not be
    // used from here on.
    tpl = built({{"custom_footer", " See you, {customer_name}! "}});
    QCOMPARE(tpl.back(),
        (Json {{"text", "See you, {customer_name}!"},
            {"styles", {{"align", "center"}, {"size", 1}}}}));
    // Configured texts are template texts: their placeholders are filled.
    Json last = Json::array({tpl.back()});
    QCOMPARE(texts(parse(last, {{"customer_name", "Asha"}})), QStringList {"See you, Asha!"});
}

void TestReceiptTemplates::titlesConfiguredReceipts()
{
    // Without a title the address follows the logo directly; no empty line is left in its place.
    QCOMPARE(outline(built({{"title_mode", "none"}})).mid(0, 2),
        QStringList({"logo", "{branch_address}"}));
    // The branch title replaces the business name in place, so with the logo off it becomes the
    // first element.
    QCOMPARE(outline(built({{"title_mode", "branch_only"}, {"show_logo", false}})).first(),
        QString("{branch_name_or_tenant}"));
    const Json both = built({{"show_branch_title", true}});
    // The branch name goes in at index 2, after logo and title, with size 1 below the title's size
    // 2. Its condition is its own placeholder. One more element makes 48.
    QCOMPARE(both[2],
        (Json {{"text", "{branch_name}"},
            {"styles", {{"align", "center"}, {"bold", true}, {"size", 1}}},
            {"condition", "{branch_name}"}}));
    QCOMPARE(both.size(), size_t(48));
}

QTEST_GUILESS_MAIN(TestReceiptTemplates)
#include "tst_receipt_templates.moc"
