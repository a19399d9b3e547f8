/*
 * Checks how printer records are read from JSON, written back, compared, copied and given ids,
 * along with the result and event values built around them. Most tests take the small record from
 * base(), lay changes over it with with(), and compare what ThermalPrinter::fromJson makes of it.
 * A test with a _data partner runs once for each row, and the row's tag names the case in the
 * output. Two tests install a ManualClock so that ids and timestamps come out fixed. The installed
 * clock is shared state, so both set it back to nullptr while their local clock still exists.
 */
#include "platform/clock/clock.h"
#include "thermal_printing/models/print_result.h"
#include "thermal_printing/models/printer_event.h"
#include "thermal_printing/models/thermal_printer.h"

#include <QSet>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace thermal_printing;
using Json = nlohmann::ordered_json;

// QTest keeps the values of data rows by meta type, so Json has to be known to the meta type
// system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Json)

namespace {

// Holds three keys only. The refusal rows below show that id and connectionType cannot be left
// out; the first test shows which defaults fill in the rest.
Json base()
{
    return Json::parse(R"({"id": "p1", "deviceName": "Counter", "connectionType": "network"})");
}

// Works on its own copy, so the caller's record stays as it was. update() overwrites keys that
// exist and adds those that don't. A null value is stored as null and does not remove the key,
// which the rows with a null purpose or paperSize depend on. A key can't be taken away with this
// helper.
Json with(Json json, const Json &changes)
{
    json.update(changes);
    return json;
}

} // namespace

class TestThermalPrinter : public QObject
{
    Q_OBJECT

private slots:
    void readsDefaultsFromAMinimalRecord();
    void derivesThePurpose_data();
    void derivesThePurpose();
    void readsThePaperSize_data();
    void readsThePaperSize();
    void readsConnectionTypes_data();
    void readsConnectionTypes();
    void refusesMalformedRecords_data();
    void refusesMalformedRecords();
    void roundTripsEveryField();
    void writesAll21KeysInOrder();
    void comparesAndHashesByIdAlone();
    void copiesWithChanges();
    void generatesIds();
    void printsItselfAndItsResults();
    void stampsEventsWithTheClock();
};

void TestThermalPrinter::readsDefaultsFromAMinimalRecord()
{
    const ThermalPrinter p = ThermalPrinter::fromJson(base());
    QCOMPARE(p.id, "p1");
    QCOMPARE(p.deviceName, "Counter");
    QCOMPARE(p.connectionType, PrinterConnectionType::network);
    QCOMPARE(p.paperSize, PaperSize::mm80);
    QCOMPARE(p.copies, 1);
    QCOMPARE(p.priority, 0);
    QCOMPARE(p.purpose, PrinterPurpose::receipt);
    QVERIFY(!p.forKitchen && !p.isDefault && !p.isConnected);
    // For optional members such as charsPerLine, the ! asks whether a value is held at all. A
    // stored 0 or an empty string would count as set and fail here.
    QVERIFY(!p.charsPerLine && !p.isWindowsSystemPrinter && !p.bluetoothMode && !p.templateJson);
    QVERIFY(!p.address && !p.port && !p.kitchenName);
}

// The rows fix the order of decision: a purpose that is present and not null decides, in any
// letter case; otherwise forKitchen picks kot or receipt. So {"forKitchen": true, "purpose":
// "bar"} gives bar, while the same flag with a null purpose gives kot.
void TestThermalPrinter::derivesThePurpose_data()
{
    QTest::addColumn<Json>("changes");
    QTest::addColumn<PrinterPurpose>("purpose");
    QTest::newRow("kitchen flag without purpose")
        << Json {{"forKitchen", true}} << PrinterPurpose::kot;
    QTest::newRow("kitchen flag, null purpose")
        << Json {{"forKitchen", true}, {"purpose", nullptr}} << PrinterPurpose::kot;
    QTest::newRow("explicit purpose wins over the flag")
        << Json {{"forKitchen", true}, {"purpose", "bar"}} << PrinterPurpose::bar;
    QTest::newRow("Kitchen in any case") << Json {{"purpose", "KiTchen"}} << PrinterPurpose::kot;
    QTest::newRow("KOT") << Json {{"purpose", "KOT"}} << PrinterPurpose::kot;
    // An unknown purpose falls back to receipt, whereas an unknown connection type makes the whole
    // record fail.
    QTest::newRow("unknown purpose") << Json {{"purpose", "printer"}} << PrinterPurpose::receipt;
    QTest::newRow("label") << Json {{"purpose", "Label"}} << PrinterPurpose::label;
    QTest::newRow("flag false") << Json {{"forKitchen", false}} << PrinterPurpose::receipt;
}

void TestThermalPrinter::derivesThePurpose()
{
    QFETCH(Json, changes);
    QFETCH(PrinterPurpose, purpose);
    QCOMPARE(ThermalPrinter::fromJson(with(base(), changes)).purpose, purpose);
}

void TestThermalPrinter::readsThePaperSize_data()
{
    QTest::addColumn<Json>("changes");
    QTest::addColumn<PaperSize>("size");
    QTest::newRow("missing") << Json::object() << PaperSize::mm80;
    QTest::newRow("null") << Json {{"paperSize", nullptr}} << PaperSize::mm80;
    QTest::newRow("80") << Json {{"paperSize", "80"}} << PaperSize::mm80;
    // 72 is read as mm80, so the original text is lost: an mm80 record writes "80".
    QTest::newRow("72") << Json {{"paperSize", "72"}} << PaperSize::mm80;
    QTest::newRow("58") << Json {{"paperSize", "58"}} << PaperSize::mm58;
}

void TestThermalPrinter::readsThePaperSize()
{
    QFETCH(Json, changes);
    QFETCH(PaperSize, size);
    QCOMPARE(ThermalPrinter::fromJson(with(base(), changes)).paperSize, size);
}

void TestThermalPrinter::readsConnectionTypes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PrinterConnectionType>("type");
    QTest::newRow("usb") << "USB" << PrinterConnectionType::usb;
    QTest::newRow("bluetooth") << "bluetooth" << PrinterConnectionType::bluetooth;
    QTest::newRow("network") << "Network" << PrinterConnectionType::network;
    // Two spellings lead to windowsSystem, the short one and the full one, and letter case doesn't
    // matter for either.
    QTest::newRow("Windows") << "Windows" << PrinterConnectionType::windowsSystem;
    QTest::newRow("WINDOWSSYSTEM") << "WINDOWSSYSTEM" << PrinterConnectionType::windowsSystem;
}

void TestThermalPrinter::readsConnectionTypes()
{
    QFETCH(QString, text);
    QFETCH(PrinterConnectionType, type);
    QCOMPARE(ThermalPrinter::stringToConnectionType(text), type);
}

// An empty message means that any PrinterRecordError will do; only the first row pins the exact
// text.
void TestThermalPrinter::refusesMalformedRecords_data()
{
    QTest::addColumn<Json>("json");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown connection type")
        << with(base(), {{"connectionType", "WiFi"}}) << "Unknown printer connection type: WiFi";
    // This row and the one without a connection type build their records by hand, because with()
    // can add or overwrite keys but not drop them.
    QTest::newRow("missing id") << Json {{"deviceName", "a"}, {"connectionType", "usb"}} << "";
    QTest::newRow("id as number") << with(base(), {{"id", 5}}) << "";
    QTest::newRow("missing connection type") << Json {{"id", "a"}, {"deviceName", "a"}} << "";
    QTest::newRow("copies as text") << with(base(), {{"copies", "2"}}) << "";
    // JSON numbers keep their kind when parsed or built: 2.0 is a floating-point value, and it is
    // refused although it equals a whole number.
    QTest::newRow("copies as 2.0") << with(base(), {{"copies", 2.0}}) << "";
    QTest::newRow("paper size as number") << with(base(), {{"paperSize", 58}}) << "";
    QTest::newRow("flag as text") << with(base(), {{"forKitchen", "true"}}) << "";
    QTest::newRow("address as number") << with(base(), {{"address", 1}}) << "";
    QTest::newRow("not a map") << Json::array() << "";
}

void TestThermalPrinter::refusesMalformedRecords()
{
    QFETCH(Json, json);
    QFETCH(QString, message);
    try {
        ThermalPrinter::fromJson(json);
        // Reached only if fromJson returned normally. QFAIL records the failure and leaves the
        // function. Only PrinterRecordError is caught below, so an exception of an unrelated type
        // fails the test as well.
        QFAIL("record accepted");
    } catch (const PrinterRecordError &error) {
        if (!message.isEmpty())
            QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestThermalPrinter::roundTripsEveryField()
{
    // The keys stand in the order toJson writes them. ordered_json compares objects entry by entry
    // in sequence, so moving a key here would break the comparison even with equal values.
    // isWindowsSystemPrinter is false on purpose of the check: an explicit false must survive and
    // not turn into unset.
    const Json full = Json::parse(R"({
        "id": "__USB80", "deviceName": "USB80", "advName": "adv", "address": "1.2.3.4",
        "connectionType": "usb", "vendorId": "0x0416", "productId": "0x5011", "port": "9100",
        "bluetoothMode": "ble", "paperSize": "58", "forKitchen": true, "copies": 2,
        "templateJson": [{"text": "x"}], "driverName": "drv", "isWindowsSystemPrinter": false,
        "isConnected": true, "purpose": "bakery", "isDefault": true, "kitchenName": "Hot",
        "priority": 3, "charsPerLine": 42})");
    const ThermalPrinter p = ThermalPrinter::fromJson(full);
    QVERIFY2(p.toJson() == full, (p.toJson()).dump().c_str());
    // The second pass goes through text, so it also covers the string parser and the conversion
    // between QString and UTF-8.
    const ThermalPrinter again
        = ThermalPrinter::fromJsonString(QString::fromStdString(p.toJson().dump()));
    QVERIFY2(again.toJson() == full, (again.toJson()).dump().c_str());

    // Unset fields are written as null, and reading that null must leave them unset. Otherwise a
    // saved minimal record would come back with values nobody gave it.
    const ThermalPrinter minimal = ThermalPrinter::fromJson(base());
    const ThermalPrinter back = ThermalPrinter::fromJson(minimal.toJson());
    QVERIFY(!back.charsPerLine && !back.isWindowsSystemPrinter);
    QVERIFY2(back.toJson() == minimal.toJson(), (back.toJson()).dump().c_str());
}

void TestThermalPrinter::writesAll21KeysInOrder()
{
    const Json json = ThermalPrinter::fromJson(base()).toJson();
    QStringList keys;
    // items() walks an ordered_json in insertion order, so comparing the lists checks the sequence
    // as well as the names. All 21 keys appear even though the input had three.
    for (const auto &item : json.items())
        keys << QString::fromStdString(item.key());
    QCOMPARE(keys,
        QStringList({"id", "deviceName", "advName", "address", "connectionType", "vendorId",
            "productId", "port", "bluetoothMode", "paperSize", "forKitchen", "copies",
            "templateJson", "driverName", "isWindowsSystemPrinter", "isConnected", "purpose",
            "isDefault", "kitchenName", "priority", "charsPerLine"}));
    QVERIFY(json.at("paperSize") == Json("80"));
    QVERIFY(json.at("charsPerLine").is_null());
}

// Here a and b share the id p1 but differ in name, while c has the id p2, so the set keeps two
// entries. Equal printers must have equal hashes, or QSet could hold both a and b. Since == looks
// at the id alone, use toJson() to detect a change in any other field.
void TestThermalPrinter::comparesAndHashesByIdAlone()
{
    const ThermalPrinter a = ThermalPrinter::fromJson(base());
    const ThermalPrinter b = ThermalPrinter::fromJson(with(base(), {{"deviceName", "Other"}}));
    const ThermalPrinter c = ThermalPrinter::fromJson(with(base(), {{"id", "p2"}}));
    QVERIFY(a == b);
    QVERIFY(!(a == c));
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<ThermalPrinter> {}(a), std::hash<ThermalPrinter> {}(b));
    QCOMPARE(QSet<ThermalPrinter>({a, b, c}).size(), 2);
}

void TestThermalPrinter::copiesWithChanges()
{
    const ThermalPrinter p
        = ThermalPrinter::fromJson(with(base(), {{"charsPerLine", 40}, {"kitchenName", "Hot"}}));
    const ThermalPrinter same = p.copyWith({});
    QVERIFY2(same.toJson() == p.toJson(), (same.toJson()).dump().c_str());
    // A member left unset in Changes means "keep the old value", which is why kitchenName is still
    // "Hot" after the copy.
    ThermalPrinter::Changes changes;
    changes.paperSize = PaperSize::mm58;
    changes.isConnected = true;
    changes.purpose = PrinterPurpose::bar;
    changes.charsPerLine = 30;
    const ThermalPrinter changed = p.copyWith(changes);
    QCOMPARE(changed.paperSize, PaperSize::mm58);
    QVERIFY(changed.isConnected);
    QCOMPARE(changed.purpose, PrinterPurpose::bar);
    QCOMPARE(changed.charsPerLine.value_or(0), 30);
    QCOMPARE(changed.kitchenName.value_or(QString()), QString("Hot"));
    // Because unset means keep, removing a value needs its own flag. changes still holds 30 for
    // charsPerLine at this point, so this also shows that the flag wins over a value.
    changes.clearCharsPerLine = true;
    QVERIFY(!p.copyWith(changes).charsPerLine);
}

void TestThermalPrinter::generatesIds()
{
    // Without an address, network and Bluetooth ids are the name, an underscore and the clock's
    // milliseconds since the epoch. An empty address counts as none, as the first case shows.
    platform::ManualClock clock(QDateTime::fromMSecsSinceEpoch(1767225600123));
    platform::Clock::install(&clock);
    QCOMPARE(ThermalPrinter::generateId("Counter", PrinterConnectionType::network, QString()),
        "Counter_1767225600123");
    QCOMPARE(ThermalPrinter::generateId("Counter", PrinterConnectionType::bluetooth),
        "Counter_1767225600123");
    // The remaining cases use no time, so the fixed clock can go. A network printer with an
    // address takes the address as its id, USB puts two underscores before the name, and a Windows
    // printer uses the bare name and ignores the address "x".
    platform::Clock::install(nullptr);
    QCOMPARE(ThermalPrinter::generateId(
                 "Counter", PrinterConnectionType::network, QString("192.168.1.50")),
        "192.168.1.50");
    QCOMPARE(ThermalPrinter::generateId("Counter", PrinterConnectionType::usb), "__Counter");
    QCOMPARE(
        ThermalPrinter::generateId("EPSON TM", PrinterConnectionType::windowsSystem, QString("x")),
        "EPSON TM");
}

void TestThermalPrinter::printsItselfAndItsResults()
{
    QCOMPARE(ThermalPrinter::fromJson(base()).toString(),
        "ThermalPrinter(id: p1, name: Counter, type: PrinterConnectionType.network, connected: "
        "false)");
    QCOMPARE(PrintResult::ok("done").toString(), "PrintResult(success: true, message: done)");
    QVERIFY(!PrintResult::error("bad").success);
    QCOMPARE(ThermalPrinter::stringToBluetoothMode(QString("BLE")), BluetoothMode::ble);
    // Text that names no mode gives an empty result instead of an exception, and so does a missing
    // text.
    QVERIFY(!ThermalPrinter::stringToBluetoothMode(QString("le")));
    QVERIFY(!ThermalPrinter::stringToBluetoothMode(std::nullopt));
}

void TestThermalPrinter::stampsEventsWithTheClock()
{
    // The 250 ms are there to show that toString() prints milliseconds. The events take their time
    // when created, so the clock can be uninstalled before they are compared.
    platform::ManualClock clock(QDateTime(QDate(2026, 1, 31), QTime(14, 5, 9, 250)));
    platform::Clock::install(&clock);
    const ThermalPrinter p = ThermalPrinter::fromJson(base());
    const PrinterEvent failed = PrinterEvent::printFailed("Print error: x", p);
    const PrinterEvent started = PrinterEvent::discoveryStarted("Discovering network printers...");
    platform::Clock::install(nullptr);
    QCOMPARE(failed.type, PrinterEventType::printFailed);
    QCOMPARE(failed.printer->id, "p1");
    QVERIFY(!started.printer);
    QCOMPARE(failed.toString(),
        "PrinterEvent(type: PrinterEventType.printFailed, message: Print error: x, "
        "timestamp: 2026-01-31 14:05:09.250)");
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include must stay
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(TestThermalPrinter)
#include "tst_thermal_printer.moc"
