// The printer settings page's controller and the add-printer drawer's controller, without a
// window: a real printer box, the printer provider over a manager whose network transport
// reaches the printer emulator on loopback, a scriptable USB and Bluetooth transport, the
// kitchens of the fake back-office, secure storage in an owner-only file and a recording tray.

#include "printers/printing_test_support.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/views/settings/add_printer_drawer_controller.h"
#include "corvantakiosk/views/settings/printer_settings_controller.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/notices.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "platform/plugins/system_tray_client.h"
#include "platform/plugins/system_tray_plugin.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/adapters/network_printer_adapter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace printtest;
using namespace std::chrono_literals;
using corvanta::AddPrinterDrawerController;
using corvanta::ApiService;
using corvanta::BackendHttp;
using corvanta::KitchenChoiceModel;
using corvanta::PrinterListModel;
using corvanta::PrinterProvider;
using corvanta::PrinterSettingsController;
using kiosktest::FakeBackoffice;
using Json = nlohmann::ordered_json;

namespace {

// The tray as the plugin drives it, recording what it was given.
class RecordingTray : public platform::TrayIconBackend
{
public:
    bool isAvailable() const override { return true; }
    bool setIcon(const QString &iconPath) override
    {
        icons << iconPath;
        return true;
    }
    void setToolTip(const QString &toolTip) override { toolTips << toolTip; }
    void popUpContextMenu() override { ++menus; }
    QStringList icons;
    QStringList toolTips;
    int menus = 0;
};

// A transport that also records each discovery's Low Energy flag.
class DiscoveryRecorder : public FakePrinterAdapter
{
public:
    QList<bool> discoveries;
    PrinterDiscoveryStream *discover(bool isBle) override
    {
        // Notes the flag, then lets the fake transport answer as usual.
        discoveries << isBle;
        return FakePrinterAdapter::discover(isBle);
    }
};

struct Notice
{
    QString title;
    QString message;
};

// Every notice shown so far, the queue drained.
QList<Notice> drainNotices()
{
    auto &notices = platform::Notices::instance();
    QList<Notice> shown;
    // Each notice is read before noticeFinished(), which moves the queue on to the next one. The
    // loop ends when none is visible.
    while (notices.noticeVisible()) {
        shown.append({notices.noticeTitle(), notices.noticeMessage()});
        notices.noticeFinished();
    }
    return shown;
}

QStringList rowIds(const PrinterListModel &model)
{
    return ids(model.printers());
}

// Reads the choices through the label role, as a view would, in row order.
QStringList labels(KitchenChoiceModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(KitchenChoiceModel::LabelRole).toString();
    return out;
}

} // namespace

class PrinterSettingsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Made anew for every test by init() and released by cleanup(). The plugin and the emulator
    // below live for the whole run.
    std::unique_ptr<FakeBackoffice> m_office;
    std::unique_ptr<platform::PosPrinterPlugin> m_pos;
    kiosktest::PrinterEmulator m_emulator;
    // Shared with the manager's adapter table, so a test can script a transport and read its
    // records while the manager uses it.
    std::shared_ptr<DiscoveryRecorder> m_usb;
    std::shared_ptr<DiscoveryRecorder> m_bluetooth;
    std::unique_ptr<PrinterManager> m_manager;
    std::unique_ptr<PrinterProvider> m_provider;
    std::unique_ptr<SecureAppStorage> m_secure;
    std::unique_ptr<ApiService> m_api;

    // The page's secure storage and the two secret helpers use this same path, which is how a test
    // plants an entry and sees what became of it.
    QString secretFile() const { return m_dir.filePath(QStringLiteral("secrets.json")); }

    // Builds the page without starting it. The page gets plain pointers to the fixture's objects,
    // so it must be gone before cleanup() releases them; the tests keep it in a local variable.
    std::unique_ptr<PrinterSettingsController> makePage()
    {
        return std::make_unique<PrinterSettingsController>(
            PrinterSettingsController::Parts {
                m_provider.get(), m_api.get(), {}, m_secure.get(), nullptr},
            nullptr);
    }

    // Opens the page and waits for the opening steps that change printers.
    std::unique_ptr<PrinterSettingsController> openPage()
    {
        auto page = makePage();
        // Watches from before start(), so a step that finishes at once is not missed.
        QSignalSpy steps(page.get(), &PrinterSettingsController::stepFinished);
        page->start();
        // Gathers the names seen so far, because the steps may finish in any order. Other steps,
        // such as the tray, are not waited for.
        const auto finished = [&] {
            QStringList names;
            for (const auto &args : steps)
                names << args.at(0).toString();
            return names;
        };
        // QTRY_VERIFY leaves its function with a bare return when it fails, which does not compile
        // in a function that returns a page. The lambda gives it a void function to leave.
        [&] {
            QTRY_VERIFY(finished().contains(QStringLiteral("printers"))
                && finished().contains(QStringLiteral("savedPrinter"))
                && finished().contains(QStringLiteral("kitchens")));
        }();
        deliverEvents();
        return page;
    }

    // Reads the box through a storage object of its own, so it shows what was saved and not what
    // the provider or the page holds in memory.
    static QList<ThermalPrinter> stored()
    {
        return kiosktest::waitFor(PrinterStorage::create())->getConnectedPrinters();
    }

    // Puts printers straight into the box, past the provider. They show up once a page is opened,
    // so call this first.
    static void store(const QList<ThermalPrinter> &printers)
    {
        kiosktest::waitFor(
            kiosktest::waitFor(PrinterStorage::create())->saveConnectedPrinters(printers));
    }

    // A network printer whose id is the loopback address. The port is the emulator's own, so the
    // emulator must be running already.
    ThermalPrinter emulatorPrinter(const QString &name = QStringLiteral("Counter")) const
    {
        ThermalPrinter p = printer(QStringLiteral("127.0.0.1"), name);
        p.port = QString::number(m_emulator.port());
        return p;
    }

    // Writes through a second store on the same file. The entry must be there before the page
    // opens, since the opening steps look for it.
    void writeSecret(const QString &key, const QString &value)
    {
        FileSecretStore file(secretFile());
        kiosktest::waitFor(file.write(key, value));
    }

    std::optional<QString> readSecret(const QString &key)
    {
        FileSecretStore file(secretFile());
        return kiosktest::waitFor(file.read(key));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        printtest::useTemporaryAppFolders(m_dir);
        QVERIFY(m_emulator.start());
        // The plugin gets a stub in place of USB hardware, and stays registered for all tests.
        m_pos = std::make_unique<platform::PosPrinterPlugin>(
            platform::Messenger::current(), std::make_shared<kiosktest::UsbPrinterStub>());
        // Long enough for the slowest reply here, which the back-office holds for 300 ms.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    void init()
    {
        // The box, the secrets file and the notice queue outlast a test, so they are emptied
        // before the new objects are built.
        resetPrinterBox();
        QFile::remove(secretFile());
        drainNotices();
        m_office = std::make_unique<FakeBackoffice>();
        // The default reply offers one kitchen, "Bar". A test that needs another reply replaces it
        // before it opens the page.
        m_office->setJson("GET", "/pos/kitchens", 200,
            {{"success", true}, {"data", Json::array({{{"id", 1}, {"name", "Bar"}}})}});
        // Every test has a new back-office, so the base URL is set again from the one just made.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        m_api = std::make_unique<ApiService>();
        const QString path = secretFile();
        m_secure = std::make_unique<SecureAppStorage>(
            [path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
                co_return std::make_unique<FileSecretStore>(path);
            });
        m_usb = std::make_shared<DiscoveryRecorder>();
        m_bluetooth = std::make_shared<DiscoveryRecorder>();
        // Members cannot be captured by name, so local copies go into the factory, which then
        // shares ownership of the transports.
        auto usb = m_usb;
        auto bluetooth = m_bluetooth;
        // Only the network transport is real; USB and Bluetooth are recorders. The short discovery
        // window keeps the discovery tests quick.
        m_manager = std::make_unique<PrinterManager>(
            [usb, bluetooth] {
                PrinterManager::AdapterTable table;
                table[PrinterConnectionType::network] = std::make_shared<NetworkPrinterAdapter>(
                    nullptr, NetworkPrinterAdapter::Durations {.connect = 2000ms}, nullptr);
                table[PrinterConnectionType::usb] = usb;
                table[PrinterConnectionType::bluetooth] = bluetooth;
                return table;
            },
            PrinterManager::StorageFactory(&PrinterStorage::create),
            PrinterManagerDurations {.discoveryWindow = 100ms});
        m_provider = std::make_unique<PrinterProvider>(*m_manager);
        // The provider must be ready before a test uses it, and events still queued from its start
        // are delivered here and not in the middle of the test.
        kiosktest::waitFor(m_provider->init());
        deliverEvents();
    }

    void cleanup()
    {
        // The provider was built on the manager, so it goes first.
        m_provider.reset();
        m_manager.reset();
        m_api.reset();
        m_secure.reset();
        m_office.reset();
        // The store record is held outside the fixture, and one set by a test would otherwise
        // reach the next.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // The provider's printers as rows -------------------------------------------------------

    void theProvidersPrintersChangeRowByRow()
    {
        PrinterListModel *model = m_provider->printerModel();
        // Checks the model's signals against its contents on every change and reports a mismatch
        // as a test failure.
        QAbstractItemModelTester tester(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        m_provider->replaceConnectedPrinters({printer("a"), printer("b")});
        m_provider->replaceConnectedPrinters({printer("a"), printer("c"), printer("b")});
        QCOMPARE(rowIds(*model), QStringList({"a", "c", "b"}));
        // The first call brings in a and b with a single signal, the second adds only c.
        QCOMPARE(inserted.count(), 2);
        // The signal's arguments are parent, first row and last row, so this is the row where c
        // was inserted, between a and b.
        QCOMPARE(inserted.last().at(1).toInt(), 1); // only "c" came in
        ThermalPrinter renamed = printer("c", QStringLiteral("Bar"));
        kiosktest::waitFor(m_provider->updatePrinterConfig(renamed));
        // The rename changes its row in place; it is not a removal followed by an insertion.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->index(1).data(PrinterListModel::DeviceNameRole).toString(),
            QStringLiteral("Bar"));
        m_provider->replaceConnectedPrinters({printer("a"), printer("b")});
        QCOMPARE(removed.count(), 1);
        // A reset would make a view rebuild all its rows, so none may happen in the whole
        // sequence.
        QCOMPARE(reset.count(), 0);
        // Row 5 is past the two rows left; asking for it gives an invalid value.
        QVERIFY(!model->index(5).data(PrinterListModel::DeviceNameRole).isValid());
    }

    // Opening ---------------------------------------------------------------------------------

    void openingShowsTheSavedPrintersWithoutWaitingForTheOtherSteps()
    {
        auto page = makePage();
        QCOMPARE(page->printers()->rowCount(), 0);
        // Stored as b, a and shown as a, b: the rows follow the ids, neither the stored order nor
        // the names, where Bar would precede Counter.
        store({printer("b", "Bar", PrinterConnectionType::usb),
            printer("a", "Counter", PrinterConnectionType::usb)});
        m_office->setHandler("GET", "/pos/kitchens", [](const kiosktest::RecordedRequest &) {
            QThread::msleep(300); // a slow back-office holds no other step up
            return FakeBackoffice::json(200, {{"data", Json::array()}});
        });
        QSignalSpy steps(page.get(), &PrinterSettingsController::stepFinished);
        page->start();
        // The flag is already set when start() returns, so the page can show the kitchens as
        // loading from the outset.
        QVERIFY(page->kitchensLoading());
        QTRY_COMPARE(rowIds(*page->printers()), QStringList({"a", "b"}));
        QVERIFY(page->kitchensLoading()); // the printers came first
        // Saved printers also join the provider's discovered list, though no discovery has found
        // them.
        QVERIFY(ids(m_provider->discoveredPrinters()).contains(QStringLiteral("a")));
        QTRY_VERIFY(!page->kitchensLoading());
    }

    void disconnectTakesThePrinterOffWhateverTheTransportAnswers_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the transport disconnects") << false;
        QTest::newRow("the transport refuses") << true;
    }

    // The user's wish wins over the transport. Even when it answers "Port busy", the printer
    // leaves the list and the box, and no notice appears.
    void disconnectTakesThePrinterOffWhateverTheTransportAnswers()
    {
        QFETCH(bool, refused);
        if (refused)
            m_usb->disconnectResult = PrintResult::error(QStringLiteral("Port busy"));
        // The second printer must stay, which shows that only the chosen one is removed.
        store({printer("u1", "Usb", PrinterConnectionType::usb), emulatorPrinter()});
        auto page = openPage();
        QCOMPARE(rowIds(*page->printers()), QStringList({"127.0.0.1", "u1"}));
        kiosktest::waitFor(page->handleDisconnect(QStringLiteral("u1")));
        QCOMPARE(rowIds(*page->printers()), QStringList({"127.0.0.1"}));
        QCOMPARE(ids(stored()), QStringList({"127.0.0.1"}));
        // The transport was still asked, exactly once.
        QCOMPARE(m_usb->disconnected, QStringList({"u1"}));
        QVERIFY(drainNotices().isEmpty());

        // Opened again, the page shows what is left.
        page.reset();
        page = openPage();
        QCOMPARE(rowIds(*page->printers()), QStringList({"127.0.0.1"}));
    }

    // Kitchens --------------------------------------------------------------------------------

    void kitchensComeFromEveryShapeOfTheReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("choices");
        const QString list = QStringLiteral(R"([{"id":1,"name":"Bar"},{"id":2,"name":"Bakery"}])");
        const QStringList both {"None (All Orders)", "Bar", "Bakery"};
        QTest::newRow("a list") << 200 << QStringLiteral(R"({"data":)") + list + "}" << both;
        QTest::newRow("a map of kitchens")
            << 200 << QStringLiteral(R"({"data":{"kitchens":)") + list + "}}" << both;
        QTest::newRow("a map of data")
            << 200 << QStringLiteral(R"({"data":{"data":)") + list + "}}" << both;
        QTest::newRow("the body itself") << 200 << list << both;
        QTest::newRow("another shape") << 200 << QStringLiteral(R"({"data":{"rows":[]}})")
                                       << QStringList {"None (All Orders)"};
        QTest::newRow("a server error")
            << 500 << QStringLiteral(R"({"message":"down"})") << QStringList {"None (All Orders)"};
    }

    void kitchensComeFromEveryShapeOfTheReply()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QStringList, choices);
        // Replaces the reply set in init(), and must do so before the page opens and asks for it.
        m_office->setJson("GET", "/pos/kitchens", status, Json::parse(body.toStdString()));
        auto page = openPage();
        QCOMPARE(labels(*page->kitchens()), choices);
        // Loading must end after a failed request too.
        QVERIFY(!page->kitchensLoading());
        const auto request = m_office->requestsTo("/pos/kitchens").at(0);
        QCOMPARE(request.param("status"), std::optional<std::string>("5"));
    }

    // Choices ---------------------------------------------------------------------------------

    void everyChoiceIsAppliedAtOnceAndSaved()
    {
        store({emulatorPrinter()});
        auto page = openPage();
        const QString id = QStringLiteral("127.0.0.1");
        // Looks the row up afresh on each call, so a retried comparison sees the latest state and
        // not an old copy.
        const auto current = [&] {
            return page->printers()->printers().at(page->printers()->rowOf(id));
        };
        const auto saved = [&] {
            return stored().at(0);
        };

        // The printer starts with only the receipt box ticked. Ticking the kitchen ticket as well
        // gives custom, labelled "Both"; unticking the receipt then leaves kot.
        page->setKotTicked(id, true);
        // The setters return before the change is saved, so the result has to be waited for.
        QTRY_COMPARE(current().purpose, PrinterPurpose::custom);
        QTRY_COMPARE(saved().purpose, PrinterPurpose::custom);
        QCOMPARE(page->purposeLabel(QStringLiteral("custom")), QStringLiteral("Both"));
        page->setReceiptTicked(id, false);
        QTRY_COMPARE(current().purpose, PrinterPurpose::kot);
        QVERIFY(page->showsKitchenChoice(QStringLiteral("kot")));
        page->setKotTicked(id, false); // the only ticked box stays
        // There is no change to wait for here. Delivering the pending events gives an unwanted one
        // the chance to arrive before the comparison.
        deliverEvents();
        QCOMPARE(current().purpose, PrinterPurpose::kot);

        page->chooseKitchen(id, QStringLiteral("Bar"));
        QTRY_COMPARE(saved().kitchenName, std::optional<QString>(QStringLiteral("Bar")));
        QCOMPARE(page->printers()->index(0).data(PrinterListModel::KitchenNameRole).toString(),
            QStringLiteral("Bar"));
        page->chooseKitchen(id, QString()); // "None (All Orders)"
        // The empty choice is stored as no kitchen at all, not as an empty name.
        QTRY_VERIFY(!saved().kitchenName.has_value());
        QVERIFY(!current().kitchenName.has_value());

        page->choosePaperSize(id, 58);
        QTRY_COMPARE(saved().paperSize, PaperSize::mm58);
        QVERIFY(!page->showsPrintWidth(58));
        // Back to 80, since the print width is not offered at 58.
        page->choosePaperSize(id, 80);
        QTRY_COMPARE(saved().paperSize, PaperSize::mm80);
        page->choosePrintWidth(id, 44);
        QTRY_COMPARE(saved().charsPerLine, std::optional<int>(44));
        page->choosePrintWidth(id, 0); // "Standard (48)"
        // A width of 0 clears the stored number, so the printer goes back to the standard for its
        // paper.
        QTRY_VERIFY(!saved().charsPerLine.has_value());

        kiosktest::waitFor(page->saveSettingsOf(id));
        const auto notices = drainNotices();
        // Exactly one notice: the choices above were saved silently, and only the explicit save
        // reports.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).title, QStringLiteral("Success"));
        QCOMPARE(notices.at(0).message, QStringLiteral("Printer settings saved successfully"));
    }

    void testPrintReachesTheEmulator()
    {
        store({emulatorPrinter()});
        auto page = openPage();
        // Opening the page may already have connected to the emulator, so the test looks for a
        // rise and not for a fixed count.
        const int before = m_emulator.connectionCount();
        page->testPrint(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(m_emulator.connectionCount() > before);
        // The job is complete only once the connection has closed, so it is not read earlier.
        QVERIFY(m_emulator.waitForClosedConnections(m_emulator.connectionCount()));
        QVERIFY(!m_emulator.jobs().constLast().isEmpty());
    }

    // The earlier installations' printer ------------------------------------------------------

    void theSavedPrinterEntryMovesIntoTheBoxOnce_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("the printer answers") << true;
        QTest::newRow("the printer is off") << false;
    }

    void theSavedPrinterEntryMovesIntoTheBoxOnce()
    {
        QFETCH(bool, reachable);
        // The box says 58 mm and the old entry will say 80, so the result tells which one wins.
        kiosktest::waitFor(
            kiosktest::waitFor(PrinterStorage::create())->setPaperSize(PaperSize::mm58));
        ThermalPrinter legacy = emulatorPrinter(QStringLiteral("Legacy"));
        if (!reachable)
            legacy.port = QStringLiteral("1"); // nothing listens there
        legacy.paperSize = PaperSize::mm80;
        writeSecret(
            QStringLiteral("saved_printer"), QString::fromStdString(legacy.toJson().dump()));

        auto page = openPage();
        QCOMPARE(ids(stored()), QStringList({"127.0.0.1"}));
        // The size already set in the box is kept over the one in the entry.
        QCOMPARE(stored().at(0).paperSize, PaperSize::mm58);
        QTRY_COMPARE(rowIds(*page->printers()), QStringList({"127.0.0.1"}));
        // Removing the entry is what makes the move happen once; with it still there, the next
        // opening would bring the printer back.
        QVERIFY(!readSecret(QStringLiteral("saved_printer")).has_value());

        // Disconnected, it stays gone.
        kiosktest::waitFor(page->handleDisconnect(QStringLiteral("127.0.0.1")));
        // Closed before the next page is opened. With the assignment alone, the new page would be
        // built while the old one still existed.
        page.reset();
        page = openPage();
        QVERIFY(stored().isEmpty());
        QCOMPARE(page->printers()->rowCount(), 0);
    }

    // Covers three ways to fail: text that does not parse, JSON that lacks a printer's fields, and
    // a full record with a transport the program does not know.
    void aSavedPrinterEntryThatIsNoPrinterIsDropped_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("not JSON") << QStringLiteral("{not json");
        QTest::newRow("no printer record") << QStringLiteral(R"({"id": 5})");
        QTest::newRow("an unknown transport")
            << QStringLiteral(R"({"id":"x","deviceName":"X","connectionType":"carrier-pigeon"})");
    }

    void aSavedPrinterEntryThatIsNoPrinterIsDropped()
    {
        QFETCH(QString, entry);
        // A printer already in the box must come through the bad entry unharmed.
        store({printer("u1", "Usb", PrinterConnectionType::usb)});
        writeSecret(QStringLiteral("saved_printer"), entry);
        // A second secret in the same file shows that only the bad entry is removed, not the whole
        // file.
        writeSecret(QStringLiteral("secure_auth_token"), QStringLiteral("token-1"));
        // Starts before the page opens, because the message is logged during the opening steps.
        kiosktest::LogCapture log;
        auto page = openPage();
        QVERIFY(log.contains(QStringLiteral("is not a printer record and is dropped")));
        QVERIFY(!readSecret(QStringLiteral("saved_printer")).has_value());
        QCOMPARE(
            readSecret(QStringLiteral("secure_auth_token")), std::optional<QString>("token-1"));
        QCOMPARE(ids(stored()), QStringList({"u1"}));
        QCOMPARE(rowIds(*page->printers()), QStringList({"u1"}));
    }

    // The store record's dump -----------------------------------------------------------------

    void theOpeningDumpHidesThePinAndGatewayCredentials()
    {
        StoreInfoManager::setCachedStoreInfo(Json {{"branchId", 7}, {"branchName", "MG Road"},
            {"kioskSettings", {{"admin_pin", "9911"}}},
            {"payment_gateways",
                Json::array({{{"id", 1}, {"slug", "cashfree"}, {"name", "Cashfree"},
                    {"secret_key", "gw-secret-1"}, {"api_key", "rzp-key-2"}}})}});
        kiosktest::LogCapture log;
        auto page = openPage();
        // The dump tells whether a PIN exists, but not what it is.
        QVERIFY(log.contains(QStringLiteral("Admin PIN: set")));
        // Shows that the gateway did reach the dump. Without this, the missing secrets could
        // simply mean that nothing was printed.
        QVERIFY(log.contains(QStringLiteral("slug: cashfree")));
        for (const char *secret : {"9911", "gw-secret-1", "rzp-key-2"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
    }

    // The tray --------------------------------------------------------------------------------

    void theTrayShowsTheIconAndAClickBringsTheWindowForward()
    {
        // The plugin owns the tray; this pointer only reads its records and is valid as long as
        // the plugin lives.
        auto *tray = new RecordingTray;
        platform::SystemTrayPlugin plugin(
            platform::Messenger::current(), std::unique_ptr<platform::TrayIconBackend>(tray));
        QStringList windowCalls;
        // Stands in for the window plugin and notes each method called. It refers to a local list,
        // so it is taken out again at the end of the test.
        platform::Messenger::current().setHandler(QStringLiteral("window_manager"),
            [&windowCalls](platform::MethodCall call) -> QCoro::Task<QVariant> {
                windowCalls << call.method;
                co_return QVariant();
            });
        auto page = makePage();
        QSignalSpy steps(page.get(), &PrinterSettingsController::stepFinished);
        page->start();
        QTRY_VERIFY(steps.count() >= 1 && !tray->toolTips.isEmpty());
        QCOMPARE(tray->toolTips, QStringList({"DOZ Adava"}));
        QCOMPARE(tray->icons.size(), 1);
        QVERIFY(tray->icons.at(0).endsWith(QStringLiteral("images/icons/app_icon.ico")));

        kiosktest::waitFor(plugin.report(QStringLiteral("onTrayIconMouseDown")));
        // The window is shown first and focused second, and the order is part of the check.
        QTRY_COMPARE(windowCalls, QStringList({"show", "focus"}));
        kiosktest::waitFor(plugin.report(QStringLiteral("onTrayIconRightMouseDown")));
        QTRY_COMPARE(tray->menus, 1);

        // Opened again, one listener at a time; closed, none.
        QCOMPARE(platform::SystemTray::listenerCount(), 1);
        // The old page goes first, so that its listener is gone before the new page adds one and
        // the count can be exactly 1.
        page.reset();
        page = openPage();
        QCOMPARE(platform::SystemTray::listenerCount(), 1);
        // Each opening sets the tooltip again.
        QCOMPARE(tray->toolTips.size(), 2);
        page.reset();
        QCOMPARE(platform::SystemTray::listenerCount(), 0);
        platform::Messenger::current().setHandler(QStringLiteral("window_manager"), {});
    }

    void withoutATrayThePageWorks()
    {
        store({printer("u1", "Usb", PrinterConnectionType::usb)});
        kiosktest::LogCapture log;
        auto page = openPage();
        // openPage() does not wait for the tray step, so its message may come later.
        QTRY_VERIFY(log.contains(QStringLiteral("Tray not set")));
        QCOMPARE(rowIds(*page->printers()), QStringList({"u1"}));
    }

    // The drawer ------------------------------------------------------------------------------

    void theFirstDiscoveryRunsForUsbAfterItsDelay()
    {
        // Checks the real default here, while the drawer below uses 50 ms to keep the test short.
        QCOMPARE(AddPrinterDrawerController::Durations {}.firstDiscovery, 300ms);
        AddPrinterDrawerController drawer(m_provider.get(), {.firstDiscovery = 50ms}, nullptr);
        drawer.start();
        // Nothing may run before the delay is over.
        QVERIFY(m_usb->discoveries.isEmpty());
        // One discovery, on the USB transport, without the Low Energy flag.
        QTRY_COMPARE(m_usb->discoveries, QList<bool>({false}));
        QVERIFY(!drawer.isNetwork());
    }

    // Entries 1 and 2 use the same Bluetooth transport and differ only in the flag: false for the
    // first, true for the second. Entry 3 is the network.
    void theBluetoothEntriesDiscoverWithTheirOwnFlag()
    {
        AddPrinterDrawerController drawer(m_provider.get(), {}, nullptr);
        drawer.selectInterface(1);
        QTRY_COMPARE(m_bluetooth->discoveries, QList<bool>({false}));
        drawer.selectInterface(2);
        QTRY_COMPARE(m_bluetooth->discoveries, QList<bool>({false, true}));
        drawer.selectInterface(3);
        QVERIFY(drawer.isNetwork());
    }

    void theListLeavesOutVirtualAndConfiguredPrinters()
    {
        store({printer("u-kitchen", "Kitchen", PrinterConnectionType::usb)});
        // The provider started before the printer was stored. Opening the page loads it, and only
        // then does the drawer know it as configured.
        auto page = openPage();
        // Of the three, the PDF printer is left out as virtual and u-kitchen as already
        // configured, so only u-front remains.
        m_usb->toDiscover = {printer("u-pdf", "Microsoft Print to PDF", PrinterConnectionType::usb),
            printer("u-kitchen", "Kitchen", PrinterConnectionType::usb),
            printer("u-front", "Front Desk", PrinterConnectionType::usb)};
        // Lets the stream end by itself, so that the discovery finishes.
        m_usb->endStream = true;
        AddPrinterDrawerController drawer(m_provider.get(), {}, nullptr);
        drawer.discover();
        QTRY_VERIFY(!drawer.isDiscovering() && drawer.found()->rowCount() == 1);
        QCOMPARE(ids(drawer.found()->printers()), QStringList({"u-front"}));
    }

    void aPrinterTypedByHandIsConnectedSavedAndTheDrawerCloses()
    {
        auto page = openPage();
        AddPrinterDrawerController drawer(m_provider.get(), {}, nullptr);
        // The page is the drawer's host and is told of the added printer, which is what
        // printersAdded() counts below.
        drawer.setProperty("host", QVariant::fromValue<QObject *>(page.get()));
        QSignalSpy closed(&drawer, &AddPrinterDrawerController::closeRequested);
        // The spaces are typed on purpose: the printer must be saved under the trimmed address.
        drawer.setProperty("address", QStringLiteral(" 127.0.0.1 "));
        drawer.setProperty("port", QString::number(m_emulator.port()));
        drawer.setProperty("printerName", QStringLiteral("Counter"));
        kiosktest::waitFor(drawer.runManualAdd());
        deliverEvents();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(page->printersAdded(), 1);
        QCOMPARE(rowIds(*page->printers()), QStringList({"127.0.0.1"}));
        QCOMPARE(ids(stored()), QStringList({"127.0.0.1"}));
        QCOMPARE(stored().at(0).deviceName, QStringLiteral("Counter"));
        const auto notices = drainNotices();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).message, QStringLiteral("Printer connected successfully"));
    }

    // The first row has a valid address and fails at connecting; the others are refused by the
    // address check. Only spaces count as empty, and a host name or fewer than four groups is no
    // IP address.
    void aFailedAddKeepsTheDrawerAndItsFields_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        // The expected text is only a beginning, because the cause that follows depends on the
        // system.
        QTest::newRow("nothing listens") << "127.0.0.1"
                                         << "1"
                                         << "Connection failed: ";
        QTest::newRow("empty") << "  "
                               << "9100"
                               << "Please enter an IP address";
        QTest::newRow("a host name") << "printer.local"
                                     << "9100"
                                     << "Invalid IP address format";
        QTest::newRow("three groups") << "127.0.0"
                                      << "9100"
                                      << "Invalid IP address format";
    }

    void aFailedAddKeepsTheDrawerAndItsFields()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, message);
        auto page = openPage();
        AddPrinterDrawerController drawer(m_provider.get(), {}, nullptr);
        drawer.setProperty("host", QVariant::fromValue<QObject *>(page.get()));
        QSignalSpy closed(&drawer, &AddPrinterDrawerController::closeRequested);
        drawer.setProperty("address", address);
        drawer.setProperty("port", port);
        drawer.setProperty("printerName", QStringLiteral("Bar"));
        const int connections = m_emulator.connectionCount();
        kiosktest::waitFor(drawer.runManualAdd());
        deliverEvents();
        const auto notices = drainNotices();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).title, QStringLiteral("Error"));
        QVERIFY2(notices.at(0).message.startsWith(message), qPrintable(notices.at(0).message));
        QCOMPARE(closed.count(), 0);
        QCOMPARE(page->printersAdded(), 0);
        // The field keeps exactly what was typed, the two spaces of the "empty" row included, so
        // the user can correct it.
        QCOMPARE(drawer.property("address").toString(), address);
        QCOMPARE(drawer.property("port").toString(), port);
        QCOMPARE(drawer.property("printerName").toString(), QStringLiteral("Bar"));
        // No row connects to the emulator: the first aims at port 1 and the rest stop before the
        // network.
        QCOMPARE(m_emulator.connectionCount(), connections);
        QVERIFY(stored().isEmpty());
        QCOMPARE(page->printers()->rowCount(), 0);
    }

    void aConnectionTestReachesThePrinterAndSavesNothing_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("the printer answers") << true << "Success"
                                             << "Connection successful! Printer is reachable.";
        QTest::newRow("nothing listens") << false << "Error"
                                         << "Connection failed: ";
    }

    void aConnectionTestReachesThePrinterAndSavesNothing()
    {
        QFETCH(bool, listening);
        QFETCH(QString, title);
        QFETCH(QString, message);
        auto page = openPage();
        AddPrinterDrawerController drawer(m_provider.get(), {}, nullptr);
        QSignalSpy closed(&drawer, &AddPrinterDrawerController::closeRequested);
        drawer.setProperty("address", QStringLiteral("127.0.0.1"));
        drawer.setProperty(
            "port", listening ? QString::number(m_emulator.port()) : QStringLiteral("1"));
        const int connections = m_emulator.connectionCount();
        // The task runs up to its first wait as soon as it is called, so testing() is already true
        // on the next line.
        auto test = drawer.runConnectionTest();
        QVERIFY(drawer.testing());
        // The task cannot be copied, so it is handed over to the wait.
        kiosktest::waitFor(std::move(test));
        deliverEvents();
        QVERIFY(!drawer.testing());
        const auto notices = drainNotices();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).title, title);
        QVERIFY2(notices.at(0).message.startsWith(message), qPrintable(notices.at(0).message));
        if (listening) {
            // One connection for one test, and it is closed again afterwards.
            QCOMPARE(m_emulator.connectionCount(), connections + 1);
            QVERIFY(m_emulator.waitForClosedConnections(connections + 1));
        }
        // Unlike a successful add, a successful test leaves the drawer open.
        QCOMPARE(closed.count(), 0);
        // The tested printer must appear nowhere: not in the provider, nor in the manager, nor in
        // the box.
        QVERIFY(m_provider->connectedPrinters().isEmpty());
        QVERIFY(m_manager->connectedPrinters().isEmpty());
        QVERIFY(stored().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PrinterSettingsTest)
#include "tst_printer_settings.moc"
