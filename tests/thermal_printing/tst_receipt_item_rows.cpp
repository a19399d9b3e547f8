// Item rows: the four row formats, wrapped names, offer tags, weights, variations, extras,
// combo choices, sweet boxes, instructions, HSN lines and the items that fail a parse.
#include "template_test_support.h"

using namespace template_tests;
using thermal_printing::ReceiptTemplateError;

namespace {

QString sp(int count)
{
    return QString(count, QLatin1Char(' '));
}

// The 80 mm receipt's item format: quantity 4, name 32, amount 12.
Json receiptFormat(Json extra = Json::object())
{
    // The columns add up to 48 characters, the full line. Keys in extra replace those set here, so
    // a test names only what it changes.
    Json f = {{"quantity_width", 4}, {"name_width", 32}, {"amount_width", 12},
        {"variation_indent", 4}, {"extra_indent", 2}};
    f.update(extra);
    return f;
}

// The 80 mm kitchen ticket's: quantity 6, name 42, no amount column.
Json kitchenFormat()
{
    return {{"quantity_width", 6}, {"name_width", 42}, {"amount_width", 0}, {"variation_indent", 2},
        {"extra_indent", 2}};
}

// Puts a single item through processItems and returns the text of its lines, so the expected lists
// below show exactly what that item prints, in order.
QStringList rows(const Json &item, const Json &format)
{
    return itemLines(ReceiptTemplateParser::processItems(Json::array({item}), format));
}

} // namespace

class TestReceiptItemRows : public QObject
{
    Q_OBJECT

private slots:
    void laysOutRowFormats_data();
    void laysOutRowFormats();
    void wrapsLongNames();
    void leavesOutCancelledItems();
    void tagsFreeAndOfferItems_data();
    void tagsFreeAndOfferItems();
    void printsWeightsInsteadOfVariations();
    void skipsRawVariationData();
    void pricesExtrasOnReceiptsOnly();
    void listsComboChoices();
    void listsSweetBoxContents();
    void fitsSweetBoxesIntoNarrowColumns();
    void printsInstructionsAndHsn();
    void keepsLinesInOrder();
    void givesEveryLineTheItemStyle();
    void failsOnWronglyShapedItems_data();
    void failsOnWronglyShapedItems();
    void worksOutUnitPrices_data();
    void worksOutUnitPrices();
};

void TestReceiptItemRows::laysOutRowFormats_data()
{
    QTest::addColumn<Json>("format");
    QTest::addColumn<QStringList>("lines");
    // The price column is taken out of the name: 4 + 22 + 10 + 12 is again 48.
    const Json priced = {{"quantity_width", 4}, {"name_width", 22}, {"price_width", 10},
        {"amount_width", 12}, {"extra_indent", 2}};
    Json qtyItemPriceAmount = priced;
    qtyItemPriceAmount["row_format"] = "qty_item_price_amount";
    Json itemQtyPriceAmount = priced;
    itemQtyPriceAmount["row_format"] = "item_qty_price_amount";
    Json twoLine = receiptFormat({{"row_format", "two_line"}, {"price_width", 0}});
    Json kitchenTwoLine = kitchenFormat();
    kitchenTwoLine["row_format"] = "two_line";

    // The 12 letters of the name are filled up to 32, and the amount is set to the right of its 12
    // columns, hence 6 spaces before 240.00.
    QTest::newRow("qty_item_amount")
        << receiptFormat() << QStringList {"2   Paneer Tikka" + sp(20) + "      240.00"};
    // The unit price is worked out from the item, 240.00 / 2, and loses its empty decimals. It
    // stands to the right in 10 columns.
    QTest::newRow("qty_item_price_amount")
        << qtyItemPriceAmount
        << QStringList {"2   Paneer Tikka" + sp(10) + "       120" + "      240.00"};
    // Behind the name the quantity is set to the right of its 4 columns; in the formats where it
    // leads the row it is set to the left.
    QTest::newRow("item_qty_price_amount")
        << itemQtyPriceAmount
        << QStringList {"Paneer Tikka" + sp(10) + "   2" + "       120" + "      240.00"};
    // The second line is filled to 36, the sum of the quantity and name columns, so the amount
    // ends at the same column as in the one-line formats.
    QTest::newRow("two_line") << twoLine
                              << QStringList {
                                     "Paneer Tikka", "  2 x 120" + sp(27) + "      240.00"};
    QTest::newRow("kitchen ticket") << kitchenFormat() << QStringList {"2     Paneer Tikka"};
    // The format asks for two_line, but an amount width of 0 overrides it.
    QTest::newRow("no amount column forces qty_item_amount")
        << kitchenTwoLine << QStringList {"2     Paneer Tikka"};
    // Format names are compared with their case, so Two_Line is not two_line and the row falls
    // back to qty_item_amount.
    QTest::newRow("unknown row format") << receiptFormat(
        {{"row_format", "Two_Line"}}) << QStringList {"2   Paneer Tikka" + sp(20) + "      240.00"};
    // Whole numbers written as text count as widths: 3 + 13 + 7 gives the 23 characters of this
    // row.
    QTest::newRow("widths as texts") << Json {{"quantity_width", "3"}, {"name_width", "13"},
        {"amount_width", "7"}} << QStringList {"2  Paneer Tikka  240.00"};
    // A fractional number type, a boolean and a word are all passed over without an error. The
    // expected row shows the defaults that step in: quantity 6, name 20, amount 10.
    QTest::newRow("unreadable widths take defaults")
        << Json {{"quantity_width", 4.0}, {"name_width", true}, {"amount_width", "wide"}}
        << QStringList {"2     Paneer Tikka" + sp(8) + "    240.00"};
}

void TestReceiptItemRows::laysOutRowFormats()
{
    QFETCH(Json, format);
    QFETCH(QStringList, lines);
    const Json item
        = {{"quantity", "2"}, {"item_name", "Paneer Tikka"}, {"total_currency_price", "240.00"}};
    QCOMPARE(rows(item, format), lines);
}

void TestReceiptItemRows::wrapsLongNames()
{
    // The first four words take 25 characters. With " Garlic" the line would be exactly 32, as
    // wide as the column, and the expected break before that word shows that a wrapped line stays
    // shorter than its column.
    const Json item = {{"quantity", 1}, {"item_name", "Paneer Butter Masala with Garlic Naan"},
        {"total_currency_price", "180.00"}};
    // The amount stands on the first line only. Further lines are indented by the quantity width,
    // 4, to stay under the name, and get no filling at the end.
    QCOMPARE(rows(item, receiptFormat()),
        QStringList({"1   Paneer Butter Masala with" + sp(7) + "      180.00", "    Garlic Naan"}));
    Json byName = receiptFormat(
        {{"row_format", "item_qty_price_amount"}, {"name_width", 22}, {"price_width", 10}});
    // With the name in front there is no quantity column to clear, so the second line starts at
    // the margin. At width 22 the break falls after "Masala", since "with" would bring the line to
    // 25.
    QCOMPARE(rows(item, byName).value(1), QString("with Garlic Naan"));
    // The short code, when there is one, is what prints.
    Json coded = item;
    coded["short_code"] = "PBM";
    QCOMPARE(rows(coded, kitchenFormat()), QStringList {"1     PBM"});
}

void TestReceiptItemRows::leavesOutCancelledItems()
{
    const auto item = [](Json status) {
        return Json {{"item_name", "Tea"}, {"kitchen_status", status}};
    };
    // Each item that is kept makes one group, so the number of groups tells how many of the five
    // statuses pass. The status is given as a number, as text and as null, because the kind of
    // value matters as well as its size.
    const Json groups = ReceiptTemplateParser::processItems(
        Json::array({item(5), item(6), item(4), item("5"), item(nullptr)}), kitchenFormat());
    QCOMPARE(groups.size(), size_t(3));
}

void TestReceiptItemRows::tagsFreeAndOfferItems_data()
{
    QTest::addColumn<Json>("item");
    QTest::addColumn<QString>("tag");
    // The tag goes by how the amount is written: 0.00 counts as free, with or without a currency
    // sign, while a bare 0 does not.
    QTest::newRow("zero amount") << Json {{"total_currency_price", "0.00"}} << "    ** FREE";
    QTest::newRow("zero with currency")
        << Json {{"total_currency_price", "₹0.00"}} << "    ** FREE";
    QTest::newRow("zero without decimals") << Json {{"total_currency_price", "0"}} << "";
    // A known offer type takes the place of the word FREE and is printed in capitals. The flag is
    // enough here, although the amount is 10.00.
    QTest::newRow("free flag with offer type") << Json {{"is_free", true}, {"offer_type", "bogo"},
        {"total_currency_price", "10.00"}} << "    ** BOGO";
    QTest::newRow("free item flag") << Json {{"is_free_item", true}} << "    ** FREE";
    // The offer text wins over FREE even when the amount is zero, so a line carries one tag and
    // not two.
    QTest::newRow("offer info") << Json {{"offer_info", "Buy 1 Get 1"},
        {"total_currency_price", "0.00"}}
                                << "    ** BUY 1 GET 1";
    QTest::newRow("offer info on a paid line") << Json {{"offer_info", "Combo deal"},
        {"total_currency_price", "99.00"}} << "    ** COMBO DEAL";
    // Only a real boolean sets the flag; the text "true" leaves the item untagged.
    QTest::newRow("free flag as text") << Json {{"is_free", "true"}} << "";
}

void TestReceiptItemRows::tagsFreeAndOfferItems()
{
    QFETCH(Json, item);
    QFETCH(QString, tag);
    item["item_name"] = "Cookie";
    // The kitchen format has no amount column, so the tag has to come from the item's data and not
    // from what is printed.
    const QStringList lines = rows(item, kitchenFormat());
    // value(1) gives an empty string when there is no second line, which matches an empty tag. The
    // size check below then tells a missing line from one that is present but empty.
    QCOMPARE(lines.value(1), tag);
    QCOMPARE(lines.size(), tag.isEmpty() ? 1 : 2);
}

void TestReceiptItemRows::printsWeightsInsteadOfVariations()
{
    const Json format = receiptFormat(
        {{"row_format", "qty_item_price_amount"}, {"name_width", 22}, {"price_width", 10}});
    Json item = {{"item_name", "Grapes"}, {"is_weight_product", true}, {"quantity", "3"},
        {"weight_info", " 0.5 kg (approx 20 pcs) "}, {"total_currency_price", "180.00"},
        {"variations", Json::array({Json {{"name", "Green"}}})}};
    // A weighed line is one piece whatever its quantity says: 3 prints as 1 and the unit price
    // stays 180 instead of 60. The variation "Green" gives way to the weight, which loses its
    // bracketed part and outer spaces.
    QCOMPARE(rows(item, format),
        QStringList({"1   Grapes" + sp(16) + "       180" + "      180.00", "    0.5 kg"}));

    // A weight text alone marks a weighed line too; text only in parentheses prints nothing.
    item.erase("is_weight_product");
    item["weight_info"] = "(about 500 g)";
    // One line means that the variation is left out too: the item still counts as weighed although
    // its weight text comes out empty.
    QCOMPARE(rows(item, format).size(), 1);
    item["weight_info"] = "1.2 kg";
    QCOMPARE(rows(item, format).value(1), QString("    1.2 kg"));
}

void TestReceiptItemRows::skipsRawVariationData()
{
    // Stored data sometimes sits where a name belongs. The entries that hold JSON, a "Variations:"
    // label, a variation_name key or braces are dropped along with the empty one. Round brackets
    // and a colon alone do not condemn a name, so "Thin (crust: crisp)" prints.
    const Json item = {{"item_name", "Pizza"},
        {"variations",
            Json::array({Json {{"name", "Large"}}, Json {{"variation_name", "Extra Hot"}},
                Json {{"name", ""}}, Json {{"name", "{\"id\":1}"}}, Json {{"name", "[1,2]"}},
                Json {{"name", "Variations: Large"}}, Json {{"name", "Has variation_name inside"}},
                Json {{"name", "a {b: c}"}}, Json {{"name", "Thin (crust: crisp)"}}})}};
    QCOMPARE(rows(item, kitchenFormat()),
        QStringList({"1     Pizza", "  - Large", "  - Extra Hot", "  - Thin (crust: crisp)"}));
}

void TestReceiptItemRows::pricesExtrasOnReceiptsOnly()
{
    const Json item = {{"item_name", "Burger"}, {"total_currency_price", "150.00"},
        {"extras",
            Json::array({Json {{"name", "Cheese"}, {"price", 20}, {"quantity", 3}},
                Json {{"name", "Dip"}, {"price", "15"}, {"quantity", "2"}},
                Json {{"name", "Salt"}, {"price", 5}, {"quantity", 1.5}},
                Json {{"name", "Mint Sauce"}, {"price", "0.00"}}, "Onion",
                Json {{"name", "Size: Large"}}, Json {{"name", "{\"a\":1}"}}, Json {{"price", 10}},
                Json {{"name", "Extras: Mayo"}},
                Json {{"name", "A very long extra name that will be cut short"}, {"price", 10}}})}};
    // An extra's amount is price times count, 20 * 3 for the cheese, and a count of 1 is not
    // written. A price of 0.00 leaves the amount out, and a "Size:" label is taken off its value.
    // The JSON text, the entry without a name and the "Extras:" label print nothing. The long name
    // is cut to 31 characters so that a space remains before the amount columns at 36.
    QCOMPARE(rows(item, receiptFormat()),
        QStringList({
            "1   Burger" + sp(26) + "      150.00",
            "  + 3 x Cheese" + sp(22) + "       60.00",
            // A count is a whole number only: the text "2" counts as 1.
            "  + Dip" + sp(29) + "       15.00",
            "  + Salt" + sp(28) + "        5.00",
            "  + Mint Sauce",
            "  + Onion",
            "  + Large",
            QString("  + A very long extra name that wil ") + "       10.00",
        }));
    // Without an amount column neither prices nor counts appear, so the cheese prints without its
    // "3 x". The long name is not cut here either, though its line comes to 49 characters.
    QCOMPARE(rows(item, kitchenFormat()),
        QStringList({"1     Burger", "  + Cheese", "  + Dip", "  + Salt", "  + Mint Sauce",
            "  + Onion", "  + Large", "  + A very long extra name that will be cut short"}));
}

void TestReceiptItemRows::listsComboChoices()
{
    // Combo groups are read leniently: the empty choice, the text "x", the group without
    // selections and the number 5 are passed over. A group without a name prints its choice alone,
    // and a variation goes in round brackets after the item.
    const Json item = {{"item_name", "Meal"},
        {"combo_groups",
            Json::array(
                {Json {{"group_name", "Drink"},
                     {"selections",
                         Json::array({Json {{"item_name", "Coke"}, {"variation_name", "500 ml"}},
                             Json {{"item_name", ""}}, "x"})}},
                    Json {{"selections", Json::array({Json {{"item_name", "Fries"}}})}},
                    Json {{"group_name", "Dessert"}}, 5})}};
    QCOMPARE(rows(item, kitchenFormat()),
        QStringList({"1     Meal", "  + Drink: Coke (500 ml)", "  + Fries"}));
}

void TestReceiptItemRows::listsSweetBoxContents()
{
    const Json item = {{"item_name", "Sweet Box"}, {"total_currency_price", "500.00"},
        {"is_sweet_box", true}, {"instruction", "Gift wrap"}, {"sweet_box_packaging_cost", 20},
        {"sweet_box_items",
            Json::array({Json {{"name", "Kaju Katli"}, {"qty", 4}},
                Json {{"name", "Laddu"}, {"qty", 2.5}, {"unit", "kg"}}, "not a map"})}};
    // Box lines start at the variation indent, 4, and end at column 48, so the quantities line up
    // on the right edge while the dashed line stops at 40. A missing unit reads "pcs". The entry
    // that is not a map is skipped, and the box's own instruction does not print.
    QCOMPARE(rows(item, receiptFormat()),
        QStringList({
            "1   Sweet Box" + sp(23) + "      500.00",
            "    " + QString(40, '-'),
            "    - Kaju Katli" + sp(27) + "4 pcs",
            "    - Laddu" + sp(31) + "2.5 kg",
            "    + Packaging" + sp(31) + "20",
        }));
    Json cents = item;
    // A whole packaging cost prints without decimals, as the 20 above; any cents bring both
    // decimals, so 12.5 becomes 12.50.
    cents["sweet_box_packaging_cost"] = 12.5;
    cents["sweet_box_items"] = Json::array({Json {{"qty", 1}}});
    QCOMPARE(rows(cents, receiptFormat()).mid(2),
        QStringList({"    - " + sp(37) + "1 pcs", "    + Packaging" + sp(28) + "12.50"}));
}

void TestReceiptItemRows::fitsSweetBoxesIntoNarrowColumns()
{
    // Box width 4 + 6 + 2 - 2 = 10: names and the packaging label are cut to the room left.
    const Json format
        = {{"quantity_width", 4}, {"name_width", 6}, {"amount_width", 2}, {"variation_indent", 2}};
    const Json item
        = {{"item_name", "Box"}, {"is_sweet_box", true}, {"sweet_box_packaging_cost", 20},
            {"sweet_box_items", Json::array({Json {{"name", "Kaju Katli"}, {"qty", 1}}})}};
    // Two characters go to the mark. Beside "1 pcs" that leaves 10 - 2 - 5 = 3 for the name, and
    // beside "20" it leaves 10 - 2 - 2 = 6 for the label.
    QCOMPARE(
        rows(item, format).mid(1), QStringList({"  ----------", "  - Kaj 1 pcs", "  + Packag 20"}));
}

void TestReceiptItemRows::printsInstructionsAndHsn()
{
    Json item = {{"item_name", "Dosa"}, {"instruction", "Less spicy\n\n  No onion  \r\nExtra hot"},
        {"hsn_sac_code", "9963"}, {"tax_label", "GST 5%"}};
    // Every line of the instruction gets its own mark; blank lines vanish and outer spaces are
    // trimmed, with \n and \r\n both ending a line. The tax fields are present but stay off the
    // ticket until the format asks for them.
    QCOMPARE(rows(item, kitchenFormat()),
        QStringList({"1     Dosa", "    ** Less spicy", "    ** No onion", "    ** Extra hot"}));
    Json withHsn = kitchenFormat();
    withHsn["show_hsn_tax"] = true;
    QCOMPARE(rows(item, withHsn).last(), QString("  HSN: 9963  GST 5%"));
    item.erase("hsn_sac_code");
    // Either part may stand alone: without the code, the tax label takes the line by itself. With
    // both gone, as checked next, no line is added and the last instruction is the end.
    QCOMPARE(rows(item, withHsn).last(), QString("  GST 5%"));
    item.erase("tax_label");
    QCOMPARE(rows(item, withHsn).last(), QString("    ** Extra hot"));
    // The switch must be a boolean. The code is put back on the item first, so its absence from
    // the output can only come from the text "true" not counting.
    withHsn["show_hsn_tax"] = "true";
    item["hsn_sac_code"] = "9963";
    QCOMPARE(rows(item, withHsn).last(), QString("    ** Extra hot"));
}

void TestReceiptItemRows::keepsLinesInOrder()
{
    // One item with nearly every kind of line fixes their order: name, amounts, offer tag,
    // variations, extras, combo choices, instruction, HSN. The indents differ on purpose, 4 for
    // the variation and 2 for the extra, as the format sets them.
    const Json item = {{"item_name", "Paneer Butter Masala with Garlic Naan"},
        {"total_currency_price", "0.00"}, {"quantity", 2}, {"hsn_sac_code", "1"},
        {"variations", Json::array({Json {{"name", "Half"}}})},
        {"extras", Json::array({Json {{"name", "Butter"}}})},
        {"combo_groups",
            Json::array({Json {{"group_name", "Side"},
                {"selections", Json::array({Json {{"item_name", "Raita"}}})}}})},
        {"instruction", "Mild"}};
    Json format = receiptFormat({{"row_format", "two_line"}, {"show_hsn_tax", true}});
    QCOMPARE(rows(item, format),
        QStringList({"Paneer Butter Masala with", "Garlic Naan",
            "  2 x 0" + sp(29) + "        0.00", "    ** FREE", "    - Half", "  + Butter",
            "  + Side: Raita", "    ** Mild", "  HSN: 1"}));
}

void TestReceiptItemRows::givesEveryLineTheItemStyle()
{
    const Json groups = ReceiptTemplateParser::processItems(
        Json::array({Json {{"item_name", "Tea"}, {"instruction", "Hot"}}}), kitchenFormat());
    // Compares the whole structure and not just the texts: one group per item, and within it each
    // line carries a full set of styles of its own, the first line and the instruction alike.
    QCOMPARE(groups,
        Json::array({Json {{"item_group",
            Json::array({Json {{"text", "1     Tea"},
                             {"styles", {{"align", "left"}, {"size", 1}, {"lineSpacing", 0}}}},
                Json {{"text", "    ** Hot"},
                    {"styles", {{"align", "left"}, {"size", 1}, {"lineSpacing", 0}}}}})}}}));
}

void TestReceiptItemRows::failsOnWronglyShapedItems_data()
{
    QTest::addColumn<Json>("item");
    QTest::addColumn<Json>("format");
    // This box is well formed, with a number for its qty, so the rows built on it fail for the
    // single thing they change.
    const Json box
        = {{"is_sweet_box", true}, {"sweet_box_items", Json::array({Json {{"qty", 1}}})}};
    QTest::newRow("item not a map") << Json("Tea") << kitchenFormat();
    QTest::newRow("variation not a map")
        << Json {{"variations", Json::array({"Large"})}} << kitchenFormat();
    // These texts are valid spellings of floating-point values, so reading them as numbers
    // succeeds and the result itself has to be checked.
    QTest::newRow("quantity not finite") << Json {{"quantity", "Infinity"}} << kitchenFormat();
    QTest::newRow("quantity NaN") << Json {{"quantity", "NaN"}} << kitchenFormat();
    // Sweet boxes are strict where extras are lenient: an extra's count of "2" is read as 1, but a
    // box quantity given as text fails the whole parse.
    QTest::newRow("sweet box qty as text")
        << Json {{"is_sweet_box", true}, {"sweet_box_items", Json::array({Json {{"qty", "2"}}})}}
        << kitchenFormat();
    Json packagingText = box;
    packagingText["sweet_box_packaging_cost"] = "20";
    QTest::newRow("packaging cost as text") << packagingText << kitchenFormat();
    // The columns add up to 2 characters, which leaves no room for the box lines.
    QTest::newRow("sweet box without width")
        << box << Json {{"quantity_width", 1}, {"name_width", 1}, {"amount_width", 0}};
    QTest::newRow("width beyond any paper") << Json::object() << Json {{"name_width", 5000}};
}

void TestReceiptItemRows::failsOnWronglyShapedItems()
{
    QFETCH(Json, item);
    QFETCH(Json, format);
    // Only the template error passes; an exception of another type fails the row just as no
    // exception does.
    QVERIFY_THROWS_EXCEPTION(
        ReceiptTemplateError, ReceiptTemplateParser::processItems(Json::array({item}), format));
}

void TestReceiptItemRows::worksOutUnitPrices_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<Json>("quantity");
    QTest::addColumn<bool>("weighed");
    QTest::addColumn<QString>("unit");
    QTest::newRow("whole") << "240.00" << Json(2) << false << "120";
    QTest::newRow("cents") << "250.50" << Json("2") << false << "125.25";
    // The quantity of 3 is ignored for a weighed item, so the amount is divided by one.
    QTest::newRow("weighed divides by one") << "180.00" << Json(3) << true << "180";
    QTest::newRow("thousands separators") << "1,200.00" << Json(4) << false << "300";
    // The full stop in "Rs." must not be read as part of the number.
    QTest::newRow("currency words") << "Rs. 99.99" << Json(1) << false << "99.99";
    // A text without digits comes back unchanged rather than as a zero price.
    QTest::newRow("no number") << "free" << Json(2) << false << "free";
    QTest::newRow("empty") << "" << Json(2) << false << "";
    // Zero, negative, unreadable and missing quantities all count as one, which also keeps the
    // division from meeting a zero.
    QTest::newRow("zero quantity") << "100" << Json(0) << false << "100";
    QTest::newRow("negative quantity") << "100" << Json(-2) << false << "100";
    QTest::newRow("unreadable quantity") << "100" << Json("two") << false << "100";
    QTest::newRow("missing quantity") << "100" << Json() << false << "100";
    QTest::newRow("fractional quantity") << "100" << Json(2.5) << false << "40";
    // The result is rounded to two decimals, so thirds do not run on.
    QTest::newRow("thirds") << "10" << Json(3) << false << "3.33";
}

void TestReceiptItemRows::worksOutUnitPrices()
{
    QFETCH(QString, amount);
    QFETCH(Json, quantity);
    QFETCH(bool, weighed);
    QFETCH(QString, unit);
    // A null in the table stands for an order without the field and is handed over as a null
    // pointer, not as a pointer to a null value.
    QCOMPARE(ReceiptTemplateParser::unitPriceText(
                 amount, quantity.is_null() ? nullptr : &quantity, weighed),
        unit);
    // Only decimals that are all zero are dropped; 120.50 keeps its last zero.
    QCOMPARE(ReceiptTemplateParser::trimWholeDecimals("120.00"), QString("120"));
    QCOMPARE(ReceiptTemplateParser::trimWholeDecimals("120.50"), QString("120.50"));
}

QTEST_GUILESS_MAIN(TestReceiptItemRows)
#include "tst_receipt_item_rows.moc"
