// Placeholder filling and the order-type, payment-status and payment-method words.
#include "template_test_support.h"

#include <QTest>

using thermal_printing::ReceiptTemplateParser;
using Json = nlohmann::ordered_json;

// Qt Test runs each slot once per row of the slot with the same name plus "_data", so a renamed
// pair loses its rows. The checks call static functions of the parser, with no template and no
// parser object.
class TestReceiptPlaceholders : public QObject
{
    Q_OBJECT

private slots:
    void fillsPlaceholders_data();
    void fillsPlaceholders();
    void resolvesWords_data();
    void resolvesWords();
    void prefersLicenceListToBareNumbers();
    void leavesDataMapUnchanged();
};

void TestReceiptPlaceholders::fillsPlaceholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("expected");

    // A missing key and a null give the same result: the label stays, with its trailing space, and
    // only the value is empty.
    QTest::newRow("missing key prints empty")
        << "Order #: {order_number}" << Json::object() << "Order #: ";
    QTest::newRow("null prints empty")
        << "Order #: {order_number}" << Json {{"order_number", nullptr}} << "Order #: ";
    // Numbers are not formatted as money: the double 120.0 keeps its decimal and the integer 12
    // gets none.
    QTest::newRow("number in its text form")
        << "{subtotal}|{total}" << Json {{"subtotal", 120.0}, {"total", 12}} << "120.0|12";
    // A key in the data does not make a placeholder. Names the parser does not know stay in the
    // text, braces included.
    QTest::newRow("unknown brace expression stays")
        << "Seat {seat_display}" << Json {{"seat_display", "A1"}} << "Seat {seat_display}";
    QTest::newRow("replaced everywhere")
        << "{token_number}/{token_number}" << Json {{"token_number", "7"}} << "7/7";
    QTest::newRow("tenant with empty branch")
        << "{tenant_name_with_branch}" << Json {{"tenant_name", "Spice Hub"}, {"branch_name", ""}}
        << "Spice Hub";
    QTest::newRow("tenant with branch")
        << "{tenant_name_with_branch}"
        << Json {{"tenant_name", "Spice Hub"}, {"branch_name", "Main Road"}}
        << "Spice Hub, Main Road";
    QTest::newRow("branch or tenant: branch")
        << "{branch_name_or_tenant}" << Json {{"tenant_name", "T"}, {"branch_name", "B"}} << "B";
    QTest::newRow("branch or tenant: tenant")
        << "{branch_name_or_tenant}" << Json {{"tenant_name", "T"}} << "T";
    // The phone depends on the name: without a customer name, or with a walk-in one, it prints
    // empty even though the data holds a number.
    QTest::newRow("phone emptied without a customer name")
        << "{customer_phone}" << Json {{"customer_name", ""}, {"customer_phone", "98765"}} << "";
    QTest::newRow("phone emptied for a walk-in")
        << "{customer_name}{customer_phone}"
        << Json {{"customer_name", " Walk In "}, {"customer_phone", "98765"}} << "";
    // "Guest" prints here, yet the parser tests show it dropping a line whose condition is the
    // customer name.
    QTest::newRow("guest is a name")
        << "{customer_name}" << Json {{"customer_name", "Guest"}} << "Guest";
    QTest::newRow("cashier fallback")
        << "{cashier_name}" << Json {{"cashier_name", ""}} << "Unknown Cashier";
    QTest::newRow("cashier") << "{cashier_name}" << Json {{"cashier_name", "Ravi"}} << "Ravi";
    QTest::newRow("payment method absent")
        << "{payment_status}: {payment_method}" << Json {{"payment_status", "PAID"}} << "Paid: ";
    // The number goes through the same codes as resolvePaymentMethod, so 2 gives "Card" and the
    // "cash" beside it is not used. A null in this key counts as absent, as the next row shows.
    QTest::newRow("pos payment method wins")
        << "{payment_method}" << Json {{"pos_payment_method", 2}, {"payment_method", "cash"}}
        << "Card";
    QTest::newRow("null pos payment method falls back")
        << "{payment_method}" << Json {{"pos_payment_method", nullptr}, {"payment_method", "cash"}}
        << "Cash";
    QTest::newRow("bare licence numbers")
        << "FSSAI: {fssai} GSTIN: {gstin}"
        << Json {{"food_license", "1234"}, {"tax_registration", 29}} << "FSSAI: 1234 GSTIN: 29";
    QTest::newRow("kot label") << "{kot_label}" << Json {{"kot_label", "REPRINT"}} << "REPRINT";
    // Placeholders are replaced one after another, each on the text the earlier ones left.
    QTest::newRow("later placeholder in an earlier value")
        << "{tenant_name}" << Json {{"tenant_name", "{order_number}"}, {"order_number", "42"}}
        << "42";
    QTest::newRow("non-ASCII text")
        << "{branch_address}" << Json {{"branch_address", "Café · Straße"}}
        << QStringLiteral("Café · Straße");
}

void TestReceiptPlaceholders::fillsPlaceholders()
{
    QFETCH(QString, text);
    QFETCH(Json, data);
    QFETCH(QString, expected);
    QCOMPARE(ReceiptTemplateParser::replacePlaceholders(text, data), expected);
}

void TestReceiptPlaceholders::resolvesWords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");

    // The row name joins the kind and the JSON form of the value, so the text "5" and the number 5
    // get different names in a report.
    const auto row = [](const char *kind, Json value, const char *expected) {
        QTest::addRow("%s %s", kind, value.dump().c_str())
            << QString::fromLatin1(kind) << value << QString::fromUtf8(expected);
    };
    row("order", nullptr, "");
    // Codes belong to their kind: 5 is Delivery as an order type, Paid as a status and Cash on
    // Delivery as a method, while 10 is Takeaway or Unpaid.
    row("order", 20, "Dine In");
    row("order", "DINE_IN", "Dine In");
    row("order", "table", "Dine In");
    row("order", 15, "POS");
    row("order", "pos", "POS");
    row("order", " POS ", "POS");
    row("order", "Home Delivery", "Delivery");
    row("order", "5", "Delivery");
    row("order", 10, "Takeaway");
    row("order", "Pickup", "Takeaway");
    // Trimming serves only the matching: " POS " is recognised, but an unknown word comes back as
    // it was given, trailing space included.
    row("order", "Counter ", "Counter ");
    // Only integers are read as codes. The double 20.0 is not taken for 20 and falls through to
    // its text form.
    row("order", 20.0, "20.0");
    row("status", "unpaid", "Unpaid");
    row("status", "Paid", "Paid");
    row("status", "PAID", "Paid");
    row("status", "pending", "Pending");
    row("status", 5, "Paid");
    row("status", 10, "Unpaid");
    row("status", "FAILED", "FAILED");
    // This text also contains "cash", so a loose match on that word, tried first, would turn it
    // into plain "Cash".
    row("method", "Cash on Delivery", "Cash on Delivery");
    row("method", "cod", "Cash on Delivery");
    row("method", "CASH", "Cash");
    row("method", "credit card", "Card");
    row("method", "online", "UPI");
    row("method", "Net Banking", "UPI");
    row("method", "upi-intent", "UPI");
    row("method", "other", "Other");
    row("method", 1, "Cash");
    row("method", 2, "Card");
    row("method", 3, "UPI");
    row("method", 4, "Other");
    row("method", 5, "Cash on Delivery");
    row("method", "Wallet", "Wallet");
}

void TestReceiptPlaceholders::resolvesWords()
{
    QFETCH(QString, kind);
    QFETCH(Json, value);
    QFETCH(QString, expected);
    // The resolvers take a pointer, and a null pointer means that there is no value. A null row is
    // passed that way.
    const Json *v = value.is_null() ? nullptr : &value;
    // Every kind other than "order" and "status" lands on the payment method, so a misspelt kind
    // in a row would test the wrong function.
    const QString actual = kind == "order" ? ReceiptTemplateParser::resolveOrderType(v)
        : kind == "status"                 ? ReceiptTemplateParser::resolvePaymentStatus(v)
                                           : ReceiptTemplateParser::resolvePaymentMethod(v);
    QCOMPARE(actual, expected);
}

void TestReceiptPlaceholders::prefersLicenceListToBareNumbers()
{
    // A later entry of the same sort replaces an earlier one, so F-2 wins over F-1. The entry with
    // an empty number leaves G-1 in place, and the one that is not a map is skipped. The number
    // may come from "number" or "license_number".
    const Json data = {
        {"food_license", "OLD"},
        {"tax_registration", "T-OLD"},
        {"licenses",
            Json::array({Json {{"type", "FSSAI"}, {"number", "F-1"}},
                Json {{"type", "GST"}, {"license_number", "G-1"}},
                Json {{"type", "Sales Tax"}, {"number", ""}}, "not a map",
                Json {{"type", "food safety"}, {"number", "F-2"}}})},
    };
    const auto licenses = ReceiptTemplateParser::extractLicenses(data);
    QCOMPARE(licenses.foodLicense.value_or("none"), QString("F-2"));
    QCOMPARE(licenses.taxRegistration.value_or("none"), QString("G-1"));
    QCOMPARE(ReceiptTemplateParser::replacePlaceholders("{food_license}|{gstin}", data),
        QString("F-2|G-1"));

    // With no licence data both optionals stay unset, so a caller can tell "none" from an empty
    // number.
    const auto none = ReceiptTemplateParser::extractLicenses(Json::object());
    QVERIFY(!none.foodLicense && !none.taxRegistration);
}

void TestReceiptPlaceholders::leavesDataMapUnchanged()
{
    // The values take the walk-in, order code and licence paths, which all look at more than the
    // plain text of a key. A "licenses" value that is not a list must do no harm either.
    const Json data = {{"customer_name", "walkin"}, {"order_type", 20}, {"licenses", 3}};
    const Json before = data;
    ReceiptTemplateParser::replacePlaceholders("{customer_name}{order_type}{fssai}", data);
    QCOMPARE(data, before);
}

QTEST_GUILESS_MAIN(TestReceiptPlaceholders)
#include "tst_receipt_placeholders.moc"
