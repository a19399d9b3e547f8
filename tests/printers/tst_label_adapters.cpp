// The EPL and ZPL label-printer adapters against the loopback printer emulator.

#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "thermal_printing/adapters/epl_printer_adapter.h"
#include "thermal_printing/adapters/zpl_printer_adapter.h"

#include <QSignalSpy>
#include <QTest>

using namespace thermal_printing;
using kiosktest::PrinterEmulator;
using namespace std::chrono_literals;

namespace {

ThermalPrinter labelPrinter(PrinterConnectionType type, std::optional<QString> address)
{
    ThermalPrinter printer;
    printer.id = QStringLiteral("label-1");
    printer.deviceName = QStringLiteral("Label printer");
    printer.connectionType = type;
    printer.address = std::move(address);
    return printer;
}

} // namespace

// Holds no members: each test has its own adapter and emulator as locals, so a kept connection
// can't carry over into the next test.
class LabelAdaptersTest : public QObject
{
    Q_OBJECT

private slots:
    // One connect serves two prints, and the connection closes only at the disconnect.
    void passesJobsThroughOnAKeptConnection()
    {
        PrinterEmulator emulator;
        QVERIFY(emulator.start());
        ZplPrinterAdapter adapter;
        const ThermalPrinter printer = labelPrinter(PrinterConnectionType::network,
            QStringLiteral("127.0.0.1:") + QString::number(emulator.port()));
        const PrintResult connected = kiosktest::waitFor(adapter.connect(printer));
        QCOMPARE(connected.message,
            QStringLiteral("Connected to ZPL printer at 127.0.0.1:")
                + QString::number(emulator.port()));
        QCOMPARE(kiosktest::waitFor(adapter.print(printer, "^XA^FDone^FS^XZ")).message,
            QStringLiteral("Print job sent to ZPL printer"));
        QCOMPARE(kiosktest::waitFor(adapter.print(printer, "^XA^FDtwo^FS^XZ")).message,
            QStringLiteral("Print job sent to ZPL printer"));
        QCOMPARE(kiosktest::waitFor(adapter.disconnect(printer)).message,
            QStringLiteral("Disconnected from ZPL printer"));
        // The emulator notices the close through the event loop, so its jobs are read only after
        // this wait.
        QVERIFY(emulator.waitForClosedConnections(1));
        // The emulator lists jobs by connection. Both labels in a single entry prove that the
        // second print reused the first connection; a reconnect would have given two entries.
        QCOMPARE(emulator.jobs(), QList<QByteArray> {QByteArray("^XA^FDone^FS^XZ^XA^FDtwo^FS^XZ")});
        QVERIFY(!kiosktest::waitFor(adapter.isConnected(printer)));
        // After a disconnect, print() refuses the job instead of connecting again by itself.
        QCOMPARE(kiosktest::waitFor(adapter.print(printer, "x")).message,
            QStringLiteral("Printer not connected"));
    }

    // The messages are prefixes. The refused case ends at the colon because the reason after it is
    // not compared.
    void connectFailures_data()
    {
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address")
            << std::optional<QString>() << "Network printer address is required";
        QTest::newRow("port not a number") << std::optional<QString>("127.0.0.1:lbl")
                                           << "Failed to connect: Invalid port number: lbl";
        // REFUSED is a marker for the port, which is known only once the emulator runs.
        QTest::newRow("refused") << std::optional<QString>("127.0.0.1:REFUSED")
                                 << "Network connection failed: ";
    }

    void connectFailures()
    {
        QFETCH(std::optional<QString>, address);
        QFETCH(QString, message);
        // Started for each row, though only the refused one uses its port.
        PrinterEmulator refusing;
        QVERIFY(refusing.start(PrinterEmulator::Mode::refuse));
        if (address)
            address->replace(QStringLiteral("REFUSED"), QString::number(refusing.port()));
        EplPrinterAdapter adapter;
        const PrintResult result = kiosktest::waitFor(
            adapter.connect(labelPrinter(PrinterConnectionType::network, address)));
        QVERIFY(!result.success);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
    }

    void connectThatNeverCompletesTimesOut()
    {
        PrinterEmulator stuck;
        QVERIFY(stuck.start(PrinterEmulator::Mode::neverAccept));
        // Only the 200 ms connect limit matters here, as the test never gets to a write.
        EplPrinterAdapter adapter(LabelPrinterDurations {.connect = 200ms, .write = 1s});
        const PrintResult result
            = kiosktest::waitFor(adapter.connect(labelPrinter(PrinterConnectionType::network,
                QStringLiteral("127.0.0.1:") + QString::number(stuck.port()))));
        QVERIFY2(result.message.startsWith(QStringLiteral("Network connection failed: ")),
            qPrintable(result.message));
    }

    // The connection type travels as an int, so the enum needs no metatype registration for the
    // table.
    void usbAndBluetoothConnectWithoutADeviceButNeverPrint_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("connected");
        QTest::newRow("usb") << int(PrinterConnectionType::usb) << "EPL printer connected via USB";
        QTest::newRow("bluetooth")
            << int(PrinterConnectionType::bluetooth) << "EPL printer connected via Bluetooth";
    }

    // Only network printers need an address. For these two types connect() and isConnected()
    // report success without one, and it is print() that turns the job down.
    void usbAndBluetoothConnectWithoutADeviceButNeverPrint()
    {
        QFETCH(int, type);
        QFETCH(QString, connected);
        EplPrinterAdapter adapter;
        const ThermalPrinter printer
            = labelPrinter(static_cast<PrinterConnectionType>(type), std::nullopt);
        QCOMPARE(kiosktest::waitFor(adapter.connect(printer)).message, connected);
        QVERIFY(kiosktest::waitFor(adapter.isConnected(printer)));
        QCOMPARE(kiosktest::waitFor(adapter.print(printer, "N\nP1\n")).message,
            QStringLiteral("Print method not implemented for this connection type"));
        // The empty braces give an absent address; the type is rejected before that could matter.
        QCOMPARE(kiosktest::waitFor(
                     adapter.connect(labelPrinter(PrinterConnectionType::windowsSystem, {})))
                     .message,
            QStringLiteral("Unsupported connection type for EPL printer"));
    }

    void discoveryEndsAtOnce()
    {
        EplPrinterAdapter adapter;
        PrinterDiscoveryStream *stream = adapter.discover(false);
        // The spies are attached after discover() has returned, so they catch the end only if it
        // is signalled later, from the event loop.
        QSignalSpy finished(stream, &PrinterDiscoveryStream::finished);
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        // Keeps processing events until the signal arrives or the macro's own time limit passes.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(found.count(), 0);
    }
};

QTEST_GUILESS_MAIN(LabelAdaptersTest)
#include "tst_label_adapters.moc"
