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
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/payment_service.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "core_package/json/json.h"
#include "platform/env/dotenv.h"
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
    std::vector<QCoro::Task<>> printing;

    QCoro::Task<> showQrPayment(QString reference, QString serialNo, double amount) override
    {
        qr.append({reference, serialNo, amount});
        co_return;
    }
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
    static inline int handlersRegistered = 0;
    std::multimap<QString, Handler> handlers;
    void on(const QString &event, Handler handler) override
    {
        ++handlersRegistered;
        handlers.emplace(event, std::move(handler));
    }
    void clear() override { handlers.clear(); }
    void fire(const char *event, const Json &response)
    {
        const auto range = handlers.equal_range(QString::fromLatin1(event));
        for (auto it = range.first; it != range.second; ++it)
            it->second(response);
    }
};

CartItem line(const char *id, const char *name, const char *price, int quantity)
{
    CartItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.flatPrice = QString::fromLatin1(price);
    item.quantity = quantity;
    return item;
}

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
    const Json order = KioskReceiptFields::completeFromPayload(record, body);
    const Json prepared
        = thermal_printing::ReceiptDataHelper::prepareReceiptData(order, QStringLiteral("₹"));
    const PaymentController::ReceiptContext context {QStringLiteral("Restaurant"), std::nullopt,
        StoreInfoManager::foodLicenseNumber(), StoreInfoManager::taxRegNumber()};
    Json kitchen = PaymentController::kitchenDataMap(order, context.tenantName);
    thermal_printing::KotNotes::ensure(kitchen);
    using thermal_printing::PaperSize;
    using thermal_printing::ReceiptTemplates;
    return {engineBytes(ReceiptTemplates::getTemplate(PaperSize::mm80),
                PaymentController::receiptDataMap(order, context, prepared)),
        engineBytes(*ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt), kitchen)};
}

} // namespace

class TestOrdering : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackoffice> m_office;
    std::unique_ptr<kiosktest::PrinterEmulator> m_emulator;
    std::unique_ptr<platform::PosPrinterPlugin> m_plugin;
    RecordingScreens m_screens;
    PaymentController *m_payment = nullptr;
    CartController *m_cart = nullptr;
    ServiceSelectionController *m_selection = nullptr;
    int m_jobsBefore = 0;

    QList<QByteArray> printedJobs()
    {
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        QList<QByteArray> jobs;
        for (const QByteArray &bytes : m_emulator->jobs().mid(m_jobsBefore)) {
            if (!bytes.isEmpty())
                jobs << bytes;
        }
        return jobs;
    }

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
        BackendHttp::setDurations({.requestDeadline = 1500ms, .specialGroupsDeadline = 300ms});
        m_emulator = std::make_unique<kiosktest::PrinterEmulator>();
        QVERIFY(m_emulator->start());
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
        registry().reset();
        printtest::resetPrinterBox();
        m_office = std::make_unique<FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});

        // The outlet's printer is a saved network printer: the emulator on loopback.
        auto saved = printtest::printer(QStringLiteral("127.0.0.1"), QStringLiteral("Counter"));
        saved.port = QString::number(m_emulator->port());
        auto storage = kiosktest::waitFor(thermal_printing::PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters({saved}));

        registry().put(std::make_unique<ApiService>(), true);
        auto *provider = registry().put(std::make_unique<PrinterProvider>(), true);
        kiosktest::waitFor(provider->init(), 20s);
        // The start-up routine reconnects the first saved printer.
        QVERIFY(!provider->connectedPrinters().isEmpty());
        const auto reconnect = kiosktest::waitFor(
            withTimeout(provider->connectPrinter(provider->connectedPrinters().first()), 15s), 20s);
        QVERIFY2(reconnect.success, qPrintable(reconnect.message));
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        m_jobsBefore = int(m_emulator->jobs().size());
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        m_selection = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        m_screens = RecordingScreens();
        m_payment->setScreens(&m_screens);
        fillCart();
    }

    void cleanup()
    {
        for (auto &run : m_screens.printing)
            kiosktest::waitFor(std::move(run));
        m_screens.printing.clear();
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    void orderBodyKeyByKey_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("orderType");
        const QStringList base {"branch_id", "device_id", "delivery_charge", "packing_charges",
            "delivery_time", "discount", "is_advance_order", "payment_method", "payment_status",
            "country_code", "items", "order_type", "source", "subtotal", "total_tax", "total",
            "round_off", "rounded_total", "original_total", "cooking_instruction"};
        QTest::newRow("no selection") << ""
                                      << ""
                                      << "" << base << 10;
        QTest::newRow("take-away, phone trimmed")
            << "TAKEAWAY"
            << ""
            << " 9876543210 " << base + QStringList {"phone_number"} << 10;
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
        registry().find<ContactController>()->setMobileNumber(phone);
        const Json body = m_payment->_createOrderPayload();
        QStringList actual;
        for (const auto &entry : body.items())
            actual << QString::fromStdString(entry.key());
        QCOMPARE(actual, keys);
        QCOMPARE_JSON(body["order_type"], Json(orderType));
        QVERIFY(body["delivery_time"].is_null());
        QVERIFY(body["packing_charges"].is_number_float());
        QVERIFY(body["delivery_charge"].is_number_integer());
        QCOMPARE_JSON(body["total"], Json("540.0"));
        QCOMPARE_JSON(body["rounded_total"], Json("540.0"));
        QCOMPARE_JSON(body["subtotal"], Json(540.0));
        if (body.contains("phone_number"))
            QCOMPARE_JSON(body["phone_number"], Json("9876543210"));
        // The items travel as a JSON text.
        QVERIFY(body["items"].is_string());
        const Json items = Json::parse(body["items"].get<std::string>());
        QCOMPARE_JSON(items[0], Json::parse(R"({"item_id": 101, "item_price": 240.0, "branch_id": 1,
            "instruction": "", "quantity": 2, "discount": 0, "total_price": 480.0,
            "item_variation_total": 0, "item_extra_total": 0, "item_variations": [],
            "item_extras": [], "combo_groups": []})"));
    }

    void counterRoadPlacesPaysPrintsAndClears()
    {
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE_JSON((*data)["payment_status"], Json(5));
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
        const Json body = *m_payment->lastOrderPayload();
        QCOMPARE_JSON(body["payment_method"], Json(1));
        const int id = (*data)["id"].get<int>();
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));

        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({id}));
        QCOMPARE_JSON(updates[0]["payment_method"], Json("CASH"));
        QVERIFY(updates[0]["transaction_no"].get<std::string>().rfind("CASH_", 0) == 0);
        QCOMPARE_JSON(updates[0]["amount"], Json(540.0));
        QCOMPARE(printedJobs(), expectedJobs(*m_office->orderRecord(id), body));
        QVERIFY(m_payment->orderIds().isEmpty());
        QVERIFY(!m_payment->lastOrderPayload());
        QTRY_COMPARE(m_cart->lineCount(), 0);
        QCOMPARE(m_payment->orderSerialNo(), QStringLiteral("K-%1").arg(id));
    }

    void onlineRoadConfirmedByQrPrintsTheFetchedOrder()
    {
        kiosktest::waitFor(m_payment->initiatePayment());
        QCOMPARE(m_screens.qr.size(), 1);
        const int id = m_payment->orderIds().value(0);
        QCOMPARE(m_screens.qr[0].reference, QString::number(id));
        QCOMPARE(m_screens.qr[0].amount, 540.0);
        const Json body = *m_payment->lastOrderPayload();
        QCOMPARE_JSON(body["payment_method"], Json(4));
        kiosktest::waitFor(m_payment->handleQrPaymentSuccess(QStringLiteral("pay_77")));
        QCOMPARE(m_office->orderRecord(id)->value("payment_status", 0), 5);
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
        kiosktest::waitFor(m_payment->initiatePayment());
        const int abandoned = m_payment->orderIds().value(0);
        kiosktest::waitFor(m_payment->_clearOrderDataButKeepPaymentInfo());
        QTRY_COMPARE(m_cart->lineCount(), 0);
        QCOMPARE(m_payment->orderIds(), QList<int>({abandoned}));

        fillCart();
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        const int next = (*data)["id"].get<int>();
        QVERIFY(next != abandoned);
        QCOMPARE(m_payment->orderIds(), QList<int>({next}));
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({next}));
        const QList<QByteArray> jobs = printedJobs();
        QCOMPARE(jobs.size(), 2);
        QVERIFY(jobs[0].contains(QByteArray("K-") + QByteArray::number(next)));
        QVERIFY(!jobs[0].contains(QByteArray("K-") + QByteArray::number(abandoned)));
    }

    // Only the HTTP status decides whether the back-office took the order.
    void aRefusedPlacementIsAFailureWhateverItsBodySays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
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
        m_office->queueReply("POST", "/kiosk/order", reply);
        bool raised = false;
        try {
            kiosktest::waitFor(m_payment->handleCashPayment());
        } catch (const std::exception &) {
            raised = true;
        }
        QVERIFY(raised);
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
        reply.body = R"({"success": true, "data": {"id": "1001", "order_serial_no": "K-1001"}})";
        m_office->queueReply("POST", "/kiosk/order", reply);
        m_office->setJson("POST", "/frontend/customer/order/payment-update", 200,
            {{"success", true}, {"applied", true}});
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
        QCOMPARE(m_payment->orderIds(), QList<int>({1001}));
        QCOMPARE(m_payment->orderSerialNo(), QStringLiteral("K-1001"));
        QCOMPARE(
            m_office->requestsTo("/frontend/customer/order/payment-update").size(), std::size_t(1));
    }

    void aSecondPayWhilePlacingPostsNothing()
    {
        m_office->scriptNextOrder({.replyDelay = 300ms});
        auto first = m_payment->handleCashPayment();
        QVERIFY(m_payment->busy());
        const auto second = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(!second);
        const auto data = kiosktest::waitFor(std::move(first));
        QVERIFY(data);
        QVERIFY(!m_payment->busy());
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
    }

    void aRetryAfterAFailedPaymentUpdateOnlyRetriesTheUpdate()
    {
        m_office->queueJson("POST", "/frontend/customer/order/payment-update", 500,
            {{"success", false}, {"message", "Ledger closed"}});
        QString failure;
        try {
            kiosktest::waitFor(m_payment->handleCashPayment());
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, QStringLiteral("Ledger closed"));
        QCOMPARE(m_cart->lineCount(), 2);
        const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
        QVERIFY(data);
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
        const auto updates = m_office->requestsTo("/frontend/customer/order/payment-update");
        QCOMPARE(updates.size(), std::size_t(2));
        QCOMPARE_JSON(
            Json::parse(updates[0].body)["order_ids"], Json::parse(updates[1].body)["order_ids"]);

        // A changed cart is a new order.
        kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        fillCart();
        QVERIFY(kiosktest::waitFor(m_payment->handleCashPayment()));
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(2));
    }

    void qrConfirmationNeedsAnOrderAndAnAmount()
    {
        QString failure;
        try {
            kiosktest::waitFor(m_payment->handleQrPaymentSuccess(QStringLiteral("pay_1")));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, QStringLiteral("No order IDs available for payment update"));
        QVERIFY(m_office->requestsTo("/frontend/customer/order/payment-update").empty());
    }

    void cardGatewayServiceHasOneInstanceAndOneSetOfHandlers()
    {
        FiringCheckout *client = nullptr;
        const auto factory = [&client] {
            auto made = std::make_unique<FiringCheckout>();
            client = made.get();
            return made;
        };
        FiringCheckout::handlersRegistered = 0;
        auto *service = registry().put(std::make_unique<PaymentService>(factory), false);
        // The payment panel registers it again on each visit.
        QCOMPARE(registry().put(std::make_unique<PaymentService>(factory), false), service);
        QCOMPARE(FiringCheckout::handlersRegistered, 3);

        kiosktest::waitFor(m_payment->initiatePayment());
        const int id = m_payment->orderIds().value(0);
        client->fire(CardCheckout::kPaymentSuccess, Json::object());
        QTRY_COMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        const Json update = m_office->paymentUpdates()[0];
        QCOMPARE_JSON(update["transaction_no"], Json(""));
        QCOMPARE_JSON(update["payment_method"], Json("ONLINE"));
        QCOMPARE_JSON(update["amount"], Json(540.0)); // the cart's lines before tax
        QCOMPARE_JSON(update["order_ids"], Json::array({id}));
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOrdering)
#include "tst_ordering.moc"
