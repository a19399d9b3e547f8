// The receipt and kitchen-ticket data of a paid order: the text helpers, the receipt fields
// completed from the posted body, the order number and the tax breakdown.
#include "corvantakiosk/utils/display_order_number.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/view_models/payment_controller.h"

#include "core_package/json/json_value.h"
#include "thermal_printing/receipt/receipt_data_helper.h"

#include <QFile>

#include <QTest>

using namespace corvanta;
using Json = core::json::Json;

// Json compares through its own equality; a failure shows both values.
#define QCOMPARE_JSON(actual, expected)                                                            \
    do {                                                                                           \
        const Json actualJson_ = (actual);                                                         \
        const Json expectedJson_ = (expected);                                                     \
        QVERIFY2(actualJson_ == expectedJson_,                                                     \
            (actualJson_.dump() + " != " + expectedJson_.dump()).c_str());                         \
    } while (false)

// Makes Json a Qt meta type, which QTest::addColumn and QFETCH need for the Json columns below. It
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Json)

namespace {

// Builds a Json from a raw string literal, so a row can hold a whole order as it would travel.
Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

// Each slot whose name ends in _data fills the rows for the slot of the same name without that
// ending, which then runs once per row. The functions under test are called as statics or free
// functions, so no controller, service registry or back-office has to be set up.
class TestOrderReceiptData : public QObject
{
    Q_OBJECT

private slots:
    // The order type arrives as a code or as free text. The code 20 gives "Dine In", and the text
    // "5" is read as a code too and gives "Delivery". A code without a name, such as 7, comes
    // through as its own digits.
    void orderTypeText_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("TAKEAWAY") << Json("TAKEAWAY") << "Takeaway";
        QTest::newRow("Dine-in") << Json("Dine-in") << "Dine In";
        QTest::newRow("7") << Json(7) << "7";
        QTest::newRow("missing") << Json() << "Unknown";
        // The text holds both "Takeaway" and "POS", and the take-away name has to win, so the
        // order in which the texts are tested matters.
        QTest::newRow("first test wins") << Json("Takeaway POS") << "Takeaway";
        QTest::newRow("20") << Json(20) << "Dine In";
        QTest::newRow("5 text") << Json("5") << "Delivery";
    }
    void orderTypeText()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        // The null Json of the "missing" row is turned into a null pointer here, so this checks an
        // absent field and not a field that holds null.
        QCOMPARE(PaymentController::_getOrderTypeText(value.is_null() ? nullptr : &value), text);
    }

    // Codes 5 and 20 both mean paid, 15 failed and 10 pending, and a code written as text counts
    // like the number. Unreadable text and a null value fall back to "PENDING", so an order is not
    // printed as paid on a value that cannot be read.
    void paymentStatusText_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("abc") << Json("abc") << "PENDING";
        QTest::newRow("20") << Json(20) << "PAID";
        QTest::newRow("text 15") << Json("15") << "FAILED";
        QTest::newRow("10") << Json(10) << "PENDING";
        QTest::newRow("5") << Json(5) << "PAID";
        QTest::newRow("missing") << Json() << "PENDING";
    }
    void paymentStatusText()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        // The pointer is passed even for the null Json, so the "missing" row covers a field that
        // is present but null.
        QCOMPARE(PaymentController::_getPaymentStatusText(&value), text);
    }

    // The percent sign depends on the tax type: the numbers 10 and 1 get it, 20 does not, and the
    // text "10" does not count as the number 10. Trailing zeros go, so 12.50 becomes "12.5%". An
    // unreadable rate prints as "0%", while a null rate gives an empty text.
    void taxRateText_data()
    {
        QTest::addColumn<Json>("rate");
        QTest::addColumn<Json>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("5.00 percent") << Json(5.0) << Json(10) << "5%";
        QTest::newRow("12.50 type 1") << Json("12.50") << Json(1) << "12.5%";
        QTest::newRow("type as text") << Json(2.5) << Json("10") << "2.5";
        QTest::newRow("fixed") << Json(0) << Json(20) << "0";
        QTest::newRow("unreadable") << Json("abc") << Json(10) << "0%";
        QTest::newRow("missing rate") << Json() << Json(10) << "";
    }
    void taxRateText()
    {
        QFETCH(Json, rate);
        QFETCH(Json, type);
        QFETCH(QString, text);
        QCOMPARE(PaymentController::_formatTaxRate(&rate, &type), text);
    }

    void smallTextHelpers()
    {
        // The time is cut out of the text and not converted: "09:05 PM" keeps 09:05 without its
        // marker, "9:05" gets no leading zero, and "14:35:20" loses its seconds.
        const Json nine("09:05 PM");
        const Json short_("9:05");
        const Json full("14:35:20");
        QCOMPARE(PaymentController::_extractTimeOnly(&nine), QStringLiteral("09:05"));
        QCOMPARE(PaymentController::_extractTimeOnly(&short_), QStringLiteral("9:05"));
        QCOMPARE(PaymentController::_extractTimeOnly(&full), QStringLiteral("14:35"));
        // Currency sign, space and comma go and the digits close up, so "₹ 1,25.5" becomes
        // "125.5". The result is not padded to two decimals, yet an absent value becomes "0.00".
        QCOMPARE(PaymentController::_cleanCurrencyValue(QStringLiteral("₹ 1,25.5")),
            QStringLiteral("125.5"));
        QCOMPARE(PaymentController::_cleanCurrencyValue(std::nullopt), QStringLiteral("0.00"));
        // The comma and space after the weight go with it, so the remaining instruction starts at
        // its first word.
        QCOMPARE(PaymentController::_stripWeightFromInstruction(
                     QStringLiteral("Weight: 1.5 kg, extra spicy")),
            QStringLiteral("extra spicy"));
        QCOMPARE(KioskReceiptFields::clean(QStringLiteral("₹ 12.50")), QStringLiteral("12.50"));
        // The minus sign stands before the currency sign and must survive its removal, or a
        // negative round-off would print as a positive one.
        QCOMPARE(KioskReceiptFields::clean(QStringLiteral("-₹3")), QStringLiteral("-3"));
        QCOMPARE(KioskReceiptFields::clean(QStringLiteral("  ")), QStringLiteral("0.00"));
        // Text that is no number after cleaning, here with two decimal points, becomes "0.00" like
        // blank text and is not passed on to the receipt.
        QCOMPARE(KioskReceiptFields::clean(QStringLiteral("1.2.3")), QStringLiteral("0.00"));
    }

    // The rows follow the order of preference: a display number wins over the local number, and
    // the local number over the serial number. The first four rows carry the serial "S1" to show
    // that it is ignored while one of the others is filled.
    void orderNumber_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("number");
        QTest::newRow("display trimmed") << "POS-3-K1-0042"
                                         << "S1"
                                         << " 17 "
                                         << "17";
        // The four parts give "1", then the third part "K1", then the last part at three digits:
        // 0042 becomes 042, which makes 1K1042.
        QTest::newRow("local padded") << "POS-3-K1-0042"
                                      << "S1"
                                      << ""
                                      << "1K1042";
        // A short last part is filled up with zeros to three digits, so 7 becomes 007.
        QTest::newRow("local short") << "POS-12-K3-7"
                                     << "S1"
                                     << ""
                                     << "1K3007";
        // A last part with a letter is no number, so it is not padded; it is put in upper case
        // instead, and 7b becomes 7B.
        QTest::newRow("local letters") << "POS-12-K3-7b"
                                       << "S1"
                                       << ""
                                       << "1K37B";
        // With three parts there is no kiosk part to insert, and the last part follows the 1
        // without padding: POS-12-5 gives 15.
        QTest::newRow("three parts") << "POS-12-5"
                                     << ""
                                     << ""
                                     << "15";
        // With two parts the whole local number is kept behind the 1.
        QTest::newRow("two parts") << "POS-12"
                                   << ""
                                   << ""
                                   << "1POS-12";
        // The serial number is the last resort. It is trimmed and gets no 1 in front.
        QTest::newRow("serial") << ""
                                << " K-1001 "
                                << ""
                                << "K-1001";
    }
    void orderNumber()
    {
        QFETCH(QString, local);
        QFETCH(QString, serial);
        QFETCH(QString, display);
        QFETCH(QString, number);
        // All three arguments are QStrings here, so a swapped pair would still compile; the order
        // is local, serial, display.
        QCOMPARE(displayOrderNumber(local, serial, display), number);
    }

    void receiptCompletesRoundingAndPackagingFromTheBody()
    {
        // The record holds a zero round-off, a zero packaging charge and a rounded total of
        // 249.60. The posted body below replaces all three, so it wins over a filled record value
        // as well as over a zero.
        const Json order = parsed(R"({"round_off_currency_price": "0.00",
            "rounded_total_currency_price": "249.60", "packaging_charge_currency_price": "₹0.00"})");
        // The body uses other names and types than the record: packing_charges is the number 15
        // here and becomes packaging_charge_currency_price "15.00", and round_off 0.4 becomes
        // "0.40". The instruction is trimmed on the way.
        const Json body = parsed(
            R"({"round_off": 0.4, "rounded_total": "250.0", "packing_charges": 15,
                "cooking_instruction": "  less oil "})");
        const Json done = KioskReceiptFields::completeFromPayload(order, body);
        QCOMPARE_JSON(done["round_off_currency_price"], Json("0.40"));
        QCOMPARE_JSON(done["rounded_total_currency_price"], Json("250.00"));
        QCOMPARE_JSON(done["packaging_charge_currency_price"], Json("15.00"));
        QCOMPARE_JSON(done["cooking_instruction"], Json("less oil"));
        // Without a posted body the record has to come back untouched, with "₹0.00" still in its
        // currency form.
        QCOMPARE_JSON(KioskReceiptFields::completeFromPayload(order, std::nullopt), order);
        QCOMPARE_JSON(KioskReceiptFields::packagingFields(done)["packaging_charge_label"],
            Json("Packaging Charge"));
    }

    // A combined tax is split among its parts in whole paise, the last part taking what is
    // left, so the printed parts add up to the item's tax.
    void combinedTaxSplitKeepsEveryPaisa_data()
    {
        QTest::addColumn<Json>("order");
        QTest::addColumn<Json>("breakdown");
        // Each item's 10.00 is split into 5.00 and 5.00, and equal names are added up over the
        // items, so CGST and SGST end at 10.00 each. The rate is shared as well, 5 / 2 = 2.5. The
        // second item gives its rate as text and its amount with a currency sign, which must make
        // no difference.
        QTest::newRow("two items, even") << parsed(R"({"order_items": [
                {"tax_name": "CGST + SGST", "tax_rate": 5, "tax_type": 10, "tax_currency_amount": "10.00"},
                {"tax_name": "CGST + SGST", "tax_rate": "5", "tax_type": 10, "tax_currency_amount": "₹10.00"}]})")
                                         << parsed(R"([
                {"tax_name": "CGST", "tax_rate": 2.5, "formatted_rate": "2.5%", "tax_amount": 10.0,
                 "tax_amount_formatted": "10.00", "tax_type": 10},
                {"tax_name": "SGST", "tax_rate": 2.5, "formatted_rate": "2.5%", "tax_amount": 10.0,
                 "tax_amount_formatted": "10.00", "tax_type": 10}])");
        // 0.25 is 25 paise, and half of that is 12.5. The first part is rounded to 13 paise and
        // the last takes the remaining 12, so the sum stays 0.25. Rounding both halves alike would
        // print 0.26.
        QTest::newRow("odd paisa") << parsed(R"({"order_items": [
                {"tax_name": "CGST + SGST", "tax_rate": 5, "tax_type": 10, "tax_currency_amount": "0.25"}]})")
                                   << parsed(R"([
                {"tax_name": "CGST", "tax_rate": 2.5, "formatted_rate": "2.5%", "tax_amount": 0.13,
                 "tax_amount_formatted": "0.13", "tax_type": 10},
                {"tax_name": "SGST", "tax_rate": 2.5, "formatted_rate": "2.5%", "tax_amount": 0.12,
                 "tax_amount_formatted": "0.12", "tax_type": 10}])");
        // 100 paise over three parts give 33 and 33, and the last part takes 34. The names are
        // split at the plus sign with or without spaces around it, and tax type 20 prints the rate
        // without a percent sign.
        QTest::newRow("three parts") << parsed(R"({"order_items": [
                {"tax_name": "A+B+C", "tax_rate": 3, "tax_type": 20, "tax_currency_amount": "1.00"}]})")
                                     << parsed(R"([
                {"tax_name": "A", "tax_rate": 1.0, "formatted_rate": "1", "tax_amount": 0.33,
                 "tax_amount_formatted": "0.33", "tax_type": 20},
                {"tax_name": "B", "tax_rate": 1.0, "formatted_rate": "1", "tax_amount": 0.33,
                 "tax_amount_formatted": "0.33", "tax_type": 20},
                {"tax_name": "C", "tax_rate": 1.0, "formatted_rate": "1", "tax_amount": 0.34,
                 "tax_amount_formatted": "0.34", "tax_type": 20}])");
        // Once the order has its own tax_breakdown, the item's VAT of 3.00 does not appear. The
        // entry is reshaped to the same keys as a computed one, with "₹ 7.50" cleaned to "7.50".
        QTest::newRow("order-level list wins over item fields")
            << parsed(R"({"order_items": [{"tax_name": "VAT", "tax_currency_amount": "3.00"}],
                "tax_breakdown": [{"tax_name": "GST", "tax_rate": 5, "tax_type": 1,
                                   "tax_amount": 7.5, "tax_currency_amount": "₹ 7.50"}]})")
            << parsed(R"([{"tax_name": "GST", "tax_rate": 5, "formatted_rate": "5%",
                "tax_amount": 7.5, "tax_amount_formatted": "7.50", "tax_type": 1}])");
    }
    void combinedTaxSplitKeepsEveryPaisa()
    {
        QFETCH(Json, order);
        QFETCH(Json, breakdown);
        const Json actual = PaymentController::_taxBreakdown(order);
        QVERIFY2(actual == breakdown, actual.dump().c_str());
    }

    void receiptAndKitchenMapsOfAnOrder()
    {
        // The order gathers the cases the two maps treat differently: a custom_price variation, a
        // combo selection, an item priced at zero and a free item that comes from an offer.
        const Json order = parsed(R"({
            "order_serial_no": "K-1001", "local_order_number": "POS-3-K1-0042", "token": 7,
            "order_type": 20, "order_date": "2026-12-14", "order_time": "14:35:20",
            "seat_display": "Screen 2 B4", "branch": {"name": "MG Road", "phone": "+91 80"},
            "cooking_instruction": "less oil", "customer_note": "",
            "subtotal_currency_price": "₹480.00", "total_tax_currency_price": "₹24.00",
            "total_currency_price": "₹504.00", "payment_status": 5,
            "order_items": [
              {"quantity": 2, "item_name": "Paneer Tikka", "short_code": "PT",
               "item_variations": [{"variation_name": "Size", "name": "Full"},
                                   {"variation_name": "custom_price", "name": "240"}],
               "item_extras": [{"name": "Mint dip", "price": "₹20.00"}],
               "combo_groups": [{"selections": [{"item_name": "Cola", "variation_name": "Small"}]}],
               "instruction": "", "total_currency_price": "₹504.00",
               "tax_name": "CGST + SGST", "tax_rate": 5, "tax_type": 10, "tax_currency_amount": "₹24.00"},
              {"quantity": 1, "item_name": "Water", "total_currency_price": "₹0"}],
            "applied_offers": [{"offer_name": "Combo Treat", "offer_details": {},
                                "free_items": [{"item_name": "Cola", "quantity": 2}]}]})");
        // The fields are the tenant name, the logo, the food licence number and the tax
        // registration number. The absent logo must come out as a null logo_url, not as a missing
        // key.
        const PaymentController::ReceiptContext context {
            QStringLiteral("Harbour"), std::nullopt, QStringLiteral("FL1"), QStringLiteral("29AB")};
        // The last argument carries the discount and offer fields that the map takes over, written
        // by hand here. The golden receipt test below gets them from prepareReceiptData.
        const Json receipt = PaymentController::receiptDataMap(order, context,
            parsed(R"({"discount": "0.00", "discount_label": "Discount", "applied_offers": "",
                       "applied_offers_show": ""})"));
        QStringList keys;
        for (const auto &entry : receipt.items())
            keys << QString::fromStdString(entry.key());
        // A field added to or removed from the receipt changes this count. The two checks after it
        // rely on the map keeping its keys in insertion order; sorted by name, order_note would
        // come before tenant_name.
        QCOMPARE(keys.size(), 37);
        QCOMPARE(keys.first(), QStringLiteral("tenant_name"));
        QCOMPARE(keys.last(), QStringLiteral("order_note"));
        // The order has no display number, so the local number POS-3-K1-0042 is used and the
        // serial K-1001 is not.
        QCOMPARE_JSON(receipt["order_number"], Json("1K1042"));
        QCOMPARE_JSON(receipt["order_type"], Json("Dine In"));
        QCOMPARE_JSON(receipt["order_time"], Json("2026-12-14 14:35:20"));
        // The order names no user, so the receipt falls back to "Guest".
        QCOMPARE_JSON(receipt["customer_name"], Json("Guest"));
        QCOMPARE_JSON(receipt["tax_registration"], Json("29AB"));
        QCOMPARE_JSON(receipt["logo_url"], Json());
        QCOMPARE_JSON(receipt["payment_status"], Json("PAID"));
        QCOMPARE_JSON(receipt["total"], Json("504.00"));
        const Json &items = receipt["items"];
        QCOMPARE(items.size(), std::size_t(2)); // the zero-priced water is left out
        // The custom_price variation holds a price and not a choice of the customer, so it is left
        // out of the printed variations.
        QCOMPARE_JSON(items[0]["variations"], parsed(R"([{"name": "Full"}])"));
        // The combo selection is printed as an extra behind the real ones, with its variation in
        // brackets and a price of 0.00.
        QCOMPARE_JSON(items[0]["extras"],
            parsed(
                R"j([{"name": "Mint dip", "price": "20.00"}, {"name": "Cola (Small)", "price": "0.00"}])j"));
        // The free item of the offer follows the paid lines. It stands at index 1 because the
        // water was dropped, it names its offer, and its quantity 2 has become text.
        QCOMPARE_JSON(items[1]["is_free"], Json(true));
        QCOMPARE_JSON(items[1]["offer_info"], Json("Combo Treat"));
        QCOMPARE_JSON(items[1]["quantity"], Json("2"));

        const Json kitchen = PaymentController::kitchenDataMap(order, QStringLiteral("Harbour"));
        // The kitchen map shows the hour and minute, where the receipt map joins the date and the
        // full time.
        QCOMPARE_JSON(kitchen["order_time"], Json("14:35"));
        QCOMPARE_JSON(kitchen["cooking_instruction"], Json("less oil"));
        // The same extras as on the receipt, in the same order, but without prices.
        QCOMPARE_JSON(kitchen["items"][0]["extras"],
            parsed(R"j([{"name": "Mint dip"}, {"name": "Cola (Small)"}])j"));
        // The kitchen makes the water too, though it costs nothing.
        QCOMPARE(kitchen["items"].size(), std::size_t(3));
        QCOMPARE_JSON(kitchen["items"][1]["item_name"], Json("Water"));
        // The free cola comes after the two order items, so it has index 2 here and index 1 on the
        // receipt.
        QCOMPARE_JSON(kitchen["items"][2]["is_free"], Json(true));
    }

    // The receipt map of an order with a combined tax is the data of a golden receipt, whose
    // ESC/POS bytes the printing tests check.
    void receiptMapOfASplitTaxOrderIsTheGoldenReceiptsData()
    {
        // The first item's tax of 24.01 cannot be halved in whole paise, which makes the split
        // visible in the golden data. The round-off and packaging amounts are zero in the record
        // and are filled in from the body.
        const Json record = parsed(R"j({
            "order_serial_no": "K-2042", "display_order_number": "42", "token": "42",
            "order_type": 10, "order_date": "2026-12-14", "order_time": "13:05:00",
            "branch": {"name": "Harbour Street Kitchen", "address": "12 Harbour Street",
                       "phone": "+91 80 4000 1234"},
            "user": {"phone": "9876543210"}, "currency_symbol": "₹",
            "order_items": [
              {"quantity": 2, "item_name": "Paneer Tikka", "short_code": "PT",
               "item_variations": [{"variation_name": "Size", "name": "Full"}],
               "item_extras": [{"name": "Mint dip", "price": "₹20.00", "quantity": "3"}],
               "tax_pricing_type": "exclusive", "total_without_tax_currency_price": "₹480.00",
               "total_currency_price": "₹504.01", "tax_name": "CGST + SGST", "tax_rate": 5,
               "tax_type": 10, "tax_currency_amount": "₹24.01"},
              {"quantity": 1, "item_name": "Butter Naan", "short_code": "BN",
               "tax_pricing_type": "exclusive", "total_without_tax_currency_price": "₹60.00",
               "total_currency_price": "₹63.00", "tax_name": "CGST + SGST", "tax_rate": 5,
               "tax_type": 10, "tax_currency_amount": "₹3.00"}],
            "subtotal_currency_price": "₹540.00", "total_tax_currency_price": "₹27.01",
            "delivery_charge_currency_price": "₹0.00",
            "packaging_charge_currency_price": "₹0.00", "total_currency_price": "₹567.01",
            "round_off_currency_price": "₹0.00", "rounded_total_currency_price": "₹567.01",
            "payment_status": 5})j");
        const Json body = parsed(R"({"packing_charges": 10.0, "round_off": -0.01,
            "rounded_total": "567.0", "cooking_instruction": "Less oil"})");
        // The record is completed first, and both the map and the prepared discount data are made
        // from the completed order, so they work on the same amounts.
        const Json order = KioskReceiptFields::completeFromPayload(record, body);
        const PaymentController::ReceiptContext context {QStringLiteral("Harbour Street Foods"),
            std::nullopt, QStringLiteral("11223344556677"), QStringLiteral("29ABCDE1234F1Z5")};
        const Json map = PaymentController::receiptDataMap(order, context,
            thermal_printing::ReceiptDataHelper::prepareReceiptData(order, QStringLiteral("₹")));
        // The split keeps every paisa: 12.01 + 12.00 of the 24.01, 1.50 + 1.50 of the 3.00.
        QCOMPARE_JSON(map["tax_breakdown"][0]["tax_amount"], Json(13.51));
        // Added up over both lines, the first part has 12.01 + 1.50 = 13.51 and the second 12.00 +
        // 1.50 = 13.50, together the order's total tax of 27.01.
        QCOMPARE_JSON(map["tax_breakdown"][1]["tax_amount"], Json(13.5));

        // KIOSK_SOURCE_DIR has to name the source folder when the test runs, since the golden file
        // is read from there.
        QFile golden(qEnvironmentVariable("KIOSK_SOURCE_DIR")
            + QStringLiteral("/tests/thermal_printing/data/escpos/split_tax_order.json"));
        // If the file cannot be opened, the failure message is the map itself, indented as JSON.
        QVERIFY2(golden.open(QIODevice::ReadOnly), map.dump(2).c_str());
        // The whole map is compared, so a change to one receipt field needs the golden file
        // changed with it.
        QCOMPARE_JSON(map, Json::parse(golden.readAll().toStdString()));
    }

    void anOrderItemThatIsNotAMapIsAnError()
    {
        // The item is a bare text where an object is expected. The call must throw and not skip
        // the item, or the kitchen would get a ticket with a dish missing.
        const Json order = parsed(R"({"order_items": ["Paneer Tikka"]})");
        QVERIFY_THROWS_EXCEPTION(
            std::exception, PaymentController::kitchenDataMap(order, QStringLiteral("Harbour")));
    }
};

QTEST_GUILESS_MAIN(TestOrderReceiptData)
#include "tst_order_receipt_data.moc"
