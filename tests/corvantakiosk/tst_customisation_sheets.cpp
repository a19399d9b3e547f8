/*
 * Tests the three sheets that turn a product into a cart line, the customisation sheet, the combo
 * picker and the weighed panel, together with the stock dialog they can open. Products are written
 * as JSON and read through Product::fromJson, the page is loaded and given its state object, rows
 * are tapped by name, and the result is read from the page, the state, the cart or the requests
 * the fake server received. An add that needs a stock check ends later, so those tests wait on a
 * signal. Settings, notices and store information are shared by the process, which is why each
 * test sets them up and clears them again.
 */
#include "corvantakiosk/core/config/app_config.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/customise/combo_sheet_state.h"
#include "corvantakiosk/views/customise/customization_sheet_state.h"
#include "corvantakiosk/views/customise/inventory_error_view.h"
#include "corvantakiosk/views/customise/sheet_cart.h"
#include "corvantakiosk/views/customise/weight_panel_state.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/notices.h"
#include "support/fake_backoffice.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include "core_package/json/json.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace corvanta;
using core::json::Json;
using namespace std::chrono_literals;

// Json values compared, the actual one shown when they differ.
#define COMPARE_JSON(actual, expected)                                                             \
    QVERIFY2(Json(actual) == Json(expected), qPrintable(core::json::dump(Json(actual))))

namespace {

// Goes through the same reading as a menu item, so the samples below also exercise how prices,
// sizes and groups are read from JSON.
Product productFrom(const char *json)
{
    return Product::fromJson(Json::parse(json));
}

// A pizza of the sample's kind: sizes, an optional crust, toppings, an extra and an add-on.
const char *kPizza = R"({"id": "301", "name": "Margherita", "flat_price": "300", "category_id": 3,
    "allow_half_half": true, "track_inventory": true,
    "variations": {
      "Size": [{"id": 11, "name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
               {"id": 12, "name": "Large", "price": 100, "item_attribute": {"name": "Size"}}],
      "Crust": [{"id": 13, "name": "Thin", "price": 0, "item_attribute": {"name": "Crust"}},
                {"id": 14, "name": "Cheese burst", "price": "50", "item_attribute": {"name": "Crust"}}],
      "Toppings": [{"name": "Olives", "price": 40, "item_attribute": {"name": "Veg Toppings"}},
                   {"name": "Paneer", "price": 60, "online_price": "null", "item_attribute": {"name": "Veg Toppings"}}]},
    "extras": [{"name": "Dip", "convert_price": 20}],
    "addons": [{"addon_item_name": "Coke", "total_convert_price": 45, "variation_names": [{"name": "300 ml"}]}]})";

// The dearer partner for half and half: 380 + 120 = 500 in large, against 300 + 100 = 400 for the
// Margherita. Its size names must match those of the pizza, since a partner is offered by size.
const char *kFarmhouse
    = R"({"id": "302", "name": "Farmhouse", "flat_price": "380", "category_id": 3,
    "allow_half_half": true,
    "variations": {"Size": [{"name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
                            {"name": "Large", "price": 120, "item_attribute": {"name": "Size"}}]}})";

// Has no large size, so it can be a partner only while the pizza is small.
const char *kSmallOnly
    = R"({"id": "303", "name": "Mini Tikka", "flat_price": "250", "category_id": 3,
    "allow_half_half": true,
    "variations": {"Size": [{"name": "Small", "price": 0, "item_attribute": {"name": "Size"}}]}})";

// A bowl priced by its choices: a base to choose, toppings up to two.
const char *kBowl
    = R"({"id": "206", "name": "Build Your Bowl", "flat_price": "0", "price_by_choice": true,
    "track_inventory": false,
    "modifierGroups": [
      {"id": 1, "name": "Base", "is_required": 1, "min_selections": 1, "max_selections": 1,
       "modifiers": [{"name": "Rice", "convert_price": 120}, {"name": "Quinoa", "convert_price": "150"}]},
      {"id": 2, "name": "Toppings", "is_required": 0, "min_selections": 0, "max_selections": "2",
       "modifiers": [{"name": "Corn", "convert_price": 20}, {"name": "Beans", "convert_price": 25},
                     {"name": "Egg", "convert_price": 30}]}],
    "extras": [{"name": "Corn", "convert_price": 20, "modifier_group_id": 2}]})";

// Records what the sheets hand to the cart.
class RecordingCart : public SheetCart
{
public:
    // Gives the same count whatever product is asked for, so a test that changes the product's id
    // still gets the quantity it set.
    int itemQuantity(const QString &) const override { return inCart; }
    // Keeps the map and the price text and drops the product; the tests know which one they
    // opened.
    void addWithCustomizations(const Product &, const Json &map, const QString &price) override
    {
        customised.push_back({map, price});
    }
    // Kept apart from the customised lines, so a test can show that neither kind of add took
    // place.
    void addWeighed(const Product &, double weight, const std::optional<Json> &variant) override
    {
        weighed.push_back({weight, variant});
    }
    // Set by a test before the add to play a cart that already holds some of the product. It does
    // not grow when a line is recorded.
    int inCart = 0;
    // In the order of the adds: the customisation map, then the price as text.
    std::vector<std::pair<Json, QString>> customised;
    // The weight and, where there is one, the chosen variant.
    std::vector<std::pair<double, std::optional<Json>>> weighed;
};

} // namespace

// The helpers above the slots find items by object name and the slots are the tests. The framework
// calls initTestCase() once, and init() and cleanup() around each test and each of its data rows.
class TestCustomisationSheets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Loads one page at a time and finds and clicks its items. It outlives the local state objects
    // of the tests, so cleanup() unloads the page.
    ScreenFixture m_fx;
    // Made anew in init(), so the requests counted in a test are that test's own.
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;

    // Everything a sheet needs from outside. Without a cart it serves the tests that never get as
    // far as adding; without a menu there are no partners for the second half.
    CustomizationSheetState::Context context(const std::shared_ptr<SheetCart> &cart = {},
        QList<Product> menu = {}, const QString &rule = QStringLiteral("highest"))
    {
        CustomizationSheetState::Context c;
        c.cart = cart;
        // Captures the list by value, because the sheet calls this function long after context()
        // has returned.
        c.candidates = [menu] {
            return menu;
        };
        c.halfHalfRule = rule;
        return c;
    }

    // The page `file` showing `sheet`, in a tall view so that every row is on screen.
    QQuickItem *show(const QString &file, QObject *sheet, QSize size = QSize(900, 2400))
    {
        // Gives null when the page does not load, which the callers turn into a failure with
        // QVERIFY.
        QQuickItem *root = m_fx.load(file, size);
        if (root)
            root->setProperty("sheet", QVariant::fromValue(sheet));
        // Lets the page react to the new state before its items are read; without it a test could
        // look for rows that are not created yet.
        QCoreApplication::processEvents();
        return root;
    }

    QString textOf(const QString &name) const
    {
        // A missing item gives a text with its name instead of an early failure, so the comparison
        // in the test reports what was not found.
        QQuickItem *item = m_fx.item(name, true);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    QString lineOf(const QString &rowKey) const
    {
        // Many rows have an item called "textLine", so the search starts from the row and not from
        // the page.
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QQuickItem *line = row ? m_fx.item(row, QStringLiteral("textLine")) : nullptr;
        return line ? line->property("text").toString() : QStringLiteral("<none>");
    }

    void tap(const QString &name)
    {
        // Clicks the item like a customer would, so a disabled row gets the click too and the test
        // can show that it is ignored.
        QQuickItem *item = m_fx.item(name, true);
        // This check leaves only the helper, not the test that called it: the test is marked as
        // failed and its next lines still run.
        QVERIFY2(item, qPrintable(name));
        m_fx.click(item);
        // The click may add or remove rows, so the events are handled before the caller looks at
        // the page again.
        QCoreApplication::processEvents();
    }

    void tapClear(const QString &rowKey)
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QVERIFY2(row, qPrintable(rowKey));
        // The link is looked for inside its row and carries the row's key in its own name. It is
        // there only when the row has something to clear.
        QQuickItem *link = m_fx.item(row, QStringLiteral("clear_") + rowKey, true);
        QVERIFY2(link, qPrintable(rowKey));
        m_fx.click(link);
        QCoreApplication::processEvents();
    }

    QString price(const QString &rowKey) const
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QQuickItem *label = row ? m_fx.item(row, QStringLiteral("priceLabel")) : nullptr;
        return label ? label->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        // Prepares the process once, with a temporary directory that lives as long as the test
        // object.
        ScreenFixture::prepareProcess(m_dir);
        // A short deadline keeps the test with a silent server quick. Waits that rely on it must
        // be longer than this one second, such as the four seconds in
        // checkWithoutAYesAddsNothing().
        BackendHttp::setDurations({.requestDeadline = 1000ms});
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    void init()
    {
        // A fresh server comes first, because the address loaded below is this server's own and
        // the old one is gone.
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        // The outlet's data is found through the environment variable, so the tests need
        // KIOSK_SOURCE_DIR to point at the source tree.
        m_office->serveOutlet(qEnvironmentVariable("KIOSK_SOURCE_DIR")
            + QStringLiteral("/tools/sample_backoffice/data"));
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        // The branch set here is the "branch_id" of 1 that the stock check test expects to find in
        // the request.
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
    }

    void cleanup()
    {
        auto &notices = platform::Notices::instance();
        // Notices wait in line: finishing one can bring up the next, so this goes on until none is
        // visible. One left over would be read by the next test as its own message.
        while (notices.noticeVisible())
            notices.noticeFinished();
        // Dialogs are closed by id and without a result, so closing them cannot count as a tap on
        // "Add Available".
        for (int id : platform::Notices::instance().openDialogIds())
            platform::Notices::instance().closeDialog(id);
        // The page goes before the server, so nothing on it is left that could still ask a server
        // that no longer exists.
        m_fx.unload();
        m_office.reset();
        // Forgets the store, so that a test cannot pass thanks to information set for an earlier
        // one.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // The running price of the sheet's state over a series of choices.
    void pricing_data()
    {
        // Kept as text and parsed in the test, so every row starts from an untouched product.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("taps"); // row keys
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("total");

        // The first size, Small, is chosen on opening and has a price of 0, so the sheet opens at
        // the flat price.
        QTest::newRow("opens on the first size at the base")
            << kPizza << QStringList {} << "highest" << 300.0;
        // 300 + 100 for the size + 50 for the crust. The crust's price is sent as the text "50"
        // and the size's as a number; both must count.
        QTest::newRow("large and cheese burst")
            << kPizza << QStringList {"attr:Size:Large", "attr:Crust:Cheese burst"} << "highest"
            << 450.0;
        // 300 + 40 + 60 + 20 + 45 = 465. The paneer also has an "online_price" holding the text
        // "null", which must not replace its price of 60.
        QTest::newRow("toppings, extra and add-on")
            << kPizza
            << QStringList {"attr:Toppings:Olives", "attr:Toppings:Paneer", "extra:Dip",
                   "addon:0:Coke"}
            << "highest" << 465.0;
        // The large Margherita is 400 and the large Farmhouse 380 + 120 = 500; the rule takes the
        // dearer one for the whole pizza.
        QTest::newRow("half with the dearer partner, highest")
            << kPizza << QStringList {"attr:Size:Large", "half:302"} << "highest" << 500.0;
        // (400 + 500) / 2 = 450, and the crust's 50 comes on top in full. Halving or averaging the
        // crust would give 475, so the row pins down that extras are added after the rule.
        QTest::newRow("half with the dearer partner, average, then a crust")
            << kPizza << QStringList {"attr:Size:Large", "half:302", "attr:Crust:Cheese burst"}
            << "average" << 500.0;
        // The flat price is "0" and no option is chosen in advance, not even in the required Base
        // group.
        QTest::newRow("choice-priced bowl starts at nothing")
            << kBowl << QStringList {} << "highest" << 0.0;
        // Quinoa 150 + corn 20 + egg 30 = 200. Corn is listed both as a modifier and as an extra
        // tied to the same group, and it must be charged once.
        QTest::newRow("choice-priced bowl sums its choices")
            << kBowl
            << QStringList {"group:Base:Quinoa", "group:Toppings:Corn", "group:Toppings:Egg"}
            << "highest" << 200.0;
    }

    void pricing()
    {
        QFETCH(QString, product);
        QFETCH(QStringList, taps);
        QFETCH(QString, rule);
        QFETCH(double, total);
        CustomizationSheetState sheet(Product::fromJson(Json::parse(product.toStdString())),
            context({}, {productFrom(kFarmhouse), productFrom(kSmallOnly)}, rule));
        for (const QString &key : std::as_const(taps)) {
            // Partner rows exist only in half-and-half mode. Switching it on just before the
            // lookup also means the size tapped earlier is the one the partners are offered in.
            if (key.startsWith(QLatin1String("half:")))
                sheet.setHalfHalfMode(true);
            // Looked up anew each time, as a tap can insert or remove rows and make an earlier
            // index point at another choice.
            const int row = static_cast<SheetRowModel *>(sheet.rows())->indexOf(key);
            QVERIFY2(row >= 0, qPrintable(key));
            sheet.tap(row);
        }
        // QCOMPARE on doubles allows for rounding, except at zero, where the total has to be
        // exactly 0.
        QCOMPARE(sheet.totalPrice(), total);
    }

    // The sheet's page: defaults, price labels, the running price on the button, "Clear".
    void sheetShowsChoicesAndRunningPrice()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹300.00"));
        // Attribute options are labelled with the flat price included, 300 + 100 and 300 + 60,
        // whereas the add-on shows only what it costs itself.
        QCOMPARE(price("attr:Size:Large"), QStringLiteral("₹400.00"));
        QCOMPARE(price("attr:Toppings:Paneer"), QStringLiteral("₹360.00"));
        QCOMPARE(price("addon:0:Coke"), QStringLiteral("₹45.00"));
        // No crust is chosen on opening, so its section offers nothing to clear.
        QVERIFY(!m_fx.item(QStringLiteral("clear_attr:Crust"), true));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Cheese burst"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹450.00"));
        // Takes the crust back but not the size: 450 - 50 = 400.
        tapClear(QStringLiteral("attr:Crust"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
        // Clearing leaves the attribute in the selections with an empty text and does not remove
        // the key.
        COMPARE_JSON(sheet.selections()["Crust"], Json(""));
    }

    // The round "more" arrow over the bottom of the list takes the tap: the list scrolls on, and
    // the option drawn under the arrow stays as it was.
    void moreArrowLeavesTheOptionsAsTheyWere()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context());
        // A short sheet: the choices go on below it, so the arrow stands over an option.
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet, QSize(900, 900)));
        QQuickItem *more = m_fx.item(QStringLiteral("sheetScrollMore"), true);
        QVERIFY(more);
        // Taken in scene coordinates, since the arrow and the rows have different parents.
        const QPointF arrow = more->mapToScene(QPointF(more->width() / 2, more->height() / 2));
        // Searches the whole tree for a visible option row whose area contains the arrow's centre.
        // The type is written out as std::function so that the lambda can pass itself to any_of.
        const std::function<bool(QQuickItem *)> optionUnder = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QStringLiteral("row_attr:")) && item->isVisible()
                && item->mapRectToScene(item->boundingRect()).contains(arrow))
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), optionUnder);
        };
        // Makes sure that the layout really puts an option beneath the arrow; otherwise the test
        // would pass without trying anything.
        QVERIFY(optionUnder(m_fx.window()->contentItem()));
        // A copy of the rows from before the clicks, with their chosen state, to compare with the
        // rows afterwards.
        const auto rows = sheet.rows()->rows();
        const double price = sheet.totalPrice();
        QQuickItem *scroll = m_fx.item(QStringLiteral("sheetScroll"));
        QVERIFY(scroll);
        // Stops early when the arrow hides at the end of the list, as there is nothing left to
        // click then.
        for (int tapCount = 0; tapCount < 2 && more->isVisible(); ++tapCount) {
            const qreal from = scroll->property("contentY").toReal();
            m_fx.click(more);
            // Polls while events run, because the list may move with an animation and have the old
            // position right after the click.
            QTRY_VERIFY(scroll->property("contentY").toReal() > from);
        }
        QCOMPARE(sheet.rows()->rows(), rows);
        QCOMPARE(sheet.totalPrice(), price);
    }

    // A group at its maximum disables its other rows; the unmet choice keeps the add disabled.
    void modifierGroupsHoldTheirLimits()
    {
        CustomizationSheetState sheet(productFrom(kBowl), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // Both texts come from the required Base group, which has no choice yet; the optional
        // toppings are not mentioned.
        QCOMPARE(textOf("unmetMessage"), QStringLiteral("Please choose: Base"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Select an option"));
        QVERIFY(!m_fx.item(QStringLiteral("sheetAdd"))->isEnabled());
        // The rule line is looked for inside the Base header, as the toppings group has a header
        // of its own.
        QQuickItem *rule
            = m_fx.item(m_fx.item(QStringLiteral("row_group:Base")), QStringLiteral("ruleLine"));
        QCOMPARE(
            rule->property("text").toString(), QStringLiteral("* Required - Choose one option"));
        tap(QStringLiteral("row_group:Base:Rice"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹120.00"));
        tap(QStringLiteral("row_group:Toppings:Corn"));
        tap(QStringLiteral("row_group:Toppings:Beans"));
        // Corn and beans fill the group, whose maximum is sent as the text "2" and must still be
        // read as a number.
        QQuickItem *egg = m_fx.item(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(egg->opacity(), 0.5);
        // The click lands on a disabled row and is ignored. The three extras are rice, corn and
        // beans, at 120 + 20 + 25 = 165.
        tap(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(sheet.extras().size(), 3);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹165.00"));
        // Untapping a chosen row must stay possible in a full group, or the customer could never
        // change their mind.
        tap(QStringLiteral("row_group:Toppings:Beans"));
        tap(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(sheet.extras(),
            QStringList({"modifier_Base:Rice", "modifier_Toppings:Corn", "modifier_Toppings:Egg"}));
    }

    // Half and half: the second half is chosen from the candidates in the size, and dropped
    // when the size changes to one it has no price in.
    void halfAndHalfPartnerFollowsTheSize()
    {
        // The menu offered holds a partner in small only, one in both sizes and the pizza itself.
        CustomizationSheetState sheet(productFrom(kPizza),
            context({}, {productFrom(kSmallOnly), productFrom(kFarmhouse), productFrom(kPizza)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("tileHalf"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: choose one below"));
        QVERIFY(m_fx.item(QStringLiteral("row_half:302"), true));
        tap(QStringLiteral("row_half:303"));
        QCOMPARE(sheet.secondHalf()->id, QStringLiteral("303"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: Mini Tikka"));
        // The small-only partner has no price in large, so it must leave both the choice and the
        // list. The mode itself stays on.
        tap(QStringLiteral("row_attr:Size:Large"));
        QVERIFY(!sheet.secondHalf());
        QVERIFY(!m_fx.item(QStringLiteral("row_half:303"), true));
        // The label tells what the pair would cost in the new size: the dearer of 400 and 500.
        QCOMPARE(price("half:302"), QStringLiteral("₹500.00"));
        // With no partner chosen the add ends in a notice before a cart is needed, so this sheet
        // can do without one.
        sheet.addToCart();
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please select the pizza for the other half."));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
    }

    // Prices given as text, missing or not numbers: the row shows what the choice adds to the
    // running price, and the line goes to the cart at the price on the button.
    void pricesThatDoNotRead_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("price"); // JSON; empty: no price at all
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("total");
        // "topping" and "loose" are the two forms of the label, with and without the flat price,
        // and "added" is what the total grows by.
        const struct
        {
            const char *name;
            const char *price;
            const char *topping; // flat price + the topping
            const char *loose; // extras and add-ons
            const char *added;
        } prices[] = {
            {"text", R"(" 45 ")", "₹345.00", "₹45.00", "45"},
            {"words", R"("forty")", "₹300.00", "₹0.00", "0"},
            {"missing", "", "₹300.00", "₹0.00", "0"},
            {"null", "null", "₹300.00", "₹0.00", "0"},
            {"true", "true", "₹300.00", "₹0.00", "0"},
            {"a list", "[45]", "₹300.00", "₹0.00", "0"},
            {"not finite", R"("1e999")", "₹300.00", "₹0.00", "0"},
        };
        // Seven kinds of price for three kinds of row, 21 rows in all, each named after both so
        // that a failure tells which pair broke.
        for (const auto &price : prices) {
            for (const char *row : {"attr:Toppings:Olives", "extra:Dip", "addon:0:Coke"}) {
                const bool topping = QByteArray(row).startsWith("attr");
                // 300 + 45 = 345 for the text with spaces around the number. For every other kind
                // the choice is still offered, adds 0 and leaves the total at 300.
                QTest::addRow("%s, %s", row, price.name)
                    << row << price.price << (topping ? price.topping : price.loose)
                    << QString::number(300 + QByteArray(price.added).toInt()) + ".00";
            }
        }
    }

    void pricesThatDoNotRead()
    {
        QFETCH(QString, row);
        QFETCH(QString, price);
        QFETCH(QString, label);
        QFETCH(QString, total);
        Json item = Json::parse(R"({"id": "320", "name": "Odd Pizza", "flat_price": "300",
            "track_inventory": false,
            "variations": {"Toppings": [{"name": "Olives", "item_attribute": {"name": "Veg Toppings"}}]},
            "extras": [{"name": "Dip"}], "addons": [{"addon_item_name": "Coke"}]})");
        // Refers to the option inside the item, so the price set below ends up in the product that
        // is read afterwards.
        Json &priced = row.startsWith(QLatin1String("attr")) ? item["variations"]["Toppings"][0]
            : row.startsWith(QLatin1String("extra"))         ? item["extras"][0]
                                                             : item["addons"][0];
        const char *key = row.startsWith(QLatin1String("attr")) ? "price"
            : row.startsWith(QLatin1String("extra"))            ? "convert_price"
                                                                : "total_convert_price";
        // Left out entirely for the "missing" row. An explicit null is a row of its own, because
        // the key is then present.
        if (!price.isEmpty())
            priced[key] = Json::parse(price.toStdString());
        auto cart = std::make_shared<RecordingCart>();
        // The product does not track its stock, so the add is recorded without a check and can be
        // examined right after the tap.
        CustomizationSheetState sheet(Product::fromJson(item), context(cart));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // Written with this because the fetched column of the same name hides the helper.
        QCOMPARE(this->price(row), label);
        tap(QStringLiteral("row_") + row);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹") + total);
        tap(QStringLiteral("sheetAdd"));
        QCOMPARE(cart->customised.size(), std::size_t(1));
        // The button, the price passed to the cart and the map's "totalPrice" must agree, or the
        // customer would pay something other than what was shown.
        QCOMPARE(cart->customised.at(0).second, total);
        COMPARE_JSON(cart->customised.at(0).first["totalPrice"], Json(total.toStdString()));
    }

    // Groups that cannot be met as sent (no options, a minimum above the maximum): the sheet
    // refuses the add with its notice and adds nothing. A product priced by its choices with a
    // required group without options is not priced by its choices at all.
    void groupsThatCannotBeMet_data()
    {
        QTest::addColumn<bool>("byChoice"); // "price_by_choice" as sent
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<bool>("choicePriced");
        QTest::addColumn<QString>("notice");
        // The words of the notice change with the minimum: "at least 1 Sauce" for one, "at least 2
        // from Sauce" for more.
        QTest::newRow("required, no options")
            << false
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 1, "modifiers": []})"
            << QStringList {} << false << "Please select at least 1 Sauce.";
        // The list of options is absent here and not just empty; the group must still count as
        // unmet.
        QTest::newRow("required, options missing")
            << false << R"({"name": "Sauce", "is_required": 1, "min_selections": 2})"
            << QStringList {} << false << "Please select at least 2 from Sauce.";
        // All three options are tapped, but the maximum of 2 ignores the third, so the count stays
        // below the minimum of 3. The group has no "is_required", and its minimum alone is enough
        // to block the add.
        QTest::newRow("minimum above the maximum")
            << false << R"({"name": "Sauce", "min_selections": 3, "max_selections": 2, "modifiers":
                   [{"name": "Mint"}, {"name": "Chilli"}, {"name": "Garlic"}]})"
            << QStringList {"group:Sauce:Mint", "group:Sauce:Chilli", "group:Sauce:Garlic"} << false
            << "Please select at least 3 from Sauce.";
        // The same conflict in a product priced by its choices. The group has options, so the
        // product keeps that way of pricing.
        QTest::newRow("priced by choice, minimum above the maximum")
            << true
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 3, "max_selections": "2",
                   "modifiers": [{"name": "Mint", "convert_price": 10}, {"name": "Chilli", "convert_price": 10},
                                 {"name": "Garlic", "convert_price": 10}]})"
            << QStringList {"group:Sauce:Mint", "group:Sauce:Chilli", "group:Sauce:Garlic"} << true
            << "Please select at least 3 from Sauce.";
        // Here the flag is sent as true but choicePriced() must be false, since nothing in the
        // required group could ever give a price.
        QTest::newRow("priced by choice, a required group without options")
            << true
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 1, "modifiers": []})"
            << QStringList {} << false << "Please select at least 1 Sauce.";
    }

    void groupsThatCannotBeMet()
    {
        QFETCH(bool, byChoice);
        QFETCH(QString, group);
        QFETCH(QStringList, taps);
        QFETCH(bool, choicePriced);
        QFETCH(QString, notice);
        Json item = Json::parse(R"({"id": "330", "name": "Odd Bowl", "flat_price": "0",
            "track_inventory": false, "modifierGroups": [
              {"id": 1, "name": "Base", "is_required": 1, "min_selections": 1, "max_selections": 1,
               "modifiers": [{"name": "Rice", "convert_price": 120}]}]})");
        item["price_by_choice"] = byChoice;
        // Gives a normal product a price of its own; one priced by its choices keeps the "0".
        if (!byChoice)
            item["flat_price"] = "200";
        item["modifierGroups"].push_back(Json::parse(group.toStdString()));
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(Product::fromJson(item), context(cart));
        // Read before any tap, since it follows from the product and not from what has been
        // chosen.
        QCOMPARE(sheet.choicePriced(), choicePriced);
        // Base is met first, which leaves the pushed group as the one reason for the notice.
        sheet.tap(sheet.rows()->indexOf(QStringLiteral("group:Base:Rice")));
        // The row must exist even when its tap is going to be ignored, as with the third option of
        // a group that holds two.
        for (const QString &key : std::as_const(taps)) {
            const int row = sheet.rows()->indexOf(key);
            QVERIFY2(row >= 0, qPrintable(key));
            sheet.tap(row);
        }
        sheet.addToCart();
        QCOMPARE(platform::Notices::instance().noticeMessage(), notice);
        QVERIFY(cart->customised.empty());
    }

    // A change that adds or drops rows in the middle of the sheet leaves the rows after it
    // working: each still taps its own choice, and the model reports every change in order.
    void rowsAfterAChangedSectionKeepTheirTaps()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context({}, {productFrom(kFarmhouse)}));
        // Attached before the page and before any change, so it checks each insertion and removal
        // against the rows it has seen, and reports a mismatch as a test failure.
        QAbstractItemModelTester tester(
            sheet.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // Adds the rows of the second half, which moves the rows below them. The Coke is tapped
        // right after to show that its row still means the Coke.
        tap(QStringLiteral("tileHalf"));
        tap(QStringLiteral("row_addon:0:Coke"));
        COMPARE_JSON(sheet.addons()[0]["addon_item_name"], Json("Coke"));
        tap(QStringLiteral("row_half:302"));
        tap(QStringLiteral("row_extra:Dip"));
        QCOMPARE(sheet.extras(), QStringList {QStringLiteral("Dip")});
        QCOMPARE(textOf("halfSummary"),
            QStringLiteral("1/2 Margherita + 1/2 Farmhouse\nYou pay the price of the more "
                           "expensive half."));
        // Removes those rows again. The dip was chosen in half mode, and the second tap on it has
        // to take that same choice back.
        tap(QStringLiteral("tileWhole"));
        tap(QStringLiteral("row_attr:Toppings:Olives"));
        tap(QStringLiteral("row_extra:Dip"));
        QVERIFY(sheet.extras().isEmpty());
        // The partner no longer counts: 300 + 40 for olives + 45 for the Coke, with the dip taken
        // off again.
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹385.00"));
        // Makes the same final choices directly, without half mode. Comparing all rows finds any
        // flag, price or leftover row that the detour might have caused.
        CustomizationSheetState fresh(productFrom(kPizza), context({}, {productFrom(kFarmhouse)}));
        fresh.tap(fresh.rows()->indexOf(QStringLiteral("attr:Toppings:Olives")));
        fresh.tap(fresh.rows()->indexOf(QStringLiteral("addon:0:Coke")));
        QCOMPARE(sheet.rows()->rows(), fresh.rows()->rows());
    }

    // The add: the map in the table's order, the stock check the back-office saw, the line.
    void customisedAddChecksStockAndAddsTheLine()
    {
        CartController cart(nullptr);
        // The cart already holds one of this pizza, which makes the quantity in the stock check 1
        // + 1 = 2.
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
        CustomizationSheetState sheet(
            productFrom(kPizza), context(SheetCart::over(&cart), {productFrom(kFarmhouse)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Thin"));
        // Paneer is tapped before olives although the product lists them the other way round; the
        // map keeps the order of the taps.
        tap(QStringLiteral("row_attr:Toppings:Paneer"));
        tap(QStringLiteral("row_attr:Toppings:Olives"));
        tap(QStringLiteral("tileHalf"));
        tap(QStringLiteral("row_half:302"));
        // Created before the button is tapped, so that the signal cannot come before anyone
        // listens.
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        tap(QStringLiteral("sheetAdd"));
        // The line is added after the server's answer, so the cart is not read until the sheet
        // reports that it is done.
        QVERIFY(finished.wait(3000));
        const auto sent = m_office->requestsTo("/cart/check-item");
        QCOMPARE(sent.size(), std::size_t(1));
        // Compared as values and not as text, so the order of the keys in the request does not
        // matter. The product's id is text in the menu but a number here.
        COMPARE_JSON(Json::parse(sent.at(0).body),
            Json::parse(
                R"({"item_id":301,"quantity":2,"branch_id":1,"variation_id":12,"customer_id":2})"));
        QCOMPARE(cart.items().size(), 2);
        const CartItem &line = cart.items().at(1);
        // Large 400 paired with the dearer Farmhouse (500), thin crust, paneer 60, olives 40.
        QCOMPARE(line.flatPrice, QStringLiteral("600.00"));
        QCOMPARE(core::json::dump(line.customizations),
            QStringLiteral(
                R"({"size":"Large","crust":"Thin","vegToppings":["Paneer","Olives"],)"
                R"("variation_id":13,"halfAndHalf":"1/2 Margherita + 1/2 Farmhouse",)"
                R"("halfHalf":{"product_id":"302","name":"Farmhouse"},"totalPrice":"600.00"})"));
    }

    // A refused check opens the dialog; "Add Available" adds only what the server allows
    // beyond the cart, and a check that cannot be made adds nothing.
    void refusedCheckOpensTheDialog_data()
    {
        // Replaces the pizza's own id, so one sheet can meet different answers from the sample
        // server.
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("inCart");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("requests");
        // Stock 2 with 2 in the cart: the refusal reports 2, nothing more can be added.
        QTest::newRow("nothing beyond the cart") << "604" << 2 << "Limited Stock" << 1;
        QTest::newRow("system error") << "105" << 0 << "Could not check availability" << 1;
        // An id that cannot be sent as a whole number ends in the same dialog as a failed check,
        // but with no request at all.
        QTest::newRow("not a whole id") << "x1" << 0 << "Could not check availability" << 0;
    }

    void refusedCheckOpensTheDialog()
    {
        QFETCH(QString, id);
        QFETCH(int, inCart);
        QFETCH(QString, title);
        QFETCH(int, requests);
        auto cart = std::make_shared<RecordingCart>();
        cart->inCart = inCart;
        Product product = productFrom(kPizza);
        product.id = id;
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        CustomizationSheetState sheet(product, context(cart));
        sheet.addToCart();
        // Polls the count and does not wait for the signal, because the dialog may already have
        // been asked for by the time this line runs.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(requests));
        // The third argument of the signal holds the page's properties. They are passed to a view
        // object here, which tells what the dialog would show without drawing it.
        const QVariantMap properties = opened.at(0).at(2).toMap();
        InventoryErrorView view;
        view.setData(properties.value("data").toMap());
        view.setProductName(properties.value("productName").toString());
        view.setHasAction(properties.value("hasAction").toBool());
        view.setActionAllowed(properties.value("actionAllowed").toBool());
        QCOMPARE(view.title(), title);
        QCOMPARE(opened.at(0).at(3).toBool(), false); // a tap outside does not close it
        QVERIFY(!view.addAvailableVisible());
        // Answers with "addAvailable" although that button is not offered. The sheet has to judge
        // for itself and still add nothing.
        notices.closeTop(QStringLiteral("addAvailable"));
        QCoreApplication::processEvents();
        QVERIFY(cart->customised.empty());
    }

    // "Add Available" from the sheet adds the configured unit when the server allows more
    // than the cart holds.
    void addAvailableAddsWhatIsAllowed()
    {
        // A 400 that carries a "data" map counts as a proper refusal with a quantity, not as a
        // failed check.
        m_office->setJson("POST", "/cart/check-item", 400,
            {{"status", false},
                {"data",
                    {{"can_add", false}, {"reason", "Only 3 left"}, {"available_quantity", 3}}}});
        auto cart = std::make_shared<RecordingCart>();
        // The server allows 3 and the cart holds 2, so there is room for 3 - 2 = 1, exactly the
        // one being configured.
        cart->inCart = 2;
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        CustomizationSheetState sheet(productFrom(kPizza), context(cart));
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        sheet.addToCart();
        QVERIFY(opened.wait(3000));
        QVERIFY(opened.at(0).at(2).toMap().value("actionAllowed").toBool());
        notices.closeTop(QStringLiteral("addAvailable"));
        // One line is added, as configured and at the sheet's own price of 300, and the sheet then
        // finishes once.
        QTRY_COMPARE(cart->customised.size(), std::size_t(1));
        QCOMPARE(cart->customised.at(0).second, QStringLiteral("300.00"));
        QCOMPARE(finished.size(), 1);
    }

    // The dialog's four cases, its hint and buttons, drawn by its page.
    void inventoryDialogCases_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint"); // empty: none
        QTest::addColumn<bool>("addAvailable");
        // "check_failed" comes before everything else: the quantity of 0 must not turn this into
        // "Out of Stock", and the technical reason is replaced by a plain request to try again.
        QTest::newRow("failed check")
            << R"({"can_add": false, "reason": "timeout", "inventory_available": false, "check_failed": true, "available_quantity": 0})"
            << false << "Could not check availability"
            << "Please try again in a moment, or ask the staff for help."
            << "" << false;
        // With the inventory available the refusal has some other cause, so the reason is shown
        // and the 4 in stock are not mentioned.
        QTest::newRow("cannot add with a reason")
            << R"({"can_add": false, "inventory_available": true, "reason": "Kitchen closed", "available_quantity": 4})"
            << false << "Cannot Add Item"
            << "Kitchen closed"
            << "" << false;
        // Neither "can_add" nor a reason is sent; the dialog then falls back to a general
        // sentence.
        QTest::newRow("cannot add without a reason")
            << R"({"inventory_available": true})" << false << "Cannot Add Item"
            << "Item cannot be added"
            << "" << false;
        // A quantity of one takes the singular "item" in both the message and the hint.
        QTest::newRow("limited, one")
            << R"({"can_add": false, "available_quantity": 1})" << false << "Limited Stock"
            << "Only 1 item available for Kaju Katli"
            << "You can add up to 1 item" << true;
        // Having an action that is not allowed hides the button but keeps the hint. In the row
        // above there is no action, and the button does show.
        QTest::newRow("limited, the opener may not add")
            << R"({"can_add": false, "available_quantity": 3})" << true << "Limited Stock"
            << "Only 3 items available for Kaju Katli"
            << "You can add up to 3 items" << false;
        QTest::newRow("out of stock")
            << R"({"can_add": false, "available_quantity": 0})" << false << "Out of Stock"
            << "Kaju Katli is currently out of stock"
            << "" << false;
    }

    void inventoryDialogCases()
    {
        QFETCH(QString, data);
        QFETCH(bool, hasAction);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        QFETCH(bool, addAvailable);
        QQuickItem *root = m_fx.load(QStringLiteral("views/cart/InventoryErrorDialog.qml"));
        QVERIFY(root);
        // The properties are set after loading, in the way an opener would fill them, so the page
        // has to follow changes and not only its first values.
        root->setProperty("productName", QStringLiteral("Kaju Katli"));
        root->setProperty("hasAction", hasAction);
        root->setProperty("actionAllowed", false);
        root->setProperty("data", QJsonDocument::fromJson(data.toUtf8()).toVariant());
        QCoreApplication::processEvents();
        QCOMPARE(textOf("inventoryTitle"), title);
        QCOMPARE(textOf("inventoryMessage"), message);
        // The hint has to be absent as an item, not merely empty, when there is nothing to say.
        QCOMPARE(m_fx.item(QStringLiteral("inventoryHint"), true) != nullptr, !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(textOf("inventoryHintText"), hint);
        QVERIFY(m_fx.item(QStringLiteral("inventoryCancel"), true));
        QCOMPARE(m_fx.item(QStringLiteral("inventoryAddAvailable"), true) != nullptr, addAvailable);
        // Every button stands inside the dialog's padding, whole.
        const qreal inset = root->property("padding").toReal() * root->property("fit").toReal();
        // "Add Available" is not there in every case, so a missing button is skipped; its presence
        // was checked above.
        for (const char *name : {"inventoryCancel", "inventoryAddAvailable"}) {
            QQuickItem *button = m_fx.item(QString::fromLatin1(name), true);
            if (!button)
                continue;
            // Measured in the coordinates of the dialog, with half a pixel of tolerance for
            // rounding when the dialog is scaled.
            const QRectF box = button->mapRectToItem(root, button->boundingRect());
            QVERIFY2(
                box.left() >= inset - 0.5 && box.right() <= root->implicitWidth() - inset + 0.5,
                name);
        }
    }

    // The combo picker: count lines, toggling at the limits, the result and its price.
    void comboPicksAndPrice()
    {
        const Product meal
            = productFrom(R"({"id": "502", "name": "Family Feast", "flat_price": "899",
            "is_combo": true, "combo_groups": [
              {"id": 1, "name": "Mains", "is_required": true, "min_select": 2, "max_select": 2,
               "options": [{"item_id": 201, "item_name": "Butter Chicken"}, {"item_id": 202, "item_name": "Dal"},
                           {"item_id": 203, "item_name": "Paneer"}]},
              {"id": 2, "name": "Starters", "min_select": 1, "max_select": 3,
               "options": [{"item_id": 101, "item_name": "Tikka", "display_label": "Paneer Tikka",
                            "variation_name": "Half", "extra_price": "20", "quantity": 2},
                           {"item_id": 102, "item_name": "Fries", "display_label": ""}]},
              {"id": 3, "name": "Drinks"}]})");
        // The base price is passed in separately, and the extras of the chosen options are added
        // to it.
        ComboSheetState sheet(meal, 899.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Complete Your Selection"));
        // Each group header has its own count line, so it is searched for within the row. Groups
        // are keyed by position from 0, not by the id in the JSON.
        auto countLine = [&](const char *key) {
            return m_fx.item(m_fx.item(QString::fromLatin1(key)), QStringLiteral("countLine"))
                ->property("text")
                .toString();
        };
        // With an equal minimum and maximum the line names one number; with a range it gives both
        // ends and the current count.
        QCOMPARE(countLine("row_group:0"), QStringLiteral("Select 2"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (0 selected)"));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        tap(QStringLiteral("row_group:0:2")); // the group is full
        tap(QStringLiteral("row_group:1:0"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (1 selected)"));
        QVERIFY(!sheet.allValid()); // drinks has no options and needs one
        // The extra is charged per piece: 899 + 2 x 20 = 939. The two mains have no extra price
        // and add nothing.
        QCOMPARE(sheet.unitPrice(), 939.0);
        const Json result = sheet.result();
        // Two mains, although three were tapped: a group that is full ignores the tap and does not
        // swap an earlier choice.
        QCOMPARE(result[0]["selections"].size(), std::size_t(2));
        // The name in the result is the display label, not "item_name". The option has no
        // variation id, so null is sent, and the extra price arrives as a number although it came
        // as text.
        COMPARE_JSON(result[1]["selections"][0],
            Json::parse(R"({"item_id":101,"item_name":"Paneer Tikka","variation_id":null,)"
                        R"("variation_name":"Half","quantity":2.0,"extra_price":20.0})"));
        // A group without options still has its entry, with an empty list, so the positions in the
        // result match those of the groups.
        COMPARE_JSON(result[2]["selections"], Json::array());
        QCOMPARE(m_fx.item(m_fx.item(QStringLiteral("row_group:1:0")), QStringLiteral("extraPill"))
                     ->isVisible(),
            true);
    }

    void comboWithoutLimitsMovesTheChoice()
    {
        const Product meal
            = productFrom(R"({"id": "501", "name": "Burger Meal", "flat_price": "329",
            "is_combo": true, "combo_groups": [{"id": 51, "name": "Burger", "options": [
               {"item_id": 401, "item_name": "Veg"}, {"item_id": 402, "item_name": "Zinger", "extra_price": 40}]}]})");
        // The group states no limits and is then treated as a choice of one, which the second tap
        // moves instead of being refused.
        ComboSheetState sheet(meal, 329.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        // Only the second burger is charged: 329 + 40 = 369.
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Add to Cart  •  ₹369.00"));
        QSignalSpy confirmed(&sheet, &ComboSheetState::confirmed);
        tap(QStringLiteral("comboConfirm"));
        QCOMPARE(confirmed.size(), 1);
        // The result holds the option tapped last, which shows that the first one was really let
        // go.
        COMPARE_JSON(sheet.result()[0]["selections"][0]["item_id"], Json(402));
    }

    // The weighed panel: tiles by weight, its two buttons, the check and the line.
    void weightPanelAddsTheChosenVariant()
    {
        // A real cart and not a recorder, since the panel's later checks depend on the lines that
        // its earlier adds have left there.
        CartController cart(nullptr);
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
        // The server's stock for this id decides the checks below. The half kilo has its price and
        // weight as text, the other two as numbers.
        const Product cashews = productFrom(R"({"id": "604", "name": "Roasted Cashews",
            "flat_price": "1000", "unit_type_name": "kg", "track_inventory": true, "available_stock": 2,
            "weight_config": {"requires_scale": true, "has_fixed_variants": true, "variant_weights": [
              {"variation_id": 6041, "variation_name": "Quarter kilo", "weight_display": "250 g", "price": 260, "weight_quantity": 0.25},
              {"variation_id": 6042, "variation_name": "Half kilo", "weight_display": "500 g", "price": "500", "weight_quantity": "0.5"},
              {"variation_id": 6043, "variation_name": "Three kilo", "price": 2900, "weight_quantity": 3}]}})");
        WeightPanelState panel(cashews, SheetCart::over(&cart));
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        QCOMPARE(textOf("unitPrice"), QStringLiteral("₹1000.00 per kg"));
        QCOMPARE(textOf("weightValue"), QStringLiteral("0.0 kg"));
        // No weight is chosen yet, so even the button that skips the stock check must refuse.
        tap(QStringLiteral("panelFinish"));
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please enter a valid weight"));
        tap(QStringLiteral("tile_1"));
        QCOMPARE(textOf("weightValue"), QStringLiteral("0.5 kg"));
        // The tile's own price is charged for the whole portion; it is not multiplied by the
        // weight.
        QCOMPARE(textOf("panelAdd"), QStringLiteral("Add to Cart - ₹500.00"));
        QSignalSpy finished(&panel, &WeightPanelState::finished);
        tap(QStringLiteral("panelAdd"));
        QVERIFY(finished.wait(3000));
        // The check counts whole units, so half a kilo is asked for as 1.
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(0).body)["quantity"], Json(1));
        QCOMPARE(cart.items().size(), 2);
        QCOMPARE(cart.items().at(1).numericPrice(), 500.0);
        COMPARE_JSON(cart.items().at(1).customizations["weight"], Json(0.5));
        COMPARE_JSON(cart.items().at(1).customizations["variation_id"], Json(6042));

        // Three kilos are beyond the stock of 2: the dialog, and the panel stays open.
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        // The panel stays usable after an add, so the next weight is chosen on the same one. With
        // half a kilo in the cart, three more kilos are asked for as 4.
        tap(QStringLiteral("tile_2"));
        tap(QStringLiteral("panelAdd"));
        QVERIFY(opened.wait(3000));
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(1).body)["quantity"], Json(4));
        QCOMPARE(opened.at(0).at(2).toMap().value("hasAction").toBool(), false);
        // Closed without a result, so the refused weight does not reach the cart and its two lines
        // stay.
        notices.closeTop();
        QCOMPARE(cart.items().size(), 2);
        // "Finish" adds without a check.
        tap(QStringLiteral("panelFinish"));
        QCOMPARE(cart.items().size(), 3);
        // Still the two requests from before, although the cart has grown to three lines.
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(2));
    }

    void weightPanelWithoutVariantsSendsToTheCounter()
    {
        // The product needs a scale and has no fixed portions, so there is nothing to tap and the
        // panel shows the message for the counter instead.
        WeightPanelState panel(
            productFrom(R"({"id": "603", "name": "Fresh Paneer", "flat_price": "480",
            "unit_type_name": "KG", "weight_config": {"requires_scale": true}})"),
            std::make_shared<RecordingCart>());
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        QVERIFY(m_fx.item(QStringLiteral("counterMessage"), true));
        QCOMPARE(
            textOf("unitPrice"), QStringLiteral("₹480.00 per unit")); // the label is case-sensitive
        // The product has no picture, so the panel falls back to the placeholder.
        QVERIFY(panel.pictureUrl().endsWith(QLatin1String("images/placeholder.png")));
    }

    // A check that gives no usable answer, or one that does not say yes, adds nothing: the
    // sheet and the panel show the dialog and stay open with their choices, ready to try again.
    void checkWithoutAYesAddsNothing_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("status"); // 0: no answer before the deadline
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id"); // empty: the product's own, a whole number
        // The id is the last member and has a default, so most entries can leave it out and keep
        // the product's own.
        const struct
        {
            const char *name;
            int status;
            const char *body;
            const char *title;
            const char *id = "";
        } replies[] = {
            {"500 saying yes", 500, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability"},
            {"500 page", 500, "<html><body>Internal Server Error</body></html>",
                "Could not check availability"},
            {"200 not JSON", 200, "can_add=true", "Could not check availability"},
            {"200 without data", 200, R"({"status": true, "message": "ok"})",
                "Could not check availability"},
            {"400 without data", 400, R"({"status": false, "message": "Bad request"})",
                "Could not check availability"},
            {"400 data not a map", 400, R"({"status": false, "data": [false]})",
                "Could not check availability"},
            {"yes as text", 200, R"({"status": true, "data": {"can_add": "true"}})",
                "Out of Stock"},
            {"quantity as text", 200,
                R"({"status": true, "data": {"can_add": false, "available_quantity": "lots"}})",
                "Out of Stock"},
            {"no answer before the deadline", 0, "", "Could not check availability"},
            {"id not a whole number", 200, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability", "60.4"},
            {"id with letters", 200, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability", "604a"},
        };
        // Every reply is tried on both the sheet and the panel, 11 x 2 = 22 rows, as both have to
        // refuse in the same way.
        for (const bool panel : {false, true}) {
            for (const auto &reply : replies) {
                QTest::addRow("%s, %s", panel ? "panel" : "sheet", reply.name)
                    << panel << reply.status << QString::fromUtf8(reply.body)
                    << QString::fromUtf8(reply.title) << QString::fromUtf8(reply.id);
            }
        }
    }

    void checkWithoutAYesAddsNothing()
    {
        QFETCH(bool, panel);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, id);
        kiosktest::ScriptedReply reply;
        // A status of 0 only marks the silent server. The reply then gets a valid status, and
        // "hang" keeps it from being sent.
        reply.status = status == 0 ? 200 : status;
        reply.body = body.toStdString();
        reply.hang = status == 0;
        m_office->setReply("POST", "/cart/check-item", reply);
        auto cart = std::make_shared<RecordingCart>();
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        // Held as a QObject so that the rest of the test can treat the sheet and the panel alike.
        std::unique_ptr<QObject> state;
        if (panel) {
            Product cashews = productFrom(R"({"id": "604",
                "name": "Roasted Cashews", "flat_price": "1000", "unit_type_name": "kg",
                "weight_config": {"requires_scale": true, "has_fixed_variants": true,
                  "variant_weights": [{"variation_id": 6042, "variation_name": "Half kilo",
                                       "price": 500, "weight_quantity": 0.5}]}})");
            if (!id.isEmpty())
                cashews.id = id;
            auto weighed = std::make_unique<WeightPanelState>(cashews, cart);
            weighed->tap(0);
            weighed->addToCart();
            state = std::move(weighed);
        } else {
            Product pizza = productFrom(kPizza);
            if (!id.isEmpty())
                pizza.id = id;
            auto sheet = std::make_unique<CustomizationSheetState>(pizza, context(cart));
            sheet->tap(sheet->rows()->indexOf(QStringLiteral("attr:Size:Large")));
            sheet->addToCart();
            // Right after the call the sheet is busy only if a request is on its way; an id that
            // cannot be sent is turned down at once.
            QCOMPARE(sheet->busy(), id.isEmpty());
            state = std::move(sheet);
        }
        // Uses the text form of the signal, because the two classes each declare their own
        // "finished" and have only QObject in common here.
        QSignalSpy finished(state.get(), SIGNAL(finished()));
        // Four seconds leave room for the one-second deadline to pass. Polling also catches a
        // dialog that was asked for before this line.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 4000);
        // An unusable id is refused without asking the server; every other row sends exactly one
        // request.
        QCOMPARE(
            m_office->requestsTo("/cart/check-item").size(), std::size_t(id.isEmpty() ? 1 : 0));
        InventoryErrorView view;
        view.setData(opened.at(0).at(2).toMap().value("data").toMap());
        QCOMPARE(view.title(), title);
        QVERIFY(!view.addAvailableVisible());
        // Pretends that the customer took an offer which is not on the dialog; nothing may be
        // added because of it.
        notices.closeTop(QStringLiteral("addAvailable"));
        QCoreApplication::processEvents();
        QVERIFY(cart->customised.empty());
        QVERIFY(cart->weighed.empty());
        QCOMPARE(finished.size(), 0);
        if (auto *sheet = qobject_cast<CustomizationSheetState *>(state.get())) {
            // Being busy has to end with the failure, or the customer could not try again. The
            // large size and its 300 + 100 = 400 are kept as well.
            QVERIFY(!sheet->busy());
            COMPARE_JSON(sheet->selections()["Size"], Json("Large"));
            QCOMPARE(sheet->totalPrice(), 400.0);
        } else {
            QCOMPARE(static_cast<WeightPanelState *>(state.get())->selectedWeight(), 0.5);
        }
    }

    // A sheet closed while its check is on the way adds nothing when the answer comes.
    void sheetClosedDuringTheCheckAddsNothing()
    {
        kiosktest::ScriptedReply yes = kiosktest::FakeBackoffice::json(
            200, {{"status", true}, {"data", {{"can_add", true}}}});
        // Long enough for the sheet to be destroyed while the answer is still on its way.
        yes.delay = 300ms;
        m_office->setReply("POST", "/cart/check-item", yes);
        auto cart = std::make_shared<RecordingCart>();
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        auto sheet = std::make_unique<CustomizationSheetState>(productFrom(kPizza), context(cart));
        sheet->addToCart();
        // Makes sure the check has really been sent; closing the sheet earlier would test a
        // different case.
        QVERIFY(m_office->server().waitForRequests(1, 2s));
        sheet.reset();
        // Twice the reply's delay, so the answer has time to come in before the cart is examined.
        QTest::qWait(600);
        QVERIFY(cart->customised.empty());
        QCOMPARE(opened.size(), 0);
    }

    // Variations in shapes other than a map of option lists: a plain list is the one group
    // "default"; entries that are not option maps are not offered (a text first in the list
    // leaves the attribute without its type, so it is a plain "Option").
    void variationsOfOtherShapes_data()
    {
        QTest::addColumn<QString>("variations");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("price");
        // The list has no group name, so its rows are keyed under "default", while the map still
        // uses "size" from the option's attribute. The text "80" counts as a number: 300 + 80 =
        // 380.
        QTest::newRow("plain list of sizes")
            << R"([{"id": 21, "name": "Regular", "price": 0, "item_attribute": {"name": "Size"}},
                   {"id": 22, "name": "Large", "price": "80", "item_attribute": {"name": "Size"}}])"
            << QStringList {"attr:default:Large"}
            << R"({"size":"Large","variation_id":22,"totalPrice":"380.00"})"
            << "380.00";
        // Without a tap the first size is taken, and its variation id goes into the map as if it
        // had been chosen by hand.
        QTest::newRow("plain list, first size kept")
            << R"([{"id": 21, "name": "Regular", "price": 0, "item_attribute": {"name": "Size"}}])"
            << QStringList {} << R"({"size":"Regular","variation_id":21,"totalPrice":"300.00"})"
            << "300.00";
        // None of the entries is an option map, so the product is sold plain: the map holds its
        // price and nothing else.
        QTest::newRow("plain list of texts")
            << R"(["Regular", "Large"])" << QStringList {} << R"({"totalPrice":"300.00"})"
            << "300.00";
        // The option itself works, with its id and price, but it is stored under "option" instead
        // of "size".
        QTest::newRow("texts among the options")
            << R"({"Size": ["Huge", {"id": 22, "name": "Large", "price": 80, "item_attribute": {"name": "Size"}}]})"
            << QStringList {"attr:Size:Large"}
            << R"({"option":"Large","variation_id":22,"totalPrice":"380.00"})"
            << "380.00";
        // The empty map tells the test to expect that reading the product throws.
        QTest::newRow("a group that is not a list")
            << R"({"Size": {"name": "Large"}})" << QStringList {} << ""
            << "";
    }

    void variationsOfOtherShapes()
    {
        QFETCH(QString, variations);
        QFETCH(QStringList, taps);
        QFETCH(QString, map);
        QFETCH(QString, price);
        Json item = Json::parse(R"({"id": "310", "name": "Plain Pizza", "flat_price": "300",
            "track_inventory": false})");
        item["variations"] = Json::parse(variations.toStdString());
        Product product;
        try {
            product = Product::fromJson(item);
        } catch (const std::exception &) {
            // A variation group of the wrong kind: the product is refused with the menu reply
            // (the catalogue's concern), never opened.
            QVERIFY(map.isEmpty());
            return;
        }
        // Catches the opposite mistake: a product that should have been refused but was read.
        QVERIFY(!map.isEmpty());
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(product, context(cart));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // Texts that slipped through as options would appear as rows without a title. Headers may
        // have none.
        for (const SheetRow &row : sheet.rows()->rows())
            QVERIFY2(
                row.kind == QLatin1String("header") || !row.title.isEmpty(), qPrintable(row.key));
        for (const QString &key : std::as_const(taps))
            tap(QStringLiteral("row_") + key);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹") + price);
        sheet.addToCart();
        QCOMPARE(cart->customised.size(), std::size_t(1));
        // Compares the dumped text, so the order of the keys is checked along with their values.
        QCOMPARE(core::json::dump(cart->customised.at(0).first), map);
        QCOMPARE(cart->customised.at(0).second, price);
    }

    // Fixed weight variants whose weight or price is not a number: a weight that does not read
    // is 0 and nothing is added; a price that does not read shows and charges 0.00.
    void weightVariantsThatDoNotRead_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outcome"); // "added", "notice" or "dialog"
        // An unreadable weight shows as 0.0 kg. The price still reads and stays on the button, so
        // the notice, not the price, is what stops the add.
        QTest::newRow("weight as words")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": "half a kilo"})"
            << "0.0 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        QTest::newRow("weight missing") << R"({"variation_name": "Half", "price": 500})"
                                        << "0.0 kg"
                                        << "Add to Cart - ₹500.00"
                                        << "notice";
        QTest::newRow("weight a map")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": {"kg": 0.5}})"
            << "0.0 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        // Unlike text that cannot be read, this is a number and is shown as it is, but a weight
        // that is not above zero is refused.
        QTest::newRow("weight below nothing")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": "-0.5"})"
            << "-0.5 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        QTest::newRow("weight as text")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": " 0.5 "})"
            << "0.5 kg"
            << "Add to Cart - ₹500.00"
            << "added";
        // A valid number, yet too large to be sent as a quantity. It passes the check for a weight
        // and ends in the dialog of a failed check, with no request made.
        QTest::newRow("weight beyond any quantity")
            << R"({"variation_name": "Lots", "price": 500, "weight_quantity": 1e30})"
            << "1e+30 kg"
            << "Add to Cart - ₹500.00"
            << "dialog";
        // The weight is good, so the line is added even though its price reads as 0.
        QTest::newRow("price as words")
            << R"({"variation_name": "Half", "price": "five hundred", "weight_quantity": 0.5})"
            << "0.5 kg"
            << "Add to Cart - ₹0.00"
            << "added";
    }

    void weightVariantsThatDoNotRead()
    {
        QFETCH(QString, variant);
        QFETCH(QString, weightText);
        QFETCH(QString, button);
        QFETCH(QString, outcome);
        Json item = Json::parse(R"({"id": "604", "name": "Roasted Cashews", "flat_price": "1000",
            "unit_type_name": "kg", "weight_config": {"requires_scale": true,
            "has_fixed_variants": true}})");
        // The list holds just the variant under test, which makes it the panel's "tile_0".
        item["weight_config"]["variant_weights"]
            = Json::array({Json::parse(variant.toStdString())});
        CartController cart(nullptr);
        WeightPanelState panel(Product::fromJson(item), SheetCart::over(&cart));
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        tap(QStringLiteral("tile_0"));
        QCOMPARE(textOf("weightValue"), weightText);
        QCOMPARE(textOf("panelAdd"), button);
        QSignalSpy finished(&panel, &WeightPanelState::finished);
        QSignalSpy opened(&platform::Notices::instance(), &platform::Notices::dialogRequested);
        tap(QStringLiteral("panelAdd"));
        if (outcome == QLatin1String("dialog")) {
            // The dialog may have been asked for during the tap, and waiting for a second signal
            // would then time out; hence the count is looked at first.
            QVERIFY(opened.size() == 1 || opened.wait(3000));
            InventoryErrorView view;
            view.setData(opened.at(0).at(2).toMap().value("data").toMap());
            QCOMPARE(view.title(), QStringLiteral("Could not check availability"));
            QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(0));
            QCOMPARE(cart.items().size(), 0);
            return;
        }
        if (outcome == QLatin1String("notice")) {
            QCOMPARE(platform::Notices::instance().noticeMessage(),
                QStringLiteral("Please enter a valid weight"));
            // The other button has to refuse the same weight. The short wait gives a request or an
            // add that should not happen the time to show itself.
            tap(QStringLiteral("panelFinish"));
            QTest::qWait(50);
            QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(0));
            QCOMPARE(cart.items().size(), 0);
            QCOMPARE(finished.size(), 0);
            return;
        }
        QVERIFY(finished.wait(3000));
        QCOMPARE(cart.items().size(), 1);
        // What was shown and what is charged must be the same text, including the 0.00 of a price
        // that does not read.
        QCOMPARE(QStringLiteral("Add to Cart - ₹") + cart.items().at(0).flatPrice, button);
        COMPARE_JSON(cart.items().at(0).customizations["weight"], Json(0.5));
    }
};

// The generated code for the class is included below under this file's name, as the class is
// declared in a source file and not in a header.
QTEST_MAIN(TestCustomisationSheets)
#include "tst_customisation_sheets.moc"
