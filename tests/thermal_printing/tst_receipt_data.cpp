// Receipt data preparation (discounts, offers, tax summary, aggregator charges) and the
// kitchen ticket's note completion.
#include "template_test_support.h"
#include "thermal_printing/receipt/receipt_data_helper.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

using namespace template_tests;
using thermal_printing::KotNotes;
using thermal_printing::ReceiptDataHelper;

namespace {

// Builds one applied offer. A null discount leaves the discount_amount key out altogether, which
// is how the tests express an offer without savings.
Json offer(Json discount, const char *name = "Festive")
{
    Json o = {{"offer_name", name}};
    if (!discount.is_null())
        o["discount_amount"] = discount;
    return o;
}

// Builds an order line carrying a single tax. The inclusive flag belongs to the line, not to the
// tax entry, so it governs the whole breakdown.
Json taxLine(const char *name, Json rate, Json amount, bool inclusive = false)
{
    return {{"is_inclusive_tax", inclusive},
        {"tax_breakdown",
            Json::array(
                {Json {{"tax_name", name}, {"formatted_rate", rate}, {"tax_amount", amount}}})}};
}

} // namespace

// Feeds hand-built JSON orders to the static helpers and compares their results, mostly as exact
// text. Each test makes its own data, so the tests can run in any order. The last checks of two
// tests pass the prepared data on through a receipt or kitchen template, to show that the keys
// written here are the ones read there.
class TestReceiptData : public QObject
{
    Q_OBJECT

private slots:
    void addsUpDiscounts_data();
    void addsUpDiscounts();
    void captionsDiscounts_data();
    void captionsDiscounts();
    void namesAppliedOffers();
    void summarisesTaxes();
    void processesAggregatorCharges();
    void preparesReceiptData();
    void keepsChargeFieldsWithoutAggregatorCharges();
    void completesKitchenNotes();
    void completesItemInstructions();
};

// Each row gives an order and the discount text expected for it, with two decimals. Together the
// rows fix which source counts: manual discount plus offer savings, a total on the order itself,
// or a total inside offer_summary.
void TestReceiptData::addsUpDiscounts_data()
{
    QTest::addColumn<Json>("order");
    QTest::addColumn<QString>("discount");
    // Worth 50 in savings: 20 as a number and 30.00 as text. The offer without an amount and the
    // plain string add nothing and must not cause a failure.
    const Json offers = Json::array({offer(20), offer("30.00"), offer(nullptr), "x"});
    // 10 manual + 20 + 30 = 60.00.
    QTest::newRow("manual plus offer savings")
        << Json {{"discount_currency_price", "₹10.00"}, {"applied_offers", offers}} << "60.00";
    // The 15 is read as a rate, not as money, so the offers' own savings are the discount: 20 + 25
    // = 45.00. The rows test 15 and 150 but not the border between rate and amount.
    QTest::newRow("small total is a percentage") << Json {{"total_offer_discount", 15},
        {"applied_offers", Json::array({offer(20), offer(25)})}}
                                                 << "45.00";
    // With no savings to add up, the same 15 is taken as the amount after all.
    QTest::newRow("small total without savings")
        << Json {{"total_offer_discount", "15"}, {"applied_offers", Json::array({offer(nullptr)})}}
        << "15.00";
    // At 150 the total is an amount and wins over the 45 saved by the offer.
    QTest::newRow("large total stands")
        << Json {{"total_offer_discount", 150}, {"applied_offers", Json::array({offer(45)})}}
        << "150.00";
    // Without applied offers to add up, the nested total is used as an amount, although it is as
    // small as a rate could be.
    QTest::newRow("offer summary")
        << Json {{"offer_summary", {{"total_offer_discount", "25.5"}}}} << "25.50";
    QTest::newRow("offer summary without total")
        << Json {{"offer_summary", Json::object()}} << "0.00";
    // The comma is a thousands separator and has to go before the text is read as a number.
    QTest::newRow("thousands in the manual discount")
        << Json {{"discount_currency_price", "1,200.50"}} << "1200.50";
    QTest::newRow("unreadable total") << Json {{"total_offer_discount", "abc"}} << "0.00";
    QTest::newRow("nothing") << Json::object() << "0.00";
    // 0.125 has an exact binary form, so this is a true tie. Rounding half to even would give
    // 0.12; the expected 0.13 pins rounding up.
    QTest::newRow("half a cent rounds up") << Json {{"discount_currency_price", "0.125"}} << "0.13";
}

void TestReceiptData::addsUpDiscounts()
{
    QFETCH(Json, order);
    QFETCH(QString, discount);
    // The currency symbol is passed in because a manual discount may carry it, as "₹10.00" does in
    // the first row, and it must not stop the number from being read.
    QCOMPARE(ReceiptDataHelper::calculateTotalDiscount("₹", order), discount);
}

// A membership plan name takes precedence over the plain captions. The rate appears only when the
// type is a percentage and there is a value to show; otherwise a plan falls back to
// "(Membership)".
void TestReceiptData::captionsDiscounts_data()
{
    QTest::addColumn<Json>("order");
    QTest::addColumn<QString>("label");
    QTest::newRow("plan percentage") << Json {{"membership_plan_name", "Gold"},
        {"discount_type", "percentage"}, {"discount_value", 10}}
                                     << "Gold (10% off)";
    // Whole rates print without decimals and others with two, so 10 gives "10%" and 12.5 gives
    // "12.50%".
    QTest::newRow("plan fractional percentage") << Json {{"membership_plan_name", "Gold"},
        {"discount_type", "percentage"}, {"discount_value", "12.5"}}
                                                << "Gold (12.50% off)";
    QTest::newRow("plan without value") << Json {{"membership_plan_name", "Gold"},
        {"discount_type", "percentage"}} << "Gold (Membership)";
    QTest::newRow("plan fixed") << Json {{"membership_plan_name", "Gold"},
        {"discount_type", "fixed"}, {"discount_value", 50}}
                                << "Gold (Membership)";
    // A floating point 5.0 still counts as whole and prints as "5%".
    QTest::newRow("percentage") << Json {{"discount_type", "percentage"}, {"discount_value", 5.0}}
                                << "% Discount (5%)";
    // A zero rate drops the bracket instead of printing "(0%)".
    QTest::newRow("percentage zero")
        << Json {{"discount_type", "percentage"}, {"discount_value", 0}} << "% Discount";
    QTest::newRow("fixed") << Json {{"discount_type", "fixed"}} << "FLAT Discount";
    QTest::newRow("fixed amount") << Json {{"discount_type", "fixed_amount"}} << "FLAT Discount";
    QTest::newRow("other") << Json {{"discount_type", "coupon"}} << "Discount";
    QTest::newRow("nothing") << Json::object() << "Discount";
}

void TestReceiptData::captionsDiscounts()
{
    QFETCH(Json, order);
    QFETCH(QString, label);
    QCOMPARE(ReceiptDataHelper::formatDiscountLabel(order), label);
}

void TestReceiptData::namesAppliedOffers()
{
    // Starts with the top-level name "Festive" and then gets another one in offer_details. The
    // expected text below shows that the nested name wins.
    Json named = offer(nullptr);
    named["offer_details"] = {{"offer_name", "Diwali Special"}};
    named["discount_amount"] = "25";
    named["discount_amount_formatted"] = "25.00";
    Json withFreeItems = offer(40, "Buy 1 Get 1");
    withFreeItems["free_items"] = Json::array({Json {{"item_name", "Tea"}}});
    const Json order = {{"applied_offers",
        Json::array({offer(12.5, "Weekend"), named, offer(10, "Offer"), offer(10, "OFFER"),
            withFreeItems, offer(0, "Nothing"), offer(10, ""), 7})}};
    // Two of the eight entries survive. Left out are the placeholder name "Offer" in either letter
    // case, the offer with free items, the zero discount, the empty name and the bare number.
    QCOMPARE(ReceiptDataHelper::extractAppliedOfferNames(order),
        QString("Weekend - 12.50, Diwali Special - 25.00"));
    QCOMPARE(ReceiptDataHelper::shouldShowOffers(order), QString("yes"));

    // Here each entry falls to one of those rules, so the names are empty and the flag is an empty
    // string, not "no".
    const Json none
        = {{"applied_offers", Json::array({offer(10, "Offer"), withFreeItems, offer(0)})}};
    QCOMPARE(ReceiptDataHelper::extractAppliedOfferNames(none), QString());
    QCOMPARE(ReceiptDataHelper::shouldShowOffers(none), QString());
    // A value of the wrong type counts as having no offers.
    QCOMPARE(ReceiptDataHelper::extractAppliedOfferNames({{"applied_offers", "x"}}), QString());
}

void TestReceiptData::summarisesTaxes()
{
    // This line has no inclusive flag and counts as exclusive. Its first tax has a plain number as
    // rate, which gains a percent sign, and its second has none, which becomes an empty string.
    Json rated = {{"tax_breakdown",
        Json::array({Json {{"tax_name", "VAT"}, {"tax_rate", 5}, {"tax_amount", "2.25"}},
            Json {{"tax_name", "Cess"}, {"tax_amount", 1}}})}};
    const Json order = {{"items",
        Json::array({taxLine("CGST", "2.5%", 3), taxLine("SGST", "2.5%", "3.00"),
            taxLine("CGST", "2.5%", 4.5), taxLine("CGST", "2.5%", 100, true),
            taxLine("CGST", "5%", 1), taxLine("Zero", "0%", "0.00"), rated, "not a line"})}};
    // Taxes are grouped by name and rate together, in the order they first appear. CGST at 2.5%
    // gives 3 + 4.5 = 7.50: the 100 is left out because its line is tax inclusive, and the 1 at 5%
    // forms a group of its own. The zero tax and the string entry leave no row.
    QCOMPARE(ReceiptDataHelper::aggregateTaxSummary(order),
        Json::array({Json {{"tax_name", "CGST"}, {"tax_rate", "2.5%"}, {"tax_amount", "7.50"}},
            Json {{"tax_name", "SGST"}, {"tax_rate", "2.5%"}, {"tax_amount", "3.00"}},
            Json {{"tax_name", "CGST"}, {"tax_rate", "5%"}, {"tax_amount", "1.00"}},
            Json {{"tax_name", "VAT"}, {"tax_rate", "5%"}, {"tax_amount", "2.25"}},
            Json {{"tax_name", "Cess"}, {"tax_rate", ""}, {"tax_amount", "1.00"}}}));
    QCOMPARE(ReceiptDataHelper::aggregateTaxSummary(Json::object()), Json::array());
}

// Charges with a zero or unreadable value, and entries that are not maps, are dropped. A charge
// without a title is called "Charge", and a zero tax leaves out the tax_amount key instead of
// printing 0.00.
void TestReceiptData::processesAggregatorCharges()
{
    const Json order = {{"aggregator_charges",
        Json::array({Json {{"title", "Delivery"}, {"value", "40"}, {"tax_amount", 2}},
            Json {{"title", "Platform fee"}, {"value", 5.5}, {"value_formatted", "5.50"},
                {"tax_amount", "0.99"}, {"tax_amount_formatted", "0.99"}},
            Json {{"value", 10}, {"tax_amount", 0}}, Json {{"title", "Free"}, {"value", 0}},
            Json {{"title", "Odd"}, {"value", "n/a"}}, 3})}};
    QCOMPARE(ReceiptDataHelper::processAggregatorCharges(order),
        Json::array({Json {{"title", "Delivery"}, {"amount", "40.00"}, {"tax_amount", "2.00"}},
            Json {{"title", "Platform fee"}, {"amount", "5.50"}, {"tax_amount", "0.99"}},
            Json {{"title", "Charge"}, {"amount", "10.00"}}}));
}

void TestReceiptData::preparesReceiptData()
{
    const Json order
        = {{"order_number", "A-17"}, {"delivery_fee", "30.00"}, {"service_charge", "5.00"},
            {"packaging_charge", "10.00"}, {"packaging_charge_label", "Packaging Charge"},
            {"discount_currency_price", "10"}, {"applied_offers", Json::array({offer(20)})},
            {"items", Json::array({taxLine("GST", "5%", 5)})},
            {"aggregator_charges", Json::array({Json {{"title", "Delivery"}, {"value", 30}}})}};
    // A copy to compare with afterwards: the preparation must return a new map and leave the
    // caller's order as it was.
    const Json before = order;
    const Json prepared = ReceiptDataHelper::prepareReceiptData(order, "₹");
    QCOMPARE(order, before);
    QCOMPARE(prepared["order_number"], Json("A-17"));
    // 10 manual + 20 from the offer = 30.00.
    QCOMPARE(prepared["discount"], Json("30.00"));
    QCOMPARE(prepared["discount_label"], Json("Discount"));
    QCOMPARE(prepared["applied_offers"], Json("Festive - 20.00"));
    QCOMPARE(prepared["applied_offers_show"], Json("yes"));
    QCOMPARE(prepared["tax_summary"].size(), size_t(1));
    QCOMPARE(prepared["aggregator_charges_processed"],
        Json::array({Json {{"title", "Delivery"}, {"amount", "30.00"}}}));
    // Once there are processed charges, the order's own charge fields are blanked, so that the
    // delivery fee of 30 does not count both as a field and as a charge. They are set to empty
    // strings rather than removed, and service_charge_label appears although the order never had
    // it.
    for (const char *emptied : {"delivery_fee", "service_charge", "service_charge_label",
             "packaging_charge", "packaging_charge_label"})
        QCOMPARE(prepared[emptied], Json(""));

    // Checkout reads only the derived fields: they are the prepared map's own, key for key, and
    // the rest of the prepared map is the order.
    const Json fields = ReceiptDataHelper::preparedFields(order, "₹");
    Json merged = order;
    for (const auto &[key, value] : fields.items()) {
        QCOMPARE(prepared[key], value);
        merged[key] = value;
    }
    QCOMPARE(merged, prepared);
    // The derived set holds no plain copies of order fields such as the number; a caller merges it
    // over the order, as the loop above does.
    QVERIFY(!fields.contains("order_number"));

    // The prepared map prints its tax summary and charges through the receipt template.
    Json data = prepared;
    data["tax"] = "5.00";
    const PrintElementList out = parse(
        Json::array({Json {{"tax_summary", true}}, Json {{"aggregator_charges", true}}}), data);
    QCOMPARE(texts(out), QStringList({"GST 5%|5.00", "Delivery|30.00"}));
}

// The only charge has the value 0 and is dropped, which leaves no processed charges. The order's
// own delivery fee must then stay, or it would vanish from the receipt, and no blank charge fields
// are added.
void TestReceiptData::keepsChargeFieldsWithoutAggregatorCharges()
{
    const Json order = {{"delivery_fee", "30.00"},
        {"aggregator_charges", Json::array({Json {{"title", "Delivery"}, {"value", 0}}})}};
    const Json prepared = ReceiptDataHelper::prepareReceiptData(order, "₹");
    QCOMPARE(prepared["delivery_fee"], Json("30.00"));
    QVERIFY(!prepared.contains("aggregator_charges_processed"));
    QVERIFY(!prepared.contains("service_charge"));
    QCOMPARE(prepared["applied_offers_show"], Json(""));
}

void TestReceiptData::completesKitchenNotes()
{
    // A blank order_note is filled from the first usable alternative, here customerNote, which
    // goes ahead of order_notes, and the text is trimmed. The plural cooking_instructions fills
    // the singular key.
    Json map = {{"order_note", ""}, {"customerNote", "  Extra napkins"},
        {"cooking_instructions", " Less oil "}, {"order_notes", "ignored"}};
    Json &same = KotNotes::ensure(map);
    // The map is completed in place and handed back by reference, so a caller that needs the
    // original must copy it first.
    QCOMPARE(&same, &map);
    QCOMPARE(map["order_note"], Json("Extra napkins"));
    QCOMPARE(map["cooking_instruction"], Json("Less oil"));

    // A note that already has text is not replaced by an alternative.
    Json kept = {{"order_note", "Ring the bell"}, {"customer_note", "other"}};
    KotNotes::ensure(kept);
    QCOMPARE(kept["order_note"], Json("Ring the bell"));

    Json none = {{"order_note", "  "}, {"customer_note", nullptr}};
    KotNotes::ensure(none);
    // With nothing usable to fill in, the map stays exactly as it was: the blank note is not
    // trimmed and no key is added.
    QCOMPARE(none, (Json {{"order_note", "  "}, {"customer_note", nullptr}}));

    // A number is accepted as a note and stored as text.
    Json numeric = {{"order_notes", 42}};
    KotNotes::ensure(numeric);
    QCOMPARE(numeric["order_note"], Json("42"));
}

// Completes instructions in both item lists, items and order_items. An existing instruction is
// kept, a blank or absent one is taken from item_note or special_instructions, and an entry that
// is not a map passes through unchanged.
void TestReceiptData::completesItemInstructions()
{
    const Json original
        = {{"items",
               Json::array(
                   {Json {{"item_name", "Dosa"}, {"instruction", ""}, {"item_note", " No ghee "}},
                       Json {{"item_name", "Vada"}, {"instruction", "Crisp"}, {"note", "ignored"}},
                       "not a map"})},
            {"order_items", Json::array({Json {{"special_instructions", "Hot"}}})}};
    Json copy = original;
    KotNotes::ensure(copy);
    QCOMPARE(copy["items"][0]["instruction"], Json("No ghee"));
    QCOMPARE(copy["items"][1]["instruction"], Json("Crisp"));
    QCOMPARE(copy["items"][2], Json("not a map"));
    QCOMPARE(copy["order_items"][0]["instruction"], Json("Hot"));
    // The completion wrote to the copy alone; JSON values are copied deeply, nested items
    // included.
    QCOMPARE(original["items"][0]["instruction"], Json(""));

    // The completed instruction reaches the kitchen ticket.
    copy["items"].erase(2);
    const PrintElementList out = parse(*thermal_printing::ReceiptTemplates::getKotTemplate(
                                           thermal_printing::PaperSize::mm80, std::nullopt),
        copy);
    QStringList lines;
    for (const auto &e : out) {
        // Picks out the printed element that carries the item list; if there were several, the
        // last one would count.
        if (e.fields.contains("items") && e.fields["items"].is_array())
            lines = itemLines(e.fields["items"]);
    }
    // Only the first item is compared. It has no quantity in the data and prints as 1, with the
    // completed note on the line below.
    QCOMPARE(lines.mid(0, 2), QStringList({"1     Dosa", "    ** No ghee"}));
}

QTEST_GUILESS_MAIN(TestReceiptData)
#include "tst_receipt_data.moc"
