/*
 * Sample products as JSON, a cart that only takes notes, and a base class for tests of the menu
 * sheets. A test sets up a sheet state with context(), puts its page on screen with show(), clicks
 * rows with tap() and tapClear(), then reads the labels back or looks at what RecordingCart was
 * given. Before each test init() starts a new fake server, points the API address at it and sets
 * the cached store. cleanup() undoes this and clears the process-wide notices, so that one test
 * does not leak into the next.
 */
#pragma once

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/views/menu/combo_sheet_state.h"
#include "corvantakiosk/views/menu/customization_sheet_state.h"
#include "corvantakiosk/views/menu/inventory_error_view.h"
#include "corvantakiosk/views/menu/sheet_cart.h"
#include "corvantakiosk/views/menu/weight_panel_state.h"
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

#include <memory>

using namespace corvanta;
using core::json::Json;
using namespace std::chrono_literals;

// Json values compared, the actual one shown when they differ.
#define COMPARE_JSON(actual, expected)                                                             \
    QVERIFY2(Json(actual) == Json(expected), qPrintable(core::json::dump(Json(actual))))

namespace sheettest {

// Goes through Product::fromJson rather than filling in fields, so the samples' mix of numeric and
// string prices is read by the product's own parsing.
inline Product productFrom(const char *json)
{
    return Product::fromJson(Json::parse(json));
}

// A pizza of the sample's kind: sizes, an optional crust, toppings, an extra and an add-on.
inline constexpr const char kPizza[]
    = R"({"id": "301", "name": "Margherita", "flat_price": "300", "category_id": 3,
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

// A partner for kPizza: same category 3, half-and-half allowed, and the same size names. Its
// prices differ (380 against 300, Large at 120 against 100), so a test can tell which pizza a
// figure came from. These sizes carry no ids, so only their names can match the pizza's.
inline constexpr const char kFarmhouse[]
    = R"({"id": "302", "name": "Farmhouse", "flat_price": "380", "category_id": 3,
    "allow_half_half": true,
    "variations": {"Size": [{"name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
                            {"name": "Large", "price": 120, "item_attribute": {"name": "Size"}}]}})";

// Same category as the other two pizzas but without a Large, for the case where a partner lacks
// the size chosen on the first half.
inline constexpr const char kSmallOnly[]
    = R"({"id": "303", "name": "Mini Tikka", "flat_price": "250", "category_id": 3,
    "allow_half_half": true,
    "variations": {"Size": [{"name": "Small", "price": 0, "item_attribute": {"name": "Size"}}]}})";

// A bowl priced by its choices: a base to choose, toppings up to two.
inline constexpr const char kBowl[]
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
    // The id is ignored: whatever a test puts in inCart is the answer for every product. Adding to
    // this cart does not change it.
    int itemQuantity(const QString &) const override { return inCart; }
    void addWithCustomizations(const Product &, const Json &map, const QString &price) override
    {
        // The product itself is dropped. Entries stay in call order, so a test can check both how
        // often the sheet added and with what.
        customised.push_back({map, price});
    }
    void addWeighed(const Product &, double weight, const std::optional<Json> &variant) override
    {
        // The variant is kept as an optional, so "no variant given" stays distinct from an empty
        // Json value.
        weighed.push_back({weight, variant});
    }
    int inCart = 0;
    std::vector<std::pair<Json, QString>> customised;
    std::vector<std::pair<double, std::optional<Json>>> weighed;
};

} // namespace sheettest

using namespace sheettest;

// What every sheet test shares: a screen fixture, a fake back-office serving the test outlet and
// a cached store, and the taps and readings of the sheets' rows.
class SheetFixture : public QObject
{
    Q_OBJECT

protected:
    // Declared first and so destroyed last: the folders inside it outlast the screen and the
    // server.
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;

    CustomizationSheetState::Context context(const std::shared_ptr<SheetCart> &cart = {},
        QList<Product> menu = {}, const QString &rule = QStringLiteral("highest"))
    {
        CustomizationSheetState::Context c;
        c.cart = cart;
        // The menu is captured by value, because the sheet may ask for candidates long after this
        // call has returned.
        c.candidates = [menu] {
            return menu;
        };
        c.halfHalfRule = rule;
        return c;
    }

    // The page `file` showing `sheet`, in a tall view so that every row is on screen.
    QQuickItem *show(const QString &file, QObject *sheet, QSize size = QSize(900, 2400))
    {
        QQuickItem *root = m_fx.load(file, size);
        // The sheet is set only after loading, so the page's bindings first run without it. A
        // failed load returns null for the test to check.
        if (root)
            root->setProperty("sheet", QVariant::fromValue(sheet));
        // Lets the events queued by the new sheet run before a test looks for rows.
        QCoreApplication::processEvents();
        return root;
    }

    // A missing item gives a marker with its name instead of a crash, so the failed comparison
    // says what was not found.
    QString textOf(const QString &name) const
    {
        QQuickItem *item = m_fx.item(name, true);
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }

    QString lineOf(const QString &rowKey) const
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QQuickItem *line = row ? m_fx.item(row, QStringLiteral("textLine")) : nullptr;
        return line ? line->property("text").toString() : QStringLiteral("<none>");
    }

    // QVERIFY2 returns from this helper only. The calling test is marked failed but runs on, so
    // later checks may fail as a consequence.
    void tap(const QString &name)
    {
        QQuickItem *item = m_fx.item(name, true);
        QVERIFY2(item, qPrintable(name));
        m_fx.click(item);
        QCoreApplication::processEvents();
    }

    void tapClear(const QString &rowKey)
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QVERIFY2(row, qPrintable(rowKey));
        QQuickItem *link = m_fx.item(row, QStringLiteral("clear_") + rowKey, true);
        QVERIFY2(link, qPrintable(rowKey));
        m_fx.click(link);
        QCoreApplication::processEvents();
    }

    // Finds the label inside its row, as lineOf() does, and gives the displayed text rather than a
    // number.
    QString price(const QString &rowKey) const
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QQuickItem *label = row ? m_fx.item(row, QStringLiteral("priceLabel")) : nullptr;
        return label ? label->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    // Runs once, before any test. The one-second deadline makes an unanswered request fail quickly
    // instead of holding up the run.
    void initTestCase()
    {
        ScreenFixture::prepareProcess(m_dir);
        BackendHttp::setDurations({.requestDeadline = 1000ms});
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    void init()
    {
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        // Has to follow the creation of the server, since the address comes from that instance.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
    }

    void cleanup()
    {
        auto &notices = platform::Notices::instance();
        // Finishing one notice may bring up another that was waiting, hence a loop and not a
        // single call.
        while (notices.noticeVisible())
            notices.noticeFinished();
        for (int id : platform::Notices::instance().openDialogIds())
            platform::Notices::instance().closeDialog(id);
        // The page goes before the server, so it is not left on screen with its back-office gone.
        m_fx.unload();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }
};
