/*
 * Drives a cart controller through Qt Test and checks what it shows and what it stores. Most cases
 * put a controller into the service registry, change it, then read its lines, sums, signals and
 * the JSON text under the preference key cart_data. Preferences, registry and notices are single
 * shared instances, so a case must write its saved text before the controller is created and must
 * empty leftover notices before reading new ones. Loading finishes through the event loop, so
 * cases starting from a saved cart poll or wait, while saves are read back straight after the
 * change. The data-driven cases take their rows from the slot of the same name ending in _data.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/order_session.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cmath>

using namespace corvanta;
using Json = core::json::Json;

// Lets a Json value travel inside a QVariant, which addColumn and QFETCH need for the column of
// bad lines.
Q_DECLARE_METATYPE(core::json::Json)

namespace {

// Builds a line with the keys of the saved cart. The price is passed as text, so a case can hand
// in "NaN" or "free" as easily as "120.50". The result serves both as saved text and as input to
// CartItem::fromJson.
Json line(const std::string &id, const std::string &price, int quantity)
{
    return Json {{"id", id}, {"name", "Item " + id}, {"description", ""}, {"coverImage", ""},
        {"previewImage", ""}, {"thumbImage", ""}, {"flatPrice", price},
        {"currencyPrice", "₹" + price}, {"quantity", quantity}};
}

platform::Preferences &prefs()
{
    return platform::Preferences::instance();
}

platform::ServiceRegistry &registry()
{
    return platform::ServiceRegistry::instance();
}

// Starts from a plain product with id 7 at 10.00 and lets each key of extra replace or extend it.
// An empty extra gives the plain product, so repeated calls with it describe the same item.
Product product(const Json &extra)
{
    Json map = {{"id", "7"}, {"name", "Tea"}, {"flat_price", "10.00"}};
    for (const auto &[key, value] : extra.items())
        map[key] = value;
    return Product::fromJson(map);
}

platform::Notices &notices()
{
    return platform::Notices::instance();
}

// Finishes notices until none is showing, so that any which follow the visible one go too. Without
// this, a notice left by one row could be read as the answer to the next.
void dropNotices()
{
    while (notices().noticeVisible())
        notices().noticeFinished();
}

} // namespace

// The cart: its saved copy, its sums and its clearing.
class TestCartController : public ControllerFixture
{
    Q_OBJECT

private:
    // The saved text must be in the preferences before the controller exists, since that is what
    // it loads. The registry takes ownership and the returned pointer is borrowed. If a cart were
    // already registered, put would return that one, as theFirstCartControllerStays checks.
    CartController *cartWithSavedLines(const Json &lines)
    {
        prefs().setString(QStringLiteral("cart_data"), core::json::dump(lines));
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        return cart;
    }

private slots:
    void theSavedCartIsLoadedAndSummed()
    {
        auto *cart = cartWithSavedLines(
            Json::array({line("7", "120.50", 2), line("9", "30", 1), line("7", "10.00", 3)}));
        // The lines arrive after construction, so the count is polled; once it is right, the sums
        // can be compared directly.
        QTRY_COMPARE(cart->lineCount(), 3);
        // Two separate lines share id 7, so the quantity is summed over both: 2 + 3 = 5.
        QCOMPARE(cart->getItemQuantity(QStringLiteral("7")), 5);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("9")), 1);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("404")), 0);
        QCOMPARE(cart->totalQuantity(), 6);
        // 241 + 30 + 30 = 301: each line counts at its own price, even where two lines share an
        // id.
        QCOMPARE(cart->totalAmount(), 120.5 * 2 + 30.0 + 10.0 * 3);
    }

    // Every bad line has id 8 and differs from a sound line in its quantity, price or weight, so a
    // row fails for one kind of reason. The id is used by no sound line, which lets the test ask
    // for it alone.
    void unsoundSavedLinesAreDroppedAndTheRestKept_data()
    {
        QTest::addColumn<Json>("bad");
        QTest::newRow("negative quantity") << line("8", "110", -2);
        QTest::newRow("zero quantity") << line("8", "110", 0);
        // This quantity is positive and fits an int, but adding the 3 pieces of the sound lines
        // would overflow a 32-bit sum. It has to be refused by an upper bound, not by a sign
        // check.
        QTest::newRow("quantity at the integer limit") << line("8", "110", 2147483647);
        QTest::newRow("negative price") << line("8", "-110", 2);
        // 1e308 is still a finite double, so a test for infinity alone would let it through.
        QTest::newRow("price 1e308") << line("8", "1e308", 1);
        QTest::newRow("price NaN") << line("8", "NaN", 1);
        QTest::newRow("price Infinity") << line("8", "Infinity", 1);
        QTest::newRow("price not a number") << line("8", "free", 1);
        // Price and quantity are sound here; only the weight and the weighted price are negative,
        // so checking the flat price is not enough.
        Json weighed = line("8", "200", 1);
        weighed["customizations"] = {{"weight", -0.5}, {"unitType", "kg"}, {"unit", "kg"}};
        weighed["weightedPrice"] = -100.5;
        QTest::newRow("negative weight") << weighed;
        // 200 times 1e300 gives the 2e302 below: positive, finite and consistent with the weight,
        // so only a limit on size can refuse it.
        Json heavy = line("8", "200", 1);
        heavy["customizations"] = {{"weight", 1e300}, {"unitType", "kg"}, {"unit", "kg"}};
        heavy["weightedPrice"] = 2e302;
        QTest::newRow("weight beyond bounds") << heavy;
    }

    // A saved line that no kiosk could have put in the cart is dropped with a diagnostic line;
    // the sound lines stay, and no sum is negative, infinite or not a number.
    void unsoundSavedLinesAreDroppedAndTheRestKept()
    {
        QFETCH(Json, bad);
        auto *cart
            = cartWithSavedLines(Json::array({line("7", "120.50", 2), bad, line("9", "30", 1)}));
        // The bad line sits between two sound ones, so a loader that stopped at the first bad line
        // would leave 1 line instead of 2.
        QTRY_COMPARE(cart->lineCount(), 2);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("8")), 0);
        QCOMPARE(cart->totalQuantity(), 3);
        QCOMPARE(cart->totalAmount(), 120.5 * 2 + 30.0);
        QVERIFY(std::isfinite(cart->totalAmount()) && cart->totalAmount() >= 0.0);
    }

    // Text that cannot be parsed, an object in place of a list, and a list whose only line lacks a
    // required key must each end in an empty cart rather than an error.
    void aSavedCartThatDoesNotReadLeavesTheCartEmpty_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::newRow("not JSON") << QStringLiteral("[{");
        QTest::newRow("not a list") << QStringLiteral(R"({"id":"7"})");
        QTest::newRow("a line without its name")
            << QStringLiteral(R"([{"id":"7","flatPrice":"1"}])");
    }

    void aSavedCartThatDoesNotReadLeavesTheCartEmpty()
    {
        QFETCH(QString, saved);
        prefs().setString(QStringLiteral("cart_data"), saved);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        // The cart is empty before loading as well as after a failed load, so polling for 0 would
        // pass at once. The fixed wait gives the load time to run before the checks.
        QTest::qWait(20);
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->totalQuantity(), 0);
        QCOMPARE(cart->totalAmount(), 0.0);
        // Overwritten at the next change.
        cart->setItems({CartItem::fromJson(line("1", "5", 1))});
        // The unreadable text must be gone: the stored copy now parses as a list holding just the
        // new line.
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QCOMPARE(stored.size(), std::size_t(1));
    }

    // The stored text is read right after setItems with no wait, so the preference must be up to
    // date when the call returns. The line total is stored as well: 12.5 × 2 = 25.0.
    void everyChangeOfTheLinesIsSaved()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        cart->setItems({CartItem::fromJson(line("3", "12.5", 2))});
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QVERIFY(stored.is_array());
        QCOMPARE(QString::fromStdString(stored[0]["id"].get<std::string>()), QStringLiteral("3"));
        QCOMPARE(stored[0]["quantity"].get<int>(), 2);
        QCOMPARE(stored[0]["total_price"].get<double>(), 25.0);
    }

    // Holds are counted: two calls to holdSaves need two calls to releaseSaves before anything is
    // written, and all changes made in between cost one write.
    void changesMadeWhileSavesAreHeldAreSavedOnceAtTheLastRelease()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        cart->setItems({CartItem::fromJson(line("3", "12.5", 2))});
        // The spy starts after the first setItems, whose own save would otherwise be counted.
        QSignalSpy written(&prefs(), &platform::Preferences::changed);
        cart->holdSaves();
        cart->holdSaves();
        cart->addRewardItemToCart(product(Json {{"id", "4"}}), 1, QStringLiteral("Treat"));
        cart->addRewardItemToCart(product(Json {{"id", "5"}}), 2, QStringLiteral("Treat"));
        cart->releaseSaves();
        // One hold is still open after the first release, so nothing may be written yet.
        QCOMPARE(written.count(), 0);
        cart->releaseSaves();
        QCOMPARE(written.count(), 1);
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        // The single write holds the final state: the first line plus both reward lines, with the
        // 2 pieces of the last one in third place.
        QCOMPARE(stored.size(), std::size_t(3));
        QCOMPARE(stored[2]["quantity"].get<int>(), 2);
        // A release with nothing put off writes nothing.
        cart->holdSaves();
        cart->releaseSaves();
        QCOMPARE(written.count(), 1);
        // The cart cleared while saves are held stays without a saved copy.
        cart->holdSaves();
        cart->addRewardItemToCart(product(Json {{"id", "6"}}), 1, QStringLiteral("Treat"));
        // Clearing must also forget the save put off by the line added just before; otherwise the
        // release would write cart_data back after it was removed.
        kiosktest::waitFor(cart->clearCart());
        cart->releaseSaves();
        QVERIFY(!prefs().contains(QStringLiteral("cart_data")));
    }

    void clearCartEmptiesEverythingAndRemovesTheSavedCopy()
    {
        auto *cart = cartWithSavedLines(Json::array({line("7", "10", 1)}));
        QTRY_COMPARE(cart->lineCount(), 1);
        // The cart is not handed this controller, yet clearing it must make the offers signal
        // once. It therefore has to be registered before clearCart runs.
        auto *offers = registry().put(std::make_unique<OffersController>(), false);
        QSignalSpy offersCleared(offers, &OffersController::offersChanged);
        cart->setCookingInstruction(QStringLiteral("extra spicy"));
        // Created after the cooking instruction is set, so only signals from clearing count.
        QSignalSpy changed(cart, &CartController::cartChanged);
        kiosktest::waitFor(cart->clearCart());
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->cookingInstruction(), QString());
        QVERIFY(!prefs().contains(QStringLiteral("cart_data")));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(offersCleared.count(), 1);
    }

    // Lines merge when their customisations are equal, and the order of lines follows the first
    // add. The checks by index rely on that: the customised line is at 0, the plain one at 1, and
    // the two weighed ones at 2 and 3.
    void plainAddsMergeAndCustomisedLinesStayApart()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        const Json large = {{"size", "Large"}, {"addons", {{{"addon_item_name", "Cheese"}}}}};
        cart->addToCartWithCustomizations(product({}), large, QStringLiteral("12.5"));
        cart->addToCart(product({}));
        cart->addToCart(product({}));
        // An equal choice built afresh, keys in another order, merges.
        cart->addToCartWithCustomizations(product({}),
            Json {{"addons", {{{"addon_item_name", "Cheese"}}}}, {"size", "Large"}},
            QStringLiteral("12.5"));
        QCOMPARE(cart->lineCount(), 2);
        QCOMPARE(cart->items().at(0).quantity, 2);
        // The price passed as 12.5 is kept as text with two decimals.
        QCOMPARE(cart->items().at(0).flatPrice, QStringLiteral("12.50"));
        QCOMPARE(cart->items().at(1).quantity, 2);
        // A weight for a product sold by the piece is a plain add; a measured weight is a line
        // of its own that never merges.
        cart->addToCart(product({{"unit_type_name", "Piece"}}), 0.5);
        // The piece product joins the plain line, 2 + 1 = 3, because its weight of 0.5 is ignored.
        QCOMPARE(cart->items().at(1).quantity, 3);
        cart->addToCart(product({{"unit_type_name", "Weight"}, {"flat_price", "200"}}), 0.5);
        cart->addToCart(product({{"unit_type_name", "Weight"}, {"flat_price", "200"}}), 0.5);
        QCOMPARE(cart->lineCount(), 4);
        // Re-weighing keeps the price per kilogram.
        cart->updateCartItemWeight(cart->items().at(2), 0.75);
        // The product costs 200 per kilogram, so 0.75 gives 150. Only the line passed in is
        // re-weighed, though its neighbour started out equal.
        QCOMPARE(cart->items().at(2).weightedPrice, std::optional<double>(150.0));
        QCOMPARE(cart->items().at(2).customizations["weight"].get<double>(), 0.75);
        // A price that is not a number adds nothing.
        cart->addToCartWithCustomizations(product({}), Json {{"size", "S"}}, QStringLiteral("x"));
        QCOMPARE(cart->lineCount(), 4);
    }

    // Each row holds two JSON texts and whether they count as the same choice, which decides if
    // two adds share a line.
    void customisationsCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("lists in any order")
            << QStringLiteral(R"({"size":"Large","extras":["a","b"]})")
            << QStringLiteral(R"({"extras":["b","a"],"size":"Large"})") << true;
        QTest::newRow("a key more")
            << QStringLiteral(R"({"size":"Large"})")
            << QStringLiteral(R"({"size":"Large","crust":"none"})") << false;
        // Both lists have three entries and each value of one occurs in the other, which is enough
        // for equality. Lists of different lengths differ even with the same values, as the last
        // row shows.
        QTest::newRow("duplicates are not counted")
            << QStringLiteral(R"({"x":["a","a","b"]})") << QStringLiteral(R"({"x":["a","b","b"]})")
            << true;
        QTest::newRow("numbers by value")
            << QStringLiteral(R"({"q":1})") << QStringLiteral(R"({"q":1.0})") << true;
        QTest::newRow("nested maps by value")
            << QStringLiteral(R"({"addons":[{"name":"Cheese","price":10}]})")
            << QStringLiteral(R"({"addons":[{"price":10,"name":"Cheese"}]})") << true;
        QTest::newRow("nested maps differ")
            << QStringLiteral(R"({"addons":[{"name":"Cheese","price":10}]})")
            << QStringLiteral(R"({"addons":[{"name":"Cheese","price":12}]})") << false;
        QTest::newRow("lists of other lengths")
            << QStringLiteral(R"({"x":["a"]})") << QStringLiteral(R"({"x":["a","a"]})") << false;
    }

    void customisationsCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        // Compared in both directions, because a check that only looked up the keys of the first
        // in the second would accept the row with a key more one way round.
        QCOMPARE(CartController::_compareCustomizations(core::json::parse(a), core::json::parse(b)),
            equal);
        QCOMPARE(CartController::_compareCustomizations(core::json::parse(b), core::json::parse(a)),
            equal);
    }

    // An empty title marks a row whose add must go through; the others name the exact notice. The
    // column alreadyInCart counts pieces of the same product placed in the cart first.
    void guardsRefuseWithTheirNotices_data()
    {
        QTest::addColumn<QString>("productJson");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("alreadyInCart");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("dine-in only, take-away chosen")
            << QStringLiteral(R"({"order_types":[20]})") << QStringLiteral("TAKEAWAY") << 0
            << QStringLiteral("Item Not Available")
            << QStringLiteral("Tea is not available for Takeaway orders.");
        // With no service chosen the product is refused just as for take-away, with the same
        // wording.
        QTest::newRow("dine-in only, nothing chosen")
            << QStringLiteral(R"({"order_types":[20]})") << QString() << 0
            << QStringLiteral("Item Not Available")
            << QStringLiteral("Tea is not available for Takeaway orders.");
        // 3 in stock minus 3 in the cart leaves none, although the stock figure itself is
        // positive.
        QTest::newRow("stock used up by the cart")
            << QStringLiteral(R"({"track_inventory":true,"available_stock":3})") << QString() << 3
            << QStringLiteral("Out of Stock") << QStringLiteral("Tea is out of stock.");
        QTest::newRow("negative stock")
            << QStringLiteral(R"({"track_inventory":true,"available_stock":-1})") << QString() << 0
            << QStringLiteral("Out of Stock") << QStringLiteral("Tea is out of stock.");
        // 5 in stock against 4 in the cart leaves one piece, so one more add is allowed.
        QTest::newRow("stock left")
            << QStringLiteral(R"({"track_inventory":true,"available_stock":5})") << QString() << 4
            << QString() << QString();
    }

    void guardsRefuseWithTheirNotices()
    {
        QFETCH(QString, productJson);
        QFETCH(QString, service);
        QFETCH(int, alreadyInCart);
        QFETCH(QString, title);
        QFETCH(QString, message);
        dropNotices();
        auto *selection
            = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        if (!service.isEmpty())
            selection->selectService(service);
        const Product tea = product(core::json::parse(productJson));
        if (alreadyInCart > 0) {
            CartItem line = CartItem::fromProduct(tea);
            // One piece is left for the reward line below, so 3 becomes 2 on the plain line plus
            // the free one. A row value of 1 would give the plain line a quantity of 0; use 0 or
            // at least 2.
            line.quantity = alreadyInCart - 1;
            // A free line of the product counts against the stock too.
            CartItem reward = CartItem::fromProduct(tea);
            reward.customizations = Json {{"isRewardItem", true}, {"offerName", "Free"}};
            cart->setItems({line, reward});
        }
        const int before = cart->totalQuantity();
        cart->addToCart(tea);
        if (title.isEmpty()) {
            QVERIFY(!notices().noticeVisible());
            // Not before + 1: a change can take the free line away, as
            // onlyMarkedLinesAreOfferLines shows. Three sold pieces and a free one make 4, and
            // after the add the cart may again hold 4.
            QVERIFY(cart->getItemQuantity(QStringLiteral("7")) >= before);
            return;
        }
        QCOMPARE(notices().noticeTitle(), title);
        QCOMPARE(notices().noticeMessage(), message);
        QVERIFY(notices().currentKind() != platform::Notices::Kind::Neutral);
        // A refused add must leave the cart untouched, the free line included.
        QCOMPARE(cart->totalQuantity(), before);
        dropNotices();
    }

    // A product whose price depends on its options cannot be added directly; the cart sends the
    // guest to the menu instead. The product comes from the outlet fixture, so KIOSK_SOURCE_DIR
    // must be set or the file will not open.
    void aChoicePricedProductMustBeChosenOnTheMenu()
    {
        dropNotices();
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        QFile file(qEnvironmentVariable("KIOSK_SOURCE_DIR")
            + QStringLiteral("/tests/fixtures/outlet/products.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::optional<Product> bowl;
        for (const Json &item : core::json::parse(file.readAll())) {
            // The id is compared as a JSON number; an id stored as the text "206" would not match.
            if (item["id"] == Json(206))
                bowl = Product::fromJson(item);
        }
        // QVERIFY returns from the test on failure, so the optional is not dereferenced when the
        // product is not found.
        QVERIFY(bowl);
        cart->addToCart(*bowl);
        QCOMPARE(notices().noticeTitle(), QStringLiteral("Please choose your options"));
        QCOMPARE(notices().noticeMessage(),
            QStringLiteral("Tap Build Your Bowl on the menu to choose your options."));
        QCOMPARE(cart->lineCount(), 0);
        dropNotices();
    }

    void theOrderTypePriceOverridesOnlyWhenItDiffers()
    {
        auto *selection
            = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        cart->addToCart(product(Json {{"id", "1"}, {"flat_price", "10"}}));
        cart->addToCart(product(
            Json {{"id", "2"}, {"flat_price", "10"}, {"section_prices", {{"takeaway", 12}}}}));
        // Without a price for the order type the text stays "10" exactly as given. The second
        // product takes its take-away price, which is written with two decimals as "12.00".
        QCOMPARE(cart->items().at(0).flatPrice, QStringLiteral("10"));
        QCOMPARE(cart->items().at(1).flatPrice, QStringLiteral("12.00"));
    }

    // Starts with one customised piece at index 0 and two plain pieces at index 1, all of the same
    // product, to show which line each kind of removal picks.
    void removals()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        cart->addToCartWithCustomizations(product({}), Json {{"size", "L"}}, QStringLiteral("12"));
        cart->addToCart(product({}));
        cart->addToCart(product({}));
        QSignalSpy listChanges(cart, &CartController::itemsChanged);
        cart->removeFromCart(QStringLiteral("404"));
        QCOMPARE(listChanges.count(), 0);
        // Without customisations the plain line is reduced, even though the customised one comes
        // first in the list.
        cart->removeFromCart(QStringLiteral("7")); // the plain line first
        QCOMPARE(cart->items().at(1).quantity, 1);
        // Naming the customisation picks that line; it held one piece, so the whole line goes and
        // the plain one remains.
        cart->removeFromCart(QStringLiteral("7"), Json {{"size", "L"}});
        QCOMPARE(cart->lineCount(), 1);
        cart->addToCartWithCustomizations(product({}), Json {{"size", "L"}}, QStringLiteral("12"));
        // With no customisation given, the plain line goes whatever its quantity and the
        // customised line of the same product stays.
        cart->removeItemCompletely(QStringLiteral("7"), std::nullopt);
        QCOMPARE(cart->lineCount(), 1);
        QCOMPARE(cart->items().at(0).customizations["size"].get<std::string>(), std::string("L"));
    }

    void onlyMarkedLinesAreOfferLines()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        // A sold line priced 0 stays; the free line of an offer goes with the next change.
        cart->addToCart(product(Json {{"id", "1"}, {"flat_price", "0.00"}}));
        cart->addRewardItemToCart(product(Json {{"id", "2"}}), 1, QStringLiteral("Free"));
        QCOMPARE(cart->lineCount(), 2);
        cart->addToCart(product(Json {{"id", "3"}}));
        // The count is 2 before and after because one line came and one went; only the ids below
        // show that the free line was the one dropped.
        QCOMPARE(cart->lineCount(), 2);
        QCOMPARE(cart->items().at(0).id, QStringLiteral("1"));
        QCOMPARE(cart->items().at(1).id, QStringLiteral("3"));
    }

    // itemsChanged stands for lines coming or going and quantitiesChanged for a new quantity on an
    // existing line. The counts check that one kind of change does not also raise the signal of
    // the other.
    void aQuantityChangeIsNotAListChange()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        QSignalSpy listChanges(cart, &CartController::itemsChanged);
        QSignalSpy quantityChanges(cart, &CartController::quantitiesChanged);
        cart->addRewardItemToCart(product(Json {{"id", "12"}}), 1, QStringLiteral("Deal"));
        cart->addRewardItemToCart(product(Json {{"id", "12"}}), 2, QStringLiteral("Deal"));
        QCOMPARE(cart->lineCount(), 1);
        // Adding the same reward for the same offer again sets the quantity to 2; it does not add
        // up to 3.
        QCOMPARE(cart->items().at(0).quantity, 2);
        QCOMPARE(listChanges.count(), 1);
        QCOMPARE(quantityChanges.count(), 1);
        cart->incrementRewardItem(cart->items().at(0));
        QCOMPARE(cart->items().at(0).quantity, 3);
        QCOMPARE(listChanges.count(), 1);
        // Removes the whole reward line at once, though it holds 3 pieces, so this counts as a
        // list change.
        cart->removeRewardItem(QStringLiteral("12"), QStringLiteral("Deal"));
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(listChanges.count(), 2);
    }

    // Two pieces at 10.00 with an exclusive tax of 5 percent give a tax of 1.0 on 20 and a grand
    // total of 21. The same figures after a reload show that the tax rate survives saving, not
    // just the tax type.
    void aRestoredCartKeepsEachLinesTax()
    {
        const Product taxed = product(Json::parse(R"({"tax_type":"exclusive",
            "tax_group":{"id":1,"taxes":[{"name":"GST","tax_rate":5,"type":1}]}})"));
        {
            auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
            cart->addToCart(taxed);
            cart->addToCart(taxed);
            QCOMPARE(cart->totalTax(), 1.0);
        }
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QCOMPARE(stored[0]["tax_type"].get<std::string>(), std::string("exclusive"));
        // Empties the registry so the next put really installs a new controller that loads the
        // saved copy; otherwise the first one would be returned and nothing would be restored. The
        // block above keeps the old pointer out of reach from here on.
        registry().reset();
        auto *restored = registry().put(std::make_unique<CartController>(nullptr), true);
        QTRY_COMPARE(restored->lineCount(), 1);
        QCOMPARE(restored->items().at(0).quantity, 2);
        QCOMPARE(restored->totalTax(), 1.0);
        QCOMPARE(restored->grandTotal(), 21.0);
    }

    // A second put of the same type returns the controller already registered and the new one is
    // not used. Code holding the first pointer therefore keeps seeing the same cart.
    void theFirstCartControllerStays()
    {
        auto *first = registry().put(std::make_unique<CartController>(nullptr), true);
        auto *again = registry().put(std::make_unique<CartController>(nullptr), true);
        QCOMPARE(again, first);
    }
};

// Runs the slots under a core application without a GUI, which still provides the event loop that
// loading and waiting need. The moc file is included below because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestCartController)
#include "tst_cart_controller.moc"
