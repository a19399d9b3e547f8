// The USB printer transport through the POS printer channel and plugin, with a stand-in for
// the machine's USB printers.

#include "platform/channels/method_channel.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "platform/plugins/usblp_printer_backend.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/usb_printer_adapter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace thermal_printing;
using kiosktest::UsbPrinterStub;
using namespace std::chrono_literals;

class UsbTransportTest : public QObject
{
    Q_OBJECT

private:
    // Declared first and therefore destroyed last, after the plugin and the adapter that use it.
    platform::Messenger m_messenger;
    std::shared_ptr<UsbPrinterStub> m_usb;
    std::unique_ptr<platform::PosPrinterPlugin> m_plugin;
    std::unique_ptr<UsbPrinterAdapter> m_adapter;

    static ThermalPrinter usbPrinter(const QString &deviceName, std::optional<QString> advName)
    {
        ThermalPrinter printer;
        printer.id = ThermalPrinter::generateId(deviceName, PrinterConnectionType::usb);
        printer.deviceName = deviceName;
        printer.advName = std::move(advName);
        printer.connectionType = PrinterConnectionType::usb;
        return printer;
    }

    // Ten seconds is far above the adapter's own limits set in init(), so a hanging printer ends
    // with the adapter's message and not with this wait running out.
    PrintResult print(const ThermalPrinter &printer, const QByteArray &bytes)
    {
        return kiosktest::waitFor(m_adapter->print(printer, bytes), 10s);
    }

private slots:
    void init()
    {
        m_usb = std::make_shared<UsbPrinterStub>();
        m_usb->printers = {QStringLiteral("EPSON TM-T20II")};
        m_plugin = std::make_unique<platform::PosPrinterPlugin>(m_messenger, m_usb);
        // With limits of 150 and 250 milliseconds, the rows where the printer hangs finish
        // quickly.
        m_adapter = std::make_unique<UsbPrinterAdapter>(
            &m_messenger, UsbPrinterDurations {.connect = 150ms, .send = 250ms});
    }

    void cleanup()
    {
        m_adapter.reset();
        m_plugin.reset();
        m_usb.reset();
    }

    void selectsByAdvertisedNameElseDeviceName()
    {
        // The length is given because the job ends in a zero byte, which a plain C string would
        // lose: 1 escape, 1 at sign, 5 letters, 1 control byte, 1 letter and the zero make 10.
        const QByteArray job("\x1b@hello\x1dV\x00", 10);
        const PrintResult byAdvName = print(
            usbPrinter(QStringLiteral("Front desk"), QStringLiteral("EPSON TM-T20II")), job);
        QCOMPARE(byAdvName.message, QStringLiteral("USB print completed"));
        QVERIFY(byAdvName.success);
        const PrintResult byDeviceName
            = print(usbPrinter(QStringLiteral("EPSON TM-T20II"), std::nullopt), job);
        QCOMPARE(byDeviceName.message, QStringLiteral("USB print completed"));
        QCOMPARE(m_usb->opened,
            (QStringList {QStringLiteral("EPSON TM-T20II"), QStringLiteral("EPSON TM-T20II")}));
        QCOMPARE(m_usb->written, (QList<QByteArray> {job, job}));

        const PrintResult connected = kiosktest::waitFor(m_adapter->connect(
            usbPrinter(QStringLiteral("Front desk"), QStringLiteral("EPSON TM-T20II"))));
        // The advertised name selects the printer, but the message shows the device name.
        QCOMPARE(connected.message, QStringLiteral("Connected to USB printer Front desk"));
    }

    // Answers travel as int, so the enum needs no registration with Qt's type system. The two
    // "raises" rows stop after the colon because the text of the error follows there.
    void failsClearlyWithoutHanging_data()
    {
        QTest::addColumn<int>("openAnswer");
        QTest::addColumn<int>("writeAnswer");
        QTest::addColumn<QString>("message");
        using A = UsbPrinterStub::Answer;
        QTest::newRow("unplugged")
            << int(A::no) << int(A::yes)
            << QStringLiteral("Failed to connect: USB device not found. "
                              "Ensure the printer is connected and powered on.");
        QTest::newRow("connect hangs")
            << int(A::hang) << int(A::yes)
            << QStringLiteral("Failed to connect: USB connection timed out. Ensure the printer is "
                              "on and USB permission was granted.");
        QTest::newRow("send hangs")
            << int(A::yes) << int(A::hang) << QStringLiteral("USB print failed");
        QTest::newRow("send fails")
            << int(A::yes) << int(A::no) << QStringLiteral("USB print failed");
        QTest::newRow("send raises")
            << int(A::yes) << int(A::raise) << QStringLiteral("USB send error: ");
        QTest::newRow("connect raises") << int(
            A::raise) << int(A::yes) << QStringLiteral("Failed to connect: USB connection error: ");
    }

    void failsClearlyWithoutHanging()
    {
        QFETCH(int, openAnswer);
        QFETCH(int, writeAnswer);
        QFETCH(QString, message);
        m_usb->openAnswer = static_cast<UsbPrinterStub::Answer>(openAnswer);
        m_usb->writeAnswer = static_cast<UsbPrinterStub::Answer>(writeAnswer);
        const ThermalPrinter printer = usbPrinter(QStringLiteral("EPSON TM-T20II"), std::nullopt);
        const PrintResult result = print(printer, "job");
        QVERIFY(!result.success);
        // Compares only the beginning, which leaves the error text of the raising rows open, and
        // prints the full message on failure.
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        // A failed print leaves no held connection, even where opening worked and only sending
        // failed.
        QVERIFY(!m_adapter->holds(printer.id));
    }

    // A second discover() returns the same stream instead of a new one, so listeners that are
    // already attached stay valid.
    void discoveryListsEveryPrinterOnOneStream()
    {
        m_usb->printers.append(QStringLiteral("lp1"));
        PrinterDiscoveryStream *stream = m_adapter->discover(false);
        QCOMPARE(m_adapter->discover(false), stream);
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        QTRY_COMPARE(found.count(), 2); // the second run replaced the first
        const auto first = found.at(0).at(0).value<ThermalPrinter>();
        QCOMPARE(first.id, QStringLiteral("__EPSON TM-T20II"));
        QCOMPARE(first.advName, std::optional<QString>(QStringLiteral("EPSON TM-T20II")));
        QCOMPARE(first.connectionType, PrinterConnectionType::usb);
        // Ends discovery before cleanup() destroys the adapter that owns the run.
        kiosktest::waitFor(m_adapter->stopDiscovery());
    }

    void kernelPrinterDevicesPrintEndToEnd()
    {
        // A made-up sysfs and device folder: the device node is a plain file here.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("sys/lp0/device")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("sys/lp1/device")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("dev")));
        // Only lp0 gets an identity file. lp1 has none and is listed under its node name instead.
        QFile id(root.filePath(QStringLiteral("sys/lp0/device/ieee1284_id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        id.write("MFG:EPSON;CMD:ESCPOS;MDL:TM-T20II;CLS:PRINTER;");
        id.close();
        QFile node(root.filePath(QStringLiteral("dev/lp0")));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();

        auto usblp = std::make_shared<platform::UsblpPrinterBackend>(
            root.filePath(QStringLiteral("sys")), root.filePath(QStringLiteral("dev")));
        QCOMPARE(usblp->listPrinters(),
            (QStringList {QStringLiteral("EPSON TM-T20II"), QStringLiteral("lp1")}));
        // Assigning directly would build the new plugin while the old one was still registered on
        // the same messenger. The old one would then go last and take the handler with it.
        m_plugin.reset(); // its handler goes with it
        m_plugin = std::make_unique<platform::PosPrinterPlugin>(m_messenger, usblp);
        // 5000 escape bytes, compared in full below, so a job that is cut short or written twice
        // would show.
        const QByteArray job(5000, '\x1b');
        QCOMPARE(print(usbPrinter(QStringLiteral("EPSON TM-T20II"), std::nullopt), job).message,
            QStringLiteral("USB print completed"));
        QVERIFY(node.open(QIODevice::ReadOnly));
        QCOMPARE(node.readAll(), job);
        // lp1 is listed but its device node is missing: as good as unplugged.
        QCOMPARE(print(usbPrinter(QStringLiteral("lp1"), std::nullopt), job).message,
            QStringLiteral("Failed to connect: USB device not found. Ensure the printer is "
                           "connected and powered on."));
    }

    // The name is the maker, a space and the model; the other fields are ignored. Without a maker
    // there is no leading space, and an empty identity gives an empty name.
    void kernelPrinterDevicesAreNamedFromTheirIdentity()
    {
        QCOMPARE(platform::UsblpPrinterBackend::nameFromDeviceId(
                     QStringLiteral("MFG:EPSON;CMD:ESCPOS;MDL:TM-T20II;CLS:PRINTER;")),
            QStringLiteral("EPSON TM-T20II"));
        QCOMPARE(platform::UsblpPrinterBackend::nameFromDeviceId(QStringLiteral("MDL:X1;")),
            QStringLiteral("X1"));
        QCOMPARE(platform::UsblpPrinterBackend::nameFromDeviceId(QString()), QString());
    }
};

// The timeouts and signals need an event loop, which the core application provides without a
// display.
QTEST_GUILESS_MAIN(UsbTransportTest)
#include "tst_usb_transport.moc"
