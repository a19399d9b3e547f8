// A cart becomes a paid, printed order: the order body, both placement roads against the fake
// back-office over loopback, the payment update, the print run on a saved network printer that
// is a loopback printer emulator, and the clearing. Also the card gateway service.
#include "printers/printing_test_support.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/payment_service.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "core_package/json/json.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/notices.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "support/fake_backoffice.h"
#include "support/printer_emulator.h"
#include "support/task_wait.h"
#include "support/usb_printer_stub.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/receipt_data_helper.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

// Json compares through its own equality; a failure shows both values.
#define QCOMPARE_JSON(actual, expected)                                                            \
    do {                                                                                           \
        const Json actualJson_ = (actual);                                                         \
        const Json expectedJson_ = (expected);                                                     \
        QVERIFY2(actualJson_ == expectedJson_,                                                     \
            (actualJson_.dump() + " != " + expectedJson_.dump()).c_str());                         \
    } while (false)

using kiosktest::FakeBackoffice;

namespace {

// The registry is one instance for the whole process. The tests share it with the code under test,
// which is why init and cleanup both reset it.
auto &registry()
{
    return platform::ServiceRegistry::instance();
}

// The screens the roads open, recorded.
class RecordingScreens : public PaymentScreens
{
public:
    struct Qr
    {
        QString reference;
        QString serialNo;
        double amount = 0.0;
    };
    QList<Qr> qr;
    QList<QString> confirmations;
    // The print runs handed over with the confirmation screen. A test may wait for them itself;
    // cleanup waits for those that are left.
    std::vector<QCoro::Task<>> printing;

    // Returns at once, as if the screen had opened and the customer had not paid yet. The tests
    // then confirm the payment themselves through handleQrPaymentSuccess or the card client.
    QCoro::Task<> showQrPayment(QString reference, QString serialNo, double amount) override
    {
        qr.append({reference, serialNo, amount});
        co_return;
    }
    // Takes over the print run that comes with the screen. The task is moved into the list, so the
    // record owns it from here on.
    void showPrintConfirmation(QString serialNo, std::optional<qint64>, QCoro::Task<> run) override
    {
        confirmations.append(serialNo);
        printing.push_back(std::move(run));
    }
};

// A checkout client that the test fires.
class FiringCheckout : public CardCheckout
{
public:
    // Counted over all instances, so that handlers of a second client would show up. It keeps its
    // value between tests and has to be set to zero before use.
    static inline int handlersRegistered = 0;
    // A multimap keeps several handlers for one event, so a handler registered twice would run
    // twice instead of replacing the first.
    std::multimap<QString, Handler> handlers;
    void on(const QString &event, Handler handler) override
    {
        ++handlersRegistered;
        handlers.emplace(event, std::move(handler));
    }
    void clear() override { handlers.clear(); }
    // Calls the handlers of the event one after the other in the order they were registered, and
    // does nothing if there are none. A handler must not call clear() from inside, because the
    // loop still holds iterators into the map.
    void fire(const char *event, const Json &response)
    {
        const auto range = handlers.equal_range(QString::fromLatin1(event));
        for (auto it = range.first; it != range.second; ++it)
            it->second(response);
    }
};

// A cart line with a flat price and neither tax nor choices, so its total is simply price times
// quantity. The texts are read as Latin-1, so a rupee sign in them would come out wrong.
CartItem line(const char *id, const char *name, const char *price, int quantity)
{
    CartItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.flatPrice = QString::fromLatin1(price);
    item.quantity = quantity;
    return item;
}

// The "items" text of the order body the back-office received, as bytes.
QByteArray receivedItems(const FakeBackoffice &office)
{
    const auto posted = office.requestsTo("/kiosk/order");
    if (posted.empty())
        return {};
    const Json body = Json::parse(posted.back().body);
    // The items are a JSON text inside the JSON body, so they are unpacked as a string. Left as
    // bytes, they let a test check the key order and the number format as well.
    return QByteArray::fromStdString(body["items"].get<std::string>());
}

// A top-level value of the order body the back-office received, as its JSON bytes.
QByteArray receivedValue(const FakeBackoffice &office, const char *key)
{
    const auto posted = office.requestsTo("/kiosk/order");
    if (posted.empty())
        return {};
    const Json body = Json::parse(posted.back().body);
    // Dumping keeps the JSON type visible: a total sent as text comes back with its quotes, a
    // number without. A key that is not in the body gives empty bytes, just as when nothing was
    // posted.
    return body.contains(key) ? QByteArray::fromStdString(body[key].dump()) : QByteArray();
}

Product productOf(const char *json)
{
    return Product::fromJson(Json::parse(json));
}

// Fills a receipt template with data and turns the elements into printer bytes for 80 mm paper.
// The parser is a coroutine, so waitFor runs it to its end before the bytes are made.
QByteArray engineBytes(const Json &templateList, Json data)
{
    const thermal_printing::ReceiptTemplateParser parser(templateList);
    auto elements = kiosktest::waitFor(parser.parseTemplate(std::move(data)));
    return thermal_printing::ReceiptGenerator::receiptBytes(
        elements, std::nullopt, thermal_printing::PaperSize::mm80);
}

// The bytes the engine makes for the receipt and the kitchen ticket of an order record, as the
// print run completes it from the posted body.
QList<QByteArray> expectedJobs(const Json &record, const Json &body)
{
    // The record is completed from the posted body before both maps are made; without this step
    // the round-off, the rounded total and the packaging charge could differ from the printed
    // ones.
    const Json order = KioskReceiptFields::completeFromPayload(record, body);
    const Json prepared
        = thermal_printing::ReceiptDataHelper::prepareReceiptData(order, QStringLiteral("₹"));
    // The context has to match what the print run uses. The store info set in init has no tenant
    // name, and the receipts are expected to carry "Restaurant". The licence and tax numbers are
    // read from the same store info.
    const PaymentController::ReceiptContext context {QStringLiteral("Restaurant"), std::nullopt,
        StoreInfoManager::foodLicenseNumber(), StoreInfoManager::taxRegNumber()};
    Json kitchen = PaymentController::kitchenDataMap(order, context.tenantName);
    // Changes the kitchen map in place, so it has to run before the ticket bytes are made from it.
    thermal_printing::KotNotes::ensure(kitchen);
    using thermal_printing::PaperSize;
    using thermal_printing::ReceiptTemplates;
    // The receipt comes first and the kitchen ticket second. The tests compare this list with the
    // printed jobs position by position, so the order is part of the check.
    return {engineBytes(ReceiptTemplates::getTemplate(PaperSize::mm80),
                PaymentController::receiptDataMap(order, context, prepared)),
        engineBytes(*ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt), kitchen)};
}

} // namespace

// The printer emulator and the printer plugin live for the whole run, while the back-office, the
// registry and the controllers are new for each test. Every test starts with the cart of fillCart
// and a connected printer.
class TestOrdering : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackoffice> m_office;
    std::unique_ptr<kiosktest::PrinterEmulator> m_emulator;
    std::unique_ptr<platform::PosPrinterPlugin> m_plugin;
    RecordingScreens m_screens;
    // These three pointers belong to the registry. They are set in init and dangle once cleanup
    // has reset it.
    PaymentController *m_payment = nullptr;
    CartController *m_cart = nullptr;
    ServiceSelectionController *m_selection = nullptr;
    // The number of jobs the emulator held when init finished. Jobs up to here belong to earlier
    // tests or to the reconnection of the printer.
    int m_jobsBefore = 0;

    QList<QByteArray> printedJobs()
    {
        // A job is complete once its connection has closed, so this waits up to two seconds for
        // the connections counted so far. A connection opened later is not covered, so a test has
        // to wait for its print run before it asks for the jobs.
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        QList<QByteArray> jobs;
        for (const QByteArray &bytes : m_emulator->jobs().mid(m_jobsBefore)) {
            // A connection that closed without sending bytes leaves an empty job, which is no
            // print and would upset the comparison with the expected jobs.
            if (!bytes.isEmpty())
                jobs << bytes;
        }
        return jobs;
    }

    // 2 x 240.00 and 1 x 60.00 make 540.00, the amount most checks below expect.
    void fillCart()
    {
        m_cart->setItems(
            {line("101", "Paneer Tikka", "240.00", 2), line("102", "Naan", "60.00", 1)});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        printtest::useTemporaryAppFolders(m_dir);
        // Shorter deadlines keep a hanging request from holding up the run. The 300 ms reply delay
        // used further down stays well within the 1500 ms for a request.
        BackendHttp::setDurations({.requestDeadline = 1500ms, .specialGroupsDeadline = 300ms});
        m_emulator = std::make_unique<kiosktest::PrinterEmulator>();
        QVERIFY(m_emulator->start());
        // The USB side of the plugin is the stub, so the jobs reach the emulator over the network
        // road.
        m_plugin = std::make_unique<platform::PosPrinterPlugin>(
            platform::Messenger::current(), std::make_shared<kiosktest::UsbPrinterStub>());
    }

    void cleanupTestCase()
    {
        m_plugin.reset();
        m_emulator.reset();
    }

    void init()
    {
        // Runs before everything else so that controllers left from an earlier test are gone
        // before the back-office and the printer storage are replaced.
        registry().reset();
        printtest::resetPrinterBox();
        m_office = std::make_unique<FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        // The address comes from the back-office just created, so it has to be loaded again in
        // each init and before the first request goes out.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        // Branch 1 is the branch_id that the expected order and stock bodies below contain.
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});

        // The outlet's printer is a saved network printer: the emulator on loopback.
        auto saved = printtest::printer(QStringLiteral("127.0.0.1"), QStringLiteral("Counter"));
        // The saved printer keeps its port as text, while the emulator reports a number.
        saved.port = QString::number(m_emulator->port());
        auto storage = kiosktest::waitFor(thermal_printing::PrinterStorage::create());
        // The printer has to be in the storage before the provider's init below, which reads the
        // saved printers and is expected to list this one.
        kiosktest::waitFor(storage->saveConnectedPrinters({saved}));

        registry().put(std::make_unique<ApiService>(), true);
        auto *provider = registry().put(std::make_unique<PrinterProvider>(), true);
        kiosktest::waitFor(provider->init(), 20s);
        // The start-up routine reconnects the first saved printer.
        QVERIFY(!provider->connectedPrinters().isEmpty());
        // The inner limit of 15 s is shorter than the outer 20 s, so a printer that does not
        // answer ends in the timeout of the call and not in that of the waiting helper.
        const auto reconnect = kiosktest::waitFor(
            withTimeout(provider->connectPrinter(provider->connectedPrinters().first()), 15s), 20s);
        QVERIFY2(reconnect.success, qPrintable(reconnect.message));
        // Reconnecting opens connections to the emulator too. They must have closed before the
        // jobs are counted, or they would later look like jobs of the test.
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        m_jobsBefore = int(m_emulator->jobs().size());
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        m_selection = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        // Drops the screens recorded by the previous test. The object itself stays in place, so
        // the pointer handed to the controller on the next line remains valid for the whole test.
        m_screens = RecordingScreens();
        m_payment->setScreens(&m_screens);
        fillCart();
    }

    void cleanup()
    {
        // A print run still uses the controllers, so the open ones are finished here while the
        // registry still holds them.
        for (auto &run : m_screens.printing)
            kiosktest::waitFor(std::move(run));
        m_screens.printing.clear();
        // The controllers go before the back-office they send requests to.
        registry().reset();
        m_office.reset();
        // The store info is kept outside the registry, so resetting the registry does not clear
        // it.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    void orderBodyKeyByKey_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("orderType");
        // The twenty keys that are sent with each order, in the order the body lists them.
        // Optional keys are expected behind them.
        const QStringList base {"branch_id", "device_id", "delivery_charge", "packing_charges",
            "delivery_time", "discount", "is_advance_order", "payment_method", "payment_status",
            "country_code", "items", "order_type", "source", "subtotal", "total_tax", "total",
            "round_off", "rounded_total", "original_total", "cooking_instruction"};
        // Without a chosen service the order goes out as type 10, the same as take-away, and the
        // empty phone number leaves out its key.
        QTest::newRow("no selection") << ""
                                      << ""
                                      << "" << base << 10;
        QTest::newRow("take-away, phone trimmed")
            << "TAKEAWAY"
            << ""
            << " 9876543210 " << base + QStringList {"phone_number"} << 10;
        // A seat adds three keys at the end, and dine-in changes the order type to 20.
        QTest::newRow("dine-in at a seat")
            << "DINEIN"
            << "B4"
            << "" << base + QStringList {"seat_screen", "seat_label", "serve_timing"} << 20;
    }
    void orderBodyKeyByKey()
    {
        QFETCH(QString, service);
        QFETCH(QString, seat);
        QFETCH(QString, phone);
        QFETCH(QStringList, keys);
        QFETCH(int, orderType);
        if (!service.isEmpty())
            m_selection->selectService(service);
        if (!seat.isEmpty())
            m_selection->setSeat(seat, QStringLiteral("Screen 2"), QStringLiteral("Now"));
        // Set for every row, so the rows with an empty phone check that an empty number leaves the
        // key out and is not sent as an empty text.
        registry().find<ContactController>()->setMobileNumber(phone);
        // Builds the body without posting it, so this test looks at the kiosk's side alone.
        const Json body = m_payment->_createOrderPayload();
        QStringList actual;
        for (const auto &entry : body.items())
            actual << QString::fromStdString(entry.key());
        // Compares the lists in order, so a moved key fails just like a missing or additional one.
        QCOMPARE(actual, keys);
        QCOMPARE_JSON(body["order_type"], Json(orderType));
        // The JSON types are part of the contract: delivery_time is present but null, the packing
        // charge is a decimal number and the delivery charge a whole one.
        QVERIFY(body["delivery_time"].is_null());
        QVERIFY(body["packing_charges"].is_number_float());
        QVERIFY(body["delivery_charge"].is_number_integer());
        // The totals travel as text with one decimal, "540.0", while the subtotal is a number.
        QCOMPARE_JSON(body["total"], Json("540.0"));
        QCOMPARE_JSON(body["rounded_total"], Json("540.0"));
        QCOMPARE_JSON(body["subtotal"], Json(540.0));
        if (body.contains("phone_number"))
            QCOMPARE_JSON(body["phone_number"], Json("9876543210"));
        // The items travel as a JSON text.
        QVERIFY(body["items"].is_string());
        const Json items = Json::parse(body["items"].get<std::string>());
        // The cart line's id "101" has become a number, the price is the unit price, and
        // total_price is 240.0 x 2 = 480.0. Choices that were not made are sent as empty lists and
        // not left out.
        QCOMPARE_JSON(items[0], Json::parse(R"({"item_id": 101, "item_price": 240.0, "branch_id": 1,
            "instruction": "", "quantity": 2, "discount": 0, "total_price": 480.0,
            "item_variation_total": 0, "item_extra_total": 0, "item_variations": [],
            "item_extras": [], "combo_groups": []})"));
    }

    void counterRoadPlacesPaysPrintsAndClears()
    {
        // One call places the order and records the payment, so the returned data already has
        // payment status 5. Printing and clearing are a separate step below.
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE_JSON((*data)["payment_status"], Json(5));
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
        // Copied before printAndClearOrder, which drops the stored body; the expected print jobs
        // still need it.
        const Json body = *m_payment->lastOrderPayload();
        // The counter road sends method 1 in the order body; the online road sends 4.
        QCOMPARE_JSON(body["payment_method"], Json(1));
        const int id = (*data)["id"].get<int>();
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));

        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({id}));
        QCOMPARE_JSON(updates[0]["payment_method"], Json("CASH"));
        // The kiosk makes up its own transaction number for cash. Finding "CASH_" at position 0
        // checks that the number starts with it.
        QVERIFY(updates[0]["transaction_no"].get<std::string>().rfind("CASH_", 0) == 0);
        QCOMPARE_JSON(updates[0]["amount"], Json(540.0));
        // The expected bytes are made from the record the back-office holds now, after the payment
        // update, so the receipt must show the order as paid.
        QCOMPARE(printedJobs(), expectedJobs(*m_office->orderRecord(id), body));
        QVERIFY(m_payment->orderIds().isEmpty());
        QVERIFY(!m_payment->lastOrderPayload());
        // Tries again for a while, because the cart may still be emptied shortly after the awaited
        // task has ended.
        QTRY_COMPARE(m_cart->lineCount(), 0);
        // The serial number outlives the clearing, unlike the order ids and the body.
        QCOMPARE(m_payment->orderSerialNo(), QStringLiteral("K-%1").arg(id));
    }

    void onlineRoadConfirmedByQrPrintsTheFetchedOrder()
    {
        // Places the order and opens the QR screen. Nothing is reported as paid until the
        // confirmation below.
        kiosktest::waitFor(m_payment->initiatePayment());
        QCOMPARE(m_screens.qr.size(), 1);
        const int id = m_payment->orderIds().value(0);
        // The QR reference is the order id written as text, not the serial number.
        QCOMPARE(m_screens.qr[0].reference, QString::number(id));
        QCOMPARE(m_screens.qr[0].amount, 540.0);
        const Json body = *m_payment->lastOrderPayload();
        QCOMPARE_JSON(body["payment_method"], Json(4));
        // The payment reference handed in here has to arrive as the transaction number of the
        // payment update.
        kiosktest::waitFor(m_payment->handleQrPaymentSuccess(QStringLiteral("pay_77")));
        QCOMPARE(m_office->orderRecord(id)->value("payment_status", 0), 5);
        // This gets just the order id, so the record to print has to be fetched. The payment
        // update was sent by the step before and must not be sent again, as the single update
        // below checks.
        kiosktest::waitFor(m_payment->printAndClearAfterOnlinePayment(id));

        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({id}));
        QCOMPARE_JSON(updates[0]["payment_method"], Json("ONLINE"));
        QCOMPARE_JSON(updates[0]["transaction_no"], Json("pay_77"));
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
        QCOMPARE(printedJobs(), expectedJobs(*m_office->orderRecord(id), body));
        QVERIFY(m_payment->orderIds().isEmpty());
    }

    void aCancelledOnlineOrderIsNeverReportedWithTheNext()
    {
        // The order is placed but not paid, which leaves its id in the controller.
        kiosktest::waitFor(m_payment->initiatePayment());
        const int abandoned = m_payment->orderIds().value(0);
        kiosktest::waitFor(m_payment->_clearOrderDataButKeepPaymentInfo());
        QTRY_COMPARE(m_cart->lineCount(), 0);
        // This way of clearing empties the cart but keeps the id of the order, and that id is what
        // could leak into the next payment.
        QCOMPARE(m_payment->orderIds(), QList<int>({abandoned}));

        fillCart();
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        const int next = (*data)["id"].get<int>();
        QVERIFY(next != abandoned);
        // The new order's id replaces the old one. If it were added to the list instead, the cash
        // payment would also mark the abandoned order as paid.
        QCOMPARE(m_payment->orderIds(), QList<int>({next}));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({next}));
        const QList<QByteArray> jobs = printedJobs();
        QCOMPARE(jobs.size(), 2);
        // The receipt must carry the serial number of the new order and not that of the abandoned
        // one.
        QVERIFY(jobs[0].contains(QByteArray("K-") + QByteArray::number(next)));
        QVERIFY(!jobs[0].contains(QByteArray("K-") + QByteArray::number(abandoned)));
    }

    // Only the HTTP status decides whether the back-office took the order.
    void aRefusedPlacementIsAFailureWhateverItsBodySays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body looks like a placed order with an id and a serial number, and the status 500
        // still has to make it a failure.
        QTest::newRow("500 naming the serial number")
            << 500
            << QByteArray(
                   R"({"message": "order_serial_no taken", "data": {"id": 5, "order_serial_no": "X"}})");
        QTest::newRow("422 not JSON") << 422 << QByteArray("<html>bad</html>");
    }
    void aRefusedPlacementIsAFailureWhateverItsBodySays()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        kiosktest::ScriptedReply reply;
        reply.status = status;
        reply.body = body.toStdString();
        // The reply is queued for the next placement request, so the first attempt to pay meets
        // it.
        m_office->queueReply("POST", "/kiosk/order", reply);
        bool raised = false;
        try {
            kiosktest::waitFor(m_payment->handleCashPayment());
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
        // A refused order leaves no trace on the kiosk's side: no id to pay for, no payment update
        // and no print. The cart keeps its two lines, so the customer can try again.
        QVERIFY(m_payment->orderIds().isEmpty());
        QVERIFY(m_office->requestsTo("/frontend/customer/order/payment-update").empty());
        QCOMPARE(m_cart->lineCount(), 2);
        QVERIFY(printedJobs().isEmpty());
    }

    // An accepted reply the kiosk cannot read as an order goes on with the order it names,
    // on its own road, without posting the body again.
    void anUnreadableAcceptedOrderContinuesOnItsRoad()
    {
        kiosktest::ScriptedReply reply;
        reply.status = 201;
        // The id comes as the text "1001" where the back-office normally sends a number.
        reply.body = R"({"success": true, "data": {"id": "1001", "order_serial_no": "K-1001"}})";
        m_office->queueReply("POST", "/kiosk/order", reply);
        // The queued reply names an order by hand, so the payment update for it gets a fixed
        // answer as well.
        m_office->setJson("POST", "/frontend/customer/order/payment-update", 200,
            {{"success", true}, {"applied", true}});
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
        // The text id has been read as the number 1001, which the payment update needs.
        QCOMPARE(m_payment->orderIds(), QList<int>({1001}));
        QCOMPARE(m_payment->orderSerialNo(), QStringLiteral("K-1001"));
        QCOMPARE(
            m_office->requestsTo("/frontend/customer/order/payment-update").size(), std::size_t(1));
    }

    void aSecondPayWhilePlacingPostsNothing()
    {
        // The delayed reply keeps the first payment open long enough for the second call to fall
        // into it.
        m_office->scriptNextOrder({.replyDelay = 300ms});
        // The task is kept and not waited for yet. It runs up to its first wait right away, so
        // busy() is already true on the next line.
        auto first = m_payment->handleCashPayment();
        QVERIFY(m_payment->busy());
        const auto second = kiosktest::waitFor(m_payment->handleCashPayment());
        // The second call ends with an empty result and not with an exception, so a double tap
        // shows up as no order and not as an error.
        QVERIFY(!second);
        const auto data = kiosktest::waitFor(std::move(first));
        QVERIFY(data);
        QVERIFY(!m_payment->busy());
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
    }

    void aRetryAfterAFailedPaymentUpdateOnlyRetriesTheUpdate()
    {
        // The order itself is placed normally; the first payment update after it is what fails.
        m_office->queueJson("POST", "/frontend/customer/order/payment-update", 500,
            {{"success", false}, {"message", "Ledger closed"}});
        QString failure;
        try {
            kiosktest::waitFor(m_payment->handleCashPayment());
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // The message of the back-office reaches the caller as the text of the exception.
        QCOMPARE(failure, QStringLiteral("Ledger closed"));
        QCOMPARE(m_cart->lineCount(), 2);
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        // Two calls to pay have made one order and two updates. The second call found the order of
        // the unchanged cart already placed and went straight to the payment.
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
        const auto updates = m_office->requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(updates.size(), std::size_t(2));
        QCOMPARE_JSON(
            Json::parse(updates[0].body)["order_ids"], Json::parse(updates[1].body)["order_ids"]);

        // A changed cart is a new order.
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        // The same two lines go in again, but the first order was printed and cleared, so its id
        // must not be picked up and a second placement is expected.
        fillCart();
        QVERIFY(kiosktest::waitFor(m_payment->handleCashPayment()));
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(2));
    }

    // A re-weighed line is sent at its new weight's price: in the order body, the offers
    // analysis and the payment update.
    void aReweighedLineIsSentAtItsNewPrice()
    {
        const Product rice = productOf(
            R"({"id": "201", "name": "Basmati Rice", "flat_price": "400", "unit_type_name": "Weight", "unit": "kg"})");
        const CartItem half
            = CartItem::fromProductWithWeight(rice, 0.5, AppConfig::currencySymbol());
        // 400 per kg x 0.5 kg = 200.00. The price for the weight becomes the flat price of the
        // line.
        QCOMPARE(half.flatPrice, QStringLiteral("200.00"));
        m_cart->setItems({half});
        // The line is named by its old state, and its price is worked out again: 400 x 0.75 =
        // 300.00.
        m_cart->updateCartItemWeight(half, 0.75);
        QCOMPARE(m_cart->items().first().flatPrice, QStringLiteral("300.00"));
        QCOMPARE(m_cart->items().first().currencyPrice, AppConfig::currencySymbol() + "300.00");
        // The quantity stays 1 because the weight is already in the price. Multiplying by the
        // weight again would give 225.
        QCOMPARE(OffersController::_prepareCartItemsForAnalysis(m_cart->items()).dump(),
            std::string(R"([{"item_id":201,"quantity":1,"price":300.0,"total_price":300.0}])"));

        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        // Compared as bytes, so the key order and number formats count too. The weight travels as
        // a variation named "Weight" with the number 0.75, and that one entry makes
        // item_variation_total 1.
        QCOMPARE(receivedItems(*m_office),
            QByteArray(R"([{"item_id":201,"item_price":300.0,"branch_id":1,"instruction":"",)"
                       R"("quantity":1,"discount":0,"total_price":300.0,"item_variation_total":1,)"
                       R"("item_extra_total":0,"item_variations":[{"item_id":201,)"
                       R"("variation_name":"Weight","name":0.75}],"item_extras":[],)"
                       R"("combo_groups":[]}])"));
        QCOMPARE(receivedValue(*m_office, "total"), QByteArray(R"("300.0")"));
        QCOMPARE_JSON(m_office->paymentUpdates().at(0)["amount"], Json(300.0));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
    }

    // Every attribute the customer chose travels with the order, and the line's variation is
    // its primary choice's (the size, else the weight).
    void everyChoiceTravelsWithTheOrder_data()
    {
        QTest::addColumn<QByteArray>("choices");
        QTest::addColumn<QByteArray>("variations");
        QTest::addColumn<QByteArray>("variationId");
        // Four attribute groups with one option each. The choices name the options by text, while
        // variation_id carries the id of the primary one.
        const char *product = R"({"id": "301", "name": "Pizza", "flat_price": "300", "variations": {
            "Size": [{"id": 11, "name": "Large", "item_attribute": {"name": "Size"}}],
            "Crust": [{"id": 21, "name": "Thin", "item_attribute": {"name": "Crust"}}],
            "Spice Level": [{"id": 31, "name": "Hot", "item_attribute": {"name": "Spice Level"}}],
            "Milk": [{"id": 41, "name": "Oat", "item_attribute": {"name": "Milk"}}]}})";
        // The choices are expected in the order size, crust, spice level, milk, and the line's
        // variation id is 11, that of the size.
        QTest::newRow("four attribute groups")
            << QByteArray(product)
                + R"(|{"size": "Large", "crust": "Thin", "spiceLevel": "Hot", "milk": "Oat", "variation_id": 11, "totalPrice": "350.00"})"
            << QByteArray(R"([{"item_id":301,"variation_name":"Size","name":"Large"},)"
                          R"({"item_id":301,"variation_name":"Crust","name":"Thin"},)"
                          R"({"item_id":301,"variation_name":"Spice Level","name":"Hot"},)"
                          R"({"item_id":301,"variation_name":"Milk","name":"Oat"}])")
            << QByteArray("11");
        // There is no size here, so the box weight is the primary choice: it comes first in the
        // list, and its id 77 becomes the line's variation id.
        QTest::newRow("box weight and a spice level")
            << QByteArray(R"({"id": "302", "name": "Sweets", "flat_price": "0", "variations": {
                   "Spice Level": [{"id": 31, "name": "Mild", "item_attribute": {"name": "Spice Level"}}]}})")
                + R"(|{"boxWeight": "1 kg", "boxWeightVariationId": 77, "boxWeightDisplay": "1 kg", "spiceLevel": "Mild", "variation_id": 77, "totalPrice": "500.00"})"
            << QByteArray(R"([{"item_id":302,"variation_name":"Box Weight","name":"1 kg"},)"
                          R"({"item_id":302,"variation_name":"Spice Level","name":"Mild"}])")
            << QByteArray("77");
        // A choice with several values gives one entry per value under the same name, so two
        // toppings and the size make three entries.
        QTest::newRow("size and toppings as before")
            << QByteArray(product)
                + R"(|{"size": "Large", "vegToppings": ["Olive", "Corn"], "variation_id": 11, "totalPrice": "350.00"})"
            << QByteArray(R"([{"item_id":301,"variation_name":"Size","name":"Large"},)"
                          R"({"item_id":301,"variation_name":"Veg Topping","name":"Olive"},)"
                          R"({"item_id":301,"variation_name":"Veg Topping","name":"Corn"}])")
            << QByteArray("11");
    }
    void everyChoiceTravelsWithTheOrder()
    {
        QFETCH(QByteArray, choices);
        QFETCH(QByteArray, variations);
        QFETCH(QByteArray, variationId);
        // Each row packs the product and the choices into one text with a bar between them, so
        // neither part may contain a bar itself.
        const QList<QByteArray> parts = choices.split('|');
        const Product product = productOf(parts[0].constData());
        Json map = Json::parse(parts[1].toStdString());
        m_cart->setItems({CartItem::fromProductWithCustomizations(
            product, map, QStringLiteral("350.00"), AppConfig::currencySymbol())});
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        // The received items are a list; the cart held one line, so its first entry is the one to
        // check.
        const Json item = Json::parse(receivedItems(*m_office).toStdString())[0];
        QCOMPARE(QByteArray::fromStdString(item["item_variations"].dump()), variations);
        QCOMPARE(QByteArray::fromStdString(item["item_variation_id"].dump()), variationId);
        // Despite its name the field holds the number of variations sent and not an amount: 4, 2
        // and 3 for the rows above.
        QCOMPARE(item["item_variation_total"].get<int>(),
            int(Json::parse(variations.toStdString()).size()));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
    }

    // The kitchen ticket lists everything the kitchen makes, a choice at zero and a free item
    // the server lists as an order item included (the free one once); amounts read whatever
    // the currency text around them.
    void theKitchenTicketListsEveryItem_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QByteArray>("printed");
        // The currency text has letters in front of the amount and must not end up in the number
        // or on the paper.
        QTest::newRow("Rs") << QStringLiteral("Rs ") << QStringLiteral("298.00")
                            << QByteArray("298.00");
        QTest::newRow("AED") << QStringLiteral("AED ") << QStringLiteral("12.00")
                             << QByteArray("12.00");
        // The thousands comma goes as well, so 1,299.00 is printed as 1299.00.
        QTest::newRow("rupee sign, thousands")
            << QStringLiteral("₹ ") << QStringLiteral("1,299.00") << QByteArray("1299.00");
    }
    void theKitchenTicketListsEveryItem()
    {
        QFETCH(QString, currency);
        QFETCH(QString, amount);
        QFETCH(QByteArray, printed);
        const auto money = [&](const QString &value) {
            return (currency + value).toStdString();
        };
        // The record is written by hand and handed straight to the print step without a placement.
        // The chutney is a choice at zero, and the cola appears twice: as an order item at zero
        // and as the free item of the offer.
        const Json order = {{"order_serial_no", "K-500"}, {"token", "12"}, {"order_type", 10},
            {"payment_status", 5},
            {"order_items",
                {{{"item_name", "Masala Dosa"}, {"quantity", 1},
                     {"total_currency_price", money(amount)}},
                    {{"item_name", "Extra Chutney"}, {"quantity", 1},
                        {"total_currency_price", money(QStringLiteral("0.00"))}},
                    {{"item_name", "Cola"}, {"quantity", 1},
                        {"total_currency_price", money(QStringLiteral("0.00"))}}}},
            {"applied_offers",
                {{{"offer_name", "Combo Treat"},
                    {"free_items", {{{"item_name", "Cola"}, {"quantity", 1}}}}}}},
            {"subtotal_currency_price", money(amount)}, {"total_currency_price", money(amount)}};
        kiosktest::waitFor(m_payment->printAndClearOrder(order));
        const QList<QByteArray> jobs = printedJobs();
        // One receipt and one kitchen ticket, in this order.
        QCOMPARE(jobs.size(), 2);
        const QByteArray &receipt = jobs[0];
        const QByteArray &kitchen = jobs[1];
        QVERIFY(receipt.contains("Masala Dosa"));
        QVERIFY(receipt.contains("Subtotal"));
        QVERIFY2(receipt.count(printed) >= 3, receipt.constData()); // line, subtotal, total
        // The printed amounts are bare numbers, so no trace of the currency text may appear
        // anywhere on the receipt.
        QVERIFY(!receipt.contains(currency.trimmed().toUtf8()));
        QVERIFY(!receipt.contains("Extra Chutney"));
        // The zero-priced order line is left off the receipt, and the offer's free item is the one
        // cola that remains.
        QCOMPARE(receipt.count("Cola"), 1);
        QVERIFY(kitchen.contains("Masala Dosa"));
        QVERIFY(kitchen.contains("Extra Chutney"));
        // The kitchen gets order items at zero too, so here the cola of the order and the cola of
        // the offer have to be merged into one, or the kitchen would make two.
        QCOMPARE(kitchen.count("Cola"), 1);
    }

    // The stock check before placing asks once per product for all its lines, a weighed
    // line by its weight.
    void stockIsCheckedPerProduct_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("placed");
        // The two lines of product 101 have the quantities 1 and 2. Either one alone would pass
        // with a stock of 2, and only their sum of 3 shows that it is too little.
        QTest::newRow("two lines, stock for one")
            << 2.0 << QByteArray(R"({"item_id":"101","branch_id":1,"quantity":3})") << false;
        // A stock equal to the wanted quantity is enough.
        QTest::newRow("two lines, stock for both")
            << 3.0 << QByteArray(R"({"item_id":"101","branch_id":1,"quantity":3})") << true;
    }
    void stockIsCheckedPerProduct()
    {
        QFETCH(double, stock);
        QFETCH(QByteArray, request);
        QFETCH(bool, placed);
        m_office->setHandler("POST", "/kiosk/check-item-availability",
            [stock](const kiosktest::RecordedRequest &received) {
                const Json body = Json::parse(received.body);
                const bool tracked = body["item_id"] == Json("101");
                // An untracked product is available in whatever quantity. For product 101 the
                // wanted quantity is held against the stock of the row.
                const bool enough = !tracked || body["quantity"].get<double>() <= stock;
                // The stock is sent as a number for the tracked product and as text for the other,
                // so the kiosk has to accept both.
                return FakeBackoffice::json(200,
                    {{"available", enough}, {"is_tracked", tracked},
                        {"available_quantity", tracked ? Json(stock) : Json("999.000")}});
            });
        CartItem second = line("101", "Paneer Tikka", "240.00", 2);
        // The instruction makes this line different from the first one of the same product.
        second.customizations = {{"instruction", "no onion"}};
        m_cart->setItems(
            {line("101", "Paneer Tikka", "240.00", 1), line("102", "Naan", "60.00", 1), second});
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        const auto checks = m_office->requestsTo("/kiosk/check-item-availability");
        QVERIFY(!checks.empty());
        // One request carries the sum of both lines, 1 + 2 = 3. The item id is text here, unlike
        // in the order body.
        QCOMPARE(QByteArray::fromStdString(checks[0].body), request);
        // Too little stock gives an empty result and not an exception, and no order is posted.
        QCOMPARE(bool(data), placed);
        QCOMPARE(m_office->placedOrders().size(), std::size_t(placed ? 1 : 0));
        if (placed) {
            // Three cart lines, but two products and so two requests, in the order in which the
            // products first appear in the cart.
            QCOMPARE(checks.size(), std::size_t(2));
            QCOMPARE(QByteArray::fromStdString(checks[1].body),
                QByteArray(R"({"item_id":"102","branch_id":1,"quantity":1})"));
            kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        } else {
            // The check stops at the first product that falls short, so the second one is not
            // asked for, and the cart keeps all three lines.
            QCOMPARE(checks.size(), std::size_t(1));
            QCOMPARE(m_cart->lineCount(), 3);
        }
    }

    void aWeighedProductIsCheckedByItsWeight()
    {
        const Product rice = productOf(
            R"({"id": "201", "name": "Basmati Rice", "flat_price": "400", "unit_type_name": "Weight", "unit": "kg"})");
        m_cart->setItems({CartItem::fromProductWithWeight(rice, 0.5, AppConfig::currencySymbol()),
            CartItem::fromProductWithWeight(rice, 0.75, AppConfig::currencySymbol())});
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        const auto checks = m_office->requestsTo("/kiosk/check-item-availability");
        QCOMPARE(checks.size(), std::size_t(1));
        // Both lines have the quantity 1, yet the request asks for 0.5 + 0.75 = 1.25, the weight
        // that leaves the stock.
        QCOMPARE(QByteArray::fromStdString(checks[0].body),
            QByteArray(R"({"item_id":"201","branch_id":1,"quantity":1.25})"));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
    }

    // A fixed tax is charged per unit: one line of two costs what two lines of one do.
    void aFixedTaxIsChargedPerUnit_data()
    {
        QTest::addColumn<QList<int>>("quantities");
        QTest::newRow("one line of two") << QList<int> {2};
        QTest::newRow("two lines of one") << QList<int> {1, 1};
    }
    void aFixedTaxIsChargedPerUnit()
    {
        QFETCH(QList<int>, quantities);
        // The tax is exclusive, so it is added on top of the price: two cakes cost 200, and 10 for
        // each of them makes 220.
        const Product cake = productOf(R"({"id": "401", "name": "Cake", "flat_price": "100",
            "tax_type": "exclusive", "tax_group": {"id": 1, "taxes": [
            {"name": "Cess", "tax_rate": 10, "type": 5}]}})");
        QList<CartItem> lines;
        for (const int quantity : quantities) {
            CartItem item = CartItem::fromProduct(cake);
            item.quantity = quantity;
            if (!lines.isEmpty())
                item.customizations = {{"instruction", "candles"}};
            lines.append(item);
        }
        m_cart->setItems(lines);
        // Both rows expect a single entry of 20.0, so the tax of two lines is added up under its
        // name.
        QCOMPARE(m_cart->taxBreakdown().dump(),
            std::string(R"([{"tax_name":"Cess","tax_rate":10,"tax_type":5,"tax_amount":20.0}])"));
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE(receivedValue(*m_office, "total_tax"), QByteArray("20.0"));
        // The total is text, while the tax, the original total and the subtotal are numbers; the
        // quotes inside the expected bytes show the difference.
        QCOMPARE(receivedValue(*m_office, "total"), QByteArray(R"("220.0")"));
        QCOMPARE(receivedValue(*m_office, "original_total"), QByteArray("220.0"));
        QCOMPARE(receivedValue(*m_office, "subtotal"), QByteArray("200.0"));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
    }

    // An online order whose placement reply names no id asks for no QR code: a reference made
    // from the serial number could be another order's.
    void noQrCodeForAnOrderWithoutAnId()
    {
        // The reply reports success and a serial number but no id.
        kiosktest::ScriptedReply reply;
        reply.status = 201;
        reply.body = R"({"success": true, "data": {"order_serial_no": "K-0042"}})";
        m_office->queueReply("POST", "/kiosk/order", reply);
        QSignalSpy notices(&platform::Notices::instance(), &platform::Notices::noticeChanged);
        bool raised = false;
        try {
            kiosktest::waitFor(m_payment->initiatePayment());
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
        QVERIFY(m_screens.qr.isEmpty());
        QVERIFY(m_payment->orderIds().isEmpty());
        // The cart is kept, so the customer can pay again or choose another way.
        QCOMPARE(m_cart->lineCount(), 2);
        bool failureShown = false;
        auto &shown = platform::Notices::instance();
        // Notices can queue up, and noticeFinished moves on to the next one. The loop goes through
        // them until it meets the failure message, and its limit of 20 keeps it from running on
        // without end.
        for (int i = 0; i < 20 && shown.noticeVisible() && !failureShown; ++i) {
            failureShown = shown.noticeTitle() == QStringLiteral("Payment Error")
                && shown.noticeMessage()
                    == QStringLiteral("Failed to initiate payment. Please try again.");
            if (!failureShown)
                shown.noticeFinished();
        }
        QVERIFY(failureShown);
    }

    // An order with nothing to pay asks for no QR code: it is placed and recorded as a counter
    // order is, and printed behind the print confirmation.
    void anOrderWithNothingToPayIsSettledLikeACounterOrder()
    {
        // A single line at 0.00 brings the payable total to zero.
        m_cart->setItems({line("103", "Tap Water", "0.00", 1)});
        kiosktest::waitFor(m_payment->initiatePayment());
        QVERIFY(m_screens.qr.isEmpty());
        const auto posted = m_office->requestsTo("/kiosk/order");
        QCOMPARE(posted.size(), std::size_t(1));
        const Json body = Json::parse(posted.back().body);
        // The order came in over the online road but is sent with method 1, as a counter order is,
        // because there is nothing to collect.
        QCOMPARE_JSON(body["payment_method"], Json(1));
        QCOMPARE_JSON(body["rounded_total"], Json("0.0"));
        QCOMPARE(m_screens.confirmations.size(), 1);
        QCOMPARE(m_screens.printing.size(), std::size_t(1));
        // The test finishes the print run itself. The task is moved out, so the list is emptied
        // afterwards to keep cleanup from waiting for a task that is no longer there.
        kiosktest::waitFor(std::move(m_screens.printing[0]));
        m_screens.printing.clear();

        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        const int id = updates[0]["order_ids"][0].get<int>();
        QCOMPARE(m_screens.confirmations[0], QStringLiteral("K-%1").arg(id));
        QCOMPARE_JSON(updates[0]["payment_method"], Json("CASH"));
        // The payment is recorded even though the amount is 0.0, so the order does not stay unpaid
        // at the back-office.
        QCOMPARE_JSON(updates[0]["amount"], Json(0.0));
        QCOMPARE(printedJobs(), expectedJobs(*m_office->orderRecord(id), body));
        QVERIFY(m_payment->orderIds().isEmpty());
        QTRY_COMPARE(m_cart->lineCount(), 0);
    }

    void qrConfirmationNeedsAnOrderAndAnAmount()
    {
        QString failure;
        try {
            // No order was placed in this test, so there is nothing the confirmation could belong
            // to. It must fail with a clear message and send no update.
            kiosktest::waitFor(m_payment->handleQrPaymentSuccess(QStringLiteral("pay_1")));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, QStringLiteral("No order IDs available for payment update"));
        QVERIFY(m_office->requestsTo("/frontend/customer/order/payment-update").empty());
    }

    // The card gateway is reported what the customer pays: the rounded payable total.
    void cardGatewayServiceHasOneInstanceAndOneSetOfHandlers_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<double>("amount");
        QTest::newRow("no tax") << QString() << 540.0;
        // 5 percent of 540.00 is 27.00, and an exclusive tax is added on top: 567.00.
        QTest::newRow("exclusive tax") << QStringLiteral("exclusive") << 567.0;
    }
    void cardGatewayServiceHasOneInstanceAndOneSetOfHandlers()
    {
        QFETCH(QString, taxType);
        QFETCH(double, amount);
        if (!taxType.isEmpty()) {
            QList<CartItem> lines = m_cart->items();
            for (CartItem &item : lines) {
                item.taxType = taxType;
                item.taxGroup
                    = Json::parse(R"({"taxes": [{"name": "GST", "tax_rate": 5, "type": 10}]})");
            }
            // The lines were changed in a copy, so they have to be put back into the cart for the
            // tax to count.
            m_cart->setItems(lines);
        }
        QCOMPARE(m_cart->money().rounded, amount);
        FiringCheckout *client = nullptr;
        // Notes the client that was made last, so the test can fire its events. The service owns
        // the client, and the pointer is good for as long as the service keeps it.
        const auto factory = [&client] {
            auto made = std::make_unique<FiringCheckout>();
            client = made.get();
            return made;
        };
        // The counter is static and may still hold the handlers of the previous row.
        FiringCheckout::handlersRegistered = 0;
        auto *service = registry().put(std::make_unique<PaymentService>(factory), false);
        // The payment panel registers it again on each visit.
        QCOMPARE(registry().put(std::make_unique<PaymentService>(factory), false), service);
        // Three handlers after two registrations. A second set would raise the count to six and
        // could report one payment twice.
        QCOMPARE(FiringCheckout::handlersRegistered, 3);

        // The order has to exist before the gateway reports success, since the update is sent for
        // the order ids the controller holds.
        kiosktest::waitFor(m_payment->initiatePayment());
        const int id = m_payment->orderIds().value(0);
        // The response is empty, so it names no transaction, and the update is expected to carry
        // an empty transaction number. The handler starts work that goes on after fire returns,
        // hence the repeated tries below.
        client->fire(CardCheckout::kPaymentSuccess, Json::object());
        QTRY_COMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        const Json update = m_office->paymentUpdates()[0];
        QCOMPARE_JSON(update["transaction_no"], Json(""));
        QCOMPARE_JSON(update["payment_method"], Json("ONLINE"));
        QCOMPARE_JSON(update["amount"], Json(amount));
        QCOMPARE_JSON(update["order_ids"], Json::array({id}));
        // Success at the card gateway also opens the print confirmation. Its print run is left to
        // cleanup, which waits for it.
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
    }
};

// Runs without a GUI application; QtTest still provides the event loop that the network requests
// and coroutines need.
QTEST_GUILESS_MAIN(TestOrdering)
#include "tst_ordering.moc"
