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

namespace {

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

const char *kFarmhouse
    = R"({"id": "302", "name": "Farmhouse", "flat_price": "380", "category_id": 3,
    "allow_half_half": true,
    "variations": {"Size": [{"name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
                            {"name": "Large", "price": 120, "item_attribute": {"name": "Size"}}]}})";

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
    int itemQuantity(const QString &) const override { return inCart; }
    void addWithCustomizations(const Product &, const Json &map, const QString &price) override
    {
        customised.push_back({map, price});
    }
    void addWeighed(const Product &, double weight, const std::optional<Json> &variant) override
    {
        weighed.push_back({weight, variant});
    }
    int inCart = 0;
    std::vector<std::pair<Json, QString>> customised;
    std::vector<std::pair<double, std::optional<Json>>> weighed;
};

} // namespace

class TestCustomisationSheets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;

    CustomizationSheetState::Context context(const std::shared_ptr<SheetCart> &cart = {},
        QList<Product> menu = {}, const QString &rule = QStringLiteral("highest"))
    {
        CustomizationSheetState::Context c;
        c.cart = cart;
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
        if (root)
            root->setProperty("sheet", QVariant::fromValue(sheet));
        QCoreApplication::processEvents();
        return root;
    }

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

    QString price(const QString &rowKey) const
    {
        QQuickItem *row = m_fx.item(QStringLiteral("row_") + rowKey, true);
        QQuickItem *label = row ? m_fx.item(row, QStringLiteral("priceLabel")) : nullptr;
        return label ? label->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        ScreenFixture::prepareProcess(m_dir);
        BackendHttp::setDurations({.requestDeadline = 1000ms});
        AppConfig::setAuthToken(QStringLiteral("kiosk-token-1"));
    }

    void init()
    {
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(qEnvironmentVariable("KIOSK_SOURCE_DIR")
            + QStringLiteral("/tools/sample_backoffice/data"));
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"device", {{"id", 1}}}});
    }

    void cleanup()
    {
        auto &notices = platform::Notices::instance();
        while (notices.noticeVisible())
            notices.noticeFinished();
        for (int id : platform::Notices::instance().openDialogIds())
            platform::Notices::instance().closeDialog(id);
        m_fx.unload();
        m_office.reset();
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // The running price of the sheet's state over a series of choices.
    void pricing_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("taps"); // row keys
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("total");

        QTest::newRow("opens on the first size at the base")
            << kPizza << QStringList {} << "highest" << 300.0;
        QTest::newRow("large and cheese burst")
            << kPizza << QStringList {"attr:Size:Large", "attr:Crust:Cheese burst"} << "highest"
            << 450.0;
        QTest::newRow("toppings, extra and add-on")
            << kPizza
            << QStringList {"attr:Toppings:Olives", "attr:Toppings:Paneer", "extra:Dip",
                   "addon:0:Coke"}
            << "highest" << 465.0;
        QTest::newRow("half with the dearer partner, highest")
            << kPizza << QStringList {"attr:Size:Large", "half:302"} << "highest" << 500.0;
        QTest::newRow("half with the dearer partner, average, then a crust")
            << kPizza << QStringList {"attr:Size:Large", "half:302", "attr:Crust:Cheese burst"}
            << "average" << 500.0;
        QTest::newRow("choice-priced bowl starts at nothing")
            << kBowl << QStringList {} << "highest" << 0.0;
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
            if (key.startsWith(QLatin1String("half:")))
                sheet.setHalfHalfMode(true);
            const int row = static_cast<SheetRowModel *>(sheet.rows())->indexOf(key);
            QVERIFY2(row >= 0, qPrintable(key));
            sheet.tap(row);
        }
        QCOMPARE(sheet.totalPrice(), total);
    }

    // The sheet's page: defaults, price labels, the running price on the button, "Clear".
    void sheetShowsChoicesAndRunningPrice()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹300.00"));
        QCOMPARE(price("attr:Size:Large"), QStringLiteral("₹400.00"));
        QCOMPARE(price("attr:Toppings:Paneer"), QStringLiteral("₹360.00"));
        QCOMPARE(price("addon:0:Coke"), QStringLiteral("₹45.00"));
        QVERIFY(!m_fx.item(QStringLiteral("clear_attr:Crust"), true));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Cheese burst"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹450.00"));
        tapClear(QStringLiteral("attr:Crust"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
        COMPARE_JSON(sheet.selections()["Crust"], Json(""));
    }

    // A group at its maximum disables its other rows; the unmet choice keeps the add disabled.
    void modifierGroupsHoldTheirLimits()
    {
        CustomizationSheetState sheet(productFrom(kBowl), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        QCOMPARE(textOf("unmetMessage"), QStringLiteral("Please choose: Base"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Select an option"));
        QVERIFY(!m_fx.item(QStringLiteral("sheetAdd"))->isEnabled());
        QQuickItem *rule
            = m_fx.item(m_fx.item(QStringLiteral("row_group:Base")), QStringLiteral("ruleLine"));
        QCOMPARE(
            rule->property("text").toString(), QStringLiteral("* Required - Choose one option"));
        tap(QStringLiteral("row_group:Base:Rice"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹120.00"));
        tap(QStringLiteral("row_group:Toppings:Corn"));
        tap(QStringLiteral("row_group:Toppings:Beans"));
        QQuickItem *egg = m_fx.item(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(egg->opacity(), 0.5);
        tap(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(sheet.extras().size(), 3);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹165.00"));
        tap(QStringLiteral("row_group:Toppings:Beans"));
        tap(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(sheet.extras(),
            QStringList({"modifier_Base:Rice", "modifier_Toppings:Corn", "modifier_Toppings:Egg"}));
    }

    // Half and half: the second half is chosen from the candidates in the size, and dropped
    // when the size changes to one it has no price in.
    void halfAndHalfPartnerFollowsTheSize()
    {
        CustomizationSheetState sheet(productFrom(kPizza),
            context({}, {productFrom(kSmallOnly), productFrom(kFarmhouse), productFrom(kPizza)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("tileHalf"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: choose one below"));
        QVERIFY(m_fx.item(QStringLiteral("row_half:302"), true));
        tap(QStringLiteral("row_half:303"));
        QCOMPARE(sheet.secondHalf()->id, QStringLiteral("303"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: Mini Tikka"));
        tap(QStringLiteral("row_attr:Size:Large"));
        QVERIFY(!sheet.secondHalf());
        QVERIFY(!m_fx.item(QStringLiteral("row_half:303"), true));
        QCOMPARE(price("half:302"), QStringLiteral("₹500.00"));
        sheet.addToCart();
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please select the pizza for the other half."));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
    }

    // The add: the map in the table's order, the stock check the back-office saw, the line.
    void customisedAddChecksStockAndAddsTheLine()
    {
        CartController cart(nullptr);
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
        CustomizationSheetState sheet(
            productFrom(kPizza), context(SheetCart::over(&cart), {productFrom(kFarmhouse)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Thin"));
        tap(QStringLiteral("row_attr:Toppings:Paneer"));
        tap(QStringLiteral("row_attr:Toppings:Olives"));
        tap(QStringLiteral("tileHalf"));
        tap(QStringLiteral("row_half:302"));
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        tap(QStringLiteral("sheetAdd"));
        QVERIFY(finished.wait(3000));
        const auto sent = m_office->requestsTo("/cart/check-item");
        QCOMPARE(sent.size(), std::size_t(1));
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
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("inCart");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("requests");
        // Stock 2 with 2 in the cart: the refusal reports 2, nothing more can be added.
        QTest::newRow("nothing beyond the cart") << "604" << 2 << "Limited Stock" << 1;
        QTest::newRow("system error") << "105" << 0 << "Could not check availability" << 1;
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
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(requests));
        const QVariantMap properties = opened.at(0).at(2).toMap();
        InventoryErrorView view;
        view.setData(properties.value("data").toMap());
        view.setProductName(properties.value("productName").toString());
        view.setHasAction(properties.value("hasAction").toBool());
        view.setActionAllowed(properties.value("actionAllowed").toBool());
        QCOMPARE(view.title(), title);
        QCOMPARE(opened.at(0).at(3).toBool(), false); // a tap outside does not close it
        QVERIFY(!view.addAvailableVisible());
        notices.closeTop(QStringLiteral("addAvailable"));
        QCoreApplication::processEvents();
        QVERIFY(cart->customised.empty());
    }

    // "Add Available" from the sheet adds the configured unit when the server allows more
    // than the cart holds.
    void addAvailableAddsWhatIsAllowed()
    {
        m_office->setJson("POST", "/cart/check-item", 400,
            {{"status", false},
                {"data",
                    {{"can_add", false}, {"reason", "Only 3 left"}, {"available_quantity", 3}}}});
        auto cart = std::make_shared<RecordingCart>();
        cart->inCart = 2;
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        CustomizationSheetState sheet(productFrom(kPizza), context(cart));
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        sheet.addToCart();
        QVERIFY(opened.wait(3000));
        QVERIFY(opened.at(0).at(2).toMap().value("actionAllowed").toBool());
        notices.closeTop(QStringLiteral("addAvailable"));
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
        QTest::newRow("failed check")
            << R"({"can_add": false, "reason": "timeout", "inventory_available": false, "check_failed": true, "available_quantity": 0})"
            << false << "Could not check availability"
            << "Please try again in a moment, or ask the staff for help."
            << "" << false;
        QTest::newRow("cannot add with a reason")
            << R"({"can_add": false, "inventory_available": true, "reason": "Kitchen closed", "available_quantity": 4})"
            << false << "Cannot Add Item"
            << "Kitchen closed"
            << "" << false;
        QTest::newRow("cannot add without a reason")
            << R"({"inventory_available": true})" << false << "Cannot Add Item"
            << "Item cannot be added"
            << "" << false;
        QTest::newRow("limited, one")
            << R"({"can_add": false, "available_quantity": 1})" << false << "Limited Stock"
            << "Only 1 item available for Kaju Katli"
            << "You can add up to 1 item" << true;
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
        root->setProperty("productName", QStringLiteral("Kaju Katli"));
        root->setProperty("hasAction", hasAction);
        root->setProperty("actionAllowed", false);
        root->setProperty("data", QJsonDocument::fromJson(data.toUtf8()).toVariant());
        QCoreApplication::processEvents();
        QCOMPARE(textOf("inventoryTitle"), title);
        QCOMPARE(textOf("inventoryMessage"), message);
        QCOMPARE(m_fx.item(QStringLiteral("inventoryHint"), true) != nullptr, !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(textOf("inventoryHintText"), hint);
        QVERIFY(m_fx.item(QStringLiteral("inventoryCancel"), true));
        QCOMPARE(m_fx.item(QStringLiteral("inventoryAddAvailable"), true) != nullptr, addAvailable);
        // Every button stands inside the dialog's padding, whole.
        const qreal inset = root->property("padding").toReal() * root->property("fit").toReal();
        for (const char *name : {"inventoryCancel", "inventoryAddAvailable"}) {
            QQuickItem *button = m_fx.item(QString::fromLatin1(name), true);
            if (!button)
                continue;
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
        ComboSheetState sheet(meal, 899.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Complete Your Selection"));
        auto countLine = [&](const char *key) {
            return m_fx.item(m_fx.item(QString::fromLatin1(key)), QStringLiteral("countLine"))
                ->property("text")
                .toString();
        };
        QCOMPARE(countLine("row_group:0"), QStringLiteral("Select 2"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (0 selected)"));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        tap(QStringLiteral("row_group:0:2")); // the group is full
        tap(QStringLiteral("row_group:1:0"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (1 selected)"));
        QVERIFY(!sheet.allValid()); // drinks has no options and needs one
        QCOMPARE(sheet.unitPrice(), 939.0);
        const Json result = sheet.result();
        QCOMPARE(result[0]["selections"].size(), std::size_t(2));
        COMPARE_JSON(result[1]["selections"][0],
            Json::parse(R"({"item_id":101,"item_name":"Paneer Tikka","variation_id":null,)"
                        R"("variation_name":"Half","quantity":2.0,"extra_price":20.0})"));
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
        ComboSheetState sheet(meal, 329.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Add to Cart  •  ₹369.00"));
        QSignalSpy confirmed(&sheet, &ComboSheetState::confirmed);
        tap(QStringLiteral("comboConfirm"));
        QCOMPARE(confirmed.size(), 1);
        COMPARE_JSON(sheet.result()[0]["selections"][0]["item_id"], Json(402));
    }

    // The weighed panel: tiles by weight, its two buttons, the check and the line.
    void weightPanelAddsTheChosenVariant()
    {
        CartController cart(nullptr);
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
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
        tap(QStringLiteral("panelFinish"));
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please enter a valid weight"));
        tap(QStringLiteral("tile_1"));
        QCOMPARE(textOf("weightValue"), QStringLiteral("0.5 kg"));
        QCOMPARE(textOf("panelAdd"), QStringLiteral("Add to Cart - ₹500.00"));
        QSignalSpy finished(&panel, &WeightPanelState::finished);
        tap(QStringLiteral("panelAdd"));
        QVERIFY(finished.wait(3000));
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(0).body)["quantity"], Json(1));
        QCOMPARE(cart.items().size(), 2);
        QCOMPARE(cart.items().at(1).numericPrice(), 500.0);
        COMPARE_JSON(cart.items().at(1).customizations["weight"], Json(0.5));
        COMPARE_JSON(cart.items().at(1).customizations["variation_id"], Json(6042));

        // Three kilos are beyond the stock of 2: the dialog, and the panel stays open.
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        tap(QStringLiteral("tile_2"));
        tap(QStringLiteral("panelAdd"));
        QVERIFY(opened.wait(3000));
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(1).body)["quantity"], Json(4));
        QCOMPARE(opened.at(0).at(2).toMap().value("hasAction").toBool(), false);
        notices.closeTop();
        QCOMPARE(cart.items().size(), 2);
        // "Finish" adds without a check.
        tap(QStringLiteral("panelFinish"));
        QCOMPARE(cart.items().size(), 3);
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(2));
    }

    void weightPanelWithoutVariantsSendsToTheCounter()
    {
        WeightPanelState panel(
            productFrom(R"({"id": "603", "name": "Fresh Paneer", "flat_price": "480",
            "unit_type_name": "KG", "weight_config": {"requires_scale": true}})"),
            std::make_shared<RecordingCart>());
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        QVERIFY(m_fx.item(QStringLiteral("counterMessage"), true));
        QCOMPARE(
            textOf("unitPrice"), QStringLiteral("₹480.00 per unit")); // the label is case-sensitive
        QVERIFY(panel.pictureUrl().endsWith(QLatin1String("images/placeholder.png")));
    }
};

QTEST_MAIN(TestCustomisationSheets)
#include "tst_customisation_sheets.moc"
