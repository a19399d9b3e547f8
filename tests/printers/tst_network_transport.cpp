// The network printer transport end to end: adapter, POS printer channel, plugin and a
// loopback printer emulator.

#include "platform/channels/method_channel.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/network_printer_adapter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace thermal_printing;
using kiosktest::PrinterEmulator;
using namespace std::chrono_literals;

// Sends jobs from NetworkPrinterAdapter over a Messenger channel to PosPrinterPlugin, which speaks
// TCP to a PrinterEmulator, and checks the result messages against what the emulator saw. init()
// puts the plugin and then the adapter on the same m_messenger, with short time limits; cleanup()
// removes them in reverse. A print opens and closes a connection of its own, while a plain
// connect() leaves the printer held without an open socket. The failure tests vary the emulator's
// mode, the address or the presence of the plugin.
class NetworkTransportTest : public QObject
{
    Q_OBJECT

private:
    // Both the plugin and the adapter are built on this object, so it is declared first and
    // destroyed last.
    platform::Messenger m_messenger;
    std::unique_ptr<platform::PosPrinterPlugin> m_plugin;
    std::unique_ptr<NetworkPrinterAdapter> m_adapter;

    // The port is a field of its own here, kept as text, and the address holds the host alone.
    static ThermalPrinter printerAt(quint16 port)
    {
        ThermalPrinter printer;
        printer.id = QStringLiteral("127.0.0.1");
        printer.deviceName = QStringLiteral("Counter printer");
        printer.address = QStringLiteral("127.0.0.1");
        printer.port = QString::number(port);
        printer.connectionType = PrinterConnectionType::network;
        return printer;
    }

    // The 10 s are only a guard against a hang; the limits set in init() should end a failing job
    // long before.
    PrintResult print(const ThermalPrinter &printer, const QByteArray &bytes)
    {
        return kiosktest::waitFor(m_adapter->print(printer, bytes), 10s);
    }

private slots:
    void init()
    {
        // The 500 ms send limit is what ends the stalled job in failsClearlyWithoutHanging.
        m_plugin = std::make_unique<platform::PosPrinterPlugin>(m_messenger,
            std::make_shared<kiosktest::UsbPrinterStub>(),
            platform::PosPrinterPluginDurations {.tcpSend = 500ms});
        // The 300 ms connect limit ends the attempt on a printer that never accepts.
        m_adapter = std::make_unique<NetworkPrinterAdapter>(
            &m_messenger, NetworkPrinterDurations {.connect = 300ms});
    }

    void cleanup()
    {
        // Without these resets, the assignments in init() would build the new objects while the
        // old ones still existed on the same messenger.
        m_adapter.reset();
        m_plugin.reset();
    }

    void portFallsBackTo9100_data()
    {
        QTest::addColumn<std::optional<QString>>("port");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << std::optional<QString>() << 9100;
        QTest::newRow("empty") << std::optional<QString>(QString()) << 9100;
        QTest::newRow("letters") << std::optional<QString>(QStringLiteral("nine")) << 9100;
        QTest::newRow("9101") << std::optional<QString>(QStringLiteral("9101")) << 9101;
    }

    void portFallsBackTo9100()
    {
        QFETCH(std::optional<QString>, port);
        QFETCH(int, expected);
        // The 0 is overwritten on the next line by the port of the row.
        ThermalPrinter printer = printerAt(0);
        printer.port = port;
        QCOMPARE(NetworkPrinterAdapter::portOf(printer), expected);
    }

    void printsEveryByteOnAConnectionOfItsOwnAndClosesIt()
    {
        PrinterEmulator emulator;
        QVERIFY(emulator.start());
        QByteArray job;
        // Runs through all 256 byte values, zero included, 273 times and 112 bytes into the next
        // round, so text handling or a cut-off anywhere would show in the comparison.
        for (int i = 0; i < 70000; ++i)
            job.append(static_cast<char>(i % 256));

        const ThermalPrinter printer = printerAt(emulator.port());
        QCOMPARE(print(printer, job).toString(),
            PrintResult::ok(QStringLiteral("Network print completed")).toString());
        // The length is given by hand: ESC, @ and the six letters of "second" make 8.
        QCOMPARE(print(printer, QByteArray("\x1b@second", 8)).message,
            QStringLiteral("Network print completed"));

        // Two closed connections for two jobs; waiting for both makes sure the emulator has all
        // the bytes.
        QVERIFY(emulator.waitForClosedConnections(2));
        // One entry for each connection, in the order printed.
        QCOMPARE(emulator.jobs(), (QList<QByteArray> {job, QByteArray("\x1b@second", 8)}));
        QCOMPARE(emulator.openConnections(), 0);
        QVERIFY(!m_adapter->holds(printer.id));
    }

    void connectOutsideAJobDoesNotKeepTheConnection()
    {
        PrinterEmulator emulator;
        QVERIFY(emulator.start());
        const ThermalPrinter printer = printerAt(emulator.port());
        const PrintResult result = kiosktest::waitFor(m_adapter->connect(printer));
        QCOMPARE(result.message, QStringLiteral("Connected to network printer at 127.0.0.1"));
        QVERIFY(result.success);
        // Held is the adapter's own record and says nothing about a socket: the emulator sees the
        // connection close below without any disconnect.
        QVERIFY(m_adapter->holds(printer.id));
        QVERIFY(emulator.waitForClosedConnections(1));
        QCOMPARE(emulator.openConnections(), 0);

        // No connection is open any more, so what this visibly changes is that the printer is no
        // longer held.
        const PrintResult gone = kiosktest::waitFor(m_adapter->disconnect(printer));
        QCOMPARE(gone.message, QStringLiteral("Disconnected from network printer at 127.0.0.1"));
        QVERIFY(!m_adapter->holds(printer.id));
    }

    void failsClearlyWithoutHanging_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("jobSize");
        QTest::addColumn<QString>("message");
        const QString failedConnect
            = QStringLiteral("Failed to connect: Network connection failed");
        QTest::newRow("refused") << int(PrinterEmulator::Mode::refuse) << 10 << failedConnect;
        QTest::newRow("never accepted")
            << int(PrinterEmulator::Mode::neverAccept) << 10 << failedConnect;
        // 16 << 20 is 16,777,216 bytes, meant to be more than the socket buffers take in, so
        // sending has to wait for the reader. Ten bytes would fit into the buffers and look sent.
        QTest::newRow("stalled mid-job") << int(PrinterEmulator::Mode::stall) << (16 << 20)
                                         << QStringLiteral("Network print failed");
    }

    void failsClearlyWithoutHanging()
    {
        QFETCH(int, mode);
        QFETCH(int, jobSize);
        QFETCH(QString, message);
        PrinterEmulator emulator;
        QVERIFY(emulator.start(static_cast<PrinterEmulator::Mode>(mode)));
        const ThermalPrinter printer = printerAt(emulator.port());
        QElapsedTimer elapsed;
        elapsed.start();
        const PrintResult result = print(printer, QByteArray(jobSize, 'x'));
        QCOMPARE(result.message, message);
        QVERIFY(!result.success);
        // Well above the 300 ms and 500 ms limits to allow for a slow machine, yet far below the
        // 10 s guard in print().
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        // A failed job must not leave the printer marked as held, whether it failed on connecting
        // or on sending.
        QVERIFY(!m_adapter->holds(printer.id));
    }

    void printerWithoutAddressFailsAtOnce()
    {
        ThermalPrinter printer = printerAt(9100);
        // First the address is absent, further down it is set but null; both give the same
        // message, which print() prefixes and connect() returns bare.
        printer.address.reset();
        QCOMPARE(print(printer, "x").message,
            QStringLiteral("Failed to connect: Network printer requires IP address"));
        printer.address = QString();
        QCOMPARE(kiosktest::waitFor(m_adapter->connect(printer)).message,
            QStringLiteral("Network printer requires IP address"));
    }

    void missingNativeSideIsReportedAsAConnectionError()
    {
        // Takes the receiving end off the channel while the adapter stays; cleanup() can reset the
        // empty pointer again.
        m_plugin.reset();
        const PrintResult result = print(printerAt(9100), "x");
        QVERIFY(!result.success);
        // The word "error" sets this apart from a printer that can't be reached, which gives
        // "Network connection failed". The detail after the colon is not compared.
        QVERIFY2(result.message.startsWith(
                     QStringLiteral("Failed to connect: Network connection error: ")),
            qPrintable(result.message));
    }

    void discoveryOnThisPlatformFindsNothingOnOneStream()
    {
        PrinterDiscoveryStream *stream = m_adapter->discover(false);
        // Attached before the wait, so a printer or failure reported during those 50 ms is
        // counted.
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        QSignalSpy failed(stream, &PrinterDiscoveryStream::failed);
        QCOMPARE(m_adapter->discover(true), stream);
        QTest::qWait(50);
        QCOMPARE(found.count(), 0);
        QCOMPARE(failed.count(), 0);
        kiosktest::waitFor(m_adapter->stopDiscovery());
        // A second stop, with nothing left to stop, must complete as well.
        kiosktest::waitFor(m_adapter->stopDiscovery());
    }
};

// The sockets, timers and channel calls need an event loop but no GUI, which this main provides.
QTEST_GUILESS_MAIN(NetworkTransportTest)
#include "tst_network_transport.moc"
