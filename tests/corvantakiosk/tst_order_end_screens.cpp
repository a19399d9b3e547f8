// The print confirmation and the order success page on the real QML offscreen, touched with a
// finger: printing, done and the countdown home, the e-bill sent through the fake back-office, a
// reply that comes after the diner left, the refused back action, and the order success page's
// copy of the order and its way home.
#include "core_package/json/json.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/order/app_payment_screens.h"
#include "corvantakiosk/views/order/order_success_state.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include <QCoro/QCoroSignal>
#include <QPointingDevice>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

namespace {

// Shorthand for the process-wide service registry, whose contents init() and cleanup() replace
// around each case.
auto &registry()
{
    return platform::ServiceRegistry::instance();
}

// A print run that ends when the test says so.
class PrintGate : public CompletionSignal
{
public:
    // A QCoro task starts at once, so by the time run() returns it is already waiting for
    // finished(). The signal is not remembered: end() has to come after run(), or the wait would
    // never finish.
    QCoro::Task<> run() { co_await qCoro(this, &CompletionSignal::finished); }
    void end() { emit finished(); }
};

// Completes without suspending, so the confirmation gets a print run that is already over and the
// test needs no gate.
QCoro::Task<> printedAlready()
{
    co_return;
}

} // namespace

// Each case runs against a fresh registry, fake back-office and app window, built in init() and
// torn down in cleanup(). The helpers find QML items by object name and poll with the QTRY macros,
// because pages, replies and countdowns all move on the event loop.
class TestOrderEndScreens : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    std::unique_ptr<ScreenFixture> m_fx;
    // Made once in initTestCase() and shared by all cases.
    QPointingDevice *m_finger = nullptr;
    // The raw pointers from here to m_screens are borrowed: the registry owns the objects, so they
    // are valid only from init() until the registry reset in cleanup().
    ApiService *m_api = nullptr;
    CartController *m_cart = nullptr;
    PaymentController *m_payment = nullptr;
    AppPaymentScreens *m_screens = nullptr;
    PrintGate m_gate;

    // Gives an empty string while there is no current page, so a QTRY_COMPARE on it keeps polling
    // instead of touching a null item.
    QString currentScreen() const
    {
        auto *page = pageHost()->property("currentPage").value<QQuickItem *>();
        return page ? page->objectName() : QString();
    }

    QQuickItem *pageHost() const
    {
        return m_fx->app->rootItem()->findChild<QQuickItem *>(QStringLiteral("pageHost"));
    }

    // A finger on the item's middle, once the page has arrived and stands still (the page
    // stack takes no input while it moves).
    void touch(const QString &name)
    {
        // The assignment sits inside the macro on purpose: the lookup is repeated on each poll
        // until the item exists.
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = m_fx->item(name, true)));
        QTRY_VERIFY(!pageHost()->property("busy").toBool());
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        // The middle is taken in the item's own coordinates and then mapped to the scene, so an
        // item of 200 by 80 is touched 100 right of and 40 below its corner. This must come after
        // the waits above, since a moving page would make the point stale.
        const QPoint at
            = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        // A point outside the window would hit nothing, and a later check would then fail for an
        // unclear reason; here the failure names the item.
        QVERIFY2(QRect(QPoint(), m_fx->window()->size()).contains(at), qPrintable(name));
        // The temporary sequence sends its event when it is destroyed at the end of the statement.
        // Press and release therefore go out separately, with a frame between them, and the shared
        // touch id 0 makes them one finger.
        QTest::touchEvent(m_fx->window(), m_finger).press(0, at);
        QVERIFY(kiosktest::nextFrame(m_fx->window()));
        QTest::touchEvent(m_fx->window(), m_finger).release(0, at);
    }

    QString text(const QString &name) const
    {
        QQuickItem *found = m_fx->item(name, true);
        return found ? found->property("text").toString() : QStringLiteral("<none %1>").arg(name);
    }

    bool shown(const QString &name) const { return m_fx->item(name, true) != nullptr; }

    // An order the back-office knows, so that its e-bill can be sent.
    int placeOrder()
    {
        const auto placed = kiosktest::waitFor(m_api->placeDiningOrder(Json {{"branch_id", 1},
            {"items", "[]"}, {"order_type", 10}, {"payment_method", 1}, {"total", "10.0"}}));
        return int(*placed.id);
    }

    // The print confirmation over the attract screen, as the payment roads open it.
    void confirm(
        std::optional<qint64> id, QCoro::Task<> printing, std::chrono::milliseconds tick = 1000ms)
    {
        // The durations go in before the screen opens. The 12 is the count shown once the e-bill
        // is sent; with the default tick of one second it stays readable long enough for a polling
        // check.
        m_screens->setPrintConfirmationDurations({tick, 20, 12});
        m_screens->showPrintConfirmation(QStringLiteral("K-7"), id, std::move(printing));
        QTRY_COMPARE(currentScreen(), QStringLiteral("PrintConfirmationScreen"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // Longer than the 500 ms reply delay used below, so that the slow reply arrives late
        // instead of running into the deadline.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        m_finger = QTest::createTouchDevice();
    }

    void init()
    {
        registry().reset();
        platform::Preferences::instance().clear();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        // The fake server picks its address at run time, so it has to exist before its URL can be
        // put into the environment that the services are created under.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(
            std::make_unique<PinEntryController>(PinEntryController::Durations {150ms}), true);
        m_api = registry().put(std::make_unique<ApiService>(), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        m_cart = registry().put(std::make_unique<CartController>(nullptr), true);
        // The spaces around the number are deliberate: the e-bill button is expected to show
        // 98••••••10, which works only if they are dropped before masking.
        registry()
            .put(std::make_unique<ContactController>(nullptr), true)
            ->setMobileNumber(QStringLiteral(" 9876543210 "));
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        m_screens = registry().put(std::make_unique<AppPaymentScreens>(), true);
        m_payment->setScreens(m_screens);
        m_fx = std::make_unique<ScreenFixture>();
        // A portrait kiosk screen: the whole confirmation is in sight.
        m_fx->openApp(QStringLiteral("/home"), {}, QSize(1080, 1920));
        QTRY_COMPARE(currentScreen(), QStringLiteral("HomeScreen"));
    }

    // The window goes first because its screens use the controllers in the registry, and the
    // server goes last, after its clients. Store info and the success page durations are static
    // and would leak into the next case, so they are put back by hand.
    void cleanup()
    {
        m_fx.reset();
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        OrderSuccessState::setDurations({});
    }

    // The printer works while the prints run; then the check mark, the countdown and home.
    void printingThenDoneThenHome()
    {
        // With a 20 ms tick the countdown ends well within the five seconds that QTRY_COMPARE
        // waits by default; one-second ticks would not.
        confirm(std::nullopt, m_gate.run(), 20ms);
        QCOMPARE(text(QStringLiteral("orderSerialNo")), QStringLiteral("K-7"));
        QVERIFY(shown(QStringLiteral("printerPicture")));
        QCOMPARE(text(QStringLiteral("printingLine")), QStringLiteral("Printing in progress..."));
        QVERIFY(shown(QStringLiteral("printingFoot")));
        QVERIFY(shown(QStringLiteral("collectBillCard")));
        QVERIFY(!shown(QStringLiteral("collectKotCard")));
        QVERIFY(!shown(QStringLiteral("doneMark")));
        QVERIFY(!shown(QStringLiteral("countdownFoot")));
        // No order id: no e-bill, whatever the number.
        QVERIFY(!shown(QStringLiteral("eBillButton")));
        QVERIFY(!shown(QStringLiteral("seeStaffCard")));

        m_gate.end();
        QTRY_VERIFY(shown(QStringLiteral("doneMark")));
        QTRY_VERIFY(!shown(QStringLiteral("printerPicture")));
        QCOMPARE(text(QStringLiteral("readyLine")), QStringLiteral("Prints Ready!"));
        QVERIFY(text(QStringLiteral("countdownText")).startsWith(u"Returning to home in "));
        QTRY_COMPARE(currentScreen(), QStringLiteral("HomeScreen"));
        // A single entry proves that the confirmation was removed, not left underneath the home
        // page.
        QCOMPARE(platform::Navigator::instance().stack(), QStringList {QStringLiteral("/home")});
    }

    void theEBillIsSentByTouch()
    {
        const int id = placeOrder();
        confirm(id, printedAlready());
        QTRY_VERIFY(shown(QStringLiteral("doneMark")));
        // The first two and last two digits stay, and the six between become dots: 9876543210
        // reads 98••••••10.
        QCOMPARE(text(QStringLiteral("eBillButton")), QStringLiteral("Send e-Bill to 98••••••10"));
        touch(QStringLiteral("eBillButton"));
        QTRY_VERIFY(shown(QStringLiteral("eBillSentCard")));
        QVERIFY(!shown(QStringLiteral("eBillButton")));
        // Comparing the whole list also catches a bill sent twice or for another order.
        QCOMPARE(m_office->eBills(), std::vector<int> {id});
        QTRY_COMPARE(text(QStringLiteral("countdownText")),
            QStringLiteral("Returning to home in 12 seconds..."));
        QQuickItem *card = m_fx->item(QStringLiteral("eBillSentCard"), true);
        // The search starts at the card, so a subtitle of the same name in another card cannot
        // answer for it.
        QCOMPARE(m_fx->item(card, QStringLiteral("collectSubtitle"))->property("text").toString(),
            QStringLiteral("Sent to 98••••••10"));
    }

    // The diner goes while the bill is on its way: its reply changes nothing.
    void aLateEBillReplyChangesNothing()
    {
        kiosktest::LogCapture log;
        const int id = placeOrder();
        kiosktest::ScriptedReply slow;
        slow.body = R"({"success": true})";
        slow.delay = 500ms;
        // Queued before the button is touched, since the request goes out on that touch.
        m_office->queueReply("POST", "/kiosk/order/" + std::to_string(id) + "/send-bill", slow);
        confirm(id, printedAlready());
        QTRY_VERIFY(shown(QStringLiteral("doneMark")));
        touch(QStringLiteral("eBillButton"));
        QTRY_COMPARE(text(QStringLiteral("eBillButton")), QStringLiteral("Sending…"));
        QVERIFY(!m_fx->item(QStringLiteral("eBillButton"))->property("enabled").toBool());
        touch(QStringLiteral("goNowLink"));
        QTRY_COMPARE(currentScreen(), QStringLiteral("HomeScreen"));
        // The log line proves that the reply has been handled. Without this wait the checks below
        // could pass simply because nothing had arrived yet.
        QTRY_VERIFY(log.contains(QStringLiteral("e-bill reply came after the screen left")));
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QCOMPARE(currentScreen(), QStringLiteral("HomeScreen"));
        // Still "sending": the late success was dropped and not written into the state.
        QCOMPARE(m_screens->printConfirmation()->eBillState(), QStringLiteral("sending"));
    }

    void theBackActionIsRefused()
    {
        confirm(std::nullopt, printedAlready());
        // The page stack ignores input while it moves, so keys sent too early would be lost and
        // the case would pass without testing the refusal.
        QTRY_VERIFY(!pageHost()->property("busy").toBool());
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QTest::keyClick(m_fx->window(), Qt::Key_Back);
        QTest::keyClick(m_fx->window(), Qt::Key_Escape);
        platform::Navigator::instance().pop();
        QVERIFY(kiosktest::nextFrame(m_fx->window()));
        QCOMPARE(currentScreen(), QStringLiteral("PrintConfirmationScreen"));
        QVERIFY(m_screens->printConfirmation()->shown());
    }

    // The page shows what the cart held, empties the cart, refuses the back action and goes
    // home when its countdown has run out.
    void orderSuccessShowsTheOrderAndGoesHome()
    {
        CartItem tikka;
        tikka.id = QStringLiteral("101");
        tikka.name = QStringLiteral("Paneer Tikka");
        tikka.flatPrice = QStringLiteral("240.00");
        tikka.quantity = 2;
        // Copied from the first item, then given its own id, name, price and quantity. The total
        // checked below is 2 × 240.00 + 1 × 60.00 = 540.00.
        CartItem naan = tikka;
        naan.id = QStringLiteral("102");
        naan.name = QStringLiteral("Naan");
        naan.flatPrice = QStringLiteral("60.00");
        naan.quantity = 1;
        m_cart->setItems({tikka, naan});
        registry().find<ServiceSelectionController>()->selectService(QStringLiteral("DINEIN"));
        m_payment->setOrderSerialNo(QStringLiteral("K-9"));
        // Set before the page opens. Twenty ticks of 100 ms make about two seconds: time for the
        // checks, yet well inside the 8000 ms allowed for the return home.
        OrderSuccessState::setDurations({100ms, 20});

        platform::Navigator::instance().offAllNamed(QStringLiteral("/orderSuccess"));
        QTRY_COMPARE(currentScreen(), QStringLiteral("OrderSuccessScreen"));
        // The cart is empty first and the two order lines are counted afterwards, which shows that
        // the page draws from its own copy.
        QTRY_COMPARE(m_cart->lineCount(), 0);
        QCOMPARE(m_fx->items(QStringLiteral("orderedLine")).size(), 2);
        QCOMPARE(text(QStringLiteral("orderNumber")), QStringLiteral("#K-9"));
        QCOMPARE(text(QStringLiteral("instructionTitle")),
            QStringLiteral("Please take a seat at your table"));
        QQuickItem *total = m_fx->item(QStringLiteral("totalRow"), true);
        QCOMPARE(m_fx->item(total, QStringLiteral("amount"))->property("text").toString(),
            QStringLiteral("₹540.00"));
        QVERIFY(!shown(QStringLiteral("packagingRow")));
        QVERIFY(!shown(QStringLiteral("roundedTotalRow")));
        // Only the beginning is compared, because the number changes while the test runs.
        QVERIFY(text(QStringLiteral("redirectCountdown")).startsWith(u"Redirecting in "));

        QTest::keyClick(m_fx->window(), Qt::Key_Escape);
        platform::Navigator::instance().pop();
        QCOMPARE(currentScreen(), QStringLiteral("OrderSuccessScreen"));
        QTRY_COMPARE_WITH_TIMEOUT(currentScreen(), QStringLiteral("HomeScreen"), 8000);
        QCOMPARE(platform::Navigator::instance().stack(), QStringList {QStringLiteral("/home")});
    }
};

// Supplies main() and runs the private slots as cases. The .moc include below is needed because a
// class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestOrderEndScreens)
#include "tst_order_end_screens.moc"
