// Whole orders in the whole application, started in this process as the host starts it, against
// the fake back-office, a real MQTT broker and the printer emulator on loopback: touches from the
// attract screen through the menu, the cart and checkout to the print confirmation and back to
// the attract screen. Each order is posted once, its payment is reported once for its id, and
// the emulator holds its receipt and kitchen ticket as the engine makes them for the order.
#include "core_package/services/database_service.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/services/mqtt_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/views/order/qr_payment_modal.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/plugins/plugins.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/mosquitto_broker.h"
#include "support/printer_emulator.h"
#include "support/quick_items.h"
#include "support/task_wait.h"
#include "test_folders.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/receipt_data_helper.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/storage/printer_storage.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using corvanta::AppMain;
using kiosktest::findItem;
using namespace std::chrono_literals;
using Json = core::json::Json;

namespace {

// Replaces the whole file and makes its folders first. A file that can't be opened fails the
// running case through QVERIFY.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Renders one template with its data to the bytes for 80 mm paper, through the same parser and
// generator classes the engine has. The data comes by value because it is moved into the parser's
// task, and waitFor holds this function open until the task is done, so the local parser outlives
// it.
QByteArray engineBytes(const Json &templateList, Json data)
{
    const thermal_printing::ReceiptTemplateParser parser(templateList);
    auto elements = kiosktest::waitFor(parser.parseTemplate(std::move(data)));
    return thermal_printing::ReceiptGenerator::receiptBytes(
        elements, std::nullopt, thermal_printing::PaperSize::mm80);
}

// The receipt and the kitchen ticket the engine makes for a paid order record, as the print run
// completes it from the posted body.
QList<QByteArray> expectedJobs(const Json &record, const Json &body)
{
    using corvanta::KioskReceiptFields;
    using corvanta::PaymentController;
    // The office's record is marked paid first and then completed from the body the kiosk posted.
    // Receipt and kitchen ticket both come from this one value, so a change here shows in both
    // expected jobs.
    const Json order
        = KioskReceiptFields::completeFromPayload(KioskReceiptFields::markPaid(record), body);
    const Json prepared
        = thermal_printing::ReceiptDataHelper::prepareReceiptData(order, QStringLiteral("₹"));
    // An outlet without a tenant name prints as "Restaurant". The same name goes into the
    // receipt's context and the kitchen data.
    QString tenant = StoreInfoManager::tenantName();
    if (tenant.isEmpty())
        tenant = QStringLiteral("Restaurant");
    // Licence and tax numbers are read from StoreInfoManager at the time of the call, so
    // expectedJobs belongs after start(), while the outlet of the running case is the stored one.
    const PaymentController::ReceiptContext context {tenant, std::nullopt,
        StoreInfoManager::foodLicenseNumber(), StoreInfoManager::taxRegNumber()};
    Json kitchen = PaymentController::kitchenDataMap(order, context.tenantName);
    // Works on the kitchen data in place, so it has to come before the ticket is rendered below.
    thermal_printing::KotNotes::ensure(kitchen);
    using thermal_printing::PaperSize;
    using thermal_printing::ReceiptTemplates;
    // The receipt stands first and the kitchen ticket second. The caller compares whole lists, so
    // the order in which the kiosk prints them is checked along with their bytes.
    return {engineBytes(ReceiptTemplates::getTemplate(PaperSize::mm80),
                PaymentController::receiptDataMap(order, context, prepared)),
        engineBytes(*ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt), kitchen)};
}

} // namespace

// The engine, the broker and the printer emulator are made once and serve all cases, while init()
// gives each case a new back-office and resets the application's shared objects. A case sets its
// scripts and QR options, calls start() where it needs the application running, walks the screens
// by touch and then reads what the back-office and the emulator received.
class TestWholeOrder : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the folder stays on disk until the engine and the
    // helpers below it are gone.
    QTemporaryDir m_dir;
    QString m_assets;
    // The application gets this as a plain pointer in its options, so the engine must outlive it.
    // cleanupTestCase() resets the application while the engine still stands.
    std::unique_ptr<platform::Engine> m_engine;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    std::unique_ptr<kiosktest::MosquittoBroker> m_broker;
    std::unique_ptr<kiosktest::PrinterEmulator> m_emulator;
    // How many jobs the emulator already held when init() ended. With 2 jobs left from an earlier
    // case and 2 more printed in this one, printedJobs() skips the first 2 and returns the new
    // ones.
    int m_jobsBefore = 0;

    // Writes the settings, starts the application and waits for its start-up task to end. Needs
    // the back-office from init() and the broker from initTestCase(), whose ports go into the
    // files. It doesn't wait for a screen; the cases do that with screenFor().
    void start()
    {
        // Both reachability endpoints and the look-up host are on loopback, so the settings name
        // no host outside this machine. The file is written here and not in initTestCase() because
        // the back-office, and with it its port, is new in each case.
        const Json installation = {{"secure_storage_backend", "file"},
            {"reachability_primary_endpoint", "127.0.0.1:" + std::to_string(m_office->port())},
            {"reachability_secondary_endpoint", "127.0.0.1:" + std::to_string(m_broker->port())},
            {"reachability_lookup_host", "127.0.0.1"}};
        writeText(m_dir.filePath(QStringLiteral("installation.json")),
            QByteArray::fromStdString(installation.dump()));
        writeText(m_assets + QStringLiteral("/.env.prod"),
            "API_BASE_URL=" + m_office->baseUrl().toUtf8()
                + "\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=" + QByteArray::number(m_broker->port())
                + "\nENVIRONMENT=production\nDEMO_MODE=false\n");
        AppMain::Options options;
        options.engine = m_engine.get();
        options.assetsPath = m_assets;
        // A request to exit becomes a failed case with the exit code in its message, and the
        // process stays alive to report it.
        options.exitProcess = [](int code) {
            QFAIL(qPrintable(QStringLiteral("the kiosk asked to exit with %1").arg(code)));
        };
        // An hour puts the first update check and the first log upload, and their repeats, past
        // the end of a case, so they add nothing to the requests the back-office records.
        options.durations.updateFirstCheck = 1h;
        options.durations.updateCheckEvery = 1h;
        options.durations.logUploadFirst = 1h;
        options.durations.logUploadEvery = 1h;
        // The options have to be in place before _appMain() runs, since that call takes no
        // arguments of its own.
        AppMain::setOptions(std::move(options));
        kiosktest::waitFor(AppMain::_appMain());
        // screenFor() goes through app() to the root item without a check, so both are established
        // here.
        QVERIFY(AppMain::app());
        QVERIFY(AppMain::app()->rootItem());
    }

    // The screen on top, once the navigation has settled on `route` and the page has come in.
    QQuickItem *screenFor(const QString &route, const QString &screen, int ms = 15000)
    {
        auto &navigator = platform::Navigator::instance();
        // The ms limit covers the wait for the route alone. The page then has 15 s of its own, so
        // a call with 30000 can take up to 45 s.
        if (!QTest::qWaitFor([&] { return navigator.currentRoute() == route; }, ms))
            return nullptr;
        QQuickItem *found = nullptr;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                // Root, page host and screen are looked up afresh on each poll, because the items
                // can be replaced while the navigation runs. A page host that is still busy means
                // the page is coming or going, and a touch then would be lost.
                QQuickItem *root = AppMain::app()->rootItem();
                QQuickItem *pages = findItem(root, QStringLiteral("pageHost"));
                found = findItem(root, screen);
                return found && found->isVisible() && pages && !pages->property("busy").toBool();
            },
            15000);
        return found;
    }

    // The visible, enabled item `name` below `from`, once it is inside the window and still.
    QQuickItem *settledItem(QQuickItem *from, const QString &name)
    {
        // The window in scene coordinates. An item whose centre lies outside it, such as a card
        // below the fold, never counts as settled, because a click there would not reach it.
        const QRectF window(QPointF(0, 0), m_engine->view()->size());
        QQuickItem *previous = nullptr;
        QPointF last;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            QQuickItem *item = findItem(from, name, true);
            if (item && item->width() > 0 && item->height() > 0 && item->isEnabled()) {
                const QPointF centre
                    = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                // Settled means the same item with the same centre in two looks running. A card
                // seen at heights 700, 640 and 640 is returned on the third look. The first look
                // can't succeed, as there is no previous item yet, and an item that vanishes in
                // between starts the count again.
                if (item == previous && centre == last && window.contains(centre))
                    return item;
                last = centre;
            }
            previous = item;
            // A frame has to pass between two looks: within one frame even a moving item is found
            // in the same place and would pass for still.
            kiosktest::nextFrame(m_engine->view());
        }
        // Null after 15 s without a settled item; callers treat that as a failed step.
        return nullptr;
    }

    // The result is in scene coordinates, rounded to whole pixels, which is what a mouse click on
    // the view takes.
    QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // A touch in the middle of the item `name` below `from`, once it has settled and no notice
    // lies over the screen.
    bool tap(QQuickItem *from, const QString &name)
    {
        QQuickItem *target = settledItem(from, name);
        auto &notices = platform::Notices::instance();
        // A banner can appear after the item has settled, so this wait comes second. A touch would
        // otherwise land on the banner and not on the target.
        if (!target || !QTest::qWaitFor([&] { return !notices.noticeVisible(); }, 15000))
            return false;
        // The centre is worked out at the moment of the click, after the wait for the banner. True
        // means that the click was sent, not that it had an effect, so callers wait for the result
        // they expect.
        QTest::mouseClick(m_engine->view(), Qt::LeftButton, {}, centreOf(target));
        return true;
    }

    // The jobs of this case in the order the emulator holds them, without entries that carry no
    // bytes. Entries of "", receipt and ticket after the first m_jobsBefore count as 2 jobs.
    QList<QByteArray> printedJobs()
    {
        // A job is complete once its connection has closed, so open connections get up to 2 s
        // first; reading earlier could return half a receipt.
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        QList<QByteArray> jobs;
        for (const QByteArray &bytes : m_emulator->jobs().mid(m_jobsBefore)) {
            if (!bytes.isEmpty())
                jobs << bytes;
        }
        return jobs;
    }

    // From the attract screen to checkout with one take-away Mango Lassi in the cart; the
    // checkout page.
    QQuickItem *toCheckout()
    {
        // The first screen gets 30 s for its route, because this call follows directly on
        // start-up.
        QQuickItem *home = screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"), 30000);
        if (!home || !tap(home, QStringLiteral("tapToOrderArea")))
            return nullptr;
        QQuickItem *services = screenFor(
            QStringLiteral("/service-selection"), QStringLiteral("ServiceSelectionScreen"));
        if (!services || !tap(services, QStringLiteral("serviceCard_TAKEAWAY")))
            return nullptr;
        // The rest is a method of its own because a cancelled payment leads back to the menu, and
        // the next order then starts from there.
        return fromMenuToCheckout();
    }

    // From the menu to checkout with one Mango Lassi in the cart.
    QQuickItem *fromMenuToCheckout()
    {
        // Expects an empty cart: the wait for a quantity of exactly 1 shows that the touch added
        // the drink only when the count began at 0.
        auto &navigator = platform::Navigator::instance();
        QQuickItem *menu = screenFor(QStringLiteral("/menu"), QStringLiteral("MenuScreen"));
        if (!menu)
            return nullptr;
        // Looked up after the menu has come in, since each visit to the menu has a view model of
        // its own.
        auto *catalogue = platform::ServiceRegistry::instance().find<corvanta::MenuViewModel>();
        if (!QTest::qWaitFor(
                [&] {
                    // Typing waits until products and categories have loaded and the list has
                    // something in it, so the search works on a full catalogue.
                    return catalogue->windowResolved() && !catalogue->isLoading()
                        && !catalogue->isLoadingCategories() && !catalogue->products().isEmpty();
                },
                20000))
            return nullptr;
        if (!tap(menu, QStringLiteral("menuSearchField")))
            return nullptr;
        QQuickItem *field = findItem(menu, QStringLiteral("menuSearchField"));
        // On a second order from the same menu page the field can still hold the first search.
        // Typing again would make it "lassilassi", which would not find the drink.
        if (field->property("text").toString() != QLatin1String("lassi")) {
            for (const char letter : QByteArrayLiteral("lassi"))
                QTest::keyClick(m_engine->view(), letter);
        }
        // Product 704 is the Mango Lassi. Waiting for its card to settle also waits until the list
        // has closed up around the search result.
        QQuickItem *card = settledItem(menu, QStringLiteral("productCard_704"));
        if (!card || !tap(card, QStringLiteral("cardAdd")))
            return nullptr;
        auto *cart = platform::ServiceRegistry::instance().find<corvanta::CartController>();
        if (!QTest::qWaitFor([&] { return cart->totalQuantity() == 1; }, 10000))
            return nullptr;
        if (!tap(menu, QStringLiteral("reviewOrder")))
            return nullptr;
        QQuickItem *cartPage = screenFor(QStringLiteral("/cart"), QStringLiteral("CartScreen"));
        if (!cartPage || !tap(cartPage, QStringLiteral("proceedToCheckout")))
            return nullptr;
        QQuickItem *checkout
            = screenFor(QStringLiteral("/payment"), QStringLiteral("PaymentScreen"));
        if (!checkout)
            qWarning() << "checkout not shown; the kiosk shows" << navigator.currentRoute();
        return checkout;
    }

    // Picks the way of paying when the panel offers a choice.
    bool choose(QQuickItem *checkout, const QString &type)
    {
        // Without the option on show there is nothing to pick, and that counts as success. One
        // look is enough because the checkout page has already come in.
        if (!findItem(checkout, QStringLiteral("paymentOption_") + type, true))
            return true;
        return tap(checkout, QStringLiteral("paymentOption_") + type);
    }

    // The print confirmation, then its "Tap to go now", then the attract screen.
    bool throughPrintConfirmation()
    {
        // Noted before the wait, so that the warning can name both the screen the kiosk was on and
        // the one it got stuck on.
        const QString route = platform::Navigator::instance().currentRoute();
        QQuickItem *confirmation = screenFor(QStringLiteral("/print-confirmation"),
            QStringLiteral("PrintConfirmationScreen"), 30000);
        if (!confirmation) {
            qWarning() << "no print confirmation; the kiosk shows"
                       << platform::Navigator::instance().currentRoute() << "after" << route;
            return false;
        }
        // The touch leaves the confirmation at once, so the case doesn't depend on how long that
        // screen would stay by itself.
        if (!tap(confirmation, QStringLiteral("goNowLink")))
            return false;
        return screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"));
    }

    // The QR dialog, once it shows its code; the dialog.
    QQuickItem *shownQrCode()
    {
        // The search begins at the window's content item and not at the checkout page, so it also
        // finds a dialog that lies in a layer above the pages.
        QQuickItem *window = m_engine->view()->contentItem();
        QQuickItem *code = settledItem(window, QStringLiteral("qrCodeView"));
        // The dialog is returned only after its code has settled, so by then the order has been
        // placed and its code received.
        return code ? findItem(window, QStringLiteral("QrPaymentDialog"), true) : nullptr;
    }

    // The kiosk listens to the branch's payment topic.
    bool listeningForPayments()
    {
        // Called before ordering in the cases that push: a broker doesn't keep an ordinary message
        // for a client that subscribes later, so a push sent too early would be lost. Needs
        // start(), which brings the service into the registry.
        auto *mqtt = platform::ServiceRegistry::instance().find<corvanta::MqttService>();
        return QTest::qWaitFor([&] { return !mqtt->subscribedTopic().isEmpty(); }, 15000);
    }

    // Sends a payment message through the real broker to the topic the kiosk itself reports, so
    // call it after listeningForPayments() has succeeded. The message names the order by its
    // serial number, not by the id the payment report uses.
    void pushConfirmation(const QString &serialNo, const QString &transaction)
    {
        auto *mqtt = platform::ServiceRegistry::instance().find<corvanta::MqttService>();
        const Json message = {{"event_type", "payment-confirmed"},
            {"data",
                {{"order_serial_no", serialNo.toStdString()},
                    {"transaction_id", transaction.toStdString()}}}};
        QVERIFY(m_broker->publish(
            mqtt->subscribedTopic(), {QByteArray::fromStdString(message.dump())}));
    }

    // The one order paid: placed once (of `placedCount` orders), reported once for its id, and
    // printed as the engine makes its receipt and kitchen ticket.
    void verifyOneOrderPaidAndPrinted(const char *method, std::size_t placedCount = 1)
    {
        // The report can arrive after the attract screen is back, so it is waited for. The list is
        // then fetched again and compared once more, and a second report that came in meanwhile
        // fails the case.
        QTRY_COMPARE_WITH_TIMEOUT(m_office->paymentUpdates().size(), std::size_t(1), 10000);
        const auto placed = m_office->placedOrders();
        QCOMPARE(placed.size(), placedCount);
        // The last order placed is the paid one. With a placedCount of 2 the first is the
        // cancelled order, which must not have a report.
        const int id = placed.back()["id"].get<int>();
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        // The list must hold this id and nothing else: for id 7 it is [7], so a report that also
        // covers another order fails.
        QVERIFY(updates[0]["order_ids"] == Json::array({id}));
        QVERIFY(updates[0]["payment_method"] == Json(method));
        // The last body posted belongs to the last order placed, and the expected prints are
        // completed from it.
        const Json body = Json::parse(m_office->requestsTo("/kiosk/order").back().body);
        // Two jobs are awaited before the bytes are compared, because printing can still be going
        // on when the attract screen shows.
        QTRY_COMPARE_WITH_TIMEOUT(printedJobs().size(), 2, 10000);
        QCOMPARE(printedJobs(), expectedJobs(*m_office->orderRecord(id), body));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        // Qt Quick Controls picks its style when it is first loaded, so this must be set before
        // the engine exists.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        // This sets just the path. start() writes the file before each run of the application,
        // once the ports are known.
        qputenv("KIOSK_INSTALLATION_FILE",
            QFile::encodeName(m_dir.filePath(QStringLiteral("installation.json"))));
        qputenv("KIOSK_STORE_CONFIG_FILE",
            QFile::encodeName(outletFixtureFolder() + QStringLiteral("/store_config.json")));
        m_broker = std::make_unique<kiosktest::MosquittoBroker>();
        QString error;
        QVERIFY2(m_broker->start(&error), qPrintable(error));
        m_emulator = std::make_unique<kiosktest::PrinterEmulator>();
        QVERIFY(m_emulator->start());
        m_assets = m_dir.filePath(QStringLiteral("assets"));
        const QString source = qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/assets");
        // QFile::copy makes no folders, so the target folders must exist first. The source comes
        // from KIOSK_SOURCE_DIR, which has to be set in the environment of the test run.
        QDir().mkpath(m_assets + QStringLiteral("/images/tavoni/fnb"));
        QFile::copy(source + QStringLiteral("/images/burger-banner.png"),
            m_assets + QStringLiteral("/images/burger-banner.png"));
        QFile::copy(source + QStringLiteral("/images/tavoni/fnb/logo.png"),
            m_assets + QStringLiteral("/images/tavoni/fnb/logo.png"));
        corvanta::linkQmlModule();
        platform::EngineProject project;
        project.assetsPath = m_assets;
        m_engine = std::make_unique<platform::Engine>(project);
        QVERIFY(m_engine->createView(QSize(1280, 900)));
        RegisterWindowManagerPlugin(reinterpret_cast<KioskPluginRegistrarRef>(
            m_engine->registrarForPlugin(QStringLiteral("WindowManagerPlugin"))));
        RegisterPosPrinterPlugin(reinterpret_cast<KioskPluginRegistrarRef>(
            m_engine->registrarForPlugin(QStringLiteral("PosPrinterPlugin"))));
    }

    void init()
    {
        // Short waits in the QR dialog; its probe's look-up answers loopback.
        corvanta::QrPaymentModal::Options qr;
        // With 300 ms the polling finds a payment soon after it is made. The push cases raise this
        // to an hour to keep polling out of the way.
        qr.durations.poll = 300ms;
        qr.durations.debounce = 20ms;
        // The coroutine captures nothing and takes its argument by value, so it holds no reference
        // that could end before it does.
        qr.lookup = [](QString) -> QCoro::Task<QList<QHostAddress>> {
            co_return QList<QHostAddress> {QHostAddress::LocalHost};
        };
        // Set again for each case, which also undoes the one-hour poll a push case leaves behind.
        corvanta::ResponsivePaymentHelper::setOptions(qr);
        // The resets run here as well as in cleanup(), so a case begins from the same state
        // whatever ran before. The application goes before the registry and the database.
        AppMain::reset();
        corvanta::AppLogger::reset();
        corvanta::LogUploaderService::reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        // Settings read for an earlier case name a back-office that no longer exists; start()
        // writes the new ones.
        platform::DotEnv::instance().clear();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(outletFixtureFolder());
        // The outlet's printer: a saved network printer that is the emulator.
        thermal_printing::ThermalPrinter printer;
        printer.id = QStringLiteral("127.0.0.1");
        printer.deviceName = QStringLiteral("Counter");
        printer.connectionType = thermal_printing::PrinterConnectionType::network;
        printer.address = QStringLiteral("127.0.0.1");
        printer.port = QString::number(m_emulator->port());
        // The printer is saved, and the save waited for, before a case calls start(), so the
        // application finds it when it comes up.
        auto storage = kiosktest::waitFor(thermal_printing::PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters({printer}));
        // Late connections from the previous case get up to 2 s to close before the jobs are
        // counted. A job that finished after the count would otherwise be taken for one of this
        // case.
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        m_jobsBefore = int(m_emulator->jobs().size());
    }

    void cleanup()
    {
        // The application and its services close while the back-office still runs, so a last
        // request on closing still has a server to go to.
        AppMain::reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        m_office.reset();
        auto &notices = platform::Notices::instance();
        // Notices are shared by the whole process and can queue. One left over would hold up the
        // first touch of the next case, since tap() waits until none is visible.
        while (notices.noticeVisible())
            notices.noticeFinished();
    }

    void cleanupTestCase()
    {
        // The application goes first, so it isn't left running without its printer and broker.
        AppMain::reset();
        m_emulator.reset();
        m_broker.reset();
    }

    // The menu page is built while the service cards show, and each visit still gets a page of
    // its own: a view model of its own, an empty cart, an empty search and the service just
    // chosen. Its server work waits for the page's first frame.
    void theMenuBuiltAheadIsFreshOnEachVisit()
    {
        start();
        auto &navigator = platform::Navigator::instance();
        auto &registry = platform::ServiceRegistry::instance();
        // A QPointer turns null when its object is destroyed, which is how the test sees that a
        // visit's view model is really gone.
        QPointer<corvanta::MenuViewModel> previous;
        // Two different services, so a label left from the first visit can't pass for the second
        // one's.
        const QList<QPair<QString, QString>> visits {
            {QStringLiteral("DINEIN"), QStringLiteral("Dine In")},
            {QStringLiteral("TAKEAWAY"), QStringLiteral("Take Away")}};
        for (const auto &[service, label] : visits) {
            QQuickItem *home
                = screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"), 30000);
            QVERIFY(home && tap(home, QStringLiteral("tapToOrderArea")));
            QQuickItem *services = screenFor(
                QStringLiteral("/service-selection"), QStringLiteral("ServiceSelectionScreen"));
            QVERIFY(services);
            QTRY_COMPARE_WITH_TIMEOUT(navigator.preparedRoute(), QStringLiteral("/menu"), 10000);
            // The last visit's page and view model are gone.
            QVERIFY(!previous);
            QPointer<corvanta::MenuViewModel> ahead = registry.find<corvanta::MenuViewModel>();
            QVERIFY(ahead);
            // Checked before the service card is touched, because the hold ends once the menu page
            // is shown.
            QVERIFY(ahead->serverWorkHeld());

            QVERIFY(tap(services, QStringLiteral("serviceCard_") + service));
            QQuickItem *menu = screenFor(QStringLiteral("/menu"), QStringLiteral("MenuScreen"));
            QVERIFY(menu);
            QVERIFY(navigator.preparedRoute().isEmpty());
            // The same object as before the touch: the page now on show is the one that was
            // prepared, not a second one built on arrival.
            QCOMPARE(registry.find<corvanta::MenuViewModel>(), ahead.data());
            QTRY_VERIFY_WITH_TIMEOUT(!ahead->serverWorkHeld(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(
                ahead->windowResolved() && !ahead->isLoading() && !ahead->products().isEmpty(),
                20000);
            QQuickItem *empty = findItem(menu, QStringLiteral("cartEmpty"));
            QVERIFY(empty && empty->isVisible());
            QQuickItem *field = findItem(menu, QStringLiteral("menuSearchField"));
            QVERIFY(field);
            // The first visit typed "lassi", so a page that was used again would show it here.
            QCOMPARE(field->property("text").toString(), QString());

            QVERIFY(tap(menu, QStringLiteral("menuSearchField")));
            for (const char letter : QByteArrayLiteral("lassi"))
                QTest::keyClick(m_engine->view(), letter);
            QQuickItem *card = settledItem(menu, QStringLiteral("productCard_704"));
            // Filling the cart gives the next visit's check for an empty cart something to prove.
            QVERIFY(card && tap(card, QStringLiteral("cardAdd")));
            auto *cart = registry.find<corvanta::CartController>();
            QTRY_COMPARE_WITH_TIMEOUT(cart->totalQuantity(), 1, 10000);
            QQuickItem *serviceLabel = findItem(menu, QStringLiteral("cartServiceLabel"));
            QVERIFY(serviceLabel);
            QTRY_COMPARE(serviceLabel->property("text").toString(), label);

            QVERIFY(tap(menu, QStringLiteral("menuStartOver")));
            previous = ahead;
            // The view model may be destroyed some time after the touch, so its end is waited for
            // before the next visit begins.
            QTRY_VERIFY_WITH_TIMEOUT(!previous, 10000);
        }
    }

    // At the counter: one post, one payment update, the two prints, and home again.
    void aCounterOrderGoesFromTheAttractScreenToItsPrints()
    {
        start();
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("cash")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QVERIFY(throughPrintConfirmation());
        verifyOneOrderPaidAndPrinted("CASH");
    }

    // Two quick touches on the pay control place one order.
    void aDoubleTapOnPayPostsOnce()
    {
        start();
        // The late reply keeps the first post under way while the second touch arrives. Scripted
        // before checkout because it applies to the next order posted.
        m_office->scriptNextOrder({.replyDelay = 300ms});
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("cash")));
        QQuickItem *pay = settledItem(checkout, QStringLiteral("payAndOrder"));
        QVERIFY(pay);
        // The point is taken once and clicked directly. A second tap() would first wait for the
        // control to be enabled and still, and the two touches would no longer be close together.
        const QPoint spot = centreOf(pay);
        QTest::mouseClick(m_engine->view(), Qt::LeftButton, {}, spot);
        // The last argument is the delay in milliseconds before this click: 60 ms, well inside the
        // 300 ms the reply takes.
        QTest::mouseClick(m_engine->view(), Qt::LeftButton, {}, spot, 60);
        QVERIFY(throughPrintConfirmation());
        verifyOneOrderPaidAndPrinted("CASH");
    }

    // Online, confirmed by the push: the push has the status asked at once, which reads paid.
    void anOrderPaidByQrConfirmedByThePush()
    {
        auto qr = corvanta::ResponsivePaymentHelper::options();
        // An hour between polls leaves the push as the one thing that can bring the payment to
        // light within the case. The copy keeps the look-up that init() set.
        qr.durations.poll = 1h;
        corvanta::ResponsivePaymentHelper::setOptions(qr);
        start();
        QVERIFY(listeningForPayments());
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("online")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QVERIFY(shownQrCode());
        const Json order = m_office->placedOrders().at(0);
        // The back-office must know of the payment before the push goes out, since the kiosk
        // answers the push by asking for the status.
        const auto transaction = m_office->confirmQrPayment(order["id"].get<int>());
        QVERIFY(transaction);
        pushConfirmation(QString::fromStdString(order["order_serial_no"].get<std::string>()),
            QString::fromStdString(*transaction));
        QVERIFY(throughPrintConfirmation());
        verifyOneOrderPaidAndPrinted("ONLINE");
    }

    // Online, found paid by the status polling alone.
    void anOrderPaidByQrFoundByPollingOnly()
    {
        start();
        // The back-office confirms the payment by itself and the case publishes nothing to the
        // broker, so the 300 ms poll has to find it. The case doesn't wait for the code, which may
        // be gone again after the first poll.
        m_office->scriptNextOrder({.qr = kiosktest::FakeBackoffice::QrOutcome::confirm});
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("online")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QVERIFY(throughPrintConfirmation());
        verifyOneOrderPaidAndPrinted("ONLINE");
    }

    // A push for this order whose status reads unpaid settles nothing: the code stays on show.
    void aPushForAnUnpaidOrderSettlesNothing()
    {
        auto qr = corvanta::ResponsivePaymentHelper::options();
        // With polling an hour away, the single status request counted below can be put down to
        // the push.
        qr.durations.poll = 1h;
        corvanta::ResponsivePaymentHelper::setOptions(qr);
        start();
        QVERIFY(listeningForPayments());
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("online")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QVERIFY(shownQrCode());
        const Json order = m_office->placedOrders().at(0);
        const std::string status = "/kiosk/payment/qrcode-status/";
        // Counts on each call what the back-office has received so far, matching part of the path
        // because the order's own part varies.
        const auto asked = [&] {
            std::size_t count = 0;
            for (const auto &request : m_office->requests())
                count += request.path.find(status) != std::string::npos ? 1 : 0;
            return count;
        };
        // The back-office was never told of a payment, so the transaction in this message has
        // nothing behind it.
        pushConfirmation(
            QString::fromStdString(order["order_serial_no"].get<std::string>()), "pay_forged");
        // The status must have been asked before the quiet second starts; otherwise the second
        // could pass before the kiosk had even seen the push.
        QTRY_COMPARE_WITH_TIMEOUT(asked(), std::size_t(1), 10000);
        // Nothing is settled in the second after the status said unpaid.
        QVERIFY(!QTest::qWaitFor([&] { return !m_office->paymentUpdates().empty(); }, 1000));
        QVERIFY(printedJobs().isEmpty());
        QVERIFY(settledItem(m_engine->view()->contentItem(), QStringLiteral("qrCodeView")));
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/payment"));
    }

    // A QR payment cancelled from its dialog is never paid nor printed; the next order is.
    void afterACancelledQrOnlyTheNextOrderIsPaidAndPrinted()
    {
        start();
        QQuickItem *checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("online")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QQuickItem *dialog = shownQrCode();
        QVERIFY(dialog);
        QVERIFY(tap(dialog, QStringLiteral("qrCancelOrder")));
        // Cancelling takes two touches. The confirming control is looked for from the window's
        // content item, so it need not lie inside the QR dialog.
        QVERIFY(tap(m_engine->view()->contentItem(), QStringLiteral("qrCancelConfirm")));
        auto *cart = platform::ServiceRegistry::instance().find<corvanta::CartController>();
        // The cart has to be empty before the next order, because fromMenuToCheckout() waits for a
        // quantity of exactly 1.
        QTRY_COMPARE_WITH_TIMEOUT(cart->totalQuantity(), 0, 10000);

        checkout = fromMenuToCheckout();
        QVERIFY(checkout);
        QVERIFY(choose(checkout, QStringLiteral("cash")));
        QVERIFY(tap(checkout, QStringLiteral("payAndOrder")));
        QVERIFY(throughPrintConfirmation());
        // Both orders were placed, so the count is 2, yet there must be one payment report and two
        // prints, all for the second.
        verifyOneOrderPaidAndPrinted("CASH", 2);
        // The cancelled order's serial number must not appear in the bytes of a printed job.
        const QByteArray first = QByteArray::fromStdString(
            m_office->placedOrders().at(0)["order_serial_no"].get<std::string>());
        for (const QByteArray &job : printedJobs())
            QVERIFY(!job.contains(first));
    }
};

// Supplies main() with an application object and runs the slots in the order they are declared,
// with init() and cleanup() around each case. They share one process, which is why state is reset
// between them.
QTEST_MAIN(TestWholeOrder)
#include "tst_whole_order.moc"
