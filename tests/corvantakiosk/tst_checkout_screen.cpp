// Checkout and its payment panel: the rules the page shows (payment types, phone check, service
// chip, checkout's money rows) without a window, then the real page offscreen with real taps
// against the fake back-office over loopback: the counter road posting one order, the panel
// with one and several types, the phone notices, the empty view and a double tap on pay.
#include "core_package/json/json.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/cart/cart_pricing.h"
#include "corvantakiosk/views/order/checkout_page.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

// The test data tables hold the expected lists as meta-type values, so the list type is registered
// here. The macro specialises a Qt template and has to stand at global scope with the full type
// name.
Q_DECLARE_METATYPE(QList<corvanta::PaymentType>)

namespace {

platform::Notices &notices()
{
    return platform::Notices::instance();
}

// The notices shown from now on as "title: message", each let go at once.
struct NoticeLog
{
    // Gets one entry for each change that leaves a notice visible, in the order they were shown,
    // so comparing the whole list also catches a second or repeated notice.
    QStringList shown;
    // The lambda is connected without a receiver object, so nothing ends the connection by itself.
    // The handle is kept for the destructor.
    QMetaObject::Connection connection;
    NoticeLog()
    {
        // Finishing a notice can raise the same signal again from inside the handler. The
        // visibility check keeps a change that hides a notice from being recorded as an empty
        // entry.
        connection = QObject::connect(&notices(), &platform::Notices::noticeChanged, [this] {
            if (notices().noticeVisible()) {
                shown << notices().noticeTitle() + QStringLiteral(": ") + notices().noticeMessage();
                notices().noticeFinished();
            }
        });
    }
    // The notices object is a process-wide singleton and outlives the log. Without the disconnect,
    // the next notice would call a lambda holding a dangling pointer to this log.
    ~NoticeLog() { QObject::disconnect(connection); }
};

// The print confirmation the counter road opens, recorded; the print run is awaited.
class RecordingScreens : public PaymentScreens
{
public:
    // Serial numbers in the order the confirmations were asked for. The size tells a test how many
    // orders reached the end of the counter road.
    QList<QString> confirmations;
    int qrDialogs = 0;
    // Owns the print runs handed over, so that they outlive the call. waitForPrinting() moves them
    // out and awaits them before the controllers are taken down.
    std::vector<QCoro::Task<>> printing;

    // Completes at once without showing anything, so a caller awaiting it goes straight on. The
    // count is what a test reads to prove that the counter road never came this way.
    QCoro::Task<> showQrPayment(QString, QString, double) override
    {
        ++qrDialogs;
        co_return;
    }
    // The task is move-only, so it is taken over and stored rather than awaited here. The serial
    // number goes in first, which lets a test wait on the confirmations and then await the run.
    void showPrintConfirmation(QString serialNo, std::optional<qint64>, QCoro::Task<> run) override
    {
        confirmations.append(serialNo);
        printing.push_back(std::move(run));
    }
};

// The price stays decimal text, as the item's field holds it, and no tax fields are touched. Two
// of "240.00" and one of "60.00" give the 540 that the counter road test expects.
CartItem line(const char *id, const char *name, const char *price, int quantity)
{
    CartItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.flatPrice = QString::fromLatin1(price);
    item.quantity = quantity;
    return item;
}

// A line of the given price whose product carries exclusive taxes at the given rates.
CartItem taxedLine(const char *id, const char *name, const char *price, int quantity,
    std::initializer_list<std::pair<const char *, double>> taxes)
{
    CartItem item = line(id, name, price, quantity);
    Json group = Json::array();
    // Each name and rate pair becomes one entry of the group, so {"CGST", 2.5} and {"SGST", 2.5}
    // put two taxes on the same line.
    for (const auto &[taxName, rate] : taxes)
        group.push_back(Json {{"name", taxName}, {"tax_rate", rate}, {"type", 10}});
    // Exclusive means the tax is added on top of the price, which is what makes the tax rows of
    // the long order raise its total.
    item.taxType = QStringLiteral("exclusive");
    item.taxGroup = Json {{"id", 1}, {"taxes", group}};
    return item;
}

// Whether the item lies whole inside the window, cut by no clipping item above it and clear of
// the payment panel unless it belongs to it.
QString outOfSight(QQuickItem *item, QQuickWindow *window)
{
    // Item and window are compared in scene coordinates, whose origin is the window's top left
    // corner. Positions relative to a parent would be wrong for anything nested or scrolled.
    const QRectF box = item->mapRectToScene(item->boundingRect());
    // A collapsed item is reported separately and first, because the containment checks below say
    // nothing useful about a box without area.
    if (box.isEmpty())
        return QStringLiteral("has no size");
    // Containment, not overlap: an item with even its last pixel row below the window's edge
    // counts as out of sight.
    if (!QRectF(QPointF(0, 0), window->size()).contains(box))
        return QStringLiteral("leaves the window");
    // One walk up the parents answers two questions: whether a clipping ancestor cuts the box, and
    // whether the item belongs to the payment panel.
    bool inPanel = false;
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        // Every clipping ancestor is tested, not just the nearest, since an inner scroll area may
        // itself be partly cut by an outer one. The class name in the result tells which one did
        // it.
        if (up->clip() && !up->mapRectToScene(up->boundingRect()).contains(box))
            return QStringLiteral("is cut by ")
                + QString::fromLatin1(up->metaObject()->className());
        inPanel = inPanel || up->objectName() == QLatin1String("PaymentOptionsWidget");
    }
    QQuickItem *panel
        = kiosktest::findItem(window->contentItem(), QStringLiteral("PaymentOptionsWidget"), true);
    // Items of the panel overlap it by nature and are exempt. For the rest, lying inside the
    // window is not enough, because the panel may cover them.
    if (!inPanel && panel && panel->mapRectToScene(panel->boundingRect()).intersects(box))
        return QStringLiteral("lies under the payment panel");
    // An empty text means the item is in sight. Otherwise the caller puts the item's name before
    // the phrase, as in "pricing_total leaves the window".
    return {};
}

// Expected amounts go through the same formatter as the application's money text, so the tests pin
// the amount and not the digit grouping or the place of the symbol.
QString rupees(double amount)
{
    return MoneyText::amount(amount, QStringLiteral("\u20B9"));
}

} // namespace

// Each test function and each data row runs between its own init() and cleanup(), which build and
// remove the fake back-office, the controllers and the window fixture. The page reads process-wide
// state (cached store info, settings, registry), so a test sets that state first and calls
// openCheckout() afterwards. Helpers such as shown() and tap() wait for the page, since it loads
// and moves while events are processed.
class TestCheckoutScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    std::unique_ptr<ScreenFixture> m_fx;
    // The payment controller is given the address of this member, so it has to stay in place while
    // the controller lives. init() clears it by assignment, which keeps the address.
    RecordingScreens m_screens;
    // This and the payment pointer below do not own anything. The registry holds the controllers,
    // so both pointers dangle after the reset in cleanup() until the next init() sets them.
    CartController *m_cart = nullptr;
    PaymentController *m_payment = nullptr;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Looks the item up again and again for up to 5 seconds while events run, and gives null if it
    // never turns up. To prove an absence, tests ask the fixture directly instead, since this
    // would wait out the whole time.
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

    // Waits for the item and then for it to stand still, because a click aimed at a moving item
    // could land beside it. False means no click was sent, so calls are wrapped in QVERIFY.
    bool tap(const QString &name)
    {
        QQuickItem *target = shown(name);
        if (!target || !kiosktest::standsStill(target))
            return false;
        m_fx->click(target);
        return true;
    }

    // Replaces the whole cached store, so settings from an earlier call do not linger. An empty
    // list of modes stands for an outlet that names none, which offers all three payment types.
    void useStore(const Json &paymentModes, bool phoneMandatory = false, bool seatService = false)
    {
        Json store {{"tenantId", 1}, {"branchId", 1}, {"outletType", "restaurant"},
            {"device", {{"id", 1}}},
            {"kioskSettings",
                {{"payment_modes", paymentModes}, {"customer_phone_mandatory", phoneMandatory}}}};
        // Without seat service the "posSettings" key is left out altogether rather than set to
        // false, so those tests also cover a store that lacks the block.
        if (seatService) {
            store["posSettings"]
                = {{"seat_service_enabled", true}, {"seat_screens", Json::array({"Screen 1"})}};
        }
        StoreInfoManager::setCachedStoreInfo(store);
    }

    // The default size is the upright screen; tests of the wide layout pass their own. Cart, store
    // and service selection should be in place before this call, unless the test is about a change
    // on the open page.
    bool openCheckout(QSize size = QSize(1080, 1920))
    {
        m_fx->openApp(QStringLiteral("/payment"), {}, size);
        return shown(QStringLiteral("PaymentScreen")) != nullptr;
    }

    void typePhone(const QString &text)
    {
        QVERIFY(tap(QStringLiteral("contactPhoneField")));
        // Real key presses go to the focused field, one per character, which is why the tap comes
        // first. The conversion to Latin-1 suffices for digits, blanks and the plus sign.
        for (const QChar letter : text)
            QTest::keyClick(m_fx->window(), letter.toLatin1());
        // Waits until the controller holds exactly what was typed, blanks and plus sign included.
        // The refusal tests depend on nothing being stripped on the way.
        QTRY_COMPARE(registry().find<ContactController>()->mobileNumber(), text);
    }

    void waitForPrinting()
    {
        // Taken by reference because awaiting a run consumes it. The list is cleared afterwards,
        // so the second call from cleanup() finds nothing to await twice.
        for (auto &run : m_screens.printing)
            kiosktest::waitFor(std::move(run));
        m_screens.printing.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // The deadline has to stay well above the 400 ms reply delay of the double tap test, or
        // that order would time out instead of arriving late.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        // The navigator is a singleton and init() does not touch its routes, so setting them once
        // serves every test.
        platform::Navigator::instance().setRoutes(AppRoutes::allPages());
    }

    void init()
    {
        // Controllers and preferences left from before go first, so that nothing new is built
        // beside old state.
        registry().reset();
        platform::Preferences::instance().clear();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        // The fixtures are found through the KIOSK_SOURCE_DIR environment variable, which must
        // name the source folder. When it is unset, the path starts at "/tests" and leads
        // elsewhere.
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        // Every test has a new back-office with its own address, so the base URL is written again
        // each time, after the server exists and before the controllers are made.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        useStore(Json::array());
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        registry().put(std::make_unique<ApiService>(), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        m_cart = registry().put(
            std::make_unique<CartController>(nullptr, CartController::Durations {30ms}), true);
        registry().put(std::make_unique<AuthController>(), true);
        m_payment = registry().put(std::make_unique<PaymentController>(nullptr), true);
        // Drops the recorded confirmations, dialogs and runs of the previous test before the new
        // payment controller is pointed at the object.
        m_screens = RecordingScreens();
        m_payment->setScreens(&m_screens);
        // The default cart has two lines but three units, worth 2 x 240 + 60 = 540. Tests that
        // need other lines replace it.
        m_cart->setItems(
            {line("101", "Paneer Tikka", "240.00", 2), line("102", "Naan", "60.00", 1)});
        m_fx = std::make_unique<ScreenFixture>();
    }

    // Takes things down in the order of their use: the print runs finish while controllers and
    // server still exist, then the window goes before the controllers it shows, and the server
    // goes last.
    void cleanup()
    {
        waitForPrinting();
        m_fx.reset();
        registry().reset();
        m_office.reset();
        // These caches and the application settings are static, so resetting the registry does not
        // clear them. Left alone, the packaging charge or rounding of one test would change the
        // totals of the next.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        StoreInfoManager::setCachedBranchSettings(std::nullopt);
        AppConfig::restoreDefaults();
        // A loop, because finishing one notice may bring up another that was waiting behind it.
        while (notices().noticeVisible())
            notices().noticeFinished();
    }

    // ---- rules, without a window -----------------------------------------------------------

    void paymentTypesFollowTheOutletsWords_data()
    {
        using T = PaymentType;
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QList<PaymentType>>("types");
        QTest::newRow("no word: all three")
            << QStringList {} << false << QList<T> {T::cash, T::online, T::card};
        // Dropping cash leaves no type here, and the expected answer is then online and card.
        // Unknown words are different: they give an empty list and no such replacement.
        QTest::newRow("cash only at a seat outlet")
            << QStringList {"cash"} << true << QList<T> {T::online, T::card};
        QTest::newRow("upi in mixed case") << QStringList {"uPI"} << false << QList<T> {T::online};
        QTest::newRow("unknown words only")
            << QStringList {"cheque", "voucher"} << false << QList<T> {};
        // Both words mean online, and the list keeps both: one entry per known word, with no
        // merging of duplicates.
        QTest::newRow("upi and qr: online twice")
            << QStringList {"upi", "QR"} << false << QList<T> {T::online, T::online};
        // The order comes from the outlet's words, not from the order used when no word is given,
        // which begins with cash.
        QTest::newRow("in the words' order") << QStringList {"Card", "cash", "online"} << false
                                             << QList<T> {T::card, T::cash, T::online};
        QTest::newRow("seat outlet drops cash, keeps the rest")
            << QStringList {"cash", "card"} << true << QList<T> {T::card};
    }
    void paymentTypesFollowTheOutletsWords()
    {
        QFETCH(QStringList, modes);
        QFETCH(bool, seatService);
        QFETCH(QList<PaymentType>, types);
        QCOMPARE(PaymentOptions::paymentTypesFor(modes, seatService), types);
    }

    void phoneNumberRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("refusal");
        const QString valid = QStringLiteral("Please enter a valid 10-digit mobile number");
        // An empty refusal in this table means that the number is accepted.
        QTest::newRow("optional, empty") << "" << false << "";
        QTest::newRow("mandatory, empty") << "" << true << "Please enter a mobile number";
        QTest::newRow("ten digits") << "9876543210" << true << "";
        // The number is judged as typed. This text holds ten digits but eleven characters, and the
        // blank is not taken out before the check.
        QTest::newRow("a blank among them") << "98765 43210" << false << valid;
        QTest::newRow("leading plus") << "+919876543210" << false << valid;
        // A country code is refused with or without the plus sign; it is not cut off to leave the
        // last ten digits.
        QTest::newRow("twelve digits") << "919876543210" << false << valid;
        QTest::newRow("a blank before ten digits") << " 9876543210" << false << valid;
        // The mandatory flag matters only for an empty field. Anything typed must be ten digits,
        // whether the number is required or not.
        QTest::newRow("nine digits") << "987654321" << true << valid;
    }
    void phoneNumberRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, mandatory);
        QFETCH(QString, refusal);
        // No refusal comes back as an empty optional, which is turned into an empty string so that
        // one column can describe both outcomes.
        QCOMPARE(PaymentOptions::phoneRefusal(typed, mandatory).value_or(QString()), refusal);
    }

    void serviceChipText_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("text");
        QTest::newRow("dine-in at a seat") << "DINEIN" << true << "Screen 1 - B4"
                                           << "Delivery to Seat \u00B7 Screen 1 - B4";
        // Without a seat the separator has to go as well, so the text is not left with a dangling
        // dot.
        QTest::newRow("dine-in, seat service, no seat") << "DINEIN" << true << ""
                                                        << "Delivery to Seat";
        QTest::newRow("dine-in, no seat service") << "DINEIN" << false << ""
                                                  << "Dine In";
        // Seat service changes the wording of take-away too, although no seat is involved.
        QTest::newRow("take-away, seat service") << "TAKEAWAY" << true << ""
                                                 << "Pickup at Counter";
        QTest::newRow("take-away") << "TAKEAWAY" << false << ""
                                   << "Take Away";
    }
    void serviceChipText()
    {
        QFETCH(QString, service);
        QFETCH(bool, seatService);
        QFETCH(QString, seat);
        QFETCH(QString, text);
        QCOMPARE(CheckoutChip::text(service, seatService, seat), text);
    }

    // Checkout names the cart's own discount and writes the saving at the end of its band.
    void checkoutMoneyRows()
    {
        CartPricing::Inputs in;
        in.style = CartPricing::Style::checkout;
        // The discounts exceed the subtotal on purpose: 30 + 90 = 120 against 100, with nothing
        // left to pay. The saving is still expected as the full 120, not held down to 100.
        in.totalAmount = 100;
        in.discountAmount = 30;
        in.offerDiscount = 90;
        in.payableTotal = 0;
        in.roundedPayableTotal = 0;
        in.appliedOffers = {{QStringLiteral("Big Deal"), 90}};
        in.currency = QStringLiteral("\u20B9");
        QStringList written;
        // Each row is flattened to "label=value~struck", so one comparison covers texts, order and
        // number of rows. The dashed rule has none of the three and reads "=~".
        for (const CartPricing::Row &row : CartPricing::rows(in))
            written << row.label + QLatin1Char('=') + row.value + QLatin1Char('~')
                    + row.struckValue;
        // The total carries the subtotal of 100 as its struck value. The payable and the rounded
        // amount are equal, and no rounded row is expected.
        QCOMPARE(written,
            (QStringList {"Subtotal=" + rupees(100) + "~", "Manual Discount=- " + rupees(30) + "~",
                "Big Deal=- " + rupees(90) + "~", "=~", "Total=" + rupees(0) + "~" + rupees(100),
                "You saved=" + rupees(120) + "~"}));
    }

    // The amount to pay begins at the dashed rule; the rows keep their order.
    void amountDueSplit_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("charges");
        // Six rows stand before the rule: subtotal, offer, two taxes, total tax and packaging. The
        // rule itself has index 6 and opens the second part.
        QTest::newRow("every kind") << QStringList {"subtotal", "offer", "tax", "tax", "totalTax",
            "packaging", "rule", "total", "roundedTotal", "savings"}
                                    << 6;
        QTest::newRow("subtotal and total") << QStringList {"subtotal", "rule", "total"} << 1;
        // Without a rule both rows count as charges and the amount due is empty.
        QTest::newRow("no rule: all charges") << QStringList {"subtotal", "tax"} << 2;
        QTest::newRow("nothing") << QStringList {} << 0;
    }
    void amountDueSplit()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, charges);
        QList<QVariantList> rows;
        // The row's index is added to its key, giving "tax2" and "tax3" for the two taxes, so the
        // comparison would notice if rows of the same kind changed places.
        for (const QString &kind : kinds)
            rows << QVariantList {
                kind + QString::number(rows.size()), kind, kind, QString(), QString()};
        const CheckoutMoney::Split split = CheckoutMoney::split(rows);
        // The two parts joined must give the input again: the first so many rows, then the rest. A
        // count equal to the list's length makes the second part empty.
        QCOMPARE(split.charges, rows.mid(0, charges));
        QCOMPARE(split.amountDue, rows.mid(charges));
    }

    // ---- the page ---------------------------------------------------------------------------

    // Pay at the counter from checkout: one order, one payment update, the print confirmation;
    // the page's total is the one the order charges.
    void counterRoadPostsOneOrder()
    {
        // Cash as the only type gives the panel its single button, so no choice has to be tapped
        // before paying.
        useStore(Json::array({"cash"}));
        QVERIFY(openCheckout());
        // The count is of lines, not units: quantities 2 and 1 still read as two items.
        QCOMPARE(shown(QStringLiteral("checkoutLineCount"))->property("text").toString(),
            QStringLiteral("2 Items"));
        QQuickItem *total = shown(QStringLiteral("pricing_total"));
        QVERIFY(total);
        QCOMPARE(m_fx->item(total, QStringLiteral("pricingValue"))->property("text").toString(),
            rupees(540));
        QCOMPARE(shown(QStringLiteral("checkoutLineQuantity"))->property("text").toString(),
            QStringLiteral("\u00D72"));
        QVERIFY(!m_fx->item(QStringLiteral("payAndOrder"), true));
        QCOMPARE(shown(QStringLiteral("payOnlyLabel"))->property("text").toString(),
            QStringLiteral("PAY AT COUNTER"));

        QVERIFY(tap(QStringLiteral("payOnlyOption")));
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
        // The print run is awaited before requests are counted, so anything it sends is included
        // in the counts below.
        waitForPrinting();
        const auto posted = m_office->requestsTo("/kiosk/order");
        QCOMPARE(posted.size(), std::size_t(1));
        const Json body = Json::parse(posted[0].body);
        // The order carries the rounded total as text with one decimal, so it is compared with a
        // JSON string; the number 540 would not match.
        QVERIFY(body["rounded_total"] == Json("540.0"));
        QVERIFY(body["payment_method"] == Json(1));
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
        QCOMPARE(m_screens.qrDialogs, 0);
        // Placing the order empties the cart, and the page that is still open has to follow.
        QTRY_VERIFY(shown(QStringLiteral("checkoutEmptyView")));
    }

    // Several types: a choice row each and "PAY & ORDER NOW", blocked until one is chosen; one
    // type: the single large button; no known type: no row and a blocked pay button.
    void panelOffersTheOutletsTypes_data()
    {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all three")
            << QStringList {} << false << QStringList {"cash", "online", "card"};
        QTest::newRow("cash at a seat outlet")
            << QStringList {"cash"} << true << QStringList {"online", "card"};
        QTest::newRow("upi and qr")
            << QStringList {"upi", "qr"} << false << QStringList {"online", "online"};
        QTest::newRow("unknown words") << QStringList {"voucher"} << false << QStringList {};
        // "single" is a marker for the test below, not a row's name: one type shows no choice rows
        // at all.
        QTest::newRow("upi alone") << QStringList {"UPI"} << false << QStringList {"single"};
    }
    void panelOffersTheOutletsTypes()
    {
        QFETCH(QStringList, modes);
        QFETCH(bool, seatService);
        QFETCH(QStringList, rows);
        Json words = Json::array();
        for (const QString &mode : modes)
            words.push_back(mode.toStdString());
        useStore(words, false, seatService);
        QVERIFY(openCheckout(QSize(1920, 1080)));
        QVERIFY(shown(QStringLiteral("PaymentOptionsWidget")));
        if (rows == QStringList {QStringLiteral("single")}) {
            QCOMPARE(shown(QStringLiteral("payOnlyLabel"))->property("text").toString(),
                QStringLiteral("ONLINE / UPI"));
            QVERIFY(m_fx->item(QStringLiteral("payOnlyOption"), true)->isEnabled());
            QVERIFY(!m_fx->item(QStringLiteral("payAndOrder"), true));
            return;
        }
        QStringList shownRows;
        // Visits the items depth first: the children of the item just taken go to the front of the
        // list. The rows are therefore collected in child order, which the comparison relies on.
        QList<QQuickItem *> walk {m_fx->window()->contentItem()};
        while (!walk.isEmpty()) {
            QQuickItem *item = walk.takeFirst();
            // Skipping a hidden item also skips everything below it, as its children are never
            // added.
            if (!item->isVisible())
                continue;
            // The prefix "paymentOption_" is 14 characters long, so "paymentOption_cash" leaves
            // "cash".
            if (item->objectName().startsWith(QLatin1String("paymentOption_")))
                shownRows << item->objectName().mid(14);
            walk = item->childItems() + walk;
        }
        QCOMPARE(shownRows, rows);
        QQuickItem *pay = shown(QStringLiteral("payAndOrder"));
        QVERIFY(pay);
        QVERIFY(!pay->isEnabled());
        // With no known type there is nothing to choose, and the blocked button checked above is
        // the final state.
        if (rows.isEmpty())
            return;
        // For "upi" and "qr" both rows bear the same name, so the tap goes to whichever the lookup
        // finds; either one must free the button.
        QVERIFY(tap(QStringLiteral("paymentOption_") + rows.last()));
        QTRY_VERIFY(pay->isEnabled());
    }

    // The number as typed decides: refused texts show their notice and post nothing.
    void phoneNotices_data()
    {
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("required, empty") << true << ""
                                         << "Error: Please enter a mobile number";
        QTest::newRow("blank among digits") << false << "98765 43210"
                                            << "Error: Please enter a valid 10-digit mobile number";
        QTest::newRow("country code") << true << "+919876543210"
                                      << "Error: Please enter a valid 10-digit mobile number";
        QTest::newRow("optional, empty: placed") << false << ""
                                                 << "";
        QTest::newRow("ten digits: placed") << true << "9876543210"
                                            << "";
    }
    void phoneNotices()
    {
        QFETCH(bool, mandatory);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        // Two types make the panel ask for a choice. Card is used below, and a successful order
        // then ends in the print confirmation.
        useStore(Json::array({"cash", "card"}), mandatory);
        QVERIFY(openCheckout());
        QCOMPARE(shown(QStringLiteral("contactRequirement"))->property("text").toString(),
            mandatory ? QStringLiteral("( REQUIRED )") : QStringLiteral("( OPTIONAL )"));
        if (!typed.isEmpty())
            typePhone(typed);
        QVERIFY(tap(QStringLiteral("paymentOption_card")));
        // Started only now, so that notices from opening the page or typing are not counted as the
        // answer to the pay button.
        NoticeLog log;
        QVERIFY(tap(QStringLiteral("payAndOrder")));
        if (notice.isEmpty()) {
            QTRY_COMPARE(m_screens.confirmations.size(), 1);
            // The confirmation has already been seen at this point, so the order has been posted
            // and the first entry exists.
            const Json body = Json::parse(m_office->requestsTo("/kiosk/order")[0].body);
            // An optional number left empty must be absent from the order, not sent as an empty
            // text.
            QCOMPARE(body.contains("phone_number"), !typed.isEmpty());
            QCOMPARE(log.shown, QStringList());
        } else {
            // Comparing with a list of one also proves that a single tap raises the notice once.
            QTRY_COMPARE(log.shown, QStringList {notice});
            QVERIFY(m_office->requestsTo("/kiosk/order").empty());
        }
    }

    // No lines: the empty view and no panel; the last line removed while the page is open
    // turns the page into it.
    void emptyView()
    {
        QVERIFY(openCheckout());
        // The panel is first seen on the page, so its absence later means that it was removed and
        // not merely late in loading.
        QVERIFY(shown(QStringLiteral("PaymentOptionsWidget")));
        QVERIFY(!m_fx->item(QStringLiteral("checkoutEmptyView"), true));
        m_cart->setItems({});
        QVERIFY(shown(QStringLiteral("checkoutEmptyView")));
        // No wait is needed here, because the line above has already waited for the page to change
        // over.
        QVERIFY(!m_fx->item(QStringLiteral("PaymentOptionsWidget"), true));
        QVERIFY(tap(QStringLiteral("checkoutBrowseMenu")));
        QTRY_COMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/menu"));
    }

    // The chip follows the selection; only a dine-in order at a seat outlet opens the seat
    // picker from it.
    void serviceChip_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opensPicker");
        QTest::newRow("nothing chosen") << "" << false << "" << false;
        QTest::newRow("take-away at a seat outlet")
            << "TAKEAWAY" << true << "Pickup at Counter" << false;
        // Only the beginning of the text; the test adds the seat's own wording once the seat has
        // been set.
        QTest::newRow("dine-in at a seat")
            << "DINEIN" << true << "Delivery to Seat \u00B7 " << true;
    }
    void serviceChip()
    {
        QFETCH(QString, service);
        QFETCH(bool, seatService);
        QFETCH(QString, text);
        QFETCH(bool, opensPicker);
        useStore(Json::array(), false, seatService);
        auto *selection = registry().find<ServiceSelectionController>();
        // An empty name leaves the selection as it was created, which is the case of nothing
        // chosen, instead of selecting an empty service.
        if (!service.isEmpty())
            selection->selectService(service);
        if (opensPicker) {
            selection->setSeat(QStringLiteral("B4"), QStringLiteral("Screen 1"), QString());
            // Taken from the controller so that this test checks the chip and its joining text,
            // not how a seat is worded.
            text += selection->seatText();
        }
        QVERIFY(openCheckout());
        if (text.isEmpty()) {
            QVERIFY(!m_fx->item(QStringLiteral("serviceChip"), true));
            return;
        }
        QCOMPARE(shown(QStringLiteral("serviceChip"))->property("text").toString(), text);
        QVERIFY(tap(QStringLiteral("serviceChip")));
        if (opensPicker) {
            QVERIFY(shown(QStringLiteral("SeatPickerSheet")));
        } else {
            // An absence cannot be waited for, so the window is left to settle first. Checking at
            // once would pass even if a picker were just about to open.
            QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
            QVERIFY(platform::Notices::instance().openDialogIds().isEmpty());
            QVERIFY(!m_fx->item(QStringLiteral("SeatPickerSheet"), true));
        }
    }

    // A long take-away order with every kind of money row and many taxes: the amount to pay
    // (the total, the rounded total, the savings) and the pay control lie whole inside the
    // window, before any scroll, on each screen size the kiosk is set up on and with the panel
    // at its tallest (three ways of paying) as well as its single button.
    void amountToPayStaysInSight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("payControl");
        QTest::addColumn<bool>("phoneInSight");
        QTest::newRow("1920x1080, three ways")
            << QSize(1920, 1080) << QStringList {} << "payAndOrder" << true;
        QTest::newRow("1920x1080, two ways")
            << QSize(1920, 1080) << QStringList {"cash", "upi"} << "payAndOrder" << true;
        QTest::newRow("1920x1080, one way")
            << QSize(1920, 1080) << QStringList {"upi"} << "payOnlyOption" << true;
        QTest::newRow("1366x768, three ways")
            << QSize(1366, 768) << QStringList {} << "payAndOrder" << true;
        QTest::newRow("1280x800, three ways")
            << QSize(1280, 800) << QStringList {} << "payAndOrder" << true;
        QTest::newRow("1280x720, two ways")
            << QSize(1280, 720) << QStringList {"cash", "upi"} << "payAndOrder" << true;
        QTest::newRow("1280x800, one way")
            << QSize(1280, 800) << QStringList {"cash"} << "payOnlyOption" << true;
        QTest::newRow("1080x1920, three ways")
            << QSize(1080, 1920) << QStringList {} << "payAndOrder" << true;
        // On this narrow screen with the tallest panel the phone field is not required to be in
        // sight. The amounts and the pay button still are.
        QTest::newRow("800x1280, three ways")
            << QSize(800, 1280) << QStringList {} << "payAndOrder" << false;
        QTest::newRow("1080x1920, one way")
            << QSize(1080, 1920) << QStringList {"upi"} << "payOnlyOption" << true;
    }
    void amountToPayStaysInSight()
    {
        QFETCH(QSize, size);
        QFETCH(QStringList, modes);
        QFETCH(QString, payControl);
        QFETCH(bool, phoneInSight);
        Json words = Json::array();
        for (const QString &mode : modes)
            words.push_back(mode.toStdString());
        useStore(words);
        // A fixed charge per order gives the packaging row; it goes with the take-away service
        // chosen below.
        StoreInfoManager::setCachedBranchSettings(
            Json {{"packaging_charge_type", "fixed_per_order"}, {"packaging_charge_value", 35}});
        Settings site;
        site.siteDefaultCurrencySymbol = QStringLiteral("\u20B9");
        // Rounding to whole units makes the rounded total a row of its own, provided that the
        // exact total has a fraction.
        site.siteRoundingMethod = QStringLiteral("nearest_1");
        kiosktest::waitFor(AppConfig::initializeSettings(site));
        registry().find<ServiceSelectionController>()->selectService(QStringLiteral("TAKEAWAY"));
        // The lines come to 540 + 280 + 160.30 + 30 + 90 = 1100.30 before tax; the price of 80.15
        // brings in the fraction. Three CGST rates, three SGST rates and one VAT rate make seven
        // different taxes, which lengthens the list of charges.
        m_cart->setItems(
            {taxedLine("101", "Paneer Tikka", "270.00", 2, {{"CGST", 2.5}, {"SGST", 2.5}}),
                taxedLine("102", "Veg Biryani", "280.00", 1, {{"CGST", 2.5}, {"SGST", 2.5}}),
                taxedLine("103", "Filter Coffee", "80.15", 2, {{"CGST", 9}, {"SGST", 9}}),
                taxedLine("104", "Mineral Water", "30.00", 1, {{"CGST", 6}, {"SGST", 6}}),
                taxedLine("105", "Gulab Jamun", "90.00", 1, {{"VAT", 5}})});
        // The offer supplies the savings row. It is applied after the lines are set, so it acts on
        // this order and not on the default cart.
        m_cart->applyOfferDiscount(1, QStringLiteral("Ten off"), 110.0);

        QVERIFY(openCheckout(size));
        // Positions are measured below, and boxes read during an opening animation would be those
        // of a passing state.
        QVERIFY(kiosktest::waitUntilStill(m_fx->window()));
        QVERIFY(shown(QStringLiteral("pricing_packaging")));
        // The charge rows are only looked up, not measured: a long list of them may scroll, while
        // the rows in the loop below may not.
        QVERIFY(m_fx->item(QStringLiteral("pricing_totalTax"), false));
        for (const QString &name :
            {QStringLiteral("pricing_total"), QStringLiteral("pricing_roundedTotal"),
                QStringLiteral("pricing_savings"), payControl}) {
            QQuickItem *item = shown(name);
            QVERIFY2(item, qPrintable(name));
            const QString fault = outOfSight(item, m_fx->window());
            QVERIFY2(fault.isEmpty(), qPrintable(name + QLatin1Char(' ') + fault));
        }
        // The contact block is in sight too where there is room for it beside the lines or
        // under them, for an outlet that requires the number.
        if (!phoneInSight)
            return;
        QQuickItem *phone = shown(QStringLiteral("contactPhoneField"));
        QVERIFY(phone);
        const QString fault = outOfSight(phone, m_fx->window());
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("phone field ") + fault));
    }

    // Two quick taps on pay while the back-office takes its time: one order; the button shows
    // its spinner and takes no tap meanwhile.
    void doubleTapPlacesOneOrder()
    {
        // The reply is held back so that the order is still under way when the second tap comes
        // and while the button's busy state is checked.
        m_office->scriptNextOrder({.replyDelay = 400ms});
        QVERIFY(openCheckout());
        QVERIFY(tap(QStringLiteral("paymentOption_cash")));
        QQuickItem *pay = shown(QStringLiteral("payAndOrder"));
        QTRY_VERIFY(pay->isEnabled());
        // Clicked directly and not through tap(), whose waiting would let time pass between the
        // two taps and before the checks that follow.
        m_fx->click(pay);
        m_fx->click(pay);
        QVERIFY(!pay->isEnabled());
        // Looked up inside the button itself, so a spinner elsewhere on the page would not satisfy
        // the check.
        QVERIFY(m_fx->item(pay, QStringLiteral("buttonBusy"), true));
        QTRY_COMPARE(m_screens.confirmations.size(), 1);
        waitForPrinting();
        // Counted only after the confirmation and the print run, so a second order set off by the
        // second tap would have had time to show up.
        QCOMPARE(m_office->requestsTo("/kiosk/order").size(), std::size_t(1));
        QCOMPARE(m_office->paymentUpdates().size(), std::size_t(1));
    }
};

// Supplies main() with the Qt application object that the window tests need. The generated file
// included next holds the meta-object code for the test class, which is declared in a source file
// and not in a header.
QTEST_MAIN(TestCheckoutScreen)
#include "tst_checkout_screen.moc"
