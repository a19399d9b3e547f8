// The end of an order without a window. The print confirmation's state: printing and done, the
// countdown home, the e-bill against the fake back-office, replies that come too late, the
// refused back action, and an online payment the back-office does not record at once, which
// sends the diner to staff. The order success page's state: its copy of the order, the
// instructions for the service, the countdown.
#include "controller_fixture.h"

#include "core_package/json/json.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/source_plurals.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/order/app_payment_screens.h"
#include "corvantakiosk/views/order/order_success_state.h"
#include "corvantakiosk/views/order/print_confirmation_state.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "support/fake_backoffice.h"
#include "support/log_capture.h"
#include "support/task_wait.h"

#include <QCoro/QCoroSignal>

#include <memory>

using namespace corvanta;
using namespace std::chrono_literals;
using kiosktest::FakeBackoffice;
using Json = core::json::Json;

namespace {

// The body reports success, so a test that uses this reply varies only when the answer comes, or
// with hang set, whether it comes.
kiosktest::ScriptedReply delayedReply(std::chrono::milliseconds delay, bool hang = false)
{
    kiosktest::ScriptedReply reply;
    reply.body = R"({"success": true})";
    reply.delay = delay;
    reply.hang = hang;
    return reply;
}

// A print run that ends when the test says so, well or with an error.
class PrintGate : public CompletionSignal
{
public:
    // Read by run() only after the signal, so it has to be set before the signal goes out.
    bool fail = false;

    // A QCoro task starts at the call and runs up to its first wait, so run() is already listening
    // when it returns. The gate may be destroyed during the wait, so the guarded pointer is
    // checked before fail is read. The exception ends the task and reaches whoever awaits it as a
    // failed print run.
    QCoro::Task<> run()
    {
        QPointer<PrintGate> self(this);
        co_await qCoro(this, &CompletionSignal::finished);
        if (self && self->fail)
            throw std::runtime_error("the printer jammed");
    }
    // A signal is not kept for later listeners, so run() must have been called first; open() does
    // that. Each call overwrites fail, so a failed run in one test row does not carry over into
    // the next, although the gate is shared.
    void end(bool failed = false)
    {
        fail = failed;
        emit finished();
    }
};

// One countdown second lasts one tick, so the full countdown from 20 takes about 20 × 20 ms = 400
// ms.
constexpr auto kTick = 20ms;

// The length of one tick, the seconds the countdown starts from, and the seconds it restarts from
// after an e-bill reply.
PrintConfirmationState::Durations quick()
{
    return {kTick, 20, 12};
}

auto &navigator()
{
    return platform::Navigator::instance();
}

const QString kRoute = QString::fromLatin1(PrintConfirmationState::kRoute);

} // namespace

// Each test, and each row of a test with data, runs between init() and cleanup(), so it has its
// own back-office, registry and ApiService. The confirmation tests then call open(), act on the
// returned state and use m_gate to decide when printing ends.
class TestOrderEnd : public ControllerFixture
{
    Q_OBJECT

private:
    std::unique_ptr<FakeBackoffice> m_office;
    // Owned by the registry and replaced in every init(); it must not be used once cleanup() has
    // reset the registry.
    ApiService *m_api = nullptr;
    // Declared before m_state, so it is destroyed after it and outlives the confirmation that
    // waits on its run.
    PrintGate m_gate;
    std::unique_ptr<PrintConfirmationState> m_state;

    // A confirmation of order 41 for a diner who left a number, shown as the whole stack.
    PrintConfirmationState *open(std::optional<qint64> id = 41,
        std::optional<QString> phone = QStringLiteral("9876543210"), int kotCount = 0,
        PrintConfirmationState::Durations durations = quick())
    {
        // The new state is built before the assignment destroys an earlier one. The print run
        // starts here as a constructor argument, so it is already waiting when a test calls
        // m_gate.end(). The returned pointer is only borrowed: m_state keeps ownership until
        // cleanup() or the next open().
        m_state = std::make_unique<PrintConfirmationState>(
            PrintConfirmationState::Order {QStringLiteral("K-41"), kotCount, id, phone, false},
            m_gate.run(), m_api, durations, nullptr);
        m_state->open();
        return m_state.get();
    }

    // A placed order the e-bill can be asked for; its id.
    int placeOrder()
    {
        // The fake back-office knows this order under the id it returns, so a bill can be sent for
        // it, unlike for the default order 41, which was never placed. The id is read without a
        // check, so the order has to be accepted.
        auto placed = kiosktest::waitFor(m_api->placeDiningOrder(Json {{"branch_id", 1},
            {"items", "[]"}, {"order_type", 10}, {"payment_method", 1}, {"total", "10.0"}}));
        return int(*placed.id);
    }

    // Scripted replies and request counts both use this path, so they cannot drift apart. For id 5
    // it gives /kiosk/order/5/send-bill.
    static std::string billPath(int id)
    {
        return "/kiosk/order/" + std::to_string(id) + "/send-bill";
    }

private slots:
    void initTestCase()
    {
        useOwnFolders();
        SourcePlurals::install();
        // Longer than the slowest delayed reply in these tests, 1000 ms, so such a reply arrives
        // late rather than ending as a timeout.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        // Must come before the first init(), which already navigates to /menu by name.
        navigator().setRoutes(AppRoutes::allPages());
    }

    void init()
    {
        resetRegistry();
        m_office = std::make_unique<FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        // The address is known only once the fake back-office exists, and each test row builds a
        // new one, so it is loaded again every time before the ApiService is made.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
        m_api = kiosktest::registry().put(std::make_unique<ApiService>(), true);
        // Starting on a page that is neither the confirmation nor /home means that a later check
        // for either one proves a real navigation.
        navigator().offAllNamed(QStringLiteral("/menu"));
    }

    // The order matters: the state holds a plain pointer to the ApiService, so it goes before the
    // registry that owns the service, and the back-office goes after both.
    void cleanup()
    {
        m_state.reset();
        kiosktest::registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // The first two and last two characters stay and each one between becomes a dot: ten digits
    // give six dots, five give one. At four there is nothing between them, so the number is shown
    // as it is. QTestData turns the plain literals into QStrings, which is what the columns need.
    void maskedPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ten digits") << "9876543210"
                                    << "98••••••10";
        QTest::newRow("five") << "12345"
                              << "12•45";
        QTest::newRow("four, unmasked") << "1234"
                                        << "1234";
        QTest::newRow("empty") << ""
                               << "";
    }
    void maskedPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        // The namespace is needed because the test method of the same name hides the free function
        // inside this class.
        QCOMPARE(corvanta::maskedPhone(phone), shown);
    }

    // Whether the diner is told to collect a kitchen ticket.
    void kotCount_data()
    {
        // The second row meets all three conditions and gives 1; each of the other rows switches
        // off exactly one of them and gives 0.
        QTest::addColumn<bool>("provider");
        QTest::addColumn<bool>("kotEnabled");
        QTest::addColumn<bool>("kitchenPrinter");
        QTest::addColumn<int>("count");
        QTest::newRow("no printer provider") << false << true << true << 0;
        QTest::newRow("kitchen printer") << true << true << true << 1;
        QTest::newRow("no kitchen printer") << true << true << false << 0;
        QTest::newRow("kitchen tickets off") << true << false << true << 0;
    }
    void kotCount()
    {
        QFETCH(bool, provider);
        QFETCH(bool, kotEnabled);
        QFETCH(bool, kitchenPrinter);
        QFETCH(int, count);
        if (!provider) {
            QCOMPARE(kioskKotCount(nullptr), count);
            return;
        }
        // Written before the load below, which has to pick up this row's value. Every row that
        // gets this far sets it, so a value left by an earlier row has no effect.
        platform::Preferences::instance().setBool(
            QLatin1String(PrinterProvider::kKotPrintEnabledKey), kotEnabled);
        PrinterProvider printers;
        kiosktest::waitFor(printers.loadKotPrintSettings());
        thermal_printing::ThermalPrinter counter;
        counter.id = QStringLiteral("counter");
        thermal_printing::ThermalPrinter kitchen;
        kitchen.id = QStringLiteral("kitchen");
        // The counter printer keeps its default. In the row without a kitchen printer two printers
        // are connected and the count is still 0, so it is not simply the number of printers.
        kitchen.forKitchen = kitchenPrinter;
        printers.appendConnectedPrinters({counter, kitchen});
        QCOMPARE(kioskKotCount(&printers), count);
    }

    void kitchenCardTitle_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << "Collect 1 KOT";
        QTest::newRow("two") << 2 << "Collect 2 KOTs";
    }
    void kitchenCardTitle()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        // The count goes in through the order given to open() and comes back in the wording, with
        // the plural from two on.
        QCOMPARE(open(41, QStringLiteral("9876543210"), count)->kotTitle(), title);
    }

    // Printing until the run ends, well or not; then 20 down to 1 and the attract screen.
    void theEndOfThePrintRunStartsTheCountdownHome_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::newRow("printed") << false;
        QTest::newRow("print run failed") << true;
    }
    void theEndOfThePrintRunStartsTheCountdownHome()
    {
        QFETCH(bool, failed);
        PrintConfirmationState *state = open();
        QCOMPARE(navigator().stack(), QStringList {kRoute});
        QVERIFY(state->shown());
        QVERIFY(!state->printDone());
        QVERIFY(!state->countdownRunning());
        // Gives a countdown that started too early the chance to show itself; while the run is
        // open the seconds must stay at 20.
        QCoreApplication::processEvents();
        QCOMPARE(state->secondsLeft(), 20);

        QList<int> shownSeconds;
        QStringList texts;
        // Connected before the run ends, so the list holds every change from the first tick on.
        // The starting value 20 is not a change and does not appear in it.
        connect(state, &PrintConfirmationState::secondsLeftChanged, state, [&] {
            shownSeconds << state->secondsLeft();
            texts << state->countdownText();
        });
        m_gate.end(failed);
        QTRY_VERIFY(state->printDone());
        QCOMPARE(state->countdownText(), QStringLiteral("Returning to home in 20 seconds..."));
        QTRY_COMPARE(navigator().currentRoute(), QStringLiteral("/home"));
        QList<int> expected;
        // The last reported value is 1. The tick after it leaves for the attract screen instead of
        // reporting 0, so 19 values are expected for 20 ticks.
        for (int second = 19; second >= 1; --second)
            expected << second;
        QCOMPARE(shownSeconds, expected);
        QCOMPARE(texts.last(), QStringLiteral("Returning to home in 1 second..."));
        QCOMPARE(navigator().stack(), QStringList {QStringLiteral("/home")});
        QVERIFY(!state->shown());
    }

    void goingNowLeavesAtOnceAndForGood()
    {
        PrintConfirmationState *state = open();
        m_gate.end();
        QTRY_VERIFY(state->printDone());
        state->goHome();
        QCOMPARE(navigator().currentRoute(), QStringLiteral("/home"));
        QVERIFY(!state->countdownRunning());
        // A page opened after leaving has to stay on top. A tick still pending from the countdown
        // would lead home again and replace it.
        navigator().pushNamed(QStringLiteral("/menu"));
        QCoreApplication::processEvents();
        QCOMPARE(navigator().currentRoute(), QStringLiteral("/menu"));
    }

    void theBackActionIsRefused()
    {
        PrintConfirmationState *state = open();
        // The confirmation is the only page on the stack, since open() replaced the others. The
        // refused pop must change neither the stack nor the state's own idea of being shown.
        navigator().pop();
        QCOMPARE(navigator().stack(), QStringList {kRoute});
        QVERIFY(state->shown());
    }

    void theEBillIsOfferedForAnOrderWithANumber_data()
    {
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("offered");
        QTest::newRow("id and number") << true << "9876543210" << true;
        QTest::newRow("no order id") << false << "9876543210" << false;
        QTest::newRow("no number") << true << "" << false;
    }
    void theEBillIsOfferedForAnOrderWithANumber()
    {
        QFETCH(bool, hasId);
        QFETCH(QString, phone);
        QFETCH(bool, offered);
        // The columns hold plain values, so false and the empty text stand for a missing id and a
        // missing number and become nullopt here.
        PrintConfirmationState *state = open(hasId ? std::optional<qint64>(41) : std::nullopt,
            phone.isEmpty() ? std::nullopt : std::optional<QString>(phone));
        QCOMPARE(state->canOfferEBill(), offered);
        // Called in every row. Where the bill is not offered, the call must do nothing and leave
        // the state idle; where it is, the state is "sending" before any reply can arrive.
        state->sendEBill();
        QCOMPARE(state->eBillState(), offered ? QStringLiteral("sending") : QStringLiteral("idle"));
        if (offered)
            QTRY_COMPARE(state->eBillState(), QStringLiteral("failed")); // order 41 is unknown
        QCOMPARE(m_office->eBills().size(), std::size_t(0));
    }

    // The countdown stands still while the bill is on its way and starts again at 12.
    void anEBillInTheCountdownRestartsItAtTwelve()
    {
        const int id = placeOrder();
        // One second is several ticks of 150 ms, which leaves time to look at the stopped
        // countdown before the reply ends it.
        m_office->queueReply("POST", billPath(id), delayedReply(1000ms));
        // Ticks slow enough to see the restart at 12 before the next one.
        PrintConfirmationState *state = open(id, QStringLiteral("9876543210"), 0, {150ms, 20, 12});
        m_gate.end();
        // Two ticks, about 300 ms, bring 20 down to 18. The comparison is not exact because
        // polling may notice a later value.
        QTRY_VERIFY(state->secondsLeft() <= 18);
        state->sendEBill();
        QCOMPARE(state->eBillState(), QStringLiteral("sending"));
        QCOMPARE(state->eBillButtonText(), QStringLiteral("Sending…"));
        const int frozen = state->secondsLeft();
        QVERIFY(!state->countdownRunning());
        QCoreApplication::processEvents();
        QCOMPARE(state->secondsLeft(), frozen);

        QTRY_COMPARE(state->eBillState(), QStringLiteral("sent"));
        // The restart sets the seconds to 12 although about 18 were left, so a sent bill can also
        // shorten the wait.
        QCOMPARE(state->secondsLeft(), 12);
        QVERIFY(state->countdownRunning());
        QTRY_VERIFY(state->secondsLeft() < 12);
        // A sent bill is not sent again.
        state->sendEBill();
        QCOMPARE(state->eBillState(), QStringLiteral("sent"));
        QTRY_COMPARE_WITH_TIMEOUT(navigator().currentRoute(), QStringLiteral("/home"), 5000);
        // One request in all proves that the second sendEBill() did not reach the network.
        QCOMPARE(m_office->requestsTo(billPath(id)).size(), std::size_t(1));
    }

    void aFailedEBillMayBeAskedForAgain()
    {
        const int id = placeOrder();
        // A queued reply is used up by one request. The second attempt therefore gets the fake
        // back-office's own answer, which records the bill.
        m_office->queueJson(
            "POST", billPath(id), 500, Json {{"success", false}, {"message", "SMS gateway down"}});
        PrintConfirmationState *state = open(id, QStringLiteral("9876543210"), 0, {150ms, 20, 12});
        m_gate.end();
        QTRY_VERIFY(state->printDone());
        state->sendEBill();
        QTRY_COMPARE(state->eBillState(), QStringLiteral("failed"));
        // A failure restarts the countdown at 12 just as a success does, so the diner has time to
        // try again.
        QCOMPARE(state->secondsLeft(), 12);
        QCOMPARE(state->eBillButtonText(), QStringLiteral("Send e-Bill to 98••••••10"));
        state->sendEBill();
        QTRY_COMPARE(state->eBillState(), QStringLiteral("sent"));
        // Exactly one entry: the refused first attempt left no bill behind.
        QCOMPARE(m_office->eBills(), std::vector<int> {id});
    }

    // A reply that ends while still printing leaves the countdown to the end of the print run.
    void anEBillWhilePrintingLeavesTheCountdownAtTwenty()
    {
        const int id = placeOrder();
        PrintConfirmationState *state = open(id);
        state->sendEBill();
        QTRY_COMPARE(state->eBillState(), QStringLiteral("sent"));
        QVERIFY(!state->countdownRunning());
        QCOMPARE(state->secondsLeft(), 20);
        m_gate.end();
        QTRY_VERIFY(state->countdownRunning());
        // Still 20 and not 12: no countdown was running when the reply came, so there was nothing
        // to restart.
        QCOMPARE(state->secondsLeft(), 20);
    }

    // The reply comes after the diner left, or after the next order's confirmation opened.
    void aLateEBillReplyChangesNothing_data()
    {
        QTest::addColumn<bool>("nextOrder");
        QTest::newRow("went home") << false;
        QTest::newRow("next order's confirmation") << true;
    }
    void aLateEBillReplyChangesNothing()
    {
        QFETCH(bool, nextOrder);
        // Must exist before the late reply arrives, because the line it logs is the only sign that
        // the reply has been handled.
        kiosktest::LogCapture log;
        const int id = placeOrder();
        m_office->queueReply("POST", billPath(id), delayedReply(300ms));
        PrintConfirmationState *state = open(id);
        m_gate.end();
        QTRY_VERIFY(state->printDone());
        state->sendEBill();
        // Takes over the first confirmation in the next-order row. The state pointer stays valid,
        // and the object is still alive when its late reply comes in.
        std::unique_ptr<PrintConfirmationState> earlier;
        // Declared before next, so it is destroyed after it. It is never ended, so the second
        // confirmation stays in its printing phase.
        PrintGate nextGate;
        std::unique_ptr<PrintConfirmationState> next;
        if (nextOrder) {
            earlier = std::move(m_state);
            next = std::make_unique<PrintConfirmationState>(
                PrintConfirmationState::Order {QStringLiteral("K-42"), 0, 42, std::nullopt, false},
                nextGate.run(), m_api, quick(), nullptr);
            next->open();
        } else {
            state->goHome();
        }
        // Both confirmations use the same route name, so the current route alone could not tell
        // whether the first one has left.
        QVERIFY(!state->shown());
        QTRY_VERIFY(log.contains(QStringLiteral("e-bill reply came after the screen left")));
        QCOMPARE(m_office->requestsTo(billPath(id)).size(), std::size_t(1));
        QCOMPARE(state->eBillState(), QStringLiteral("sending"));
        // The bill was asked for right after printing ended, which stopped the countdown at 20. A
        // reply that was wrongly applied would have set it to 12.
        QCOMPARE(state->secondsLeft(), 20);
        QCOMPARE(navigator().currentRoute(), nextOrder ? kRoute : QStringLiteral("/home"));
        if (next) {
            QVERIFY(next->shown());
            QCOMPARE(next->eBillState(), QStringLiteral("idle"));
        }
    }

    // The gateway has the diner's money but the back-office does not take the payment update:
    // the QR road goes on (the update is tried again in the background, each attempt bounded),
    // the order is fetched back and printed, and the confirmation sends the diner to staff until
    // the update is recorded.
    void anUnrecordedOnlinePaymentSendsTheDinerToStaff_data()
    {
        // One entry for each failing attempt, in order. Once the entries are used up, the fake
        // back-office answers by itself and records the payment; three failures use up all the
        // attempts there are.
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("recorded on a retry") << QStringList {"500", "500"} << true;
        QTest::newRow("unanswered, then recorded") << QStringList {"hang"} << true;
        QTest::newRow("never recorded") << QStringList {"500", "500", "500"} << false;
    }
    void anUnrecordedOnlinePaymentSendsTheDinerToStaff()
    {
        QFETCH(QStringList, replies);
        QFETCH(bool, recorded);
        auto &registry = kiosktest::registry();
        registry.put(std::make_unique<PrinterProvider>(), true);
        auto *cart = registry.put(std::make_unique<CartController>(nullptr), true);
        registry.put(std::make_unique<ContactController>(nullptr), true)
            ->setMobileNumber(QStringLiteral("9876543210"));
        registry.put(std::make_unique<AuthController>(), true);
        auto *payment = registry.put(std::make_unique<PaymentController>(nullptr), true);
        registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
        auto *screens = registry.put(std::make_unique<AppPaymentScreens>(), true);
        // Set before the confirmation is shown, so that its countdown runs in ticks of 20 ms.
        screens->setPrintConfirmationDurations({kTick, 20, 12});
        payment->setScreens(screens);
        // Two retries make three attempts at most. The 400 ms limit is well below the general
        // request deadline of 2000 ms, so an attempt that gets no answer is given up early and the
        // retry follows after 50 ms.
        payment->setUpdateRetry({.attemptDeadline = 400ms, .retries = 2, .pause = 50ms});

        CartItem line;
        line.id = QStringLiteral("101");
        line.name = QStringLiteral("Paneer Tikka");
        line.flatPrice = QStringLiteral("240.00");
        line.quantity = 1;
        cart->setItems({line});
        kiosktest::waitFor(payment->initiatePayment());
        // Copied now because the list is emptied after printing, while the id is needed to the end
        // of the test. With no order, value(0) gives 0, which the next check catches.
        const int id = payment->orderIds().value(0);
        QVERIFY(id > 0);

        const std::string update = "/frontend/customer/order/payment-update";
        for (const QString &reply : replies) {
            if (reply == QStringLiteral("hang"))
                m_office->queueReply("POST", update, delayedReply(0ms, true));
            else
                m_office->queueJson("POST", update, 500,
                    Json {{"success", false}, {"message", "Database unavailable"}});
        }
        // The confirmation does not fail: the dialog closes and the order goes on.
        kiosktest::waitFor(payment->handleQrPaymentSuccess(QStringLiteral("pay_9")), 5s);
        // True in every row, since each one makes at least the first attempt fail. The call has
        // returned nevertheless, and the retries go on without it.
        QVERIFY(payment->isPaymentUnrecorded(id));

        screens->showPrintConfirmation(
            payment->orderSerialNo(), id, payment->printAndClearAfterOnlinePayment(id));
        PrintConfirmationState *state = screens->printConfirmation();
        QVERIFY(state);
        QCOMPARE(navigator().currentRoute(), kRoute);
        QVERIFY(state->seeStaff());
        // The e-bill needs an order id and a number; the number is the one given to the
        // ContactController above.
        QVERIFY(state->canOfferEBill());
        QTRY_VERIFY(state->printDone());
        // Shows that the order was fetched back from the back-office for printing.
        QVERIFY(!m_office->requestsTo("/kiosk/order/" + std::to_string(id)).empty());
        QTRY_VERIFY(payment->orderIds().isEmpty());

        // The first attempt and at most two retries.
        const std::size_t attempts = std::min<std::size_t>(3, std::size_t(replies.size()) + 1);
        // Two refusals give min(3, 3) = 3 requests, one unanswered request gives min(3, 2) = 2,
        // and three refusals give min(3, 4) = 3, with no fourth attempt.
        QTRY_COMPARE_WITH_TIMEOUT(m_office->requestsTo(update).size(), attempts, 5000);
        if (recorded) {
            // The open confirmation has to withdraw the advice by itself when a background retry
            // succeeds.
            QTRY_VERIFY(!state->seeStaff());
            QVERIFY(!payment->isPaymentUnrecorded(id));
            // Refused and unanswered attempts are not listed here, so the one entry is the retry
            // that got through, and it must still carry the transaction number of the first
            // attempt.
            QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
            QCOMPARE(m_office->paymentUpdates()[0].value("transaction_no", std::string()),
                std::string("pay_9"));
            QCOMPARE(m_office->orderRecord(id)->value("payment_status", 0), 5);
        } else {
            QVERIFY(state->seeStaff());
            QVERIFY(payment->isPaymentUnrecorded(id));
            QVERIFY(m_office->paymentUpdates().empty());
        }
        // The retries repeat only the payment update; the order itself must not be placed a second
        // time.
        QCOMPARE(m_office->placedOrders().size(), std::size_t(1));
    }

    // The seats flag changes the text only for dine-in. Take-away with the flag set and no service
    // with it cleared both send the diner to the counter with the same line.
    void orderSuccessInstructions_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("seats");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("dine-in, seats served") << "DINEIN" << true << "Stay in your seat"
                                               << "We'll bring your order to you.";
        QTest::newRow("dine-in at a table")
            << "DINEIN" << false << "Please take a seat at your table"
            << "Your food is being cooked with love, payment can wait!";
        const QString counter = QStringLiteral(
            "We'll have your order ready once payment is made\u2014hurry back! \U0001F4B3");
        QTest::newRow("take-away")
            << "TAKEAWAY" << true << "Head to the counter for payment" << counter;
        QTest::newRow("no service chosen")
            << "" << false << "Head to the counter for payment" << counter;
    }
    void orderSuccessInstructions()
    {
        QFETCH(QString, service);
        QFETCH(bool, seats);
        QFETCH(QString, title);
        QFETCH(QString, line);
        // The empty text in the table stands for no service chosen and is passed on as nullopt.
        const auto shown = OrderSuccessState::instructionsFor(
            service.isEmpty() ? std::nullopt : std::optional<QString>(service), seats);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.line, line);
    }

    // "#" and the serial number; no line at all (rather than a bare "#") without one.
    void orderSuccessOrderNumber_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("shown");
        QTest::newRow("serial") << QStringLiteral("K-1004") << QStringLiteral("#K-1004");
        QTest::newRow("none") << QString() << QString();
        // A serial of blanks alone counts as none, so no "#" followed by spaces appears.
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
    }
    void orderSuccessOrderNumber()
    {
        QFETCH(QString, serial);
        QFETCH(QString, shown);
        QCOMPARE(OrderSuccessState::orderNumberText(serial), shown);
    }

    // The page keeps what the cart held when it opened; the cart is emptied once asked.
    void orderSuccessKeepsItsCopyOfTheOrder_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        // Two Paneer Tikka at 240.00 and one Naan at 60.00: 480 + 60 = 540.
        QTest::newRow("two lines") << QStringList {"Paneer Tikka", "Naan"} << "₹540.00";
        QTest::newRow("empty cart") << QStringList {} << "₹0.00";
    }
    void orderSuccessKeepsItsCopyOfTheOrder()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        // The cart is registered and filled before the page's state is built, because the state
        // takes its copy of the order when it is created.
        auto *cart = kiosktest::registry().put(std::make_unique<CartController>(nullptr), true);
        QList<CartItem> lines;
        for (const QString &name : rows) {
            CartItem item;
            item.id
                = name == QStringLiteral("Naan") ? QStringLiteral("102") : QStringLiteral("101");
            item.name = name;
            item.flatPrice = name == QStringLiteral("Naan") ? QStringLiteral("60.00")
                                                            : QStringLiteral("240.00");
            item.quantity = name == QStringLiteral("Naan") ? 1 : 2;
            lines << item;
        }
        cart->setItems(lines);
        // These durations belong to the class, not to one page, so they must be set before the
        // state is created and are put back to the defaults at the end of the test.
        OrderSuccessState::setDurations({kTick, 3});
        OrderSuccessState state;
        QCOMPARE(state.items()->count(), int(rows.size()));
        for (int row = 0; row < rows.size(); ++row)
            QCOMPARE(state.items()->value(row, "name").toString(), rows[row]);
        QCOMPARE(state.hasItems(), !rows.isEmpty());
        QVERIFY(!state.showPackaging());
        QCOMPARE(state.totalText(), total);
        QVERIFY(!state.showRoundedTotal());
        QCOMPARE(state.countdownText(), QStringLiteral("Redirecting in 3 seconds..."));

        state.clearCart();
        // Polled, so the cart may also be emptied in a later turn of the event loop. The rows and
        // the total on the page must be unchanged afterwards.
        QTRY_COMPARE(cart->lineCount(), 0);
        QCOMPARE(state.items()->count(), int(rows.size()));
        QCOMPARE(state.totalText(), total);

        // 3, 2, 1, 0 and one tick more: the attract screen alone.
        QList<int> shown;
        connect(&state, &OrderSuccessState::secondsLeftChanged, &state,
            [&] { shown << state.secondsLeft(); });
        QTRY_COMPARE(navigator().currentRoute(), QStringLiteral("/home"));
        // Unlike the print confirmation, this countdown reports 0 as well and leaves on the tick
        // after it: from 3 that makes four ticks, about 80 ms.
        QCOMPARE(shown, (QList<int> {2, 1, 0}));
        QCOMPARE(navigator().stack(), QStringList {QStringLiteral("/home")});
        OrderSuccessState::setDurations({});
    }
};

QTEST_MAIN(TestOrderEnd)
#include "tst_order_end.moc"
