// The printer provider over a printer manager with scriptable transports and a real printer
// box: start-up, the kitchen-ticket switches, manager events, printer settings and the three
// print entry points.

#include "printing_test_support.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "support/task_wait.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QSignalSpy>
#include <QTest>

using namespace printtest;
using namespace std::chrono_literals;
using corvanta::PrinterProvider;
using Json = nlohmann::ordered_json;

namespace {

// Runs a PrinterProvider on top of a real PrinterManager, whose only transport is a fake network
// adapter, and checks the state the provider shows, what reaches the printer and what ends up in
// the box. A test first writes printers and preferences, then calls start(), because start-up is
// when the provider reads them. Manager events update the provider's state, so deliverEvents()
// comes before checks on status or lists. Receipt tests load sample orders from the source tree
// and compare the printed bytes with ones computed separately from the expected template.
Json dataFile(const char *name)
{
    // KIOSK_SOURCE_DIR has to name the source tree. If it is unset the path starts at the root,
    // the file does not open and the test fails with the exception below.
    QFile file(qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tests/thermal_printing/data/escpos/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test data");
    Json data = Json::parse(file.readAll().toStdString());
    data.erase("logo_url"); // no download from outside the machine
    return data;
}

// Takes the route from template to bytes without the provider: parse the data against the
// template, then generate for the given width. The data is passed by value because the parser
// consumes it, which leaves the caller's copy intact for the provider's own run.
QByteArray expectedBytes(const Json &templateList, Json data, PaperSize paperSize)
{
    const ReceiptTemplateParser parser(templateList);
    auto elements = kiosktest::waitFor(parser.parseTemplate(std::move(data)));
    return ReceiptGenerator::receiptBytes(elements, std::nullopt, paperSize);
}

} // namespace

class PrinterProviderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakePrinterAdapter> m_network;
    std::unique_ptr<PrinterManager> m_manager;
    // Built on *m_manager and declared after it, so it is also destroyed first when the test
    // object goes.
    std::unique_ptr<PrinterProvider> m_provider;

    // Can be called again within a test to act out a restart: provider, manager and fake are new,
    // while box and preferences stay as they are.
    void makeProvider()
    {
        // The old provider has to go before m_manager is replaced, or it would be left with a
        // destroyed manager.
        m_provider.reset();
        m_network = std::make_shared<FakePrinterAdapter>();
        auto network = m_network;
        m_manager = std::make_unique<PrinterManager>(
            [network] {
                PrinterManager::AdapterTable table;
                table[PrinterConnectionType::network] = network;
                return table;
            },
            PrinterManager::StorageFactory(&PrinterStorage::create),
            PrinterManagerDurations {.discoveryWindow = 100ms});
        m_provider = std::make_unique<PrinterProvider>(*m_manager);
    }

    // Waits for init() and then delivers its events, so a signal spy or status check placed
    // afterwards sees only what the test causes.
    void start()
    {
        kiosktest::waitFor(m_provider->init());
        deliverEvents();
    }

    // Replaces the whole stored list through a storage object of its own. Call it before start(),
    // as printers already loaded are not read again by this.
    static void savePrinters(const QList<ThermalPrinter> &printers)
    {
        auto storage = kiosktest::waitFor(PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters(printers));
    }

    // Asks the box rather than the provider, so a test can tell a printer that was saved from one
    // that is merely listed.
    static QStringList storedIds()
    {
        return ids(kiosktest::waitFor(PrinterStorage::create())->getConnectedPrinters());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        resetPrinterBox();
        makeProvider();
    }

    // Provider first, manager second, for the same reason as in makeProvider().
    void cleanup()
    {
        m_provider.reset();
        m_manager.reset();
    }

    void startUpHooksTogetherLeaveEachPrinterOnceInIdOrder()
    {
        savePrinters({printer("b"), printer("a")});
        // Leaves one start-up running while start() awaits another, so both work on the same box
        // and lists.
        m_provider->onInit(); // the registry's start hook, not awaited
        start();
        // Polls, because the start-up that nobody awaited may finish later than the awaited one.
        QTRY_COMPARE(ids(m_provider->connectedPrinters()), QStringList({"a", "b"}));
        QCOMPARE(ids(m_manager->connectedPrinters()), QStringList({"a", "b"}));
        QCOMPARE(m_provider->firstPrinterName(), QStringLiteral("Printer a"));

        // One subscription: a print outcome changes the state once.
        QSignalSpy changes(m_provider.get(), &PrinterProvider::changed);
        // Called on the manager directly, so the provider can learn of the print only through its
        // subscription.
        kiosktest::waitFor(m_manager->printTestReceipt(printer("a")));
        deliverEvents();
        // The job emits both a start and a completion event, yet the state changes once. If both
        // start-ups had subscribed, the count would be 2.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_provider->statusMessage(), QStringLiteral("Print completed successfully"));
    }

    // A missing preference means kitchen tickets are on; only a stored false switches them off.
    void kitchenTicketSwitch_data()
    {
        QTest::addColumn<std::optional<bool>>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << std::optional<bool>() << true;
        QTest::newRow("on") << std::optional<bool>(true) << true;
        QTest::newRow("provisioned off") << std::optional<bool>(false) << false;
    }

    void kitchenTicketSwitch()
    {
        QFETCH(std::optional<bool>, stored);
        QFETCH(bool, expected);
        auto &prefs = platform::Preferences::instance();
        // The "absent" row must leave the key unwritten, since storing true would test the "on"
        // row twice.
        if (stored)
            prefs.setBool(PrinterProvider::kKotPrintEnabledKey, *stored);
        // The second pass catches a start-up that writes a different value back: a stored false
        // has to read as false after the next start too.
        for (int run = 0; run < 2; ++run) { // this start and the next
            makeProvider();
            start();
            QCOMPARE(m_provider->kotPrintEnabled(), expected);
            QCOMPARE(m_provider->kitchenPrintsEnabled(), expected);
            QVERIFY(m_provider->kotPrintWithQr());
            // Accepts either no stored value or true as "on", so start-up is free to leave the key
            // absent.
            QCOMPARE(prefs.getBool(PrinterProvider::kKotPrintEnabledKey).value_or(true), expected);
        }
    }

    // The two keys disagree on purpose, 58 under the storage's key and 80 under the provider's.
    // The result of 58 mm shows that the storage's key decides.
    void paperSizeComesFromThePrintingPreference()
    {
        platform::Preferences::instance().setString(PrinterStorage::kPaperSizeKey, "58");
        platform::Preferences::instance().setString(PrinterProvider::kPaperSizeKey, "80");
        start();
        QCOMPARE(m_provider->paperSize(), PaperSize::mm58);
    }

    // The width stored under the provider's own key is no fallback: without a started manager the
    // call raises its state error instead of returning partial settings.
    void settingsBeforeTheManagerStartsRaiseItsStateError()
    {
        platform::Preferences::instance().setString(PrinterProvider::kPaperSizeKey, "58");
        QVERIFY_THROWS_EXCEPTION(
            PrinterManagerStateError, kiosktest::waitFor(m_provider->loadSavedSettings()));
    }

    void discoveryListsEachPrinterOnceAndEndsTheBusyState()
    {
        start();
        m_network->toDiscover = {printer("10.0.0.7"), printer("10.0.0.8"), printer("10.0.0.7")};
        kiosktest::waitFor(m_provider->discoverPrinters(PrinterConnectionType::network, false));
        deliverEvents();
        QCOMPARE(ids(m_provider->discoveredPrinters()), QStringList({"10.0.0.7", "10.0.0.8"}));
        QVERIFY(!m_provider->isDiscovering());

        // Goes past the manager, so it is the provider's own check for known ids that keeps the
        // list at 2.
        m_provider->addDiscoveredPrinter(printer("10.0.0.8"));
        QCOMPARE(m_provider->discoveredPrinters().size(), 2);
    }

    // A run without an adapter never sends discoveryCompleted, so the busy state must not depend
    // on that event alone.
    void discoveryEndingInAnErrorStopsTheBusyStateAndShowsIt()
    {
        start();
        kiosktest::waitFor(m_provider->discoverPrinters(PrinterConnectionType::usb, false));
        deliverEvents();
        QVERIFY(!m_provider->isDiscovering());
        QCOMPARE(m_provider->statusMessage(),
            QStringLiteral("Error: No adapter for type: PrinterConnectionType.usb"));
    }

    // The manager refuses to work before start-up, but here that error does not reach the caller.
    // The call returns normally and the busy state is off again.
    void discoveryBeforeStartUpResetsTheBusyState()
    {
        kiosktest::waitFor(m_provider->discoverPrinters(PrinterConnectionType::network, false));
        QVERIFY(!m_provider->isDiscovering());
    }

    // Orders print on the first printer in the list. If reconnecting moved A to the end, the next
    // receipt would come out on B.
    void reconnectingTheFirstPrinterKeepsItFirst()
    {
        savePrinters({printer("A"), printer("B")});
        start();
        const auto result = kiosktest::waitFor(m_provider->connectPrinter(printer("A")));
        QVERIFY(result.success);
        deliverEvents();
        QCOMPARE(ids(m_provider->connectedPrinters()), QStringList({"A", "B"}));
        QCOMPARE(storedIds(), QStringList({"A", "B"}));

        QVERIFY(kiosktest::waitFor(m_provider->printOrderReceipt(dataFile("order_receipt.json")))
                    .success);
        QCOMPARE(m_network->printedOn, QStringList({"A"}));
    }

    void connectingANewPrinterAddsAndSavesIt()
    {
        savePrinters({printer("A")});
        start();
        QVERIFY(kiosktest::waitFor(m_provider->connectPrinter(printer("C"))).success);
        deliverEvents();
        QCOMPARE(ids(m_provider->connectedPrinters()), QStringList({"A", "C"}));
        QCOMPARE(storedIds(), QStringList({"A", "C"}));

        // Set only after C has connected, so the refusal hits D alone; D must not reach the box.
        m_network->connectResult = PrintResult::error(QStringLiteral("Connection refused"));
        const auto refused = kiosktest::waitFor(m_provider->connectPrinter(printer("D")));
        QCOMPARE(refused.message, QStringLiteral("Connection refused"));
        QCOMPARE(storedIds(), QStringList({"A", "C"}));
    }

    // Where loadSavedSettings() lets the state error through, connecting turns it into a failed
    // result with the prefix "Connection failed: ".
    void connectBeforeStartUpFailsAsAResult()
    {
        const auto result = kiosktest::waitFor(m_provider->connectPrinter(printer("A")));
        QVERIFY(!result.success);
        QCOMPARE(result.message,
            QStringLiteral("Connection failed: PrinterManager not initialized. Call initialize() "
                           "first."));
    }

    void updateAndDisconnect()
    {
        savePrinters({printer("A")});
        start();
        // An update for an id that is not configured is ignored; it must not add a printer.
        kiosktest::waitFor(m_provider->updatePrinterConfig(printer("X", "Elsewhere")));
        QCOMPARE(storedIds(), QStringList({"A"}));

        auto renamed = printer("A", "Front counter");
        // Same id, new name: the change has to show both in the provider's list and in the box.
        kiosktest::waitFor(m_provider->updatePrinterConfig(renamed));
        QCOMPARE(m_provider->firstPrinterName(), QStringLiteral("Front counter"));
        QCOMPARE(
            kiosktest::waitFor(PrinterStorage::create())->getConnectedPrinters().first().deviceName,
            QStringLiteral("Front counter"));

        // A refusal from the transport is passed on unchanged and the printer stays in the list.
        m_network->disconnectResult = PrintResult::error(QStringLiteral("Busy"));
        const auto refused = kiosktest::waitFor(m_provider->disconnectPrinter(renamed));
        QCOMPARE(refused.message, QStringLiteral("Busy"));
        deliverEvents();
        QCOMPARE(ids(m_provider->connectedPrinters()), QStringList({"A"}));

        m_network->disconnectResult = PrintResult::ok(QStringLiteral("Disconnected"));
        QVERIFY(kiosktest::waitFor(m_provider->disconnectPrinter(renamed)).success);
        deliverEvents();
        QVERIFY(m_provider->connectedPrinters().isEmpty());
        QCOMPARE(storedIds(), QStringList({"A"})); // the box keeps it
    }

    // An empty order is enough here, because the missing printer is what gets reported. The
    // failure is only in the returned result: nothing is sent, and the status message stays empty.
    void receiptWithoutPrinterFails()
    {
        start();
        const auto receipt = kiosktest::waitFor(m_provider->printOrderReceipt(Json::object()));
        QCOMPARE(receipt.message, QStringLiteral("Print error: Exception: No printer connected"));
        const auto kitchen = kiosktest::waitFor(m_provider->printKitchenReceipt(Json::object()));
        QCOMPARE(kitchen.message, QStringLiteral("Print error: Exception: No printer connected"));
        QVERIFY(m_network->printed.isEmpty());
        QCOMPARE(m_provider->statusMessage(), QString());
    }

    // Covers a missing configuration and three unusable ones: an object without content, JSON of
    // the wrong kind and text that does not parse. The widths vary so that both built-in templates
    // are used.
    void unusableTemplateConfigurationPrintsTheBuiltInReceipt_data()
    {
        QTest::addColumn<std::optional<QString>>("config");
        QTest::addColumn<bool>("fiftyEight");
        QTest::newRow("none, 80 mm") << std::optional<QString>() << false;
        QTest::newRow("none, 58 mm") << std::optional<QString>() << true;
        QTest::newRow("empty object") << std::optional<QString>("{}") << false;
        QTest::newRow("a list") << std::optional<QString>("[1]") << false;
        QTest::newRow("not JSON") << std::optional<QString>("{header") << true;
    }

    void unusableTemplateConfigurationPrintsTheBuiltInReceipt()
    {
        QFETCH(std::optional<QString>, config);
        QFETCH(bool, fiftyEight);
        if (config)
            platform::Preferences::instance().setString(
                ReceiptTemplates::kConfigPreferenceKey, *config);
        auto p = printer("A");
        // The printer's own width must decide both which template is chosen and how wide the bytes
        // are laid out, so the comparison below uses it for both.
        p.paperSize = fiftyEight ? PaperSize::mm58 : PaperSize::mm80;
        savePrinters({p});
        start();
        const Json data = dataFile("order_receipt.json");
        const auto result = kiosktest::waitFor(m_provider->printOrderReceipt(data));
        QVERIFY2(result.success, qPrintable(result.message));
        // Equal bytes mean the bad configuration was dropped as a whole and the built-in template
        // used in its place.
        QCOMPARE(m_network->printed,
            QList<QByteArray>(
                {expectedBytes(ReceiptTemplates::getTemplate(p.paperSize), data, p.paperSize)}));
    }

    void kitchenTicketPrintsOnTheFirstPrinterWithItsNotes()
    {
        savePrinters({printer("A"), printer("B")});
        start();
        const Json data = dataFile("kitchen_ticket.json");
        const auto result = kiosktest::waitFor(m_provider->printKitchenReceipt(data));
        QVERIFY2(result.success, qPrintable(result.message));
        // The provider gets the ticket without this step, while the expected copy is completed
        // here. The bytes agree only if the provider fills in the notes itself before parsing.
        Json completed = data;
        KotNotes::ensure(completed);
        QCOMPARE(m_network->printed,
            QList<QByteArray>(
                {expectedBytes(*ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt),
                    completed, PaperSize::mm80)}));
        // B is configured too, but the ticket goes out once, on the first printer.
        QCOMPARE(m_network->printedOn, QStringList({"A"}));
    }

    // A switched-off ticket counts as success with an explanatory message, so a caller that checks
    // only the flag does not treat it as a failed print.
    void kitchenTicketsSwitchedOffPrintNothing()
    {
        platform::Preferences::instance().setBool(PrinterProvider::kKotPrintEnabledKey, false);
        savePrinters({printer("A")});
        start();
        const auto result
            = kiosktest::waitFor(m_provider->printKitchenReceipt(dataFile("kitchen_ticket.json")));
        QVERIFY(result.success);
        QCOMPARE(result.message, QStringLiteral("KOT printing disabled"));
        QVERIFY(m_network->printed.isEmpty());
    }

    // The result carries the transport's text as it is, while the status puts "Print failed: "
    // before it once the event has been delivered.
    void failedJobShowsInTheStatus()
    {
        savePrinters({printer("A")});
        start();
        m_network->printResult = PrintResult::error(QStringLiteral("Printer offline"));
        const auto result
            = kiosktest::waitFor(m_provider->printOrderReceipt(dataFile("order_receipt.json")));
        QCOMPARE(result.message, QStringLiteral("Printer offline"));
        deliverEvents();
        QCOMPARE(m_provider->statusMessage(), QStringLiteral("Print failed: Printer offline"));
    }

    // An unlisted printer is connected, printed on and disconnected again, which takes it back out
    // of the list. It stays in the box, since disconnecting does not remove stored printers: the
    // list is A, the box holds A and N.
    void testPageOnANewPrinterLeavesTheListAsItWas()
    {
        savePrinters({printer("A")});
        start();
        const auto result = kiosktest::waitFor(m_provider->printTestReceipt(printer("N")));
        QVERIFY(result.success);
        deliverEvents();
        QCOMPARE(m_network->connected, QStringList({"N"}));
        QCOMPARE(m_network->printedOn, QStringList({"N"}));
        QCOMPARE(m_network->disconnected, QStringList({"N"}));
        QCOMPARE(ids(m_provider->connectedPrinters()), QStringList({"A"}));
        QCOMPARE(storedIds(), QStringList({"A", "N"}));
    }

    // A printer that is already listed is used as it is. Connecting and disconnecting around the
    // page would drop A from the list and make B the first printer.
    void testPageOnAConfiguredPrinterKeepsItsPlace()
    {
        savePrinters({printer("A"), printer("B")});
        start();
        QVERIFY(kiosktest::waitFor(m_provider->printTestReceipt(printer("A"))).success);
        deliverEvents();
        QVERIFY(m_network->connected.isEmpty());
        QVERIFY(m_network->disconnected.isEmpty());
        QCOMPARE(ids(m_provider->connectedPrinters()), QStringList({"A", "B"}));
    }

    // When the connection fails the page is never sent, and the transport's reason comes back
    // behind "Connection failed: ".
    void testPageOnAnUnreachablePrinterFails()
    {
        start();
        m_network->connectResult = PrintResult::error(QStringLiteral("Connection refused"));
        const auto result = kiosktest::waitFor(m_provider->printTestReceipt(printer("N")));
        QCOMPARE(result.message, QStringLiteral("Connection failed: Connection refused"));
        QVERIFY(m_network->printed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PrinterProviderTest)
#include "tst_printer_provider.moc"
