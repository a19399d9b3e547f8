// An order the back-office accepted is never forgotten: a kiosk stopped between the acceptance
// and the print run finishes the order at its next start, without posting it again and without
// bringing back the cart it was ordered from. A stop is a fresh set of controllers over the same
// preferences file (read again from disk), against the fake back-office over loopback and a
// saved network printer that is a loopback printer emulator.
#include "printers/printing_test_support.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/accepted_order_record.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "platform/env/dotenv.h"
#include "platform/plugins/pos_printer_plugin.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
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
using kiosktest::FakeBackoffice;
using Hold = FakeBackoffice::OrderScript::UpdateHold;

// Json compares through its own equality; a failure shows both values.
#define QCOMPARE_JSON(actual, expected)                                                            \
    do {                                                                                           \
        const Json actualJson_ = (actual);                                                         \
        const Json expectedJson_ = (expected);                                                     \
        QVERIFY2(actualJson_ == expectedJson_,                                                     \
            (actualJson_.dump() + " != " + expectedJson_.dump()).c_str());                         \
    } while (false)

namespace {

auto &registry()
{
    return platform::ServiceRegistry::instance();
}

auto &preferences()
{
    return platform::Preferences::instance();
}

const char *const kUpdatePath = "/frontend/customer/order/payment-update";

class QuietScreens : public PaymentScreens
{
public:
    QCoro::Task<> showQrPayment(QString, QString, double) override { co_return; }
    void showPrintConfirmation(QString, std::optional<qint64>, QCoro::Task<>) override { }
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

// The receipt and the kitchen ticket the engine makes for a paid order record.
QList<QByteArray> expectedJobs(const Json &record, const Json &body)
{
    const Json order
        = KioskReceiptFields::completeFromPayload(KioskReceiptFields::markPaid(record), body);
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

class TestAcceptedOrder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackoffice> m_office;
    std::unique_ptr<kiosktest::PrinterEmulator> m_emulator;
    std::unique_ptr<platform::PosPrinterPlugin> m_plugin;
    QuietScreens m_screens;
    PaymentController *m_payment = nullptr;
    CartController *m_cart = nullptr;
    int m_jobsBefore = 0;
    // Placements and payments left running by a stop, awaited at the end of the test.
    std::vector<QCoro::Task<>> m_cut;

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

    // A kiosk as start-up builds it: the rest client, the printer provider with the saved
    // printer, the cart (which loads the saved cart) and checkout.
    void start()
    {
        registry().put(std::make_unique<ApiService>(), true);
        auto *provider = registry().put(std::make_unique<PrinterProvider>(), true);
        kiosktest::waitFor(provider->init(), 20s);
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        m_payment->setScreens(&m_screens);
    }

    // The kiosk stops where it stands and starts again over the same files.
    void restart()
    {
        registry().reset();
        preferences().reload();
        start();
    }

    // The order record the back-office holds for the one order placed, and the body posted.
    std::pair<Json, Json> placedOrder()
    {
        const auto placed = m_office->placedOrders();
        if (placed.size() != 1)
            return {};
        const int id = placed[0]["id"].get<int>();
        return {
            *m_office->orderRecord(id), Json::parse(m_office->requestsTo("/kiosk/order")[0].body)};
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
        auto saved = printtest::printer(QStringLiteral("127.0.0.1"), QStringLiteral("Counter"));
        saved.port = QString::number(m_emulator->port());
        auto storage = kiosktest::waitFor(thermal_printing::PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters({saved}));
        m_emulator->waitForClosedConnections(m_emulator->connectionCount(), 2s);
        m_jobsBefore = int(m_emulator->jobs().size());
        start();
        fillCart();
    }

    void cleanup()
    {
        for (auto &task : m_cut) {
            try {
                kiosktest::waitFor(std::move(task));
            } catch (const std::exception &) {
                // A payment cut off by the stop fails at its deadline.
            }
        }
        m_cut.clear();
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // Stopped at the counter: while the payment update is under way (not yet taken, or taken
    // with its reply lost), or after it, before printing. The next start reports the payment
    // once, prints the order once and leaves the cart empty.
    void aCounterOrderStoppedBeforePrintingIsPaidOnceAndPrinted_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("update not yet taken") << int(Hold::beforeApplying);
        QTest::newRow("update taken, reply lost") << int(Hold::afterApplying);
        QTest::newRow("paid, not printed") << int(Hold::none);
    }
    void aCounterOrderStoppedBeforePrintingIsPaidOnceAndPrinted()
    {
        QFETCH(int, hold);
        m_office->scriptNextOrder({.holdPaymentUpdate = Hold(hold)});
        auto paying = m_payment->handleCashPayment();
        if (Hold(hold) == Hold::none) {
            QVERIFY(kiosktest::waitFor(std::move(paying)));
        } else {
            QTRY_COMPARE(m_office->requestsTo(kUpdatePath).size(), std::size_t(1));
            m_cut.push_back([](auto task) -> QCoro::Task<> {
                co_await std::move(task);
            }(std::move(paying)));
        }

        restart();
        QCOMPARE(m_cart->lineCount(), 0);
        QVERIFY(!preferences().contains(QLatin1String(CartController::kCartDataKey)));
        kiosktest::waitFor(m_payment->finishAcceptedOrder());

        const auto [record, body] = placedOrder();
        QVERIFY(record.is_object());
        const int id = record["id"].get<int>();
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE_JSON(updates[0]["order_ids"], Json::array({id}));
        QCOMPARE_JSON(updates[0]["payment_method"], Json("CASH"));
        QCOMPARE_JSON(updates[0]["amount"], Json(540.0));
        QCOMPARE(printedJobs(), expectedJobs(record, body));
        QVERIFY(!preferences().contains(QLatin1String(AcceptedOrderRecord::kKey)));
        QVERIFY(!m_payment->busy());

        // A second start finds nothing more to do.
        restart();
        kiosktest::waitFor(m_payment->finishAcceptedOrder());
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        QCOMPARE(printedJobs().size(), 2);
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
    }

    // Stopped while the QR code was on show: the next start asks its status once and settles
    // and prints the order only when it reads paid; otherwise it is left to staff.
    void anOnlineOrderIsSettledOnlyWhenItsCodeReadsPaid_data()
    {
        QTest::addColumn<bool>("codeShown");
        QTest::addColumn<bool>("paidAtGateway");
        QTest::addColumn<bool>("settled");
        QTest::newRow("paid at its code") << true << true << true;
        QTest::newRow("unpaid at its code") << true << false << false;
        QTest::newRow("no code shown yet") << false << false << false;
    }
    void anOnlineOrderIsSettledOnlyWhenItsCodeReadsPaid()
    {
        QFETCH(bool, codeShown);
        QFETCH(bool, paidAtGateway);
        QFETCH(bool, settled);
        kiosktest::waitFor(m_payment->initiatePayment());
        const int id = m_payment->orderIds().value(0);
        if (codeShown) {
            auto api = registry().find<ApiService>();
            const ApiResponse generated
                = kiosktest::waitFor(api->generateQrCode(QString::number(id)));
            QVERIFY(generated.success);
            m_payment->noteQrCode(
                QString::fromStdString((*generated.data)["qr_code"]["id"].get<std::string>()));
        }
        if (paidAtGateway)
            QVERIFY(m_office->confirmQrPayment(id));

        restart();
        QCOMPARE(m_cart->lineCount(), 0);
        kiosktest::LogCapture log;
        kiosktest::waitFor(m_payment->finishAcceptedOrder());

        const auto statusAsks
            = m_office->requestsTo("/kiosk/payment/qrcode-status/qr_" + std::to_string(id));
        QCOMPARE(statusAsks.size(), std::size_t(codeShown ? 1 : 0));
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(settled ? 1 : 0));
        if (settled) {
            QCOMPARE_JSON(updates[0]["order_ids"], Json::array({id}));
            QCOMPARE_JSON(updates[0]["payment_method"], Json("ONLINE"));
            QCOMPARE_JSON(updates[0]["transaction_no"], Json("pay_sample_" + std::to_string(id)));
            const auto [record, body] = placedOrder();
            QCOMPARE(printedJobs(), expectedJobs(record, body));
        } else {
            QVERIFY(printedJobs().isEmpty());
            QVERIFY2(log.contains(QStringLiteral("left to staff")), qPrintable(log.text()));
        }
        QVERIFY(!preferences().contains(QLatin1String(AcceptedOrderRecord::kKey)));
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
    }

    // A back-office that cannot be reached at the start keeps the order for the next start.
    void anUnreachableBackofficeKeepsTheOrderForTheNextStart()
    {
        m_office->scriptNextOrder({.holdPaymentUpdate = Hold::beforeApplying});
        auto paying = m_payment->handleCashPayment();
        QTRY_COMPARE(m_office->requestsTo(kUpdatePath).size(), std::size_t(1));
        m_cut.push_back([](auto task) -> QCoro::Task<> {
            co_await std::move(task);
        }(std::move(paying)));

        restart();
        m_office->queueJson("GET", "/kiosk/order/1001", 503, {{"message", "Down for upkeep"}});
        kiosktest::waitFor(m_payment->finishAcceptedOrder());
        QVERIFY(m_office->paymentUpdates().empty());
        QVERIFY(printedJobs().isEmpty());
        QVERIFY(preferences().contains(QLatin1String(AcceptedOrderRecord::kKey)));

        restart();
        QCOMPARE(m_cart->lineCount(), 0);
        kiosktest::waitFor(m_payment->finishAcceptedOrder());
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        QCOMPARE(printedJobs().size(), 2);
    }

    // The diner's own ends of an order leave nothing to finish: a printed order, and a QR
    // payment cancelled from its dialog.
    void aPrintedOrCancelledOrderLeavesNothingToFinish_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("printed at the counter") << false;
        QTest::newRow("QR cancelled") << true;
    }
    void aPrintedOrCancelledOrderLeavesNothingToFinish()
    {
        QFETCH(bool, online);
        if (online) {
            kiosktest::waitFor(m_payment->initiatePayment());
            QVERIFY(preferences().contains(QLatin1String(AcceptedOrderRecord::kKey)));
            kiosktest::waitFor(m_payment->_clearOrderDataButKeepPaymentInfo());
        } else {
            const auto data = kiosktest::waitFor(m_payment->handleCashPayment());
            QVERIFY(data);
            kiosktest::waitFor(m_payment->printAndClearOrder(*data));
        }
        QVERIFY(!preferences().contains(QLatin1String(AcceptedOrderRecord::kKey)));
        const int jobs = int(printedJobs().size());
        const std::size_t updates = m_office->paymentUpdates().size();

        restart();
        kiosktest::waitFor(m_payment->finishAcceptedOrder());
        QCOMPARE(int(printedJobs().size()), jobs);
        QCOMPARE(m_office->paymentUpdates().size(), updates);
    }

    // Only the cart that was ordered stays away: one changed after the acceptance comes back.
    void aCartChangedAfterTheOrderComesBack()
    {
        m_office->scriptNextOrder({.holdPaymentUpdate = Hold::beforeApplying});
        auto paying = m_payment->handleCashPayment();
        QTRY_COMPARE(m_office->requestsTo(kUpdatePath).size(), std::size_t(1));
        m_cut.push_back([](auto task) -> QCoro::Task<> {
            co_await std::move(task);
        }(std::move(paying)));
        m_cart->setItems({line("103", "Lassi", "80.00", 1)});

        restart();
        QTRY_COMPARE(m_cart->lineCount(), 1);
        QCOMPARE(m_cart->items().first().name, QStringLiteral("Lassi"));
    }
};

QTEST_GUILESS_MAIN(TestAcceptedOrder)
#include "tst_accepted_order.moc"
