// The printer manager over scriptable transports and a real printer box.

#include "printing_test_support.h"

#include "support/task_wait.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"

#include <QTest>

using namespace printtest;
using namespace std::chrono_literals;

// Drives a real PrinterManager through a scriptable network transport and a real printer box,
// checking what each call returns, which printers the manager then holds and which events it
// emits. Every test starts from a reset box and a fresh, uninitialised manager, so a test that
// needs a working manager calls initialize() first. The usual path is to open an EventLog, run a
// call to its end with waitFor(), let deliverEvents() hand over what was queued, and compare the
// log's lines. Settings on the fake, such as connectResult or printRaises, have to be in place
// before the call they steer.
class PrinterManagerTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the manager and therefore destroyed after it, so the folder outlives
    // whatever still works in it.
    QTemporaryDir m_dir;
    // Shared with the manager's adapter table, which lets a test change the transport's answers
    // after the manager has been built.
    std::shared_ptr<FakePrinterAdapter> m_network;
    std::unique_ptr<PrinterManager> m_manager;

    // Registers an adapter for the network type alone; usb and bluetooth therefore serve as the
    // types without a transport. The window is how long a discovery run lasts, so it is kept short
    // here.
    void makeManager(std::chrono::milliseconds window = 200ms)
    {
        m_network = std::make_shared<FakePrinterAdapter>();
        // The factory captures this local copy rather than the member. When a test calls
        // makeManager() again, the old manager keeps the fake it was built with until it is
        // destroyed itself.
        auto network = m_network;
        m_manager = std::make_unique<PrinterManager>(
            [network] {
                PrinterManager::AdapterTable table;
                table[PrinterConnectionType::network] = network;
                return table;
            },
            PrinterManager::StorageFactory(&PrinterStorage::create),
            PrinterManagerDurations {.discoveryWindow = window});
    }

    // Delivers the "PrinterManager initialized" status before returning, so a log opened
    // afterwards begins with the events of the test's own call.
    void initialize()
    {
        kiosktest::waitFor(m_manager->initialize());
        deliverEvents();
    }

    // Builds an equal list on each call, so a test can print one copy and compute the expected
    // bytes from another.
    static PrintElementList oneLine()
    {
        PrintElement element;
        element.fields = {{"type", "text"}, {"text", "Hello"}};
        return {element};
    }

private slots:
    // Runs once, ahead of the first init(), because the folders must point into the temporary
    // directory before a box is opened.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        resetPrinterBox();
        makeManager();
    }

    // Ends the manager while its box is still the one it used; the next init() resets the box only
    // after that.
    void cleanup() { m_manager.reset(); }

    // Printing, connecting and discovering raise the state error through the awaited task, while
    // stopDiscovery() returns quietly. The log is checked before the discovery attempt, so it
    // covers the first three calls.
    void refusesWorkBeforeInitialising()
    {
        EventLog log(*m_manager);
        QVERIFY_THROWS_EXCEPTION(PrinterManagerStateError,
            kiosktest::waitFor(m_manager->printReceipt(printer("a"), oneLine())));
        QVERIFY_THROWS_EXCEPTION(
            PrinterManagerStateError, kiosktest::waitFor(m_manager->connectPrinter(printer("a"))));
        kiosktest::waitFor(m_manager->stopDiscovery());
        deliverEvents();
        QVERIFY(log.events.isEmpty());
        // Written out as try and catch because the wording is checked as well as the type. If
        // nothing is thrown, QFAIL ends the test.
        try {
            kiosktest::waitFor(m_manager->discoverPrinters(PrinterConnectionType::network, false));
            QFAIL("discovery ran uninitialised");
        } catch (const PrinterManagerStateError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                QStringLiteral("PrinterManager not initialized. Call initialize() first."));
        }
    }

    // Two overlapping calls and a later third one must share a single start-up, which shows as one
    // status line in the log.
    void initialisesOnceWhenAskedTwiceAtOnce()
    {
        auto storage = kiosktest::waitFor(PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters({printer("b"), printer("a")}));
        EventLog log(*m_manager);

        bool firstDone = false;
        // A QCoro task runs at once up to its first suspension, so this call is already under way
        // when the next initialize() begins. Manager and flag are passed as parameters because
        // those live in the coroutine frame, while captures would die with the temporary lambda.
        [](PrinterManager *manager, bool &done) -> QCoro::Task<> {
            co_await manager->initialize();
            done = true;
        }(m_manager.get(), firstDone);
        kiosktest::waitFor(m_manager->initialize());
        QVERIFY(firstDone);
        // Runs on a manager that is already initialised and must not announce it a second time.
        kiosktest::waitFor(m_manager->initialize());
        deliverEvents();

        QVERIFY(m_manager->isInitialized());
        // Saved as b, a and read back as a, b: the order comes from the ids, not from the order of
        // saving.
        QCOMPARE(ids(m_manager->connectedPrinters()), QStringList({"a", "b"}));
        QCOMPARE(log.lines(), QStringList({"statusUpdate: PrinterManager initialized"}));
    }

    void failedInitialisationCanBeRetried()
    {
        int attempts = 0;
        // The adapter table may stay empty, since only the storage step matters here. The throw
        // sits inside a coroutine, so it reaches initialize() when the task is awaited, not when
        // the factory is called.
        m_manager = std::make_unique<PrinterManager>([] { return PrinterManager::AdapterTable(); },
            [&attempts]() -> QCoro::Task<std::shared_ptr<PrinterStorage>> {
                if (++attempts == 1)
                    throw std::runtime_error("no data folder");
                co_return co_await PrinterStorage::create();
            });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, initialize());
        QVERIFY(!m_manager->isInitialized());
        // The second attempt calls the factory again, with attempts now at 2, so a failed start
        // must not be remembered as final.
        initialize();
        QVERIFY(m_manager->isInitialized());
    }

    void discoveryReportsEachPrinterOnceAndCompletesAfterItsWindow()
    {
        initialize();
        // Three sightings of one id have to give one printerDiscovered event and a count of 1 in
        // the closing line.
        m_network->toDiscover = {printer("10.0.0.5"), printer("10.0.0.5"), printer("10.0.0.5")};
        EventLog log(*m_manager);
        kiosktest::waitFor(m_manager->discoverPrinters(PrinterConnectionType::network, false));
        deliverEvents();
        QCOMPARE(log.lines(),
            QStringList({"discoveryStarted: Discovering network printers...",
                "printerDiscovered: Found Printer 10.0.0.5",
                "discoveryCompleted: Found 1 printers"}));
        QCOMPARE(m_manager->discoveredPrinters().size(), 1);
        QVERIFY(m_network->stopCalls >= 2); // before the run and at its end
    }

    void discoveryWaitsOutItsWindowWhenTheStreamEndsAtOnce()
    {
        // Replaces the manager from init() with one whose window is long enough to measure. A
        // timer firing 5% early ends 300 ms at 285 ms, so the limit of 270 leaves another 15 ms of
        // slack.
        makeManager(300ms);
        initialize();
        // With the stream over at once, only the window can still hold the run open; completing on
        // stream end would return far too soon.
        m_network->endStream = true;
        EventLog log(*m_manager);
        QElapsedTimer timer;
        timer.start();
        kiosktest::waitFor(m_manager->discoverPrinters(PrinterConnectionType::network, false));
        deliverEvents();
        QVERIFY2(timer.elapsed() >= 270, // coarse timers may fire 5% early
            qPrintable(log.lines().join('|')));
        QCOMPARE(log.lines().last(), QStringLiteral("discoveryCompleted: Found 0 printers"));
    }

    // The task itself ends normally and the failure arrives only as an event. No
    // discoveryCompleted follows, so a listener has to treat the error as the end of the run.
    void discoveryWithoutTransportEndsWithAnError()
    {
        initialize();
        EventLog log(*m_manager);
        kiosktest::waitFor(m_manager->discoverPrinters(PrinterConnectionType::usb, false));
        deliverEvents();
        QCOMPARE(log.lines(),
            QStringList({"discoveryStarted: Discovering usb printers...",
                "error: No adapter for type: PrinterConnectionType.usb"}));
    }

    void connectKeepsThePrinterInItsPlaceAndStoresIt()
    {
        auto storage = kiosktest::waitFor(PrinterStorage::create());
        // Saved before initialize(), which is when the manager takes its list from the box.
        kiosktest::waitFor(storage->saveConnectedPrinters({printer("a"), printer("b")}));
        initialize();
        EventLog log(*m_manager);

        const auto result = kiosktest::waitFor(m_manager->connectPrinter(printer("a")));
        QVERIFY(result.success);
        deliverEvents();
        const auto connected = m_manager->connectedPrinters();
        QCOMPARE(ids(connected), QStringList({"a", "b"}));
        // The printer handed in has this flag off, as the event check below shows, so it is the
        // manager that sets it on its own entry and on the stored one.
        QVERIFY(connected.first().isConnected);
        QVERIFY(storage->getConnectedPrinters().first().isConnected);
        QCOMPARE(log.lines(),
            QStringList({"connectionStarted: Connecting to Printer a...",
                "connectionSucceeded: Connected to Printer a"}));
        // The event carries the printer as it was handed in.
        QVERIFY(!log.events.last().printer->isConnected);

        // An id the list does not hold yet is added, and the entries already there stay.
        kiosktest::waitFor(m_manager->connectPrinter(printer("c")));
        QCOMPARE(ids(m_manager->connectedPrinters()), QStringList({"a", "b", "c"}));
    }

    // Both failures come back as results rather than exceptions, with the same text in the result
    // and in the connectionFailed event. Neither printer may enter the connected list.
    void refusedAndUnservedConnectsAreReported()
    {
        initialize();
        m_network->connectResult = PrintResult::error(QStringLiteral("Connection refused"));
        EventLog log(*m_manager);
        auto refused = kiosktest::waitFor(m_manager->connectPrinter(printer("a")));
        QCOMPARE(refused.message, QStringLiteral("Connection refused"));
        auto unserved = kiosktest::waitFor(
            m_manager->connectPrinter(printer("b", {}, PrinterConnectionType::bluetooth)));
        QCOMPARE(
            unserved.message, QStringLiteral("No adapter for PrinterConnectionType.bluetooth"));
        deliverEvents();
        QCOMPARE(log.lines(),
            QStringList({"connectionStarted: Connecting to Printer a...",
                "connectionFailed: Connection refused",
                "connectionStarted: Connecting to Printer b...",
                "connectionFailed: No adapter for PrinterConnectionType.bluetooth"}));
        QVERIFY(m_manager->connectedPrinters().isEmpty());
    }

    void disconnectRemovesOnlyWhatTheTransportForgot()
    {
        initialize();
        kiosktest::waitFor(m_manager->connectPrinter(printer("a")));
        // Flushes the events of the connect above, which would otherwise land in the log opened
        // next.
        deliverEvents();
        EventLog log(*m_manager);

        // A refused disconnect changes nothing: no event is emitted and the printer stays listed.
        m_network->disconnectResult = PrintResult::error(QStringLiteral("Busy"));
        auto refused = kiosktest::waitFor(m_manager->disconnectPrinter(printer("a")));
        QVERIFY(!refused.success);
        deliverEvents();
        QVERIFY(log.events.isEmpty());
        QCOMPARE(ids(m_manager->connectedPrinters()), QStringList({"a"}));

        m_network->disconnectResult = PrintResult::ok(QStringLiteral("Disconnected"));
        QVERIFY(kiosktest::waitFor(m_manager->disconnectPrinter(printer("a"))).success);
        deliverEvents();
        QCOMPARE(log.lines(), QStringList({"disconnected: Disconnected from Printer a"}));
        QVERIFY(m_manager->connectedPrinters().isEmpty());
        // The box keeps it: only the settings screen removes printers there.
        QCOMPARE(ids(m_manager->storage()->getConnectedPrinters()), QStringList({"a"}));
    }

    // The expected bytes come from the generator itself, so this checks what the manager feeds it:
    // the same elements and the printer's own 58 mm width, sent as one job.
    void printsTheGeneratorsBytes()
    {
        initialize();
        auto p = printer("a");
        p.paperSize = PaperSize::mm58;
        EventLog log(*m_manager);
        const auto result = kiosktest::waitFor(m_manager->printReceipt(p, oneLine()));
        QVERIFY(result.success);
        QCOMPARE(m_network->printed,
            QList<QByteArray>({ReceiptGenerator::receiptBytes(oneLine(), {}, PaperSize::mm58)}));
        deliverEvents();
        QCOMPARE(log.lines(),
            QStringList({"printStarted: Printing receipt...",
                "printCompleted: Receipt printed successfully"}));
    }

    // The number picks how the job fails: 0 makes the fake return an error, 1 makes it throw, 2
    // asks for a type without an adapter. A returned error keeps its text, while a thrown one
    // gains the prefix "Print error: ".
    void failedJobsComeBackAsResults_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("transport refuses") << 0 << "Printer offline";
        QTest::newRow("transport raises") << 1 << "Print error: the port went away";
        QTest::newRow("no transport") << 2 << "No adapter for PrinterConnectionType.usb";
    }

    void failedJobsComeBackAsResults()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        initialize();
        auto p = printer("a");
        if (failure == 0)
            m_network->printResult = PrintResult::error(QStringLiteral("Printer offline"));
        if (failure == 1)
            m_network->printRaises = true;
        if (failure == 2)
            p.connectionType = PrinterConnectionType::usb;
        EventLog log(*m_manager);
        const auto result = kiosktest::waitFor(m_manager->printReceipt(p, oneLine()));
        QVERIFY(!result.success);
        QCOMPARE(result.message, message);
        deliverEvents();
        // The event repeats the result's message, for example "printFailed: Printer offline".
        QCOMPARE(log.lines().last(), QStringLiteral("printFailed: ") + message);
    }

    void testPageIsSentRaw()
    {
        initialize();
        EventLog log(*m_manager);
        QVERIFY(kiosktest::waitFor(m_manager->printTestReceipt(printer("a"))).success);
        QCOMPARE(m_network->printed.size(), 1);
        // The page's content is not compared; the size only rules out an empty or nearly empty
        // job.
        QVERIFY(m_network->printed.first().size() > 50);
        deliverEvents();
        QCOMPARE(log.lines(),
            QStringList(
                {"printStarted: Printing raw bytes...", "printCompleted: Print completed"}));

        // The same exception that gives "Print error: " for a receipt is prefixed "Test print
        // error: " on this path.
        m_network->printRaises = true;
        const auto raised = kiosktest::waitFor(m_manager->printTestReceipt(printer("a")));
        QCOMPARE(raised.message, QStringLiteral("Test print error: the port went away"));
    }
};

// Starts a core application without a GUI, so the event loop that timers and queued events rely on
// exists but no display is needed.
QTEST_GUILESS_MAIN(PrinterManagerTest)
#include "tst_printer_manager.moc"
