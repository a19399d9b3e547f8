// What the printer settings page and the add-printer drawer decide, without a window: the
// purpose boxes, the kitchens of a reply, the transports, the printers listed and the
// address typed by hand.

#include "corvantakiosk/services/api_response.h"
#include "corvantakiosk/views/settings/printer_settings_rules.h"

#include <QTest>

using namespace corvanta::printer_settings;
using thermal_printing::PaperSize;
using Json = core::json::Json;

// Registers the purpose with Qt's meta types, through which addColumn and QFETCH carry a row's
// value as a QVariant. The macro specialises a Qt template, so it has to stay outside the
// namespaces.
Q_DECLARE_METATYPE(thermal_printing::PrinterPurpose)

namespace {

// Sets the id and the name and leaves the other fields at their defaults, so the list test below
// depends on these two alone.
ThermalPrinter named(const QString &id, const QString &name)
{
    ThermalPrinter printer;
    printer.id = id;
    printer.deviceName = name;
    return printer;
}

// Keeps the order of the printers, so comparing the result checks their sequence as well as which
// ones are there.
QStringList idsOf(const QList<ThermalPrinter> &printers)
{
    QStringList ids;
    for (const auto &printer : printers)
        ids << printer.id;
    return ids;
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name ending in _data. The class
// has no members, so the tests share nothing and can run singly or in another order.
class PrinterSettingsRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // A row holds the box that was tapped, its new state, the state of the other box and the
    // purpose that must follow. Both boxes ticked make custom; one ticked box makes its own
    // purpose.
    void aBoxChangeGivesThePurposeOfTheTable_data()
    {
        QTest::addColumn<bool>("receiptBox");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("otherTicked");
        QTest::addColumn<PrinterPurpose>("purpose");
        QTest::newRow("receipt on, kot on") << true << true << true << PrinterPurpose::custom;
        QTest::newRow("receipt on, kot off") << true << true << false << PrinterPurpose::receipt;
        QTest::newRow("receipt off, kot on") << true << false << true << PrinterPurpose::kot;
        // Clearing the last ticked box would leave the printer without a purpose, so the old
        // purpose is expected to stay. The same holds for the KOT box in the last row.
        QTest::newRow("receipt off, the only one")
            << true << false << false << PrinterPurpose::receipt;
        QTest::newRow("kot on, receipt on") << false << true << true << PrinterPurpose::custom;
        QTest::newRow("kot on, receipt off") << false << true << false << PrinterPurpose::kot;
        QTest::newRow("kot off, receipt on") << false << false << true << PrinterPurpose::receipt;
        QTest::newRow("kot off, the only one") << false << false << false << PrinterPurpose::kot;
    }

    void aBoxChangeGivesThePurposeOfTheTable()
    {
        QFETCH(bool, receiptBox);
        QFETCH(bool, ticked);
        QFETCH(bool, otherTicked);
        QFETCH(PrinterPurpose, purpose);
        // The box travels through the table as a bool and becomes a PurposeBox here, so that enum
        // needs no registration of its own.
        QCOMPARE(purposeAfterToggle(
                     receiptBox ? PurposeBox::receipt : PurposeBox::kot, ticked, otherTicked),
            purpose);
    }

    // isTicked reads a purpose back into boxes and has to agree with purposeAfterToggle: custom,
    // made by two ticked boxes, must show both of them ticked again.
    void boxesAndChoicesFollowThePurpose()
    {
        QVERIFY(isTicked(PurposeBox::receipt, PrinterPurpose::receipt));
        QVERIFY(!isTicked(PurposeBox::kot, PrinterPurpose::receipt));
        QVERIFY(isTicked(PurposeBox::receipt, PrinterPurpose::custom));
        QVERIFY(isTicked(PurposeBox::kot, PrinterPurpose::custom));
        // A purpose the page does not offer shows both boxes cleared.
        QVERIFY(!isTicked(PurposeBox::receipt, PrinterPurpose::bar));
        QVERIFY(!isTicked(PurposeBox::kot, PrinterPurpose::bar));
        QVERIFY(showsKitchenChoice(PrinterPurpose::kot));
        // Custom includes kitchen tickets, yet the kitchen choice stays hidden for it; of these
        // two purposes kot alone offers one.
        QVERIFY(!showsKitchenChoice(PrinterPurpose::custom));
        QVERIFY(showsPrintWidth(PaperSize::mm80));
        QVERIFY(!showsPrintWidth(PaperSize::mm58));
        QCOMPARE(purposeLook(PrinterPurpose::custom).label, QStringLiteral("Both"));
        // QColor built from a number takes it as RGB and ignores the alpha bits, so the expected
        // colour is opaque. A translucent look with the same RGB would fail here.
        QCOMPARE(purposeLook(PrinterPurpose::custom).color, QColor(0x43A047));
        QCOMPARE(purposeLook(PrinterPurpose::kot).color, QColor(0xFB8C00));
    }

    void badgeTextReadsOnItsTint()
    {
        // The purposes are listed by hand, so one added to the enum is not covered until it is
        // added here too.
        for (auto purpose : {PrinterPurpose::receipt, PrinterPurpose::kot, PrinterPurpose::bar,
                 PrinterPurpose::bakery, PrinterPurpose::label, PrinterPurpose::custom}) {
            const QColor text = purposeTextColor(purpose);
            const QColor full = purposeLook(purpose).color;
            // Same hue family, never lighter than the purpose's own colour.
            QVERIFY(text.lightness() <= full.lightness());
            // hue() gives -1 for a colour without a hue, so a grey purpose colour has to be
            // matched by a grey text colour.
            QCOMPARE(text.hue(), full.hue());
        }
    }

    // The column "replaced" tells an empty list from no list at all; "names" is empty in both
    // cases and could not show the difference.
    void kitchensComeFromEachReplyShape_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("data"); // JSON text, "" for none
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("names");
        const QString list = QStringLiteral(R"([{"id":1,"name":"Bar"},{"id":2,"name":"Bakery"}])");
        QTest::newRow("a list") << true << list << true << QStringList {"Bar", "Bakery"};
        QTest::newRow("a map with kitchens")
            << true << QStringLiteral(R"({"kitchens":)") + list + QLatin1Char('}') << true
            << QStringList {"Bar", "Bakery"};
        QTest::newRow("a map with data")
            << true << QStringLiteral(R"({"data":)") + list + QLatin1Char('}') << true
            << QStringList {"Bar", "Bakery"};
        // A map with neither "kitchens" nor "data" counts as an empty list, so a list is returned
        // and it has no entries.
        QTest::newRow("another map")
            << true << QStringLiteral(R"({"items":[]})") << true << QStringList {};
        QTest::newRow("a failure (500)") << false << QString() << false << QStringList {};
        QTest::newRow("success without data") << true << QString() << false << QStringList {};
        // One entry of the wrong kind rejects the whole reply: Bar is well formed here but is not
        // kept.
        QTest::newRow("a kitchen that is not a map")
            << true << QStringLiteral(R"([{"name":"Bar"}, 7])") << false << QStringList {};
        // Once the "kitchens" key is there its value must be a list. It does not fall back to the
        // empty list that an unknown map gives.
        QTest::newRow("kitchens that are not a list")
            << true << QStringLiteral(R"({"kitchens":{"name":"Bar"}})") << false << QStringList {};
        // A kitchen without a name is kept. The expected list holds one empty string, unlike
        // QStringList {}, which holds none.
        QTest::newRow("a kitchen without a name")
            << true << QStringLiteral(R"([{"id":3}])") << true << QStringList {""};
    }

    void kitchensComeFromEachReplyShape()
    {
        QFETCH(bool, success);
        QFETCH(QString, data);
        QFETCH(bool, replaced);
        QFETCH(QStringList, names);
        ApiResponse reply;
        reply.success = success;
        reply.message = success ? QStringLiteral("Kitchens fetched successfully")
                                : QStringLiteral("Failed to fetch kitchens");
        // Empty text in the table means no data, so the reply keeps its default there instead of
        // getting a parsed value.
        if (!data.isEmpty())
            reply.data = Json::parse(data.toStdString());
        const KitchenList list = kitchensFromReply(reply);
        QCOMPARE(list.kitchens.has_value(), replaced);
        // Without a list the reply must at least explain itself. Returning here also keeps the
        // loop below from dereferencing an empty optional.
        if (!replaced) {
            QVERIFY(!list.diagnostic.isEmpty());
            return;
        }
        QStringList got;
        for (const Json &kitchen : *list.kitchens)
            got << kitchenName(kitchen);
        QCOMPARE(got, names);
    }

    void theTwoBluetoothEntriesAreDistinct()
    {
        const auto &entries = interfaceEntries();
        QStringList labels;
        for (const auto &entry : entries)
            labels << entry.label;
        // The order is part of the check, because the lines below pick entries by position.
        QCOMPARE(labels,
            QStringList(
                {"USB Printer", "Bluetooth Classic", "Bluetooth (BLE)", "Network Printer"}));
        // Both Bluetooth entries have the same connection type, so isBle is what separates them.
        // Equality has to include it, or choosing one entry would match the other as well.
        QCOMPARE(entries.at(1).type, entries.at(2).type);
        QVERIFY(!entries.at(1).isBle);
        QVERIFY(entries.at(2).isBle);
        QVERIFY(!(entries.at(1) == entries.at(2)));
        // The label takes no part in equality.
        InterfaceEntry renamed = entries.at(1);
        renamed.label = QStringLiteral("BT Classic");
        QVERIFY(renamed == entries.at(1));
    }

    void theListLeavesOutVirtualAndConfiguredPrinters()
    {
        // Printers 2 and 4 carry "PDF" in different case, 3 carries "XPS", 5 "web" and 6
        // "OneNote", so they are left out as virtual. Printer 7 is left out because it is already
        // configured, which leaves 1 and 8.
        const QList<ThermalPrinter> found {named("1", "Epson TM-T82"),
            named("2", "Microsoft Print to PDF"), named("3", "Star XPS Writer"),
            named("4", "Kitchen pdf"), named("5", "Cobweb Printer"), named("6", "Send To OneNote"),
            named("7", "Counter Printer"), named("8", "Bar Printer")};
        // The configured printer has the same id and the same name as the found one, so this case
        // does not tell which of the two is compared.
        const QList<ThermalPrinter> configured {named("7", "Counter Printer")};
        // "web" inside a longer word is left out too.
        QCOMPARE(idsOf(listedPrinters(found, configured)), QStringList({"1", "8"}));
    }

    // An empty "problem" means the address is accepted.
    void aTypedAddressIsCheckedByTheDottedPatternOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("the hint") << "192.168.1.100"
                                  << "";
        QTest::newRow("blanks around") << "  192.168.1.100 "
                                       << "";
        // The numbers are not checked against 255; four groups of up to three digits are enough.
        QTest::newRow("groups above 255") << "999.999.999.999"
                                          << "";
        QTest::newRow("empty") << ""
                               << "Please enter an IP address";
        // Blanks are trimmed before the test for emptiness, so this gets the message of an empty
        // field and not the one about the format.
        QTest::newRow("blanks only") << "   "
                                     << "Please enter an IP address";
        QTest::newRow("three groups") << "192.168.1"
                                      << "Invalid IP address format";
        // The pattern has to cover the whole text. A port behind the fourth group is refused,
        // since the form has a separate value for it.
        QTest::newRow("with a port") << "192.168.1.100:9100"
                                     << "Invalid IP address format";
        QTest::newRow("a host name") << "printer.local"
                                     << "Invalid IP address format";
        QTest::newRow("four digits") << "1921.168.1.1"
                                     << "Invalid IP address format";
        // These are Unicode digits in the right dotted shape, so a test with QChar::isDigit would
        // accept them. Just 0 to 9 are allowed.
        QTest::newRow("other digits")
            << QStringLiteral("١٩٢.١٦٨.١.١") << "Invalid IP address format";
    }

    void aTypedAddressIsCheckedByTheDottedPatternOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        // No problem comes back as an empty optional and is turned into the empty text of the
        // table.
        QCOMPARE(addressProblem(typed).value_or(QString()), problem);
    }

    void aPrinterTypedByHandTakesTheFormsValues_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("advName");
        QTest::addColumn<QString>("storedPort");
        // Without a name the device name gets the address in brackets while advName stays plain,
        // and the port falls back to 9100.
        QTest::newRow("no name, no port") << ""
                                          << ""
                                          << "Network Printer (192.168.1.100)"
                                          << "Network Printer"
                                          << "9100";
        // Port and name are trimmed, and a typed name fills both name fields without the address.
        QTest::newRow("a name and a port") << " 9101 "
                                           << " Kitchen "
                                           << "Kitchen"
                                           << "Kitchen"
                                           << "9101";
        // The port is not checked to be a number: whatever was typed is stored as text.
        QTest::newRow("a port that is no number") << "abc"
                                                  << ""
                                                  << "Network Printer (192.168.1.100)"
                                                  << "Network Printer"
                                                  << "abc";
    }

    void aPrinterTypedByHandTakesTheFormsValues()
    {
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, deviceName);
        QFETCH(QString, advName);
        QFETCH(QString, storedPort);
        const ThermalPrinter printer
            = manualNetworkPrinter(QStringLiteral(" 192.168.1.100 "), port, name);
        // The id is the bare address without the port, so two printers typed in with one address
        // and different ports get the same id.
        QCOMPARE(printer.id, QStringLiteral("192.168.1.100"));
        QCOMPARE(printer.address.value_or(QString()), QStringLiteral("192.168.1.100"));
        QCOMPARE(printer.deviceName, deviceName);
        QCOMPARE(printer.advName.value_or(QString()), advName);
        QCOMPARE(printer.port.value_or(QString()), storedPort);
        // From here on the values are the same for each row, whatever was typed: they are the
        // starting settings of a printer added by hand.
        QCOMPARE(printer.connectionType, PrinterConnectionType::network);
        QCOMPARE(printer.paperSize, PaperSize::mm80);
        QCOMPARE(printer.purpose, PrinterPurpose::receipt);
        QCOMPARE(printer.copies, 1);
        QVERIFY(!printer.isDefault);
        QVERIFY(!printer.isConnected);
    }

    void aTestRecordIsNamedByItsAddressAndTypedPort()
    {
        const ThermalPrinter empty = testNetworkPrinter(QStringLiteral("192.168.1.100"), {});
        // The id is built from the port as typed, so an empty port leaves a bare underscore at the
        // end, although the record itself gets port 9100.
        QCOMPARE(empty.id, QStringLiteral("test_192.168.1.100_"));
        QCOMPARE(empty.port.value_or(QString()), QStringLiteral("9100"));
        QCOMPARE(empty.deviceName, QStringLiteral("Test Printer"));
        QVERIFY(!empty.advName);
        QCOMPARE(testNetworkPrinter(QStringLiteral("10.0.0.5"), QStringLiteral(" 9101 ")).id,
            QStringLiteral("test_10.0.0.5_9101"));
    }
};

// A core application without a GUI is enough, because the rules need no window. The .moc include
// after it is required since the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(PrinterSettingsRulesTest)
#include "tst_printer_settings_rules.moc"
