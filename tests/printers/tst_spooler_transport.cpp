// The Windows printer transport over the spooler layer, with a recording stand-in of the
// spooler.

#include "support/recording_spooler.h"
#include "support/task_wait.h"
#include "thermal_printing/adapters/windows_system_printer_adapter.h"
#include "thermal_printing/platform/windows/windows_printer_helper.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace thermal_printing;
using kiosktest::RecordingSpooler;

namespace {

// The queue name serves as both id and device name, so the tests can later ask adapter.holds() for
// the same text. An empty name is passed on unchanged; the connect test needs that.
ThermalPrinter installedPrinter(const QString &name)
{
    ThermalPrinter printer;
    printer.id = name;
    printer.deviceName = name;
    printer.connectionType = PrinterConnectionType::windowsSystem;
    return printer;
}

// A successful print opens the queue twice. The first open is closed again before the document
// starts, and the second handle carries the job. The 5 after WritePrinter is the byte count of
// "\x1b@abc": one escape byte, the at sign and three letters. The hex escape ends at the at sign
// because that is not a hex digit.
const QStringList kWholeJob = {QStringLiteral("OpenPrinterW Counter"),
    QStringLiteral("ClosePrinter"), QStringLiteral("OpenPrinterW Counter"),
    QStringLiteral("StartDocPrinterW Kiosk receipt"), QStringLiteral("StartPagePrinter"),
    QStringLiteral("WritePrinter 5"), QStringLiteral("EndPagePrinter"),
    QStringLiteral("EndDocPrinter"), QStringLiteral("ClosePrinter")};

} // namespace

// WindowsPrinterHelper is called through static functions and the adapter is built without
// arguments, so neither is handed a spooler. A RecordingSpooler therefore has to be alive in the
// test while they run, and its installed list has to be filled before the first call. Each test
// makes its own, so recorded calls and refusals do not carry over.
class SpoolerTransportTest : public QObject
{
    Q_OBJECT

private slots:
    // Several rows differ in one value to show what decides. "Kitchen" with the driver "Generic /
    // Text Only" is hidden on FILE: but offered on USB001, so the port alone can hide a printer.
    // "Office" on the same address is thermal with "HP Postscript" and not with "HP LaserJet",
    // because the first three letters of Postscript are enough to match.
    void sortsOutVirtualAndReceiptPrinters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("thermal");
        QTest::newRow("pdf") << "Microsoft Print to PDF"
                             << "PORTPROMPT:"
                             << "Microsoft Print To PDF" << false << false;
        QTest::newRow("xps") << "Microsoft XPS Document Writer"
                             << "PORTPROMPT:"
                             << "Microsoft XPS Document Writer v4" << false << false;
        QTest::newRow("onenote") << "OneNote (Desktop)"
                                 << "nul:"
                                 << "Send to Microsoft OneNote 16 Driver" << false << false;
        QTest::newRow("kitchen on a file port") << "Kitchen"
                                                << "FILE:"
                                                << "Generic / Text Only" << false << false;
        QTest::newRow("generic on usb") << "Kitchen"
                                        << "USB001"
                                        << "Generic / Text Only" << true << true;
        QTest::newRow("postscript counts as pos") << "Office"
                                                  << "IP_10.0.0.9"
                                                  << "HP Postscript" << true << true;
        QTest::newRow("serial port") << "Bar"
                                     << "COM3:"
                                     << "Generic" << true << true;
        QTest::newRow("plain office printer") << "Office"
                                              << "IP_10.0.0.9"
                                              << "HP LaserJet" << true << false;
    }

    // One printer is installed per row, so the list holds either that printer or nothing.
    void sortsOutVirtualAndReceiptPrinters()
    {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, driver);
        QFETCH(bool, offered);
        QFETCH(bool, thermal);
        RecordingSpooler spooler;
        spooler.installed = {{name, port, driver}};
        const QList<WindowsPrinterInfo> printers = WindowsPrinterHelper::getInstalledPrinters();
        // This has to come before the indexing below: a failed QCOMPARE leaves the function, so
        // printers[0] is never read from an empty list.
        QCOMPARE(printers.size(), offered ? 1 : 0);
        // A hidden printer has no entry to inspect, so the thermal column has no effect in rows
        // where offered is false.
        if (offered) {
            QCOMPARE(printers[0].name, name);
            QCOMPARE(printers[0].thermal, thermal);
        }
    }

    // The spies are attached only after discover() has returned, so the stream must not emit
    // anything during that call. Results have to arrive once the event loop runs, which
    // QTRY_COMPARE takes care of while it waits.
    void discoveryYieldsEachOfferedPrinterThenEnds()
    {
        RecordingSpooler spooler;
        spooler.installed = {{QStringLiteral("Microsoft Print to PDF"),
                                 QStringLiteral("PORTPROMPT:"), QStringLiteral("pdf")},
            {QStringLiteral("Counter"), QStringLiteral("USB001"),
                QStringLiteral("EPSON TM-T20II Receipt")},
            {QStringLiteral("Office"), QStringLiteral("IP_10.0.0.9"),
                QStringLiteral("HP LaserJet")}};
        WindowsSystemPrinterAdapter adapter;
        PrinterDiscoveryStream *stream = adapter.discover(false);
        QSignalSpy found(stream, &PrinterDiscoveryStream::printerFound);
        QSignalSpy finished(stream, &PrinterDiscoveryStream::finished);
        // Waiting for the end first makes the count below final. Three printers are installed and
        // the PDF one is filtered out, which leaves two.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(found.count(), 2);
        // Found printers keep the spooler's order: Counter comes first and Office second, with no
        // gap for the one that was skipped.
        const auto counter = found.at(0).at(0).value<ThermalPrinter>();
        QCOMPARE(counter.id, QStringLiteral("Counter"));
        QCOMPARE(counter.advName, std::optional<QString>(QStringLiteral("Counter")));
        // The spooler's port text fills both address and port. The expected values are wrapped in
        // std::optional because QCOMPARE wants the same type on both sides.
        QCOMPARE(counter.address, std::optional<QString>(QStringLiteral("USB001")));
        QCOMPARE(counter.port, std::optional<QString>(QStringLiteral("USB001")));
        QCOMPARE(
            counter.driverName, std::optional<QString>(QStringLiteral("EPSON TM-T20II Receipt")));
        QCOMPARE(counter.isWindowsSystemPrinter, std::optional<bool>(true));
        QCOMPARE(counter.paperSize, PaperSize::mm80);
        QCOMPARE(counter.purpose, PrinterPurpose::receipt);
        // The spooler entry holds only a name, a port and a driver, so these fields have to keep
        // their defaults, with a single copy and no characters per line.
        QVERIFY(!counter.isConnected && !counter.forKitchen && counter.copies == 1
            && !counter.vendorId && !counter.bluetoothMode && !counter.charsPerLine);
        QCOMPARE(found.at(1).at(0).value<ThermalPrinter>().deviceName, QStringLiteral("Office"));
    }

    // Callers get the same empty list in three cases: every printer is filtered out, none is
    // installed, or the spooler refuses to enumerate. None of them raises an error, so an empty
    // list does not tell which one happened.
    void onlyVirtualPrintersGiveAnEmptyList()
    {
        RecordingSpooler spooler;
        spooler.installed = {{QStringLiteral("Microsoft Print to PDF"),
                                 QStringLiteral("PORTPROMPT:"), QStringLiteral("x")},
            {QStringLiteral("Microsoft XPS Document Writer"), QStringLiteral("PORTPROMPT:"),
                QStringLiteral("x")},
            {QStringLiteral("OneNote for Windows 10"), QStringLiteral("nul:"),
                QStringLiteral("x")}};
        QVERIFY(WindowsPrinterHelper::getInstalledPrinters().isEmpty());
        spooler.installed.clear();
        QVERIFY(WindowsPrinterHelper::getInstalledPrinters().isEmpty());
        spooler.refuse.insert(QStringLiteral("enum"));
        QVERIFY(WindowsPrinterHelper::getInstalledPrinters().isEmpty());
    }

    void printsOneRawJobWithEveryStepInOrder()
    {
        RecordingSpooler spooler;
        spooler.installed
            = {{QStringLiteral("Counter"), QStringLiteral("USB001"), QStringLiteral("Generic")}};
        WindowsSystemPrinterAdapter adapter;
        const PrintResult result = kiosktest::waitFor(
            adapter.print(installedPrinter(QStringLiteral("Counter")), "\x1b@abc"));
        QCOMPARE(result.toString(),
            PrintResult::ok(QStringLiteral("Windows print completed")).toString());
        // The whole list is compared, so an extra, missing or swapped spooler call fails the test.
        QCOMPARE(spooler.calls, kWholeJob);
        QCOMPARE(spooler.jobs, QList<QByteArray> {QByteArray("\x1b@abc")});
        // RAW makes the Windows spooler pass the bytes to the device without rendering them, which
        // escape sequences for receipt printers depend on.
        QCOMPARE(spooler.lastDatatype, QStringLiteral("RAW"));
        // Zero means that both opens of the job were matched by a close.
        QCOMPARE(spooler.openHandles, 0);
    }

    // An empty byte array is no shortcut and no failure: the job still reaches WritePrinter with a
    // length of 0, reports success and closes its handle.
    void emptyJobRunsTheWholeSequence()
    {
        RecordingSpooler spooler;
        spooler.installed
            = {{QStringLiteral("Counter"), QStringLiteral("USB001"), QStringLiteral("Generic")}};
        QVERIFY(
            kiosktest::waitFor(WindowsPrinterHelper::printRawBytes(QStringLiteral("Counter"), {})));
        QVERIFY(spooler.calls.contains(QStringLiteral("WritePrinter 0")));
        QCOMPARE(spooler.calls.last(), QStringLiteral("ClosePrinter"));
    }

    // The lastCalls column holds the end of the call list, joined by bars. It shows that only what
    // was started gets ended, in reverse order: a refused page still ends the document, while a
    // refused document only closes the handle. A refused open leaves nothing to close and has its
    // own message.
    void refusalsEndTheJobCleanly_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<qint64>("shortBy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastCalls");
        const QString failed = QStringLiteral("Windows print failed");
        QTest::newRow("open") << "open" << qint64(0) << "Windows printer not accessible"
                              << "OpenPrinterW Counter";
        QTest::newRow("start document")
            << "startDoc" << qint64(0) << failed << "StartDocPrinterW Kiosk receipt|ClosePrinter";
        QTest::newRow("start page")
            << "startPage" << qint64(0) << failed << "StartPagePrinter|EndDocPrinter|ClosePrinter";
        QTest::newRow("write") << "write" << qint64(0) << failed
                               << "WritePrinter 5|EndPagePrinter|EndDocPrinter|ClosePrinter";
        // No call is refused here. Writing two bytes fewer than the five requested is enough to
        // fail the job, and the page, document and handle are still wound up.
        QTest::newRow("short write") << "" << qint64(2) << failed
                                     << "WritePrinter 5|EndPagePrinter|EndDocPrinter|ClosePrinter";
    }

    void refusalsEndTheJobCleanly()
    {
        QFETCH(QString, refused);
        QFETCH(qint64, shortBy);
        QFETCH(QString, message);
        QFETCH(QString, lastCalls);
        RecordingSpooler spooler;
        spooler.installed
            = {{QStringLiteral("Counter"), QStringLiteral("USB001"), QStringLiteral("Generic")}};
        // The short write row names no call, so the set of refusals stays empty for it.
        if (!refused.isEmpty())
            spooler.refuse.insert(refused);
        spooler.shortWriteBy = shortBy;
        WindowsSystemPrinterAdapter adapter;
        const PrintResult result = kiosktest::waitFor(
            adapter.print(installedPrinter(QStringLiteral("Counter")), "\x1b@abc"));
        QCOMPARE(result.message, message);
        QVERIFY(!result.success);
        const QStringList expected = lastCalls.split(QLatin1Char('|'));
        // Takes as many calls from the end as the row lists. For "start page" seven calls are
        // recorded and three expected, so the slice starts at index 4: StartPagePrinter,
        // EndDocPrinter, ClosePrinter.
        QCOMPARE(spooler.calls.mid(spooler.calls.size() - expected.size()), expected);
        QCOMPARE(spooler.openHandles, 0);
    }

    // Nothing is installed, so the first open fails and printing stops there. One recorded call
    // proves that there was no second open, and no close for a handle that was never given.
    void unknownPrinterIsNotAccessibleAndNoJobStarts()
    {
        RecordingSpooler spooler;
        WindowsSystemPrinterAdapter adapter;
        const PrintResult result
            = kiosktest::waitFor(adapter.print(installedPrinter(QStringLiteral("Gone")), "x"));
        QCOMPARE(result.message, QStringLiteral("Windows printer not accessible"));
        QCOMPARE(spooler.calls, QStringList {QStringLiteral("OpenPrinterW Gone")});
    }

    void connectChecksAccessAndNeedsAName()
    {
        RecordingSpooler spooler;
        spooler.installed
            = {{QStringLiteral("Counter"), QStringLiteral("USB001"), QStringLiteral("Generic")}};
        WindowsSystemPrinterAdapter adapter;
        QCOMPARE(kiosktest::waitFor(adapter.connect(installedPrinter(QString()))).message,
            QStringLiteral("Printer name is required"));
        // Checked before the next connect adds calls of its own: a missing name is refused without
        // asking the spooler.
        QVERIFY(spooler.calls.isEmpty());
        QCOMPARE(
            kiosktest::waitFor(adapter.connect(installedPrinter(QStringLiteral("Gone")))).message,
            QStringLiteral("Cannot access Windows printer Gone"));
        const PrintResult connected
            = kiosktest::waitFor(adapter.connect(installedPrinter(QStringLiteral("Counter"))));
        QCOMPARE(connected.message, QStringLiteral("Connected to Windows printer Counter"));
        // The adapter holds a printer from a successful connect until disconnect, as the last
        // check confirms.
        QVERIFY(adapter.holds(QStringLiteral("Counter")));
        QVERIFY(
            kiosktest::waitFor(adapter.isConnected(installedPrinter(QStringLiteral("Counter")))));
        QCOMPARE(kiosktest::waitFor(adapter.disconnect(installedPrinter(QStringLiteral("Counter"))))
                     .message,
            QStringLiteral("Disconnected from Windows printer Counter"));
        QVERIFY(!adapter.holds(QStringLiteral("Counter")));
    }

    // No RecordingSpooler is made here, so the helper asks the real printing system.
    void cupsWithoutAServerOffersNothingAndRefusesJobs()
    {
        // The machine's own queues, asked through a socket where no scheduler listens.
        QTemporaryDir folder;
        // CUPS accepts a socket path in this variable. The file is never created in the temporary
        // folder, so connecting fails at once. The setting lasts for the rest of the process, so a
        // test added below this one sees it too.
        qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("cups.sock"))));
        QVERIFY(WindowsPrinterHelper::getInstalledPrinters().isEmpty());
        QVERIFY(!WindowsPrinterHelper::testPrinterAccess(QStringLiteral("Counter")));
        WindowsSystemPrinterAdapter adapter;
        QCOMPARE(kiosktest::waitFor(adapter.print(installedPrinter(QStringLiteral("Counter")), "x"))
                     .message,
            QStringLiteral("Windows printer not accessible"));
    }

    void printedFormNamesEveryField()
    {
        // The fields are filled by position, so their order in WindowsPrinterInfo matters: name,
        // port and driver are all strings and could be swapped unnoticed by the compiler.
        const WindowsPrinterInfo info {
            QStringLiteral("Counter"), QStringLiteral("USB001"), QStringLiteral("Generic"), true};
        QCOMPARE(info.toString(),
            QStringLiteral(
                "WindowsPrinterInfo(name: Counter, port: USB001, driver: Generic, thermal: true)"));
    }
};

// Runs with a core application only: the waits need an event loop but no display. The include
// below is needed because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(SpoolerTransportTest)
#include "tst_spooler_transport.moc"
