#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/order_session.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

namespace {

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

} // namespace

// The cart: its saved copy, its sums and its clearing.
class TestCartController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    CartController *cartWithSavedLines(const Json &lines)
    {
        prefs().setString(QStringLiteral("cart_data"), core::json::dump(lines));
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        return cart;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        registry().reset();
        prefs().clear();
    }

    void theSavedCartIsLoadedAndSummed()
    {
        auto *cart = cartWithSavedLines(
            Json::array({line("7", "120.50", 2), line("9", "30", 1), line("7", "10.00", 3)}));
        QTRY_COMPARE(cart->lineCount(), 3);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("7")), 5);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("9")), 1);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("404")), 0);
        QCOMPARE(cart->totalQuantity(), 6);
        QCOMPARE(cart->totalAmount(), 120.5 * 2 + 30.0 + 10.0 * 3);
    }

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
        QTest::qWait(20);
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->totalQuantity(), 0);
        QCOMPARE(cart->totalAmount(), 0.0);
        // Overwritten at the next change.
        cart->setItems({CartItem::fromJson(line("1", "5", 1))});
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QCOMPARE(stored.size(), std::size_t(1));
    }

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

    void clearCartEmptiesEverythingAndRemovesTheSavedCopy()
    {
        auto *cart = cartWithSavedLines(Json::array({line("7", "10", 1)}));
        QTRY_COMPARE(cart->lineCount(), 1);
        auto *offers = registry().put(std::make_unique<OffersController>(), false);
        QSignalSpy offersCleared(offers, &OffersController::offersChanged);
        cart->setCookingInstruction(QStringLiteral("extra spicy"));
        QSignalSpy changed(cart, &CartController::cartChanged);
        kiosktest::waitFor(cart->clearCart());
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->cookingInstruction(), QString());
        QVERIFY(!prefs().contains(QStringLiteral("cart_data")));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(offersCleared.count(), 1);
    }

    void theFirstCartControllerStays()
    {
        auto *first = registry().put(std::make_unique<CartController>(nullptr), true);
        auto *again = registry().put(std::make_unique<CartController>(nullptr), true);
        QCOMPARE(again, first);
    }
};

QTEST_GUILESS_MAIN(TestCartController)
#include "tst_cart_controller.moc"
