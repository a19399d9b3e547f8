/*
 * Drives the kiosk's cart page by filling a CartController, letting the fake back-office answer
 * its analysis over HTTP, and comparing both the controllers' state and the texts found in the QML
 * tree. The usual order is fillCart, settle, then opening the page: filling the cart schedules an
 * analysis, and the free line and the offers exist after its reply has arrived. init rebuilds the
 * office, the registry's controllers and the screen for a test, and cleanup takes them down in the
 * opposite order. Presence is checked through shown, which waits, while absence is checked through
 * m_fx->item, which answers at once.
 */
#include "core_package/json/json_value.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "support/contrast_check.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

namespace {

// Reads a data file below the source tree named by KIOSK_SOURCE_DIR. A file that cannot be opened
// ends the whole run through qFatal, so callers do not have to tell a missing file from an empty
// one.
QByteArray fixture(const char *name)
{
    QFile file(qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tests/corvantakiosk/data/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Parses the menu file again on each call, so a caller gets its own list and changes to it cannot
// leak into another test.
QList<Product> fixtureMenu()
{
    QList<Product> products;
    for (const Json &item : core::json::parse(fixture("cart_screen_menu.json")))
        products.append(Product::fromJson(item));
    return products;
}

// Looks a product up by id and returns a copy, because the list it searches is a temporary that is
// gone once the loop ends.
Product product(const QString &id)
{
    for (const Product &each : fixtureMenu()) {
        if (each.id == id)
            return each;
    }
    // qFatal does not return, so an unknown id stops the run here and the function needs no return
    // value after the loop.
    qFatal("no fixture product %s", qPrintable(id));
}

platform::Notices &notices()
{
    return platform::Notices::instance();
}

// The titles of the notices shown from now on, each let go at once.
struct NoticeLog
{
    QStringList titles;
    QMetaObject::Connection connection;
    NoticeLog()
    {
        // The lambda captures this and the connection has no context object, so Qt cannot drop it
        // when the log goes out of scope. The destructor has to, or a later notice would write
        // into a dead object.
        connection = QObject::connect(&notices(), &platform::Notices::noticeChanged, [this] {
            // The signal may also announce that a notice has gone, and the visibility check skips
            // that case. The title is read before noticeFinished, because afterwards the current
            // notice is a different one or none.
            if (notices().noticeVisible()) {
                titles << notices().noticeTitle();
                notices().noticeFinished();
            }
        });
    }
    ~NoticeLog() { QObject::disconnect(connection); }
};

// Builds expected texts with the application's own formatter. Comparisons made through it check
// the amount and not the format; the weight dialog's prices are spelled out as literals instead.
QString rupees(double amount)
{
    return MoneyText::amount(amount, QStringLiteral("\u20B9"));
}

} // namespace

// The cart page, its lines and dialogs, the offers panel, the checkout line and the contact
// block on the real QML offscreen, with real taps and key presses, against the fake
// back-office's analysis and coupon replies. The cart holds a customised pizza, a weighed line
// and (from the analysis) a free line, taxed by two tax groups.
class TestCartScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Declared before m_fx, so that on destruction the screen goes first and the server it depends
    // on goes after it.
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    std::unique_ptr<ScreenFixture> m_fx;
    // Both pointers are borrowed: the registry owns the controllers. They are valid from init
    // until cleanup resets the registry.
    CartController *m_cart = nullptr;
    OffersController *m_offers = nullptr;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    // Polls for a visible item for up to five seconds, running the event loop meanwhile, and
    // returns null on timeout. A null from means the whole window, so a parent that was not found
    // widens the search instead of failing it.
    QQuickItem *shown(const QString &name, QQuickItem *from = nullptr)
    {
        QQuickItem *found = nullptr;
        const bool ok = QTest::qWaitFor(
            [&] {
                found = from ? m_fx->item(from, name, true) : m_fx->item(name, true);
                return found != nullptr;
            },
            5000);
        return ok ? found : nullptr;
    }

    // Taps the visible item once it stands still (dialogs fade and pages move in).
    bool tap(QQuickItem *target)
    {
        // Passing null on as false lets a nested lookup such as tap(shown(...)) fail in the
        // caller's QVERIFY instead of crashing here.
        if (!target)
            return false;
        if (!kiosktest::standsStill(target))
            return false;
        m_fx->click(target);
        return true;
    }

    // The lookup comes first and may take its full five seconds; the wait for the item to stand
    // still starts after that.
    bool tap(const QString &name, QQuickItem *from = nullptr) { return tap(shown(name, from)); }

    // Sends the keys to the window, which hands them to whatever item has the focus, so a field
    // must be focused beforehand. Characters go through toLatin1, which limits the text to
    // Latin-1.
    void type(const QString &text)
    {
        for (const QChar letter : text)
            QTest::keyClick(m_fx->window(), letter.toLatin1());
    }

    // Gives a marker naming the item when it is not found. An empty string would hide the miss
    // where a test expects an empty field, as it does for the coupon field after "Apply".
    QString textOf(const QString &name, QQuickItem *from = nullptr)
    {
        QQuickItem *item = shown(name, from);
        return item ? item->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }

    // Rows count from 0 and match the indexes of m_cart->items(): with a filled cart, 0 is the
    // pizza, 1 the cashews and 2 the free line.
    QQuickItem *line(int row) { return shown(QStringLiteral("cartLine_%1").arg(row)); }

    // The texts of the pricing rows as "label=value" (and "~struck"), in order.
    QStringList pricing()
    {
        QStringList rows;
        QQuickItem *section = shown(QStringLiteral("CartScreen"));
        QList<QQuickItem *> found;
        collectPricing(section, found);
        // The item tree is not bound to list the rows in their order on the page, so they are
        // sorted by their height in the scene. Mapping to the scene makes rows with different
        // parents comparable.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        for (QQuickItem *row : found) {
            // Drops the eight characters of "pricing_" and keeps the kind, so "pricing_rule"
            // becomes "rule".
            const QString kind = row->objectName().mid(8);
            if (kind == QLatin1String("rule")) {
                rows << QStringLiteral("---");
            } else if (kind == QLatin1String("savings")) {
                rows << m_fx->item(row, QStringLiteral("savingsText"))->property("text").toString();
            } else {
                // A row that is neither a rule nor the savings band must contain both a label and
                // a value, since the two lookups are dereferenced unchecked.
                QString text
                    = m_fx->item(row, QStringLiteral("pricingLabel"))->property("text").toString()
                    + QLatin1Char('=')
                    + m_fx->item(row, QStringLiteral("pricingValue"))->property("text").toString();
                // Asks for a visible item, unlike the two lookups above, because a struck amount
                // is optional. Without one the text ends after the value; with one, a total of 684
                // that was 774 reads as "Total=" and 684, then "~" and 774.
                QQuickItem *struck = m_fx->item(row, QStringLiteral("pricingStruck"), true);
                if (struck)
                    text += QLatin1Char('~') + struck->property("text").toString();
                rows << text;
            }
        }
        return rows;
    }

    // Walks the tree depth first and appends the matching rows to found. An item that is not
    // visible ends its branch, since its children cannot be visible either. The underscore in the
    // prefix matters: "pricingLabel" and "pricingValue" inside a row must not count as rows.
    static void collectPricing(QQuickItem *from, QList<QQuickItem *> &found)
    {
        if (!from || !from->isVisible())
            return;
        if (from->objectName().startsWith(QLatin1String("pricing_")))
            found << from;
        for (QQuickItem *child : from->childItems())
            collectPricing(child, found);
    }

    // The cart with its two paid lines; the analysis adds the free one.
    void fillCart()
    {
        // A large pizza with one extra at 210.00, taken twice, makes a line of 420. Half a
        // kilogram of cashews at 600 per kilogram makes 300, which gives the subtotal of 720 the
        // tests expect.
        CartItem pizza = CartItem::fromProductWithCustomizations(product(QStringLiteral("11")),
            Json {{"size", "Large"}, {"extras", Json::array({"Extra Cheese"})}},
            QStringLiteral("210.00"), QStringLiteral("\u20B9"));
        pizza.quantity = 2;
        const CartItem cashews = CartItem::fromProductWithWeight(
            product(QStringLiteral("12")), 0.5, QStringLiteral("\u20B9"));
        // The order fixes the row numbers used throughout the tests. Setting the items also
        // schedules an analysis, so settle has to follow before the offers or the free line are
        // looked at.
        m_cart->setItems({pizza, cashews});
    }

    // Opens the page in the portrait size. The test that needs both orientations calls openApp
    // itself.
    bool openCart()
    {
        m_fx->openApp(QStringLiteral("/cart"), {}, QSize(1080, 1920));
        return shown(QStringLiteral("CartScreen")) != nullptr;
    }

    // Waits for the analyses the last change asked for: none waiting for its delay, none on
    // its way.
    void settle()
    {
        // The three conditions are tested together because work passes from one stage to the next,
        // and checking them one after another could succeed in a gap between two stages. A timeout
        // marks the test as failed but returns from this helper alone, so the calling test still
        // runs on.
        QTRY_VERIFY(m_cart->analysesScheduled() == 0 && m_offers->analysesScheduled() == 0
            && !m_offers->isLoading());
    }

private slots:
    // Runs once for the process: the directory must be usable before prepareProcess gets it, and
    // the routes must be known before a test opens "/cart".
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // Two seconds leaves room for the replies that tests delay by 400 ms, so those arrive late
        // without counting as failed requests.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
        platform::Navigator::instance().setRoutes(AppRoutes::allPages());
    }

    void init()
    {
        registry().reset();
        platform::Preferences::instance().clear();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        // The reply is in place before a controller exists that could ask for it. Tests that need
        // another answer replace it before they trigger the next analysis.
        m_office->setJson("POST", "/cart/analyze", 200,
            Json::parse(fixture("cart_screen_analysis.json").toStdString()));
        // The address is known once the fake office has been made, and it has to be in the
        // environment before the controllers below are created.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(Json {{"tenantId", 1}, {"branchId", 7},
            {"outletType", "restaurant"}, {"device", {{"id", 3}}}});
        registry().put(std::make_unique<SettingsController>(nullptr), true);
        registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry().put(std::make_unique<ContactController>(nullptr), true);
        // The delay is cut to 30 ms so that settle finishes quickly. The registry takes ownership
        // and hands back the pointer kept in m_cart.
        m_cart = registry().put(
            std::make_unique<CartController>(nullptr, CartController::Durations {30ms}), true);
        // Hands the cart the fixture menu directly, so its view of the catalogue does not depend
        // on a menu request.
        m_cart->setCatalogueReader([] { return std::optional<QList<Product>>(fixtureMenu()); });
        // The loader is a coroutine lambda without captures. That matters, because a coroutine
        // does not keep its lambda alive, and captured values could be gone by the time it
        // resumes.
        m_offers = registry().put(
            std::make_unique<OffersController>(nullptr, OffersController::Durations {60ms},
                []() -> QCoro::Task<QList<Product>> { co_return fixtureMenu(); }),
            false);
        // The products load asynchronously. Waiting here means that tests start with a complete
        // catalogue behind the offers.
        QTRY_VERIFY(m_offers->productsLoaded());
        m_fx = std::make_unique<ScreenFixture>();
    }

    void cleanup()
    {
        // The screen goes first because its QML uses the controllers, then the controllers, and
        // last the server they send requests to.
        m_fx.reset();
        registry().reset();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        // Notices live in a process-wide object that a registry reset does not clear. Finishing
        // one can bring up the next, so the loop runs until none is left to disturb the following
        // test.
        while (notices().noticeVisible())
            notices().noticeFinished();
    }

    // Every kind of line, two tax groups and the money rows: "Total" is what the order charges.
    void filledCart()
    {
        fillCart();
        settle();
        // Two lines came from fillCart and the third from the analysis, so this also proves that
        // the reply was applied.
        QCOMPARE(m_cart->items().size(), 3);
        QVERIFY(openCart());

        QCOMPARE(textOf(QStringLiteral("lineName"), line(0)), QStringLiteral("Paneer Pizza"));
        QCOMPARE(textOf(QStringLiteral("lineQuantity"), line(0)), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("lineTotal"), line(0)), rupees(420));
        QStringList summary;
        // The lookup returns summary rows from the whole window, so they are narrowed to those
        // visible inside the first line.
        for (QQuickItem *row : m_fx->items(QStringLiteral("summaryRow"))) {
            if (row->isVisible() && line(0)->isAncestorOf(row))
                summary << row->property("text").toString();
        }
        QCOMPARE(summary,
            (QStringList {
                QStringLiteral("\u2022 Size: Large"), QStringLiteral("\u2022 Extra Cheese")}));
        // Absence is asked of m_fx directly: shown would wait its full five seconds for an item
        // that is not supposed to come.
        QVERIFY(!m_fx->item(line(0), QStringLiteral("freeItemTag"), true));
        QVERIFY(!m_fx->item(line(0), QStringLiteral("weightChip"), true));

        // The weight is held as 0.5 kg and shown in grams below one kilogram. The line total is
        // 0.5 times 600, that is 300.
        QCOMPARE(textOf(QStringLiteral("weightChipText"), line(1)), QStringLiteral("500 g"));
        QCOMPARE(textOf(QStringLiteral("lineTotal"), line(1)), rupees(300));

        QCOMPARE(textOf(QStringLiteral("lineName"), line(2)), QStringLiteral("Masala Chai"));
        QVERIFY(shown(QStringLiteral("freeItemTag"), line(2)));
        QCOMPARE(textOf(QStringLiteral("lineTotal"), line(2)), rupees(0));

        // Inclusive 5 % on 420 (CGST and SGST 10.00 each), exclusive 18 % on 300 (27.00 each).
        QCOMPARE(m_cart->payableTotal(), 774.0);
        QCOMPARE(pricing(),
            (QStringList {QStringLiteral("Subtotal=") + rupees(720),
                QStringLiteral("Tea Time=- ") + rupees(0),
                QStringLiteral("CGST (2.5%)=") + rupees(10),
                QStringLiteral("SGST (2.5%)=") + rupees(10),
                QStringLiteral("CGST (9%)=") + rupees(27),
                QStringLiteral("SGST (9%)=") + rupees(27),
                QStringLiteral("Total Tax=") + rupees(74), QStringLiteral("---"),
                QStringLiteral("Total=") + rupees(774)}));
        // Offers are there to apply: the badge carries its dot.
        QVERIFY(shown(QStringLiteral("offersDot")));
    }

    // Minus, plus (directly, and through "Repeat Same"), remove; a free line's buttons do
    // nothing.
    void quantityAndRemoval()
    {
        fillCart();
        settle();
        QVERIFY(openCart());

        // The weighed line goes up without a question. Its chip shows quantity times weight, so 2
        // times 0.5 kg reads "1 kg".
        QVERIFY(tap(QStringLiteral("linePlus"), line(1)));
        QTRY_COMPARE(m_cart->items().at(1).quantity, 2);
        QTRY_COMPARE(textOf(QStringLiteral("weightChipText"), line(1)), QStringLiteral("1 kg"));
        QVERIFY(!m_fx->item(QStringLiteral("CustomizationRepeatDialog"), true));

        // The pizza has customizations, so plus opens the repeat dialog first, and the quantity
        // becomes 3 after "Repeat Same" is chosen.
        QVERIFY(tap(QStringLiteral("linePlus"), line(0)));
        QVERIFY(tap(QStringLiteral("repeatSame")));
        QTRY_COMPARE(m_cart->items().at(0).quantity, 3);
        QTRY_VERIFY(!m_fx->item(QStringLiteral("CustomizationRepeatDialog"), true));
        QTRY_COMPARE(textOf(QStringLiteral("lineQuantity"), line(0)), QStringLiteral("3"));

        QVERIFY(tap(QStringLiteral("lineMinus"), line(0)));
        QTRY_COMPARE(m_cart->items().at(0).quantity, 2);
        settle();

        // The free line (back after the analysis) keeps its quantity whatever is tapped.
        QTRY_COMPARE(m_cart->items().size(), 3);
        QVERIFY(tap(QStringLiteral("linePlus"), line(2)));
        QVERIFY(tap(QStringLiteral("lineMinus"), line(2)));
        QCOMPARE(m_cart->items().at(2).quantity, 1);

        QVERIFY(tap(QStringLiteral("lineRemove"), line(1)));
        // Searches by id and not by row, because the free line may move up into the row that the
        // cashews leave.
        QTRY_VERIFY(std::none_of(m_cart->items().begin(), m_cart->items().end(),
            [](const CartItem &item) { return item.id == QLatin1String("12"); }));
        settle();
        // The pizza and the free line remain, and the free line now answers to row 1.
        QTRY_COMPARE(m_cart->items().size(), 2);
        QCOMPARE(textOf(QStringLiteral("lineName"), line(1)), QStringLiteral("Masala Chai"));
    }

    // The weight dialog opens in grams, takes a typed weight and hands it back in kilograms.
    void weightRoundTrip()
    {
        fillCart();
        settle();
        QVERIFY(openCart());
        QVERIFY(tap(QStringLiteral("weightChip"), line(1)));
        QQuickItem *dialog = shown(QStringLiteral("WeightEditDialog"));
        QVERIFY(dialog);
        // The cart's 0.5 kg arrives in the field as 500, while the price shown beside it stays the
        // one for a full kilogram.
        QCOMPARE(textOf(QStringLiteral("weightField"), dialog), QStringLiteral("500"));
        QCOMPARE(textOf(QStringLiteral("weightPrice"), dialog), QStringLiteral("\u20B9600"));
        QVERIFY(tap(QStringLiteral("weightField"), dialog));
        // Selects the present text so that the typed characters replace it instead of being added
        // to "500".
        QTest::keyClick(m_fx->window(), Qt::Key_A, Qt::ControlModifier);
        // The field drops the letter and the minus sign while typing, which leaves 750. The total
        // follows without a save: 0.75 times 600 is 450.
        type(QStringLiteral("7x5-0"));
        QCOMPARE(textOf(QStringLiteral("weightField"), dialog), QStringLiteral("750"));
        QCOMPARE(textOf(QStringLiteral("weightTotal"), dialog), QStringLiteral("\u20B9450"));

        // Nothing readable: "Update" is off.
        QTest::keyClick(m_fx->window(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral(".."));
        QTRY_VERIFY(!shown(QStringLiteral("weightUpdate"), dialog)->isEnabled());
        QTest::keyClick(m_fx->window(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("750"));
        QTRY_VERIFY(shown(QStringLiteral("weightUpdate"), dialog)->isEnabled());

        QVERIFY(tap(QStringLiteral("weightUpdate"), dialog));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("WeightEditDialog"), true));
        // The map holds kilograms, so 750 g has to come back as 0.75. That value and 450 are exact
        // in a double, which makes the plain comparison of the optional below sound.
        QTRY_COMPARE(m_cart->items().at(1).customizations["weight"].get<double>(), 0.75);
        QCOMPARE(m_cart->items().at(1).weightedPrice, std::optional<double>(450.0));
        QTRY_COMPARE(textOf(QStringLiteral("weightChipText"), line(1)), QStringLiteral("750 g"));

        // Cancel changes nothing.
        QVERIFY(tap(QStringLiteral("weightChip"), line(1)));
        // Looked up afresh, because the earlier pointer belongs to the dialog that has been
        // closed.
        dialog = shown(QStringLiteral("WeightEditDialog"));
        QVERIFY(tap(QStringLiteral("weightCancel"), dialog));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("WeightEditDialog"), true));
        QCOMPARE(m_cart->items().at(1).customizations["weight"].get<double>(), 0.75);
    }

    // The line's instruction is stored trimmed in its map, without a save of the cart; the
    // order's instruction follows every keystroke.
    void instructions()
    {
        fillCart();
        settle();
        QVERIFY(openCart());
        QCOMPARE(textOf(QStringLiteral("instructionText"), line(0)),
            QStringLiteral("Add cooking instructions"));
        QVERIFY(tap(QStringLiteral("instructionLink"), line(0)));
        QQuickItem *dialog = shown(QStringLiteral("CartInstructionDialog"));
        QVERIFY(dialog);
        // There is no tap on the field before typing, so this relies on the dialog giving its
        // field the focus when it opens.
        type(QStringLiteral("  no onions  "));
        QVERIFY(tap(QStringLiteral("instructionSave"), dialog));
        // Reading with a default yields an empty string while the key is missing, so the polling
        // can go on until the save has reached the line.
        QTRY_COMPARE(m_cart->items().at(0).customizations.value("instruction", std::string()),
            std::string("no onions"));
        QTRY_COMPARE(
            textOf(QStringLiteral("instructionText"), line(0)), QStringLiteral("no onions"));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("CartInstructionDialog"), true));

        // This field has no save step: the controller holds the text as soon as the last key has
        // been sent, hence the comparison without a wait.
        QVERIFY(tap(QStringLiteral("orderInstructionField")));
        type(QStringLiteral("mild"));
        QCOMPARE(m_cart->cookingInstruction(), QStringLiteral("mild"));
    }

    // The offers panel: its sections, applying the best offer, and the coupon entry.
    void offersPanelAndCoupon()
    {
        // The id 9 comes back in the name of the applied card, and the 50 in the money rows after
        // the panel is closed.
        m_office->setJson("POST", "/cart/offers/validate-coupon", 200,
            Json {{"status", true}, {"message", "ok"},
                {"data",
                    {{"id", 9}, {"name", "SAVE50"}, {"type", "fixed_amount"},
                        {"discount_amount", 50}}}});
        fillCart();
        settle();
        QVERIFY(openCart());
        // Starts listening before the panel opens and finishes each notice as it appears, so a
        // notice does not stay over the controls tapped next.
        NoticeLog log;
        QVERIFY(tap(QStringLiteral("cartOffersButton")));
        QQuickItem *panel = shown(QStringLiteral("OffersPanel"));
        QVERIFY(panel);
        QCOMPARE(textOf(QStringLiteral("offersStatus"), panel), QStringLiteral("1 offer applied"));
        QVERIFY(shown(QStringLiteral("offerCard_applied_2"), panel));
        QVERIFY(shown(QStringLiteral("offerCard_best_1"), panel));
        // Two types among the available offers: each has its sub-heading.
        QVERIFY(shown(QStringLiteral("offerHeading_Percentage Discounts"), panel));
        QVERIFY(shown(QStringLiteral("offerHeading_Combo Offers"), panel));
        QVERIFY(shown(QStringLiteral("recommendation"), panel));

        // A code of blanks sends nothing and stays in the field.
        QVERIFY(tap(QStringLiteral("couponField"), panel));
        type(QStringLiteral("   "));
        QVERIFY(tap(QStringLiteral("couponApply"), panel));
        // Had it sent one, the request below would not be the first and only one.
        QVERIFY(m_office->requestsTo("/cart/offers/validate-coupon").empty());
        QCOMPARE(textOf(QStringLiteral("couponField"), panel), QStringLiteral("   "));

        QVERIFY(tap(QStringLiteral("couponField"), panel));
        QTest::keyClick(m_fx->window(), Qt::Key_A, Qt::ControlModifier);
        // The blanks around the code are trimmed before it is sent, but its lower case is kept.
        // The name shown later, "SAVE50", comes from the reply and not from the field.
        type(QStringLiteral(" save50 "));
        QVERIFY(tap(QStringLiteral("couponApply"), panel));
        // The field empties on the tap itself, before the reply has been waited for.
        QCOMPARE(textOf(QStringLiteral("couponField"), panel), QString());
        QTRY_COMPARE(m_office->requestsTo("/cart/offers/validate-coupon").size(), std::size_t(1));
        const Json body
            = Json::parse(m_office->requestsTo("/cart/offers/validate-coupon").front().body);
        QCOMPARE(body["coupon_code"].get<std::string>(), std::string("save50"));
        // The applied offers are now 2, from the analysis, and 9, from the coupon. Applying offer
        // 1 below makes three.
        QTRY_COMPARE(m_offers->appliedOffers().size(), 2);
        QTRY_VERIFY(log.titles.contains(QStringLiteral("Coupon Applied!")));
        QTRY_COMPARE(
            textOf(QStringLiteral("offersStatus"), panel), QStringLiteral("2 offers applied"));
        QVERIFY(shown(QStringLiteral("offerCard_applied_9"), panel));

        // The best offer applied from its card leaves its section.
        QVERIFY(
            tap(QStringLiteral("applyOffer"), shown(QStringLiteral("offerCard_best_1"), panel)));
        QTRY_COMPARE(m_offers->appliedOffers().size(), 3);
        QTRY_VERIFY(!m_fx->item(panel, QStringLiteral("offerCard_best_1"), true));
        QVERIFY(shown(QStringLiteral("appliedType_Fixed Amount Discounts"), panel));

        QVERIFY(tap(QStringLiteral("offersClose"), panel));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("OffersPanel"), true));
        // The page's money follows: both discounts, struck amount and the savings band.
        QTRY_COMPARE(pricing().mid(1, 3),
            (QStringList {QStringLiteral("Tea Time=- ") + rupees(0),
                QStringLiteral("SAVE50=- ") + rupees(50),
                QStringLiteral("Flat 10% Off=- ") + rupees(40)}));
        // 774 less 50 and 40 leaves 684, with the old total struck beside it. The savings band
        // adds up the same two discounts to 90.
        QVERIFY(pricing().contains(
            QStringLiteral("Total=") + rupees(684) + QLatin1Char('~') + rupees(774)));
        QVERIFY(pricing().contains(QStringLiteral("You saved ") + rupees(90)));
    }

    // The panel's states: an analysis that fails shows the error with "Try Again", which
    // analyses again; an empty answer shows the empty state.
    void panelStates()
    {
        // Replaces the reply before the cart is filled, so the very first analysis fails. settle
        // still returns, because a failed analysis also ends the loading.
        m_office->setJson("POST", "/cart/analyze", 500, Json {{"message", "down"}});
        fillCart();
        settle();
        QVERIFY(openCart());
        QVERIFY(tap(QStringLiteral("cartOffersButton")));
        QQuickItem *panel = shown(QStringLiteral("OffersPanel"));
        QVERIFY(shown(QStringLiteral("offersErrorTitle"), panel));
        QCOMPARE(textOf(QStringLiteral("offersError"), panel),
            QStringLiteral("Failed to analyze cart for offers"));
        QCOMPARE(textOf(QStringLiteral("offersStatus"), panel), QStringLiteral("No active offers"));

        kiosktest::ScriptedReply slow = kiosktest::FakeBackoffice::json(
            200, Json {{"status", true}, {"data", Json::object()}});
        // The delay holds the loading state long enough to be seen. The two checks after the tap
        // must run within it, while the check for the empty state waits it out.
        slow.delay = 400ms;
        m_office->setReply("POST", "/cart/analyze", slow);
        QVERIFY(tap(QStringLiteral("offersRetry"), panel));
        QVERIFY(shown(QStringLiteral("offersLoading"), panel));
        QVERIFY(!shown(QStringLiteral("couponApply"), panel)->isEnabled());
        QVERIFY(shown(QStringLiteral("offersEmpty"), panel));
        QVERIFY(shown(QStringLiteral("couponApply"), panel)->isEnabled());
    }

    // Every text of the cart page and of the offers panel in each of its states reads at 4.5:1
    // on its ground in the theme's faces and sizes, and every control is large enough to touch,
    // in both orientations.
    void cartAndOffersRead_data()
    {
        // Both sizes run the same checks, since a layout that fits the tall window can still
        // shrink or cover controls in the wide one.
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait") << QSize(1080, 1920);
        QTest::newRow("landscape") << QSize(1920, 1080);
    }

    void cartAndOffersRead()
    {
        QFETCH(QSize, size);
        fillCart();
        settle();
        m_fx->openApp(QStringLiteral("/cart"), {}, size);
        QQuickWindow *window = m_fx->window();
        QVERIFY(shown(QStringLiteral("cartLine_0")));
        QVERIFY(kiosktest::waitUntilStill(window));
        // The count must be above zero, so a check that found nothing to measure does not pass.
        QVERIFY(
            kiosktest::checkScreen(window->contentItem(), Qt::white, QStringLiteral("cart")) > 0);
        // A failure recorded inside checkScreen does not leave this function by itself. Stopping
        // here keeps one bad state from adding failures for the states after it.
        if (QTest::currentTestFailed())
            return;

        // The sections: applied, best and available cards, sub-headings, recommendations and
        // the applied types, measured from the top of the list and again from its end.
        QVERIFY(tap(QStringLiteral("cartOffersButton")));
        QQuickItem *panel = shown(QStringLiteral("OffersPanel"));
        QVERIFY(panel);
        QVERIFY(shown(QStringLiteral("offerCard_best_1"), panel));
        QVERIFY(kiosktest::waitUntilStill(window));
        QVERIFY(kiosktest::checkScreen(panel, Qt::white, QStringLiteral("offers")) > 0);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *sections = shown(QStringLiteral("offersSections"), panel);
        QVERIFY(sections);
        // Scrolls to the end of the list. The lower bound of 0 covers a list shorter than its
        // view: a content height of 900 in a view of 1200 gives 0 and not -300.
        sections->setProperty("contentY",
            std::max(0.0, sections->property("contentHeight").toDouble() - sections->height()));
        QVERIFY(kiosktest::waitUntilStill(window));
        QVERIFY(kiosktest::checkScreen(panel, Qt::white, QStringLiteral("offers, end")) > 0);
        if (QTest::currentTestFailed())
            return;

        // The error, loading and empty states.
        m_office->setJson("POST", "/cart/analyze", 500, Json {{"message", "down"}});
        // Starts the analysis directly, without a tap and without waiting for it; the appearance
        // of the retry button shows that it has failed.
        runInBackground(m_offers->analyzeCart());
        QVERIFY(shown(QStringLiteral("offersRetry"), panel));
        QVERIFY(kiosktest::waitUntilStill(window));
        QVERIFY(kiosktest::checkScreen(panel, Qt::white, QStringLiteral("offers error")) > 0);
        if (QTest::currentTestFailed())
            return;
        kiosktest::ScriptedReply slow = kiosktest::FakeBackoffice::json(
            200, Json {{"status", true}, {"data", Json::object()}});
        slow.delay = 400ms;
        m_office->setReply("POST", "/cart/analyze", slow);
        QVERIFY(tap(QStringLiteral("offersRetry"), panel));
        QVERIFY(shown(QStringLiteral("offersLoadingText"), panel));
        // Measured without waiting for the window to stand still, because the delayed reply ends
        // this state after 400 ms.
        QVERIFY(kiosktest::checkScreen(panel, Qt::white, QStringLiteral("offers loading")) > 0);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shown(QStringLiteral("offersEmpty"), panel));
        QVERIFY(kiosktest::waitUntilStill(window));
        QVERIFY(kiosktest::checkScreen(panel, Qt::white, QStringLiteral("offers empty")) > 0);
    }

    // The clear-cart confirmation: "Cancel" keeps everything, "Clear All" empties the cart and
    // the page shows its empty view without actions.
    void clearCart()
    {
        fillCart();
        settle();
        // Set before the page opens, so that the cancelled and the confirmed dialog can both be
        // checked against it.
        m_cart->setCookingInstruction(QStringLiteral("mild"));
        QVERIFY(openCart());
        QVERIFY(tap(QStringLiteral("cartEmptyButton")));
        QVERIFY(tap(QStringLiteral("clearCartCancel"),
            shown(QStringLiteral("ClearCartConfirmationScreen"))));
        QTRY_VERIFY(!m_fx->item(QStringLiteral("ClearCartConfirmationScreen"), true));
        QCOMPARE(m_cart->items().size(), 3);
        QCOMPARE(m_cart->cookingInstruction(), QStringLiteral("mild"));

        QVERIFY(tap(QStringLiteral("cartEmptyButton")));
        QVERIFY(tap(QStringLiteral("clearCartConfirm"),
            shown(QStringLiteral("ClearCartConfirmationScreen"))));
        QTRY_VERIFY(m_cart->items().isEmpty());
        QVERIFY(shown(QStringLiteral("cartEmptyView")));
        QVERIFY(!m_fx->item(QStringLiteral("cartActions"), true));
        // Clearing reaches beyond the lines: the order's instruction and the applied offers go as
        // well, so nothing carries over to the next order.
        QCOMPARE(m_cart->cookingInstruction(), QString());
        QVERIFY(m_offers->appliedOffers().isEmpty());
    }

    void checkoutGoesToPayment()
    {
        fillCart();
        settle();
        QVERIFY(openCart());
        QVERIFY(tap(QStringLiteral("proceedToCheckout")));
        // Polled, because the route may change some time after the tap has been delivered.
        QTRY_COMPARE(m_fx->route(), QStringLiteral("/payment"));
    }

    // The checkout line and the contact block as checkout places them.
    void checkoutLineAndContact()
    {
        fillCart();
        settle();
        QString error;
        // Builds the two components in a column of fixed width, without the page around them. The
        // row property picks the cart line, and a QML error lands in error, so that it is printed
        // when the check below fails.
        auto made = m_fx->overlay(R"(
            import QtQuick
            import Corvanta
            Column {
                width: 800
                CartItemsViewScreen { width: parent.width; row: 0 }
                CartItemsViewScreen { width: parent.width; row: 1 }
                ContactInformationWidget { width: parent.width }
            })",
            &error);
        QVERIFY2(made, qPrintable(error));
        QQuickItem *pizza = shown(QStringLiteral("checkoutLine_0"));
        QCOMPARE(textOf(QStringLiteral("checkoutLineQuantity"), pizza), QStringLiteral("\u00D72"));
        QCOMPARE(textOf(QStringLiteral("checkoutLineTotal"), pizza), rupees(420));
        QStringList rows;
        for (QQuickItem *row : m_fx->items(QStringLiteral("summaryRow"))) {
            if (shown(QStringLiteral("checkoutLine_1"))->isAncestorOf(row))
                rows << row->property("text").toString();
        }
        // Here the weight appears among the summary rows, as number and unit, whereas the cart
        // page shows it in a chip.
        QCOMPARE(rows,
            (QStringList {QStringLiteral("\u2022 0.5 Weight"), QStringLiteral("\u2022 Unit: kg")}));

        QCOMPARE(textOf(QStringLiteral("contactRequirement")), QStringLiteral("( OPTIONAL )"));
        QVERIFY(tap(QStringLiteral("contactPhoneField")));
        type(QStringLiteral(" 98765x43210"));
        auto *contact = registry().find<ContactController>();
        // The controller keeps the text as it was typed, with the leading blank and the letter;
        // this field does not filter as the weight field does.
        QCOMPARE(contact->mobileNumber(), QStringLiteral(" 98765x43210"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included after it,
// or the meta-object code would not be linked in.
QTEST_MAIN(TestCartScreen)
#include "tst_cart_screen.moc"
