// The UPI QR payment dialog on screen, offscreen with real taps: each view drawn from the
// dialog's state, the countdown's colours, the expired code, a code picture that does not
// load, the captions of missing logos, retry, and the cancel confirmation.
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/views/order/qr_payment_modal.h"

#include "platform/env/dotenv.h"
#include "support/fake_backoffice.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include <QHash>
#include <QQuickItemGrabResult>
#include <QSignalSpy>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

namespace {

// Takes the place of the real payment screens behind the PaymentController. showQrPayment()
// returns without opening anything, so placing the order in init() brings up no dialog and each
// test opens the real one itself through open().
class RecordingScreens : public PaymentScreens
{
public:
    // Serial numbers in the order the confirmations were asked for. The object outlives the single
    // test, so init() empties the list.
    QList<QString> confirmations;
    // Print tasks are kept here rather than awaited on the spot; cleanup() waits for them while
    // the app and the back-office still stand.
    std::vector<QCoro::Task<>> printing;
    QCoro::Task<> showQrPayment(QString, QString, double) override { co_return; }
    void showPrintConfirmation(QString serialNo, std::optional<qint64>, QCoro::Task<> run) override
    {
        confirmations.append(serialNo);
        // A QCoro task can only be moved, so the list becomes its owner.
        printing.push_back(std::move(run));
    }
};

// Timings for a test run: the waits between steps shrink to 10 ms, while the countdown keeps its
// real pace. Tests that need it to run out, or a poll to come soon, change their own copy before
// open().
QrPaymentModal::Options quickOptions()
{
    QrPaymentModal::Options options;
    // 300 seconds read as "Expires in 05:00", which drawsTheCodeView() compares before the first
    // one-second tick has passed.
    options.durations.countdownSeconds = 300;
    options.durations.tick = 1000ms;
    // A minute between polls keeps status requests out of tests that are not about a paid code;
    // the success test lowers it to 100 ms.
    options.durations.poll = 60s;
    options.durations.debounce = 10ms;
    options.durations.closePause = 10ms;
    options.demoBuild = false;
    return options;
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

// Each test starts with an order already placed, because the dialog needs an order id, a serial
// number and an amount. Replies that differ from the back-office's usual ones have to be set
// before open(), since opening the dialog already asks for the code.
class TestQrPaymentScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    std::unique_ptr<ScreenFixture> m_fx;
    // The controller gets only the address of this object, so it is a member that outlasts the
    // controllers of the single tests.
    RecordingScreens m_screens;
    // Owned by the registry and set anew by init(); never deleted here.
    PaymentController *m_payment = nullptr;
    // Turns null by itself when the dialog is destroyed, so cleanup() can tell a dialog that is
    // still there from one that has gone.
    QPointer<QrPaymentModal> m_modal;
    int m_orderId = 0;
    QString m_serial;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Holds the id of the current order, so the path is only right once init() has placed it.
    std::string generatePath() const
    {
        return "/kiosk/payment/generate-qrcode/" + std::to_string(m_orderId);
    }

    // Runs the event loop for up to five seconds until the item turns up, and gives null when it
    // does not. The lookup is repeated on each try, as QML may create the item only when its view
    // is drawn.
    QQuickItem *shown(const QString &name)
    {
        QQuickItem *found = nullptr;
        const bool ok = QTest::qWaitFor(
            [&] {
                found = m_fx->item(name, true);
                return found != nullptr;
            },
            5000);
        return ok ? found : nullptr;
    }

    // True as soon as the lookup finds nothing, which also holds for an item that has not appeared
    // yet. Ask it after the item was seen, or after the step that removes it.
    bool gone(const QString &name)
    {
        return QTest::qWaitFor([&] { return m_fx->item(name, true) == nullptr; }, 5000);
    }

    // Reports failure by its result instead of failing inside, so that the caller's QVERIFY names
    // the step of the test that went wrong.
    bool tap(const QString &name)
    {
        QQuickItem *target = shown(name);
        // An item still sliding would be clicked where it no longer is.
        if (!target || !kiosktest::standsStill(target))
            return false;
        // Items below the card's fold are scrolled into sight first.
        if (auto *body = qobject_cast<QQuickItem *>(m_fx->item(QStringLiteral("qrBody")));
            body && body->isAncestorOf(target)) {
            // The item's lower edge, measured in the scrolling body. With an edge at 640 in a body
            // 600 high, contentY grows by 40 and the edge comes to lie on the body's lower rim.
            const QPointF at = target->mapToItem(body, QPointF(0, target->height()));
            if (at.y() > body->height()) {
                body->setProperty(
                    "contentY", body->property("contentY").toReal() + at.y() - body->height());
                // The click position is taken only after a frame has been drawn with the new
                // scroll position.
                if (!kiosktest::nextFrame(m_fx->window()))
                    return false;
            }
        }
        m_fx->click(target);
        return true;
    }

    // A missing item gives a text with its name in it, so a failed comparison says which item was
    // absent.
    QString textOf(const QString &name)
    {
        QQuickItem *item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }

    void open(QrPaymentModal::Options options = quickOptions())
    {
        // The options go in first, because the next call creates the dialog that works by them.
        ResponsivePaymentHelper::setOptions(options);
        m_modal = ResponsivePaymentHelper::showQrPayment(
            QString::number(m_orderId), m_serial, m_payment->paymentAmount());
        QVERIFY(shown(QStringLiteral("QrPaymentDialog")));
    }

    // Replaces the reply for this order's code. The path contains the order id, so this works only
    // after init(), and it must come before open().
    void showCode(const Json &code)
    {
        m_office->setJson("POST", generatePath(), 200,
            {{"success", true}, {"message", "QR Code generated successfully"}, {"qr_code", code}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // A request without an answer ends after two seconds instead of holding up the test. The
        // 600 ms reply of the success test stays well inside this.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
    }

    // The order of the steps matters: the fake back-office must run before its address can go into
    // the environment, the address must be there before requests are sent, and the controllers
    // must be registered before the order is placed.
    void init()
    {
        m_fx = std::make_unique<ScreenFixture>();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        m_fx->start(QStringLiteral("/home"));
        // Set after start(), which forgets the store information.
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
        registry().put(std::make_unique<ApiService>(), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        m_screens.confirmations.clear();
        // Must come before initiatePayment(), so that the payment flow meets the recording screens
        // and not real ones.
        m_payment->setScreens(&m_screens);
        // Three at 60.00 make the 180.00 that the dialog later shows as the amount.
        CartItem naan;
        naan.id = QStringLiteral("102");
        naan.name = QStringLiteral("Naan");
        naan.flatPrice = QStringLiteral("60.00");
        naan.quantity = 3;
        cart->setItems({naan});
        kiosktest::waitFor(m_payment->initiatePayment());
        // One order is expected, since the tests take the first id alone for the dialog and for
        // the request path.
        QCOMPARE(m_payment->orderIds().size(), 1);
        m_orderId = m_payment->orderIds().first();
        m_serial = m_payment->orderSerialNo();
    }

    // Takes things down from the top: first the dialog, then the print tasks, then the app, and
    // last the back-office, so that a request still under way keeps its server until the app has
    // stopped.
    void cleanup()
    {
        if (m_modal)
            m_modal->close();
        // When close() has already destroyed the dialog the pointer is null, and deleting null
        // does nothing.
        delete m_modal.data();
        for (auto &run : m_screens.printing)
            kiosktest::waitFor(std::move(run));
        // The tasks were moved out above; the empty shells must not reach the next test's loop.
        m_screens.printing.clear();
        m_fx->stop();
        m_fx.reset();
        m_office.reset();
    }

    // The plain case: a fresh code with time left, so neither the overlay, the failure text nor
    // the retry button may be there.
    void drawsTheCodeView()
    {
        open();
        QVERIFY(shown(QStringLiteral("qrCodeView")));
        QQuickItem *dialog = shown(QStringLiteral("QrPaymentDialog"));
        QCOMPARE(dialog->width(), 720.0); // 90 % of the 800-wide window
        QCOMPARE(textOf(QStringLiteral("qrCountdownText")), QStringLiteral("Expires in 05:00"));
        QCOMPARE(shown(QStringLiteral("qrCountdownText"))->property("color").value<QColor>(),
            AppTheme::instance().successText());
        QCOMPARE(textOf(QStringLiteral("qrAmount")), QStringLiteral("₹180.00"));
        QVERIFY(shown(QStringLiteral("qrOrderPill")));
        QQuickItem *image = shown(QStringLiteral("qrCodeImage"));
        // The picture loads in its own time, so the status is polled. The grab further down needs
        // it loaded.
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QVERIFY(!m_fx->item(QStringLiteral("qrCodeFailed"), true));
        QVERIFY(!m_fx->item(QStringLiteral("qrExpiredOverlay"), true));
        QVERIFY(!m_fx->item(QStringLiteral("qrRetryPayment"), true));
        // The sample gateway sends a QR text: the footer names the app, no gateway logo.
        QCOMPARE(textOf(QStringLiteral("qrGatewayName")), QStringLiteral("PhonePe"));
        // No UPI app logo ships: each caption stands in its place.
        for (const char *caption : {"GPay", "PhonePe", "Paytm", "UPI"})
            QVERIFY(shown(QStringLiteral("upiApp_") + QLatin1String(caption)));
        // The drawn code: dark and light modules across its middle.
        auto grab = image->grabToImage();
        // Grabbing is asynchronous: the result object comes at once, the picture only with its
        // ready signal. The spy is set up before the event loop runs again, so the signal cannot
        // slip by.
        QVERIFY(grab);
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        QVERIFY(ready.wait(3000));
        const QImage picture = grab->image();
        // Counts the dark pixels along the middle row; a grey value below 64 of 255 is dark.
        int dark = 0;
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, picture.height() / 2)) < 64;
        // Both kinds must be there in number: in a picture 200 wide, 11 to 189 dark pixels pass. A
        // blank picture gives none and a black one gives 200, and both fail.
        QVERIFY(dark > 10 && dark < picture.width() - 10);
    }

    // Seventy ticks of 60 ms run the countdown out in about 4.2 seconds, and the tenth tick brings
    // it to one minute, where the colour changes.
    void theCountdownTurnsRedAndTheCodeExpires()
    {
        QrPaymentModal::Options options = quickOptions();
        options.durations.countdownSeconds = 70;
        options.durations.tick = 60ms;
        open(options);
        QQuickItem *countdown = shown(QStringLiteral("qrCountdownText"));
        QVERIFY(countdown);
        // Each tick's text and colour, read once the screen's bindings have taken the tick: a
        // tick lasts too short a time to be caught by polling on a busy machine.
        QHash<QString, QColor> seen;
        // The countdown item is the context of the connection, so the lambda is not called once
        // that item is destroyed.
        const QMetaObject::Connection watching
            = connect(m_modal.data(), &QrPaymentModal::remainingSecondsChanged, countdown, [&] {
                  seen.insert(countdown->property("text").toString(),
                      countdown->property("color").value<QColor>());
              });
        // Far longer than the 4.2 seconds needed, to leave a slow machine room.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->item(QStringLiteral("qrExpiredOverlay"), true), 20000);
        // The lambda refers to local variables, so it is cut off before retry starts another
        // countdown.
        disconnect(watching);
        // The limit lies between 61 and 60 seconds, with 60 already red. A text that was never
        // recorded gives an invalid colour, so a skipped tick fails here too.
        QCOMPARE(
            seen.value(QStringLiteral("Expires in 01:01")), AppTheme::instance().successText());
        QCOMPARE(seen.value(QStringLiteral("Expires in 01:00")), AppTheme::instance().dangerText());
        QCOMPARE(textOf(QStringLiteral("qrCountdownText")), QStringLiteral("Expires in 00:00"));
        QVERIFY(tap(QStringLiteral("qrRetryPayment")));
        // The first request came from opening the dialog; retry asks again for the same order.
        QTRY_COMPARE(m_office->requestsTo(generatePath()).size(), std::size_t(2));
        QVERIFY(gone(QStringLiteral("qrExpiredOverlay")));
    }

    void theErrorViewOffersRetryWhileAttemptsRemain()
    {
        // The refusal is in the body alone: the HTTP status is 200, and "success" is false.
        m_office->setJson("POST", generatePath(), 200,
            {{"success", false}, {"message", "The gateway is not set up"}});
        open();
        // The first attempt is the opening of the dialog, the second and third are taps on retry.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // Waiting for the request first matters, as the error view of the attempt before may
            // still be on screen.
            QTRY_COMPARE(m_office->requestsTo(generatePath()).size(), std::size_t(attempt));
            QVERIFY(shown(QStringLiteral("qrErrorView")));
            // The back-office has the request before the dialog has dealt with the reply, so the
            // count of failures is polled.
            QTRY_COMPARE(m_modal->failedAttempts(), attempt);
            QCOMPARE(
                textOf(QStringLiteral("qrErrorText")), QStringLiteral("The gateway is not set up"));
            if (attempt < 3) {
                QVERIFY(!m_fx->item(QStringLiteral("qrErrorCancelOrder"), true));
                QVERIFY(tap(QStringLiteral("qrRetry")));
            }
        }
        QVERIFY(gone(QStringLiteral("qrRetry")));

        // No retry left: the error view is no dead end. "Cancel Order" asks as the code
        // view's does, and leaves for the menu without a word to the back-office.
        QVERIFY(tap(QStringLiteral("qrErrorCancelOrder")));
        QVERIFY(shown(QStringLiteral("QrCancelConfirmation")));
        QVERIFY(tap(QStringLiteral("qrCancelGoBack")));
        QVERIFY(gone(QStringLiteral("QrCancelConfirmation")));
        QVERIFY(shown(QStringLiteral("qrErrorView")));
        // Going back closes the question alone, not the payment dialog behind it.
        QVERIFY(m_modal->isOpen());

        QVERIFY(tap(QStringLiteral("qrErrorCancelOrder")));
        QVERIFY(tap(QStringLiteral("qrCancelConfirm")));
        QVERIFY(gone(QStringLiteral("QrPaymentDialog")));
        QTRY_COMPARE(m_fx->route(), QStringLiteral("/menu"));
        QVERIFY(m_office->paymentUpdates().empty());
        // Leaving asks for no further code: still the three requests of the loop.
        QCOMPARE(m_office->requestsTo(generatePath()).size(), std::size_t(3));
    }

    // The tallest code view (expired, "Retry Payment" on show) fits the kiosk's screens
    // whole: the footer's last line lies inside the card without scrolling.
    void theCodeViewFitsTheKioskScreens_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("landscape") << QSize(1920, 1080);
        QTest::newRow("portrait") << QSize(1080, 1920);
    }

    void theCodeViewFitsTheKioskScreens()
    {
        QFETCH(QSize, size);
        // The app is opened at the size under test before the dialog, which is laid out within it.
        m_fx->openApp(QStringLiteral("/home"), {}, size);
        QrPaymentModal::Options options = quickOptions();
        // One tick of 50 ms uses up the single second, so the expired view comes almost at once.
        options.durations.countdownSeconds = 1;
        options.durations.tick = 50ms;
        open(options);
        QVERIFY(shown(QStringLiteral("qrExpiredOverlay")));
        QVERIFY(shown(QStringLiteral("qrRetryPayment")));
        // Sizes and positions are read only when nothing moves any more.
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QQuickItem *dialog = shown(QStringLiteral("QrPaymentDialog"));
        QQuickItem *body = shown(QStringLiteral("qrBody"));
        QQuickItem *footer = shown(QStringLiteral("qrSecureNote"));
        QVERIFY(dialog && body && footer);
        // Not scrolled, so the footer's place below is the one a customer sees first.
        QCOMPARE(body->property("contentY").toReal(), 0.0);
        QVERIFY2(body->property("contentHeight").toReal() <= body->height(),
            qPrintable(QStringLiteral("the content is %1 high in a body %2 high")
                           .arg(body->property("contentHeight").toReal())
                           .arg(body->height())));
        // The footer's rectangle in the card's own coordinates; an end exactly on the card's edge
        // still counts as inside.
        const QRectF inDialog = footer->mapRectToItem(dialog, footer->boundingRect());
        QVERIFY2(QRectF(0, 0, dialog->width(), dialog->height()).contains(inDialog),
            qPrintable(QStringLiteral("the footer ends at %1 in a card %2 high")
                           .arg(inDialog.bottom())
                           .arg(dialog->height())));
        // And the card itself stands inside the screen.
        const QRectF onScreen = dialog->mapRectToScene(dialog->boundingRect());
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(onScreen));
    }

    // A code was issued but its picture is missing: the code view stays with a failure text in it,
    // and the countdown goes on.
    void aCodePictureThatDoesNotLoad()
    {
        // The picture's address points to a path under the fake back-office where no picture is
        // found.
        showCode({{"id", "qr_x"}, {"gateway", "razorpay"},
            {"image_url", m_office->baseUrl().toStdString() + "/no-such-picture.png"}});
        open();
        QVERIFY(shown(QStringLiteral("qrCodeFailed")));
        QVERIFY(shown(QStringLiteral("qrCodeView")));
        QVERIFY(m_modal->countdownRunning());
        // No logo ships for the gateway either: its name stands in.
        QCOMPARE(textOf(QStringLiteral("qrGatewayName")), QStringLiteral("Razorpay"));
    }

    // Follows a paid code to its end: a poll reports the payment, the success view stands while
    // the update is sent, then the dialog closes and the print confirmation is asked for.
    void theSuccessViewShowsWhileThePaymentIsRecorded()
    {
        // The reply is held back for 600 ms, which keeps the success view up long enough to be
        // seen.
        m_office->setReply("POST", "/frontend/customer/order/payment-update",
            scripted(200, R"({"success":true,"applied":true,"message":"ok","data":{}})", 600ms));
        // The id given here is the one the status path below ends in; the two must match.
        showCode({{"id", "qr_paid"}, {"qr_string", "upi://pay?pa=x"}});
        m_office->setJson("GET", "/kiosk/payment/qrcode-status/qr_paid", 200,
            {{"success", true},
                {"payment_status",
                    {{"is_paid", true}, {"payments", Json::array({{{"payment_id", "pay_9"}}})}}}});
        QrPaymentModal::Options options = quickOptions();
        options.durations.poll = 100ms;
        open(options);
        QVERIFY(shown(QStringLiteral("qrSuccessView")));
        QVERIFY(gone(QStringLiteral("QrPaymentDialog")));
        // Exactly one confirmation, for the serial number of this order.
        QCOMPARE(m_screens.confirmations, QList<QString> {m_serial});
    }

    // Goes through the question twice, first turning back and then confirming, so that turning
    // back is shown to leave the cancel button working.
    void cancelAsksBeforeLeavingForTheMenu()
    {
        open();
        QVERIFY(shown(QStringLiteral("qrCodeView")));
        QVERIFY(tap(QStringLiteral("qrCancelOrder")));
        QVERIFY(shown(QStringLiteral("QrCancelConfirmation")));
        QVERIFY(tap(QStringLiteral("qrCancelGoBack")));
        QVERIFY(gone(QStringLiteral("QrCancelConfirmation")));
        QVERIFY(shown(QStringLiteral("qrCodeView")));
        QVERIFY(m_modal->isOpen());

        QVERIFY(tap(QStringLiteral("qrCancelOrder")));
        QVERIFY(tap(QStringLiteral("qrCancelConfirm")));
        QVERIFY(gone(QStringLiteral("QrPaymentDialog")));
        QTRY_COMPARE(m_fx->route(), QStringLiteral("/menu"));
        // Cancelling sends no payment update for the order.
        QVERIFY(m_office->paymentUpdates().empty());
    }
};

QTEST_MAIN(TestQrPaymentScreen)
#include "tst_qr_payment_screen.moc"
