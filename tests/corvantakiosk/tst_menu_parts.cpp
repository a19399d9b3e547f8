/*
 * Tests the menu at two levels: the rules behind a product card as plain function calls, and the
 * card, its dialogs and the cart bar as real QML items that are clicked. On screen, a tap runs
 * through the card's controller, which may ask the fake back-office about stock, and ends in an
 * installed recorder that notes the steps asked of the cart and the sheets. Tests compare that
 * list, so both the choice of step and the order are checked. The fixture, the back-office and the
 * recorder are shared through members: init() renews the last two before a test, and showCard()
 * has to run before a test uses the cart.
 */
#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/core/theme/icon_set.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/views/menu/cart_bar_controller.h"
#include "corvantakiosk/views/menu/category_visual.h"
#include "corvantakiosk/views/menu/product_card_controller.h"
#include "corvantakiosk/views/menu/product_card_logic.h"
#include "platform/env/dotenv.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QImage>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvanta;
using Json = nlohmann::ordered_json;
using kiosktest::FakeBackoffice;
using namespace std::chrono_literals;
namespace card = corvanta::product_card;

namespace {

// Lays the given fields over a small default product: a key already there is replaced and a new
// one is added. For example, {"id": "99"} gives another product with the same name and price of
// 120.
Product productFrom(Json fields)
{
    Json item = {{"id", "11"}, {"name", "Masala Dosa"}, {"flat_price", "120"}};
    for (auto &[key, value] : fields.items())
        item[key] = value;
    return Product::fromJson(item);
}

// What the card asked of the cart and the sheets, in order.
class RecordingActions : public ProductCardActions
{
public:
    QStringList steps;
    // When set, an add also puts the product in this cart.
    QPointer<CartController> cart;
    void addToCart(const Product &product) override
    {
        // Each call is written as one line of text starting with a verb, so an expected flow reads
        // as a plain list of strings.
        steps << "add " + product.id;
        // The pointer turns null by itself when the cart controller is destroyed, so a recorder
        // that outlives the cart records the step and adds nothing.
        if (cart)
            cart->addToCart(product);
    }
    void addToCartWithCustomizations(
        const Product &product, const Json &customizations, const QString &price) override
    {
        // The dump is compact and Json keeps keys in insertion order, so tests can compare the
        // text exactly.
        steps << "add " + product.id + " " + QString::fromStdString(customizations.dump()) + " at "
                + price;
    }
    void removeFromCart(const QString &itemId) override { steps << "remove " + itemId; }
    void openWeightPanel(const Product &product) override { steps << "weight " + product.id; }
    void openCustomizationSheet(const Product &product) override
    {
        steps << "customise " + product.id;
    }
    // Answers with a fixed choice at once, without opening a sheet or waiting for a tap.
    QCoro::Task<std::optional<ComboChoice>> openComboSheet(const Product &product) override
    {
        steps << "combo " + product.id;
        co_return ComboChoice {Json::array({{{"group_id", 1}}}), QStringLiteral("250.00")};
    }
    void showInventoryError(const QString &name, const Json &data) override
    {
        // Only "reason" is read. A refusal whose reply carries just a "message" therefore has to
        // reach this call with that text under "reason", which the "status false" row of the stock
        // check relies on.
        steps << "refused " + name + " " + QString::fromStdString(data.value("reason", ""));
    }
    void clearSearch() override { steps << "clear search"; }
};

} // namespace

// The menu's parts: the category visuals, the card's rules and add flow, the cart bar, the
// picture cache; the card, its dialogs and the bar on the real QML offscreen.
class TestMenuParts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    std::unique_ptr<FakeBackoffice> m_office;
    std::shared_ptr<RecordingActions> m_actions;

    // Looks the controller up afresh on each call, because showCard() puts a new one in the
    // registry.
    CartController *cart() { return m_fx.registry().find<CartController>(); }

    // The app root on the (placeholder) menu route, and a card over it.
    std::unique_ptr<QQuickItem> showCard(const Product &product, int quantity = 0)
    {
        // The order matters: the saved cart is removed before the new controller is made, so it
        // finds nothing left by an earlier test, and the controller is registered before the card
        // is created. If the QML fails to load, the result is null and the reason is logged, so
        // callers check it first. The caller owns the card; as a local of the test it is gone
        // before cleanup() stops the fixture.
        m_fx.start(QStringLiteral("/menu"));
        platform::Preferences::instance().remove(QString::fromLatin1(CartController::kCartDataKey));
        m_fx.registry().put(std::make_unique<CartController>(nullptr), true);
        QString error;
        auto made = m_fx.overlay(
            "import Corvanta\nProductCard { objectName: \"card\"; width: 240; x: 20; y: 20 }",
            &error);
        if (!made) {
            qWarning() << error;
            return made;
        }
        made->setProperty("product", QVariant::fromValue(product));
        made->setProperty("quantity", quantity);
        return made;
    }

    // Waits for the item to appear and for the window to stop moving, so that the click lands
    // where the item finally rests. A failed check here returns from this helper alone: the
    // failure is recorded, but the calling test carries on with its next line.
    void tap(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = m_fx.item(name, true)));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        m_fx.click(target);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        // Shortens the wait for a back-office that does not answer. Scripted delays must stay well
        // below these two seconds, as the 150 ms in the repeated-taps test does.
        BackendHttp::setDurations({.requestDeadline = 2000ms});
    }

    void init()
    {
        m_office = std::make_unique<FakeBackoffice>();
        // The server must be up before this line, since its address is what the app reads as its
        // base URL.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        m_actions = std::make_shared<RecordingActions>();
        ProductCardActions::install(m_actions);
    }

    void cleanup()
    {
        // The screen is stopped first, while the recorder and the server it may still be using
        // exist.
        m_fx.stop();
        ProductCardActions::install(nullptr);
        m_office.reset();
    }

    // The gradient column is an index into categoryGradients(), not a colour. The rows mostly pin
    // down which keyword wins when a name contains several, so changing the order of the keyword
    // table shows up here.
    void categoryVisuals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("gradient");
        QTest::newRow("earlier row wins") << "Popcorn Combos"
                                          << "movie" << 0;
        QTest::newRow("starter before non-veg") << "Non-Veg Starters"
                                                << "fastfood" << 0;
        // "Non-Veg" also contains "veg", so the longer keyword has to be tried before the shorter
        // one.
        QTest::newRow("non-veg") << "Non-Veg Curries"
                                 << "set_meal" << 1;
        QTest::newRow("veg") << "Veg Curries"
                             << "eco" << 2;
        QTest::newRow("hot beverage") << "Hot Beverages"
                                      << "coffee" << 7;
        QTest::newRow("cold beverage") << "Cold Beverages"
                                       << "local_drink" << 3;
        // "Rice" contains "ice" but must not give the ice cream icon. The row "ice outside rice"
        // shows that a separate "ice" in the same name does count, and then wins over the rice.
        QTest::newRow("rice") << "Fried Rice"
                              << "rice_bowl" << 0;
        QTest::newRow("ice") << "Ice Creams"
                             << "icecream" << 4;
        QTest::newRow("ice outside rice") << "Rice and Ice Cream"
                                          << "icecream" << 4;
        // Keywords match inside words: "Steaks" contains "tea", so the hot drink visual is the
        // expected result.
        QTest::newRow("tea in steaks") << "Steaks"
                                       << "coffee" << 7;
        QTest::newRow("upper case") << "PIZZA"
                                    << "local_pizza" << 1;
        // Without a keyword the gradient comes from the character codes: 97 + 98 + 99 = 294, and
        // 294 = 36 × 8 + 6 gives index 6. An empty name sums to 0 and gets index 0.
        QTest::newRow("no keyword: 294 mod 8") << "abc"
                                               << "restaurant_menu" << 6;
        QTest::newRow("empty") << ""
                               << "restaurant_menu" << 0;
    }

    void categoryVisuals()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(int, gradient);
        const CategoryVisual visual = categoryVisualFor(name);
        QCOMPARE(visual.icon, icon);
        QCOMPARE(visual.gradient, categoryGradients()[gradient]);
        // Guards against a visual that names an icon the icon set does not hold.
        QVERIFY(IconSet::instance().has(visual.icon));
    }

    // The rows fix the order in which the rules apply when a product fits several of them: a
    // missing stock figure blocks a tracked product, a scale or weight variants come before a
    // combo, and plain adding is what remains.
    void addDecisions_data()
    {
        QTest::addColumn<Json>("fields");
        QTest::addColumn<bool>("customisedLine");
        QTest::addColumn<int>("step");
        using S = card::AddStep;
        const Json extras = Json::array({{{"name", "Cheese"}, {"price", "10"}}});
        QTest::newRow("tracked without stock")
            << Json {{"track_inventory", true}} << false << int(S::Nothing);
        // The stock figure counts only for a tracked product, so 0 does not stop this one.
        QTest::newRow("untracked, stock 0")
            << Json {{"available_stock", 0}} << false << int(S::CheckAndAdd);
        QTest::newRow("scale before combo") << Json {{"weight_config", {{"requires_scale", true}}},
            {"is_combo", true}, {"combo_groups", {{{"id", 1}}}}}
                                            << false << int(S::WeightPanel);
        // With a customised line of the product already in the cart the answer is the repeat
        // dialog, even though the product is also marked as a combo with groups.
        QTest::newRow("weight variants before combo")
            << Json {{"weight_config", {{"variant_weights", {{{"variation_name", "500g"}}}}}},
                   {"is_combo", true}, {"combo_groups", {{{"id", 1}}}}}
            << true << int(S::RepeatDialog);
        QTest::newRow("combo") << Json {{"is_combo", true}, {"combo_groups", {{{"id", 1}}}}}
                               << false << int(S::ComboSheet);
        // Being marked as a combo is not enough: with no groups there is nothing to choose, so the
        // product is added like a plain one.
        QTest::newRow("combo without groups")
            << Json {{"is_combo", true}, {"combo_groups", Json::array()}} << false
            << int(S::CheckAndAdd);
        QTest::newRow("customisable, no customised line")
            << Json {{"extras", extras}} << false << int(S::CustomizationSheet);
        QTest::newRow("customisable, customised line")
            << Json {{"extras", extras}} << true << int(S::RepeatDialog);
    }

    void addDecisions()
    {
        QFETCH(Json, fields);
        QFETCH(bool, customisedLine);
        QFETCH(int, step);
        const Product product = productFrom(fields);
        // A line of another product comes first, so the customised line sits at index 1. That
        // makes the check on decision.line prove that the lines were matched by product, not that
        // the first one was taken.
        QList<CartItem> lines {CartItem::fromProduct(productFrom({{"id", "99"}}))};
        if (customisedLine) {
            lines << CartItem::fromProductWithCustomizations(product, Json {{"extras", {"Cheese"}}},
                QStringLiteral("130.00"), QStringLiteral("₹"));
        }
        const auto decision = card::decideAdd(product, lines);
        QCOMPARE(int(decision.step), step);
        if (decision.step == card::AddStep::RepeatDialog)
            QCOMPARE(decision.line, std::optional<qsizetype>(1));
    }

    // Only list choices, extras, add-ons or a box weight make a line customised.
    void customisedLines()
    {
        const Product product = productFrom({});
        const auto line = [&](Json map) {
            return CartItem::fromProductWithCustomizations(
                product, map, QStringLiteral("1"), QStringLiteral("₹"));
        };
        // Choices given as plain text, such as a size, do not count, and neither does an empty
        // list. In the two lines after that, a braced single string becomes a one-element array,
        // while the box weight counts although it is text.
        QVERIFY(!card::hasCustomizations(line({{"size", "Large"}, {"crust", "Thin"}})));
        QVERIFY(!card::hasCustomizations(line({{"extras", Json::array()}})));
        QVERIFY(card::hasCustomizations(line({{"addons", {"Dip"}}})));
        QVERIFY(card::hasCustomizations(line({{"box_weight", "500g"}})));
    }

    // The card charges what the cart charges: the price of the order type chosen.
    void priceLines_data()
    {
        QTest::addColumn<Json>("fields");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("line");
        // A price that cannot be read as a number is shown as zero, and the unit is still
        // appended.
        QTest::newRow("not a number, with unit")
            << Json {{"flat_price", "abc"}, {"unit", "kg"}} << ""
            << "₹0.00/kg";
        // One price is text and the other a number, so both forms that the data may take are read.
        const Json sections = {{"section_prices", {{"dine_in", "150"}, {"takeaway", 140}}}};
        QTest::newRow("dine-in price") << sections << "DINEIN"
                                       << "₹150.00";
        QTest::newRow("take-away price") << sections << "TAKEAWAY"
                                         << "₹140.00";
        // The product's own price is 0 and the single choice in its required group carries status
        // 10, so there is no price to show and the text replaces it.
        QTest::newRow("choice unavailable") << Json {{"flat_price", "0"}, {"price_by_choice", 1},
            {"modifierGroups",
                {{{"name", "Base"}, {"is_required", 1},
                    {"modifiers", {{{"name", "Thin"}, {"status", 10}}}}}}}}
                                            << ""
                                            << "Currently unavailable";
    }

    void priceLines()
    {
        QFETCH(Json, fields);
        QFETCH(QString, service);
        QFETCH(QString, line);
        QCOMPARE(card::priceLine(
                     productFrom(fields), card::orderTypeCodeFor(service), QStringLiteral("₹")),
            line);
    }

    // A size on the details sheet costs what the customisation sheet charges for it: the
    // variation's price adds to the price of the order type.
    void sizePrices_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("service");
        QTest::addColumn<double>("price");
        // With a base of 360 for dine-in and 340 for take-away, "Full" gives 360 + 160 = 520 and
        // "Half" gives 340 + 0 = 340. A price that is not a number, or a size the product lacks,
        // adds nothing and leaves the base.
        QTest::newRow("no extra, take-away") << "Half"
                                             << "TAKEAWAY" << 340.0;
        QTest::newRow("extra, dine-in") << "Full"
                                        << "DINEIN" << 520.0;
        QTest::newRow("price not a number") << "Odd"
                                            << "DINEIN" << 360.0;
        QTest::newRow("no such variation") << "Family"
                                           << "TAKEAWAY" << 340.0;
    }

    void sizePrices()
    {
        QFETCH(QString, size);
        QFETCH(QString, service);
        QFETCH(double, price);
        // The flat price equals the dine-in price, so the take-away rows are the ones that show
        // that the order type's price is used.
        const Product product = productFrom({{"flat_price", "360.00"},
            {"section_prices", {{"dine_in", "360"}, {"takeaway", "340"}}},
            {"variations",
                {{"Portion",
                    {{{"name", "Half"}, {"price", 0}}, {{"name", "Full"}, {"price", "160"}},
                        {{"name", "Odd"}, {"price", "x"}}}}}}});
        QCOMPARE(card::sizePrice(product, size, card::orderTypeCodeFor(service)), price);
    }

    void cartBarTexts()
    {
        // The count follows the plural rule.
        QCOMPARE(CartBarController::summaryFor(1, 120, 0, QStringLiteral("₹")),
            QStringLiteral("1 item • ₹120.00"));
        // The second amount is added to the first: 125.50 + 6.28 = 131.78. Zero items take the
        // plural form, as the last case shows.
        QCOMPARE(CartBarController::summaryFor(3, 125.5, 6.28, QStringLiteral("₹")),
            QStringLiteral("3 items • ₹131.78"));
        QCOMPARE(CartBarController::summaryFor(0, 0, 0, QStringLiteral("₹")),
            QStringLiteral("0 items • ₹0.00"));
    }

    // The engine's client keeps pictures on disk, within its bound; the back-office's do not.
    void onlyTheEnginesClientCaches()
    {
        // The client is created without a parent, so the unique pointer is its sole owner.
        std::unique_ptr<QNetworkAccessManager> engineClient(
            ApiHttpOverrides::current().create(nullptr));
        auto *cache = qobject_cast<QNetworkDiskCache *>(engineClient->cache());
        QVERIFY(cache);
        QCOMPARE(cache->maximumCacheSize(), ApiHttpOverrides::kPictureCacheBytes);
        QVERIFY(cache->cacheDirectory().contains(QLatin1String("picture_cache")));
        QVERIFY(!ApiHttpOverrides::createClient()->cache());
        QVERIFY(!ApiHttpOverrides::sharedClient()->cache());
    }

    // The sample outlet's pictures come from the fake back-office on loopback; a name that
    // leaves the pictures folder is refused.
    void sampleOutletServesItsPictures()
    {
        // The fixture folder is found through KIOSK_SOURCE_DIR; without that variable the path
        // would start at the file system root and the pictures would not be found.
        m_office->serveOutlet(
            qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/outlet"));
        QNetworkAccessManager client;
        // Waits up to five seconds for the reply. If it does not finish, the status attribute is
        // missing and reads as 0, so the comparison with 200 or 404 fails instead of hanging. The
        // replies are destroyed before the client because they live inside the lambda.
        const auto get = [&](const QString &url) {
            std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(url))));
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            done.wait(5000);
            return std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll());
        };
        const auto [status, bytes]
            = get(m_office->baseUrl() + QStringLiteral("/pictures/logo.png"));
        QCOMPARE(status, 200);
        QVERIFY(!QImage::fromData(bytes).isNull());
        // The slash is percent-encoded, so the attempt to climb out of the folder is sent as part
        // of the name. The answer is the same 404 as for a picture that does not exist.
        QCOMPARE(
            get(m_office->baseUrl() + QStringLiteral("/pictures/..%2Fbranch.json")).first, 404);
        QCOMPARE(get(m_office->baseUrl() + QStringLiteral("/pictures/nothing.png")).first, 404);
    }

    // A tracked product is checked with the back-office for one more than the cart holds.
    void addChecksStockFirst_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("can add") << 200 << Json {{"status", true}, {"data", {{"can_add", true}}}}
                                 << QStringList {"add 11", "clear search"};
        QTest::newRow("refused for stock")
            << 400 << Json {{"data", {{"can_add", false}, {"reason", "Only 1 left"}}}}
            << QStringList {"refused Masala Dosa Only 1 left"};
        // The overall status outranks the detail: can_add is true and the HTTP status is 200, yet
        // the add is refused and the message is shown.
        QTest::newRow("status false")
            << 200 << Json {{"status", false}, {"message", "nope"}, {"data", {{"can_add", true}}}}
            << QStringList {"refused Masala Dosa nope"};
    }

    void addChecksStockFirst()
    {
        QFETCH(int, status);
        QFETCH(Json, reply);
        QFETCH(QStringList, steps);
        // The reply has to be in place before the tap, since the tap is what sends the request.
        m_office->setJson("POST", "/cart/check-item", status, reply);
        auto shown = showCard(productFrom({{"track_inventory", true}, {"available_stock", 5}}));
        QVERIFY(shown);
        QCOMPARE(m_fx.item(QStringLiteral("cardPrice"), true)->property("text").toString(),
            QStringLiteral("₹120.00"));
        tap(QStringLiteral("cardAdd"));
        // The check is asynchronous, so the steps are polled until they match instead of being
        // read right after the tap.
        QTRY_COMPARE(m_actions->steps, steps);
        const auto sent = m_office->requestsTo("/cart/check-item");
        QCOMPARE(sent.size(), std::size_t(1));
        const Json body = Json::parse(sent.front().body);
        // The product's id is the text "11", but the request must carry a number: reading a JSON
        // string as an int would throw here. The quantity is 1 because the cart is empty, so 0 + 1
        // is asked for.
        QCOMPARE(body.value("item_id", 0), 11);
        QCOMPARE(body.value("quantity", 0), 1);
    }

    // Quick taps while a slow check is in flight wait for it and are checked against what the
    // cart holds by then: five in stock, six taps, five in the cart, one refusal.
    void repeatedTapsCannotOversell()
    {
        // Plays a back-office with five in stock: it judges the quantity asked for and keeps no
        // count of its own. The delay keeps a check open long enough for the remaining taps to
        // arrive.
        m_office->setHandler("POST", "/cart/check-item", [](const kiosktest::RecordedRequest &r) {
            const Json body = Json::parse(r.body);
            kiosktest::ScriptedReply reply = body.value("quantity", 0) <= 5
                ? FakeBackoffice::json(200, {{"status", true}, {"data", {{"can_add", true}}}})
                : FakeBackoffice::json(400,
                    {{"data",
                        {{"can_add", false}, {"reason", "Only 5 left"},
                            {"available_quantity", 5}}}});
            reply.delay = 150ms;
            return reply;
        });
        auto shown = showCard(productFrom({{"track_inventory", true}, {"available_stock", 5}}));
        QVERIFY(shown);
        // The recorder must really fill the cart here, because each later check asks for one more
        // than the cart holds. This can be set only after showCard() has made the controller.
        m_actions->cart = cart();
        QQuickItem *add = nullptr;
        QTRY_VERIFY((add = m_fx.item(QStringLiteral("cardAdd"), true)));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // Clicks directly rather than through tap(), which waits for the window to settle and
        // could let a check finish between two taps.
        for (int tap = 0; tap < 6; ++tap)
            m_fx.click(add);
        QCOMPARE(m_fx.item(QStringLiteral("cardAdd"), true)->property("text").toString(),
            QStringLiteral("Checking…"));
        // Six checks of 150 ms handled one after another take at least 0.9 s, so a longer limit
        // than usual is given.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_actions->steps.contains(QStringLiteral("refused Masala Dosa Only 5 left")), 10000);
        QCOMPARE(cart()->getItemQuantity(QStringLiteral("11")), 5);
        QCOMPARE(m_actions->steps.count(QStringLiteral("add 11")), 5);
        QCOMPARE(m_actions->steps.last(), QStringLiteral("refused Masala Dosa Only 5 left"));
        QList<int> asked;
        for (const auto &request : m_office->requestsTo("/cart/check-item"))
            asked << Json::parse(request.body).value("quantity", 0);
        // Each successful add raises the next question by one: 1 to 5 are accepted and put in the
        // cart, and the sixth tap asks for 6 and is refused. A repeated number would mean that two
        // taps were checked against the same cart.
        QCOMPARE(asked, QList<int>({1, 2, 3, 4, 5, 6}));
        QTRY_COMPARE(m_fx.item(QStringLiteral("cardAdd"), true)->property("text").toString(),
            QStringLiteral("Add to Cart"));
    }

    void outOfStockCardDoesNothing()
    {
        auto shown = showCard(productFrom({{"track_inventory", true}}));
        QVERIFY(shown);
        QVERIFY(m_fx.item(QStringLiteral("cardOutOfStock"), true));
        // For a width of 240 this is 156 + 28.8 + 90 + 20 + 40 = 334.8, so the height follows the
        // width even when the product is out of stock.
        QCOMPARE(shown->height(), 0.65 * 240 + 0.12 * 240 + 0.375 * 240 + 20 + 40);
        m_fx.click(shown.get());
        tap(QStringLiteral("cardAdd"));
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
        // wrong step time to show up before the list is checked.
        QTest::qWait(100);
        QVERIFY(m_actions->steps.isEmpty());
        QCOMPARE(platform::Notices::instance().openDialogs(), 0);
    }

    // A card whose choice is unavailable, with a spice level, keeps the picture of its row's
    // fullest card (customisable, with a spice level) in a grid cell of the same size: its
    // two-line price takes the room of the line "Customizable" keeps, the spice level sits
    // beside it.
    void unavailableCardKeepsItsPicture()
    {
        const Json unavailable = {{"name", "Chef's Thali"}, {"flat_price", "0"},
            {"price_by_choice", 1}, {"spice_level", 1},
            {"modifierGroups",
                {{{"name", "Base"}, {"is_required", 1},
                    {"modifiers", {{{"name", "Thin"}, {"status", 10}}}}}}}};
        auto shown
            = showCard(productFrom({{"extras", {{{"name", "Cheese"}}}}, {"spice_level", 2}}));
        QVERIFY(shown);
        // Both cards get the same size, as the cells of a grid row would. The second one starts at
        // x = 280, clear of the first, which ends at 20 + 240 = 260.
        shown->setHeight(320);
        QString error;
        auto other = m_fx.overlay("import Corvanta\nProductCard { objectName: \"other\"; "
                                  "width: 240; height: 320; x: 280; y: 20 }",
            &error);
        QVERIFY2(other, qPrintable(error));
        other->setProperty("product", QVariant::fromValue(productFrom(unavailable)));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // Both cards hold items with the same names, so the lookups start from the card in
        // question rather than from the window.
        const qreal plain = m_fx.item(shown.get(), QStringLiteral("cardPicture"))->height();
        const qreal dimmed = m_fx.item(other.get(), QStringLiteral("cardPicture"))->height();
        // The picture must be higher than 0.4 × 240 = 96, so that two equally squashed pictures do
        // not pass. The comparison that follows allows one pixel for rounding.
        QVERIFY2(plain > 0.4 * 240, qPrintable(QString::number(plain)));
        QVERIFY2(dimmed >= plain - 1,
            qPrintable(QStringLiteral("%1 against %2").arg(dimmed).arg(plain)));

        QQuickItem *price = m_fx.item(other.get(), QStringLiteral("cardPrice"));
        QCOMPARE(price->property("text").toString(), QStringLiteral("Currently unavailable"));
        QVERIFY(price->property("lineCount").toInt() <= 2);
        QVERIFY(m_fx.item(other.get(), QStringLiteral("cardUnavailable"))->isVisible());
        QVERIFY(!m_fx.item(other.get(), QStringLiteral("cardCustomizable"))->isVisible());
        QQuickItem *spice = m_fx.item(other.get(), QStringLiteral("spiceLevelIndicator"));
        QCOMPARE(spice->y(), price->y()); // beside the price, not below it
    }

    // The plus button of a product with a customised line asks first; "Repeat Same" adds a
    // copy of that line, a tap outside does nothing.
    void plusOfACustomisedProductAsksFirst()
    {
        const Product product = productFrom({{"extras", {{{"name", "Cheese"}}}}});
        // The quantity given to the card shows the stepper instead of the add button, while the
        // cart line set below is what the plus button's decision looks at. The two are set
        // separately here and have to agree.
        auto shown = showCard(product, 1);
        QVERIFY(shown);
        cart()->setItems({CartItem::fromProductWithCustomizations(product,
            Json {{"extras", {"Cheese"}}}, QStringLiteral("130.00"), QStringLiteral("₹"))});
        QVERIFY(m_fx.item(QStringLiteral("cardStepper"), true));
        QCOMPARE(m_fx.item(QStringLiteral("cardQuantity"), true)->property("text").toString(),
            QStringLiteral("1"));
        tap(QStringLiteral("cardPlus"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("CustomizationRepeatDialog"), true));
        // A point in the corner of the window lies outside the dialog, so this click closes it
        // without an answer.
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
        QVERIFY(m_actions->steps.isEmpty());
        tap(QStringLiteral("cardPlus"));
        tap(QStringLiteral("repeatSame"));
        // The repeated line keeps its own choices and its price of 130.00 instead of the product's
        // 120, and the search is cleared after the add.
        QTRY_COMPARE(m_actions->steps,
            QStringList({"add 11 {\"extras\":[\"Cheese\"]} at 130.00", "clear search"}));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
        QVERIFY(kiosktest::waitUntilStill(m_fx.window())); // the dialog has faded out
        // Minus removes straight away, without a question, and names the product by its id.
        tap(QStringLiteral("cardMinus"));
        QCOMPARE(m_actions->steps.last(), QStringLiteral("remove 11"));
    }

    void detailsSheetShowsSizesAndSpice()
    {
        auto shown = showCard(productFrom(
            {{"description", "Crisp and golden"}, {"spice_level", 3}, {"item_type", "5"}}));
        QVERIFY(shown);
        // Tapping the picture opens the details; the add button is not involved.
        m_fx.click(m_fx.item(QStringLiteral("cardPicture")));
        QTRY_VERIFY(m_fx.item(QStringLiteral("ProductDetailsSheet"), true));
        // The lookups below start from the sheet, because the card behind it may hold items with
        // the same names, such as the spice level indicator.
        QQuickItem *sheet = m_fx.item(QStringLiteral("ProductDetailsSheet"), true);
        QCOMPARE(m_fx.item(sheet, QStringLiteral("detailsPrice"))->property("text").toString(),
            QStringLiteral("₹120.00"));
        QVERIFY(!m_fx.item(sheet, QStringLiteral("detailsPicture"), true)); // no thumb
        QQuickItem *spice = m_fx.item(sheet, QStringLiteral("spiceLevelIndicator"), true);
        QVERIFY(spice);
        QCOMPARE(
            spice->property("hoverText").toString(), QStringLiteral("Spice level 3 of 5 — Hot"));
        tap(QStringLiteral("detailsClose"));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
    }

    void cartBarClearsOnlyAfterConfirmation()
    {
        // The card itself is not tested here; showCard() is called because it starts the app and
        // registers the empty cart that the bar shows.
        auto shown = showCard(productFrom({}));
        QVERIFY(shown);
        QString error;
        auto bar = m_fx.overlay("import Corvanta\nCartBottomBar { width: 800; y: 480 }", &error);
        QVERIFY2(bar, qPrintable(error));
        QVERIFY(m_fx.item(QStringLiteral("cartEmpty"), true));
        // Two different products at 120 each give the two items and the total of 240 expected
        // below.
        cart()->setItems({CartItem::fromProduct(productFrom({})),
            CartItem::fromProduct(productFrom({{"id", "12"}}))});
        QTRY_VERIFY(m_fx.item(QStringLiteral("cartFilled"), true));
        QCOMPARE(m_fx.item(QStringLiteral("cartSummary"), true)->property("text").toString(),
            QStringLiteral("2 items • ₹240.00"));
        // No order type has been chosen in this test, so this is the label the bar shows by
        // default.
        QCOMPARE(m_fx.item(QStringLiteral("cartServiceLabel"), true)->property("text").toString(),
            QStringLiteral("Take Away"));
        tap(QStringLiteral("clearCart"));
        tap(QStringLiteral("clearCartCancel"));
        QTRY_COMPARE(platform::Notices::instance().openDialogs(), 0);
        QVERIFY(kiosktest::waitUntilStill(m_fx.window())); // the dialog has faded out
        // Cancelling must leave both lines in place. Checking the quantity before the second
        // attempt separates a cancel that clears the cart from a confirmation that does.
        QCOMPARE(cart()->totalQuantity(), 2);
        tap(QStringLiteral("clearCart"));
        tap(QStringLiteral("clearCartConfirm"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("cartEmpty"), true));
        QCOMPARE(cart()->totalQuantity(), 0);
    }
};

// The QML items need a GUI application, which this macro creates; the guiless variant would
// provide only a core application without windows.
QTEST_MAIN(TestMenuParts)
#include "tst_menu_parts.moc"
