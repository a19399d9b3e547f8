// The UPI QR payment dialog's state without a window: generation and its failures, the
// three-attempt limit, the countdown and expiry, polling (and its pause while the application
// is inactive), pushed events over a real broker (a push only asks for the status), the demo
// build, cancel, and the settlement of a paid order against the fake back-office.
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/mqtt_payment_event.h"
#include "corvantakiosk/services/mqtt_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/order/qr_payment_modal.h"

#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "support/fake_backoffice.h"
#include "support/mosquitto_broker.h"
#include "support/task_wait.h"
#include "test_folders.h"
#include "thermal_printing/receipt/receipt_images.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;
using kiosktest::FakeBackoffice;
using Json = core::json::Json;

namespace {

// One registry serves the whole process, so init and cleanup both reset it to keep services from
// leaking into the next test.
auto &registry()
{
    return platform::ServiceRegistry::instance();
}

// The print confirmations the settlement opens.
class RecordingScreens : public PaymentScreens
{
public:
    // The two lists run in parallel: orderIds holds, at the same position, the order of each
    // confirmation.
    QList<QString> confirmations;
    QList<std::optional<qint64>> orderIds;
    // The print runs are kept so that settlePrinting can wait for them while the services they use
    // still exist.
    std::vector<QCoro::Task<>> printing;

    // Finishes at once without showing anything; the tests open the dialog themselves through
    // ResponsivePaymentHelper.
    QCoro::Task<> showQrPayment(QString, QString, double) override { co_return; }
    void showPrintConfirmation(
        QString serialNo, std::optional<qint64> id, QCoro::Task<> run) override
    {
        confirmations.append(serialNo);
        orderIds.append(id);
        printing.push_back(std::move(run));
    }
};

// Durations short enough for a test, yet far enough apart to tell ticks, polls and background
// polls from one another.
QrPaymentModal::Options quickOptions()
{
    QrPaymentModal::Options options;
    // The dialog counts 200 seconds but each lasts one 25 ms tick, so a code expires after 5 s of
    // real time. A poll comes about every six ticks.
    options.durations.countdownSeconds = 200;
    options.durations.tick = 25ms;
    options.durations.poll = 150ms;
    options.durations.backgroundPoll = 400ms;
    options.durations.debounce = 20ms;
    options.durations.demoDelay = 300ms;
    options.durations.probeLimit = 1000ms;
    options.durations.closePause = 10ms;
    options.demoBuild = false;
    return options;
}

CartItem line(const char *id, const char *name, const char *price, int quantity)
{
    CartItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.flatPrice = QString::fromLatin1(price);
    item.quantity = quantity;
    return item;
}

// The extra text goes in unescaped right behind the serial number, so it must be empty or start
// with a comma, as in ,"reason":"declined". arg() fills all three places in one pass, so a percent
// sign inside a value is not taken for a placeholder.
QByteArray paymentMessage(const char *type, const QString &serial, const char *extra = "")
{
    return QStringLiteral(R"({"event_type":"%1","data":{"order_serial_no":"%2"%3}})")
        .arg(QLatin1String(type), serial, QLatin1String(extra))
        .toUtf8();
}

// A text member of a recorded request body.
QString textOf(const Json &body, const char *key)
{
    // A missing member or one of another type gives a marker text instead of an exception, so the
    // comparison fails with a readable value.
    const auto found = body.find(key);
    return found != body.end() && found->is_string()
        ? QString::fromStdString(found->get<std::string>())
        : QStringLiteral("<not a text>");
}

// A scripted reply of the fake back-office.
kiosktest::ScriptedReply scripted(
    int status, std::string body, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    kiosktest::ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.delay = delay;
    return reply;
}

} // namespace

// The broker and the MQTT client live for the whole run, because connecting takes time. The
// back-office, the services and the order are made anew by init, and each test then opens its own
// dialog.
class TestQrPayment : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiosktest::MosquittoBroker> m_broker;
    std::unique_ptr<MqttService> m_mqtt;
    std::unique_ptr<FakeBackoffice> m_office;
    RecordingScreens m_screens;
    // Borrowed from the registry, as is m_cart; both pointers end with the registry reset in
    // cleanup.
    PaymentController *m_payment = nullptr;
    CartController *m_cart = nullptr;
    // Turns null when the dialog is deleted, which can happen on closing. Checks made after a
    // settlement or a cancel therefore test the pointer first.
    QPointer<QrPaymentModal> m_modal;
    int m_orderId = 0;
    QString m_serial;
    QString m_reference;

    // rfind with position 0 matches at the start of the path alone, so requests for any QR id are
    // counted. The recorded path includes /api, which the paths given to setJson and requestsTo
    // leave out.
    std::size_t statusRequests() const
    {
        std::size_t count = 0;
        for (const auto &request : m_office->requests())
            count += request.path.rfind("/api/kiosk/payment/qrcode-status/", 0) == 0;
        return count;
    }
    std::size_t generationRequests() const
    {
        std::size_t count = 0;
        for (const auto &request : m_office->requests())
            count += request.path.rfind("/api/kiosk/payment/generate-qrcode/", 0) == 0;
        return count;
    }

    // Places the cart's order on the online road; the back-office's QR status follows `qr`.
    void placeOrder(FakeBackoffice::QrOutcome qr = FakeBackoffice::QrOutcome::never)
    {
        // The script applies to the next order, so it has to be set before the payment starts.
        m_office->scriptNextOrder({.qr = qr});
        kiosktest::waitFor(m_payment->initiatePayment());
        // The tests work with one order at a time. Placing a second one must replace the order
        // init made, or this count would be 2.
        QCOMPARE(m_payment->orderIds().size(), 1);
        m_orderId = m_payment->orderIds().first();
        m_serial = m_payment->orderSerialNo();
        // The dialog and the generation address use this reference; the status address uses the id
        // of the QR code instead.
        m_reference = qrOrderIdFor(m_orderId, m_serial);
    }

    void open(QrPaymentModal::Options options = quickOptions())
    {
        // showQrPayment takes no options, so they have to be set on the helper before the dialog
        // is made.
        ResponsivePaymentHelper::setOptions(options);
        m_modal = ResponsivePaymentHelper::showQrPayment(
            m_reference, m_serial, m_payment->paymentAmount());
        QVERIFY(m_modal);
    }

    // For tests that start from a visible code. Replies that differ from the usual ones must be
    // scripted before this call, since generation starts on opening.
    void openShowing()
    {
        open();
        QTRY_COMPARE(m_modal->view(), QStringLiteral("qr"));
    }

    // Publishes on the branch's payment topic and waits until the client has taken in the
    // sentinel sent after them (a message that is not an event changes nothing to wait on).
    void push(const QByteArrayList &payloads)
    {
        // The spy exists before anything is published, so no change can slip by.
        QSignalSpy changed(&MqttPaymentEvent::instance(), &MqttPaymentEvent::changed);
        // The sentinel's serial number belongs to no order, so an open dialog has to ignore it.
        const QByteArray sentinel = paymentMessage("payment-failed", QStringLiteral("sentinel"));
        QVERIFY(m_broker->publish(
            MqttService::topicForBranch(1), payloads + QByteArrayList {sentinel}));
        // The stored event alone proves nothing, because it may still be the sentinel of an
        // earlier push. A new change is needed as well, and since the sentinel is sent last, the
        // payloads before it have been taken in.
        QTRY_VERIFY(!changed.isEmpty() && MqttPaymentEvent::instance().value()
            && (*MqttPaymentEvent::instance().value())["order_serial_no"] == "sentinel");
    }

    // Waiting moves each run out of the list, so the list is cleared afterwards; a later call
    // would otherwise wait on used-up tasks.
    void settlePrinting()
    {
        for (auto &run : m_screens.printing)
            kiosktest::waitFor(std::move(run));
        m_screens.printing.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        // Short deadlines, so a request that gets no answer ends within 1.5 s instead of holding
        // up the test.
        BackendHttp::setDurations({.requestDeadline = 1500ms, .specialGroupsDeadline = 300ms});
        // Cancelling and the idle timer move to named pages, so the navigator has to know the
        // routes first.
        platform::Navigator::instance().setRoutes(AppRoutes::allPages());
        m_broker = std::make_unique<kiosktest::MosquittoBroker>();
        QString error;
        QVERIFY2(m_broker->start(&error), qPrintable(error));
        m_mqtt = std::make_unique<MqttService>([] { return QStringLiteral("kiosk-qr-test"); });
        const QString host = m_broker->host();
        const int port = m_broker->port();
        // Host and port are captured by value, because the client keeps this source after the
        // local variables are gone.
        m_mqtt->setConnectionSource([host, port] {
            MqttService::Connection connection;
            connection.host = host;
            connection.port = port;
            return connection;
        });
        // The same branch number is used in push() and in the cached store info. With another one
        // the client would listen on a topic nobody publishes to.
        m_mqtt->setBranchIdSource([] { return qint64(1); });
        // Watched before connecting. The tests must not begin until the subscription stands, since
        // a message published earlier would not reach the client.
        QSignalSpy subscribed(m_mqtt.get(), &MqttService::subscribed);
        m_mqtt->connect();
        QVERIFY(subscribed.wait(5000));
    }

    void cleanupTestCase()
    {
        // The client goes first, so it does not lose its broker while it is still running.
        m_mqtt.reset();
        m_broker.reset();
    }

    void init()
    {
        registry().reset();
        // The last pushed event is kept for the whole process, so one left by the test before
        // would be seen by a new dialog.
        MqttPaymentEvent::instance().reset();
        m_office = std::make_unique<FakeBackoffice>();
        // The fixtures are found through KIOSK_SOURCE_DIR, which must be set for the run. Without
        // it the path would start at /tests.
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
        registry().put(std::make_unique<ApiService>(), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        // m_screens lives as long as the class, so its records are emptied here. The print runs
        // have already been waited for and cleared by cleanup.
        m_screens.confirmations.clear();
        m_screens.orderIds.clear();
        m_payment->setScreens(&m_screens);
        // Two at 240.00 and one at 60.00 make 540.00, the amount the dialog and the demo link are
        // checked against.
        m_cart->setItems(
            {line("101", "Paneer Tikka", "240.00", 2), line("102", "Naan", "60.00", 1)});
        // Each test starts with an order already placed whose QR is never paid. A test that needs
        // another outcome sets the items and places an order again.
        placeOrder();
    }

    void cleanup()
    {
        if (m_modal)
            m_modal->close();
        // Closing may already have deleted the dialog; the pointer is then null and deleting it
        // does nothing.
        delete m_modal.data();
        // Closes whatever a test left open, such as a cancel question without an answer, so the
        // next test starts with no dialogs.
        while (!platform::Notices::instance().openDialogIds().isEmpty())
            platform::Notices::instance().closeTop();
        // The print runs use the services and the back-office, so they have to finish before
        // either is taken down.
        settlePrinting();
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // ---- pure rules ------------------------------------------------------------------------

    void formatsTheCountdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // 420 / 60 gives 7 minutes and no remainder. Minutes and seconds are both padded to two
        // digits.
        QTest::newRow("full") << 420 << "07:00";
        QTest::newRow("61") << 61 << "01:01";
        QTest::newRow("60") << 60 << "01:00";
        QTest::newRow("9") << 9 << "00:09";
        QTest::newRow("0") << 0 << "00:00";
    }
    void formatsTheCountdown()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(QrPaymentModal::formatTime(seconds), text);
    }

    void sizesTheCard()
    {
        QCOMPARE(QrPaymentModal::cardWidth(1080), 450.0);
        QCOMPARE(QrPaymentModal::cardWidth(1920), 450.0);
        // The narrow screen gets nine tenths of its width, 768 * 0.9 = 691.2. That is more than
        // the fixed 450 of the wide ones, so the rule is not simply the smaller of the two values.
        QCOMPARE(QrPaymentModal::cardWidth(768), 691.2);
        QCOMPARE(QrPaymentModal::cardMargin(1080), 40.0);
        QCOMPARE(QrPaymentModal::cardMargin(768), 20.0);
    }

    // Empty bytes in a row mean that decoding must throw.
    void decodesCashfreePictures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("data address")
            << "data:image/png;base64,iVBORw0KGgo=" << QByteArray("\x89PNG\r\n\x1a\n");
        // The part up to the comma is optional, so plain base64 gives the same bytes.
        QTest::newRow("bare") << "iVBORw0KGgo=" << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("not base64") << "data:image/png;base64,**not base64**" << QByteArray();
        // A picture without content is an error and not an empty image.
        QTest::newRow("empty after the comma") << "data:image/png;base64," << QByteArray();
    }
    void decodesCashfreePictures()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        if (bytes.isEmpty())
            QVERIFY_THROWS_EXCEPTION(
                std::invalid_argument, QrPaymentModal::decodeBase64QrImage(text));
        else
            QCOMPARE(QrPaymentModal::decodeBase64QrImage(text), bytes);
    }

    // ---- generation ------------------------------------------------------------------------

    void showsTheCodeAndCountsDown()
    {
        QrPaymentModal::Options options = quickOptions();
        options.durations.tick = 1000ms; // one tick only while the test looks
        open(options);
        // Checked without waiting: the reply cannot have arrived yet, so the dialog must open on
        // the loading view.
        QCOMPARE(m_modal->view(), QStringLiteral("loading"));
        QTRY_COMPARE(m_modal->view(), QStringLiteral("qr"));
        // With this single order the reference is just the order number in text form.
        QCOMPARE(m_reference, QString::number(m_orderId));
        const auto generated
            = m_office->requestsTo("/kiosk/payment/generate-qrcode/" + m_reference.toStdString());
        QCOMPARE(generated.size(), std::size_t(1));
        // The fake back-office names its codes "qr_" plus the order number. Later tests script the
        // status address with the same id.
        QCOMPARE(m_modal->qrId(), QStringLiteral("qr_%1").arg(m_orderId));
        // 200 seconds are 3 minutes and 20 seconds.
        QCOMPARE(m_modal->formattedTime(), QStringLiteral("03:20"));
        QVERIFY(m_modal->qrText().startsWith(QLatin1String("upi://pay?")));
        QVERIFY(m_modal->codeIsDrawn());
        QCOMPARE(m_modal->codeSource(), QrImageProvider::codeUrl(m_modal->qrText()));
        // A QR text names "PhonePe" unless the gateway is Paytm.
        QVERIFY(!m_modal->gatewayShowsLogo());
        QCOMPARE(m_modal->gatewayName(), QStringLiteral("PhonePe"));
        QCOMPARE(m_modal->amountText(), QStringLiteral("₹540.00"));
        QVERIFY(m_modal->countdownRunning());
        QVERIFY(m_modal->pollRunning());
        QVERIFY(m_modal->pushWatched());
        // With ticks of one second the first signal must leave 199 seconds.
        QSignalSpy ticks(m_modal.data(), &QrPaymentModal::remainingSecondsChanged);
        QVERIFY(ticks.wait(3000));
        QCOMPARE(m_modal->remainingSeconds(), 199);
        // The drawn code is the receipt printer's QR drawing of the text.
        QrImageProvider provider;
        QSize size;
        // Cut at the slashes, fields 0 to 2 are the scheme, the gap between the two slashes and
        // the provider's name. Everything from field 3 on is the image id, including slashes
        // inside the QR text.
        const QImage drawn = provider.requestImage(
            m_modal->codeSource().toString().section(QLatin1Char('/'), 3), &size, QSize());
        // An empty requested size is passed in, so the provider has to report the drawing's own
        // size.
        QCOMPARE(size, QSize(250, 250));
        QCOMPARE(drawn, *thermal_printing::receipt_images::drawQrCode(m_modal->qrText()));
    }

    // "drawn" tells whether the dialog has the picture at once, from a text or from embedded data,
    // or just an address to load it from.
    void readsTheGatewayReply_data()
    {
        QTest::addColumn<QByteArray>("qrCode");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("gatewayName");
        QTest::addColumn<bool>("logo");
        QTest::addColumn<bool>("drawn");
        // Without a gateway name and a QR text, the dialog falls back to Razorpay and its logo.
        QTest::newRow("image only, no gateway: razorpay logo")
            << QByteArray("{\"id\":\"qr_9\",\"image_url\":\"http://127.0.0.1:9/qr.png\"}") << "qr"
            << "Razorpay" << true << false;
        // The reply has both a text and a picture address. The text wins, which is why the code
        // counts as drawn.
        QTest::newRow("paytm text")
            << QByteArray("{\"id\":\"qr_9\",\"gateway\":\"paytm\",\"qr_string\":\"upi://pay?pa=x\","
                          "\"image_url\":\"http://127.0.0.1:9/qr.png\"}")
            << "qr"
            << "Paytm" << false << true;
        // The picture is inside the reply itself, so nothing has to be loaded and the code counts
        // as drawn.
        QTest::newRow("cashfree picture") << QByteArray(
            R"({"id":"qr_9","gateway":"cashfree","image_url":"data:image/png;base64,iVBORw0KGgo="})")
                                          << "qr"
                                          << "Cashfree" << true << true;
    }
    void readsTheGatewayReply()
    {
        QFETCH(QByteArray, qrCode);
        QFETCH(QString, view);
        QFETCH(QString, gatewayName);
        QFETCH(bool, logo);
        QFETCH(bool, drawn);
        // Replaces the fake's own answer for this order. It must be in place before open(), which
        // sends the request.
        m_office->setJson("POST", "/kiosk/payment/generate-qrcode/" + m_reference.toStdString(),
            200, {{"success", true}, {"qr_code", Json::parse(qrCode.toStdString())}});
        open();
        QTRY_COMPARE(m_modal->view(), view);
        QCOMPARE(m_modal->gatewayName(), gatewayName);
        QCOMPARE(m_modal->gatewayShowsLogo(), logo);
        QCOMPARE(m_modal->codeIsDrawn(), drawn);
        QCOMPARE(m_modal->failedAttempts(), 0);
    }

    // An empty "error" stands for the network message, whose beginning alone is compared because
    // its ending depends on the failure.
    void failedGenerations_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString generic = QStringLiteral("Failed to generate QR code. Please try again.");
        // The request itself succeeds with 200; "success": false makes it a failure, and the
        // server's message is shown as it came.
        QTest::newRow("refused") << 200
                                 << QByteArray(R"({"success":false,"message":"Gateway is down"})")
                                 << "Gateway is down";
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"success":false,"message":"Boom"})") << "Boom";
        // A reply of the wrong shape has no message worth showing, so this row and the similar
        // ones below expect the general text.
        QTest::newRow("qr_code not a map")
            << 200 << QByteArray(R"({"success":true,"qr_code":"qr_1"})") << generic;
        QTest::newRow("gateway not text")
            << 200
            << QByteArray(R"({"success":true,"qr_code":{"id":"qr_1","gateway":7,"qr_string":"x"}})")
            << generic;
        QTest::newRow("id of another kind")
            << 200 << QByteArray(R"({"success":true,"qr_code":{"id":[1],"qr_string":"x"}})")
            << generic;
        QTest::newRow("nothing to show")
            << 200 << QByteArray(R"({"success":true,"qr_code":{"id":"qr_1"}})") << generic;
        // This code could be drawn, but without an id its status could not be polled, so it is
        // refused like a code that cannot be shown.
        QTest::newRow("no id to poll")
            << 200 << QByteArray("{\"success\":true,\"qr_code\":{\"qr_string\":\"upi://pay\"}}")
            << generic;
        // decodeBase64QrImage throws on such a picture; the dialog has to turn that into its error
        // view.
        QTest::newRow("cashfree not base64")
            << 200
            << QByteArray(
                   R"({"success":true,"qr_code":{"id":"qr_1","gateway":"cashfree","image_url":"data:image/png;base64,@@@"}})")
            << generic;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "";
    }
    void failedGenerations()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_office->setReply("POST", "/kiosk/payment/generate-qrcode/" + m_reference.toStdString(),
            scripted(status, body.toStdString()));
        open();
        QTRY_COMPARE(m_modal->view(), QStringLiteral("error"));
        if (!error.isEmpty())
            QCOMPARE(m_modal->errorText(), error);
        else
            QVERIFY(m_modal->errorText().startsWith(QLatin1String("Network error occurred")));
        // Each kind of failure uses up one of the three attempts and leaves no timer running
        // behind the error view.
        QCOMPARE(m_modal->failedAttempts(), 1);
        QVERIFY(m_modal->retryAllowed());
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
    }

    void threeFailedAttemptsEndTheRetries()
    {
        const std::string path = "/kiosk/payment/generate-qrcode/" + m_reference.toStdString();
        m_office->setJson("POST", path, 200, {{"success", false}, {"message", "No gateway"}});
        open();
        // Attempts 1 and 2 allow a retry. After the third the retry is gone and cancelling is
        // offered, so the retry() at the end of the last turn must do nothing.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QTRY_COMPARE(m_modal->failedAttempts(), attempt);
            QCOMPARE(m_modal->view(), QStringLiteral("error"));
            QCOMPARE(m_modal->retryAllowed(), attempt < 3);
            // Once no retry is left the error view offers the way out instead.
            QCOMPARE(m_modal->errorOffersCancel(), attempt == 3);
            m_modal->retry();
        }
        // Even a direct call of the generation sends nothing once the limit is reached, so the
        // count stays at 3 and the last error text remains.
        kiosktest::waitFor(m_modal->_generateQrCode());
        QCOMPARE(m_office->requestsTo(path).size(), std::size_t(3));
        QCOMPARE(m_modal->errorText(), QStringLiteral("No gateway"));
        QVERIFY(!m_modal->retryAllowed());
    }

    void noConnectionIsRetriedWithoutLimit()
    {
        QrPaymentModal::Options options = quickOptions();
        int lookups = 0;
        options.lookup = [&lookups](QString host) -> QCoro::Task<QList<QHostAddress>> {
            ++lookups;
            // The installation's probe host of the tests is the loopback name.
            if (host != QLatin1String("localhost"))
                throw std::runtime_error("unexpected probe host");
            // An empty answer, without any exception, already means that there is no connection.
            co_return QList<QHostAddress> {};
        };
        open(options);
        // Four rounds, one more than the limit for failed generations, show that a missing
        // connection is not counted.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            // The lookup count is waited for first, because the error view of the round before
            // would otherwise pass for the new one.
            QTRY_COMPARE(lookups, attempt);
            QTRY_COMPARE(m_modal->view(), QStringLiteral("error"));
            QCOMPARE(m_modal->errorText(),
                QStringLiteral("No internet connection. Please check your network and try again."));
            QVERIFY(m_modal->retryAllowed());
            QVERIFY(!m_modal->errorOffersCancel());
            QCOMPARE(m_modal->failedAttempts(), 0);
            m_modal->retry();
        }
        // The connection is tested before the code is requested, so the back-office was never
        // asked.
        QCOMPARE(generationRequests(), std::size_t(0));
    }

    void theProbeLooksUpTheInstallationHost()
    {
        // No lookup of the test's own: the system resolver asks for "localhost".
        QVERIFY(kiosktest::waitFor(
            QrPaymentModal(m_reference, m_serial, 1.0, quickOptions())._checkConnectivity()));
        // An answer whose first address is empty counts as no connection.
        QrPaymentModal::Options empty = quickOptions();
        // The second address would do, but the first one decides.
        empty.lookup = [](QString) -> QCoro::Task<QList<QHostAddress>> {
            co_return QList<QHostAddress> {QHostAddress(), QHostAddress::LocalHost};
        };
        // The dialog is a temporary that lives until the end of this statement, so the wait has to
        // finish inside it.
        QVERIFY(!kiosktest::waitFor(
            QrPaymentModal(m_reference, m_serial, 1.0, empty)._checkConnectivity()));
    }

    // ---- countdown, expiry, polling --------------------------------------------------------

    void theCountdownEndsInTheExpiredCode()
    {
        QrPaymentModal::Options options = quickOptions();
        // 32 ticks of 25 ms let the code expire after 0.8 s.
        options.durations.countdownSeconds = 32;
        open(options);
        // Watched while the countdown runs, so the feedback given on the way to zero is recorded.
        QSignalSpy haptics(m_modal.data(), &QrPaymentModal::haptic);
        QTRY_COMPARE(m_modal->remainingSeconds(), 0);
        QVERIFY(haptics.contains(QVariantList {QStringLiteral("selection")}));
        QVERIFY(m_modal->expired());
        // Expiry is a state of the code view and not an error: the view stays "qr", the error text
        // stays empty, and a retry is offered.
        QCOMPARE(m_modal->view(), QStringLiteral("qr"));
        QVERIFY(m_modal->errorText().isEmpty());
        QVERIFY(m_modal->retryAllowed());
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
        // The push still reaches the dialog: a payment made at the last moment is settled.
        QVERIFY(m_office->confirmQrPayment(m_orderId));
        // The push brings its own transaction id, but the recorded one must come from the
        // back-office's status, as the comparison below shows.
        push({paymentMessage("payment-confirmed", m_serial, R"(,"transaction_id":"pay_late")")});
        QTRY_COMPARE(m_screens.confirmations, QList<QString> {m_serial});
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        QCOMPARE(textOf(m_office->paymentUpdates().front(), "transaction_no"),
            QStringLiteral("pay_sample_%1").arg(m_orderId));
        QCOMPARE(
            textOf(m_office->paymentUpdates().front(), "payment_method"), QStringLiteral("ONLINE"));
    }

    void pollingSettlesAPaidOrderOnce()
    {
        m_cart->setItems({line("101", "Paneer Tikka", "240.00", 1)});
        // The order from init is never paid, so another is placed whose status turns to paid.
        placeOrder(FakeBackoffice::QrOutcome::confirm);
        open();
        QTRY_COMPARE(m_screens.confirmations, QList<QString> {m_serial});
        QCOMPARE(m_screens.orderIds, QList<std::optional<qint64>> {m_orderId});
        // After a settlement the dialog may be closed or already deleted, and both are fine.
        QVERIFY(!m_modal || !m_modal->isOpen());
        const auto updates = m_office->paymentUpdates();
        QCOMPARE(updates.size(), std::size_t(1));
        QCOMPARE(textOf(updates.front(), "transaction_no"),
            QStringLiteral("pay_sample_%1").arg(m_orderId));
        QVERIFY(updates.front()["order_ids"] == Json::array({m_orderId}));
        // The checks below look at what the print run did, so it has to be over first.
        settlePrinting();
        // The print run fetched the order back and cleared the order.
        QVERIFY(!m_office->requestsTo("/kiosk/order/" + std::to_string(m_orderId)).empty());
        QVERIFY(m_payment->orderIds().isEmpty());
    }

    void statusWithoutPaymentsGetsAPollId()
    {
        // The status says paid but lists no payment, so there is no transaction id to pass on. The
        // dialog must make one itself, starting with POLL_.
        m_office->setJson("GET", "/kiosk/payment/qrcode-status/qr_" + std::to_string(m_orderId),
            200, {{"success", true}, {"payment_status", {{"is_paid", true}}}});
        openShowing();
        QTRY_COMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        const QString transaction = QString::fromStdString(
            m_office->paymentUpdates().front()["transaction_no"].get<std::string>());
        QVERIFY2(transaction.startsWith(QLatin1String("POLL_")), qPrintable(transaction));
    }

    // A payment counts when the request succeeds, "success" is true and "is_paid" is the boolean
    // true. Each row below misses at least one of these.
    void unpaidStatusesChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("active")
            << 200
            << QByteArray(
                   R"({"success":true,"payment_status":{"is_paid":false,"status":"active"}})");
        QTest::newRow("is_paid none")
            << 200 << QByteArray(R"({"success":true,"payment_status":{"is_paid":null}})");
        // The text "true" is not the boolean true and must not settle an order.
        QTest::newRow("is_paid a text")
            << 200 << QByteArray(R"({"success":true,"payment_status":{"is_paid":"true"}})");
        QTest::newRow("no success")
            << 200 << QByteArray(R"({"success":false,"payment_status":{"is_paid":true}})");
        // The body claims a payment, but the 500 outweighs it.
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"success":true,"payment_status":{"is_paid":true}})");
        QTest::newRow("not JSON") << 200 << QByteArray("paid");
    }
    void unpaidStatusesChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_office->setReply("GET", "/kiosk/payment/qrcode-status/qr_" + std::to_string(m_orderId),
            scripted(status, body.toStdString()));
        openShowing();
        // By the third request the same answer has come back before, and polling still went on
        // after it.
        QTRY_VERIFY(statusRequests() >= 3);
        QCOMPARE(m_modal->view(), QStringLiteral("qr"));
        QVERIFY(m_modal->pollRunning());
        QVERIFY(m_office->paymentUpdates().empty());
        QVERIFY(m_screens.confirmations.isEmpty());
    }

    void aClosedCodeShowsTheErrorAndCanBeRenewed()
    {
        m_cart->setItems({line("102", "Naan", "60.00", 2)});
        placeOrder(FakeBackoffice::QrOutcome::fail);
        open();
        QTRY_COMPARE(m_modal->view(), QStringLiteral("error"));
        QCOMPARE(m_modal->errorText(),
            QStringLiteral("QR code has expired. Please generate a new one."));
        QVERIFY(m_modal->retryAllowed());
        // A code closed by the gateway does not use up an attempt, since its generation succeeded.
        QCOMPARE(m_modal->failedAttempts(), 0);
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
        m_modal->retry();
        // The first request came from opening the dialog, the second from the retry.
        QTRY_COMPARE(generationRequests(), std::size_t(2));
    }

    void pollingPausesWhileTheApplicationIsInactive()
    {
        openShowing();
        QTRY_VERIFY(statusRequests() >= 1);
        m_modal->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!m_modal->active());
        // The poll timer keeps running in the background at its slower pace; what stops is the
        // asking.
        QCOMPARE(m_modal->pollInterval(), 400ms);
        const std::size_t before = statusRequests();
        // Two background ticks pass (the countdown goes on) and nothing is asked.
        QSignalSpy ticks(m_modal.data(), &QrPaymentModal::remainingSecondsChanged);
        // 36 ticks of 25 ms take 900 ms, longer than two background intervals of 400 ms each.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 36, 5000);
        QCOMPARE(statusRequests(), before);
        // Going from inactive to hidden must not count as coming back.
        m_modal->applicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(!m_modal->active());
        m_modal->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(m_modal->active());
        QCOMPARE(m_modal->pollInterval(), 150ms);
        // Polling takes up again without the dialog being opened anew.
        QTRY_VERIFY(statusRequests() > before);
    }

    // ---- pushed events ---------------------------------------------------------------------

    void aPushOnlyAsksForTheStatus()
    {
        QrPaymentModal::Options options = quickOptions();
        options.durations.poll = 60s; // only the push asks
        open(options);
        QTRY_COMPARE(m_modal->view(), QStringLiteral("qr"));
        // The back-office has no payment: the push settles nothing.
        push({paymentMessage("payment-confirmed", m_serial, R"(,"transaction_id":"pay_forged")")});
        // With a poll of 60 s this one request can come from the push alone. It also shows that
        // the sentinel asked for nothing.
        QTRY_COMPARE(statusRequests(), std::size_t(1));
        QVERIFY(!m_modal->paid());
        QCOMPARE(m_modal->view(), QStringLiteral("qr"));
        QVERIFY(m_office->paymentUpdates().empty());
        // Once it is paid, the next push settles it with the back-office's payment id.
        QVERIFY(m_office->confirmQrPayment(m_orderId));
        push({paymentMessage("payment-confirmed", m_serial, R"(,"transaction_id":"pay_pushed")")});
        QTRY_COMPARE(m_screens.confirmations, QList<QString> {m_serial});
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        // Neither pushed id is used: the payment is recorded under the id that the back-office
        // gives in its status.
        QCOMPARE(textOf(m_office->paymentUpdates().front(), "transaction_no"),
            QStringLiteral("pay_sample_%1").arg(m_orderId));
    }

    void pushesForOthersChangeNothing()
    {
        QrPaymentModal::Options options = quickOptions();
        options.durations.poll = 60s;
        open(options);
        QTRY_COMPARE(m_modal->view(), QStringLiteral("qr"));
        // The order is really paid, so a push wrongly taken as meant for this dialog would find a
        // payment and settle it.
        QVERIFY(m_office->confirmQrPayment(m_orderId));
        // Two messages name another order, one has a type that does not matter here, one carries a
        // list where a map belongs, and the last is not JSON.
        push({paymentMessage("payment-confirmed", QStringLiteral("K-9999")),
            paymentMessage("payment-failed", QStringLiteral("K-9999")),
            paymentMessage("payment-refunded", m_serial),
            QByteArray(R"({"event_type":"payment-confirmed","data":["K"]})"),
            QByteArray("payment-confirmed ") + m_serial.toUtf8()});
        QCOMPARE(statusRequests(), std::size_t(0));
        QCOMPARE(m_modal->view(), QStringLiteral("qr"));
        QVERIFY(m_modal->countdownRunning());
        QVERIFY(m_office->paymentUpdates().empty());
    }

    void aFailedPushShowsWhy_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("message");
        // A diner who left the payment gets a text of its own. Another reason, or none, gives the
        // general one.
        QTest::newRow("dropped") << QByteArray(R"(,"reason":"user_dropped")")
                                 << "Payment not completed. Tap \"Retry\" to try again.";
        QTest::newRow("declined") << QByteArray(R"(,"reason":"declined")")
                                  << "Payment failed. Please try again or contact staff.";
        QTest::newRow("no reason")
            << QByteArray() << "Payment failed. Please try again or contact staff.";
    }
    void aFailedPushShowsWhy()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, message);
        openShowing();
        push({paymentMessage("payment-failed", m_serial, extra.constData())});
        QTRY_COMPARE(m_modal->view(), QStringLiteral("error"));
        QCOMPARE(m_modal->errorText(), message);
        QVERIFY(m_modal->retryAllowed());
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
        // The error view still takes a confirmation.
        QVERIFY(m_office->confirmQrPayment(m_orderId));
        // This push has no transaction id at all. That does not matter, because the status request
        // supplies it.
        push({paymentMessage("payment-confirmed", m_serial)});
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
    }

    void aPushAndAPollTogetherSettleOnce()
    {
        m_cart->setItems({line("101", "Paneer Tikka", "240.00", 3)});
        placeOrder(FakeBackoffice::QrOutcome::confirm);
        QrPaymentModal::Options options = quickOptions();
        // Polls every 30 ms and a debounce of 1 ms make status requests from both sides likely to
        // overlap, which is when an order could be settled twice.
        options.durations.poll = 30ms;
        options.durations.debounce = 1ms;
        open(options);
        QTRY_COMPARE(m_modal->view(), QStringLiteral("qr"));
        // Two equal pushes add a repeated delivery to the race with the poll.
        push({paymentMessage("payment-confirmed", m_serial),
            paymentMessage("payment-confirmed", m_serial)});
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
        // Every request under way has come back: still one update, one confirmation.
        settlePrinting();
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        QCOMPARE(m_screens.confirmations.size(), 1);
    }

    void withoutASerialNumberOnlyPollingConfirms()
    {
        // Pushed events are matched by serial number, so without one the dialog cannot tell its
        // own and does not listen. The poll goes by the QR id and still works.
        m_serial.clear();
        openShowing();
        QVERIFY(!m_modal->pushWatched());
    }

    // ---- settlement failures, demo, cancel, idle -------------------------------------------

    // A refused payment update does not hold the diner on "Payment Successful!": the dialog goes
    // on to the print confirmation, and the payment is left to be recorded in the background.
    void aRefusedPaymentUpdateGoesOnToThePrints()
    {
        // Just the payment update is refused; generation and status answer as usual, so the
        // failure happens after the payment is confirmed.
        m_office->setJson("POST", "/frontend/customer/order/payment-update", 500,
            {{"success", false}, {"message", "Ledger closed"}});
        openShowing();
        QVERIFY(m_office->confirmQrPayment(m_orderId));
        QTRY_COMPARE(m_screens.confirmations, QList<QString> {m_serial});
        // At least one attempt is asked for and not an exact number, so a repeated attempt does
        // not fail the test.
        QVERIFY(!m_office->requestsTo("/frontend/customer/order/payment-update").empty());
        // The order is marked as unrecorded, so the payment is not forgotten although the diner
        // moves on.
        QVERIFY(m_payment->isPaymentUnrecorded(m_orderId));
        QTRY_VERIFY(!m_modal->isOpen());
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
    }

    void theDemoBuildPaysAfterItsDelay()
    {
        QrPaymentModal::Options options = quickOptions();
        options.demoBuild = true;
        open(options);
        // Checked without waiting: the demo code is made locally, so there is no loading view.
        QCOMPARE(m_modal->view(), QStringLiteral("qr"));
        QVERIFY(m_modal->demo());
        // The amount is the order's 540.00, written with one decimal in the link.
        QCOMPARE(
            m_modal->demoLink(), QStringLiteral("upi://pay?pa=kiosk.demo@upi&am=540.0&cu=INR"));
        QCOMPARE(m_modal->codeSource(), QrImageProvider::codeUrl(m_modal->demoLink()));
        QVERIFY(m_modal->countdownRunning());
        QTRY_COMPARE(m_screens.confirmations, QList<QString> {m_serial});
        // The simulated payment settles the order without asking the back-office for a code or a
        // status.
        QCOMPARE(generationRequests(), std::size_t(0));
        QCOMPARE(statusRequests(), std::size_t(0));
        const QString transaction = QString::fromStdString(
            m_office->paymentUpdates().front()["transaction_no"].get<std::string>());
        // The prefix lets a simulated payment be told from a real one in the records.
        QVERIFY2(transaction.startsWith(QLatin1String("DEMO_SIM_")), qPrintable(transaction));
    }

    void cancelAsksFirst()
    {
        openShowing();
        auto &notices = platform::Notices::instance();
        // The payment dialog itself is already counted, so the question is expected to add one.
        const int open = notices.openDialogs();
        m_modal->requestCancel();
        QCOMPARE(notices.openDialogs(), open + 1);
        // Answering no closes the question alone; the code stays up and its countdown goes on.
        notices.closeTop(false);
        QTRY_COMPARE(notices.openDialogs(), open);
        QVERIFY(m_modal->isOpen());
        QVERIFY(m_modal->countdownRunning());

        // A service is chosen so that the check below can see that cancelling clears it.
        registry().find<ServiceSelectionController>()->selectService(QStringLiteral("DINEIN"));
        m_modal->requestCancel();
        // Answering yes closes the dialog, returns to the menu and empties the cart.
        notices.closeTop(true);
        QTRY_VERIFY(!m_modal || !m_modal->isOpen());
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/menu"));
        QTRY_VERIFY(m_cart->items().isEmpty());
        QVERIFY(!registry().find<ServiceSelectionController>()->selectedService());
        // The placed order stays on the kiosk and unpaid on the back-office.
        QCOMPARE(m_payment->orderIds(), QList<int> {m_orderId});
        QVERIFY(m_office->paymentUpdates().empty());
        QCOMPARE(notices.openDialogs(), 0);
    }

    void theIdleTimerClosesTheDialog()
    {
        openShowing();
        // The question is left open on purpose, so the move to the home page has two dialogs to
        // close.
        m_modal->requestCancel();
        platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
        // Checked without waiting: the dialog and its timers must have stopped by the time
        // offAllNamed returns.
        QVERIFY(!m_modal->isOpen());
        QVERIFY(!m_modal->countdownRunning());
        QVERIFY(!m_modal->pollRunning());
        // The dialog and its cancel confirmation are gone.
        QCOMPARE(platform::Notices::instance().openDialogs(), 0);
        // The helper must let go of the closed dialog too, so nobody gets it as the current one.
        QVERIFY(!ResponsivePaymentHelper::current());
    }
};

// The dialog draws images and follows the application's state, so the GUI main is used here,
// although no window is opened.
QTEST_MAIN(TestQrPayment)
#include "tst_qr_payment.moc"
