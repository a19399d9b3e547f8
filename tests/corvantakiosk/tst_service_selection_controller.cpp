/*
 * Checks how a chosen service and seat become the texts on show, the need for a seat and the order
 * type by which the cart charges for packaging. The seat rules run on a controller made inside the
 * test, while the cart test puts selection and cart into the registry, where the two can meet.
 * Store information and branch settings are caches shared by the whole process, so a test that
 * fills one sets it back to nullopt at its end. No window is needed.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "support/registry_test.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

using kiosktest::prefs;
using kiosktest::registry;

// The service selection: service, seat and the order type it gives the cart.
class TestServiceSelectionController : public ControllerFixture
{
    Q_OBJECT

private slots:
    // Leaving dine-in drops seat, screen and serving time together, so nothing of a seat stays
    // with a takeaway order. Choosing dine-in a second time drops nothing.
    void takeAwayEmptiesTheSeat()
    {
        ServiceSelectionController selection(nullptr);
        selection.selectService(QStringLiteral("DINEIN"));
        selection.setSeat(
            QStringLiteral("C12"), QStringLiteral(" Hall 2 "), QStringLiteral("asap"));
        // The screen went in as " Hall 2 "; the blanks around it do not reach the text.
        QCOMPARE(selection.seatText(), QStringLiteral("Hall 2 \u00B7 C12"));
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("dine_in"));
        selection.selectService(QStringLiteral("DINEIN"));
        QCOMPARE(selection.seatLabel(), QStringLiteral("C12")); // dine-in again keeps the seat
        selection.selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(selection.seatLabel(), QString());
        QCOMPARE(selection.seatScreen(), QString());
        QCOMPARE(selection.serveTiming(), QString());
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("takeaway"));
        selection.clearSelection();
        // With no service chosen the order type still reads "takeaway". The label alone therefore
        // does not tell whether a choice was made; serviceType() does.
        QVERIFY(!selection.serviceType().has_value());
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("takeaway"));
    }

    // The separator appears only between two parts that are both there, and blanks around either
    // part are cut off.
    void seatTexts_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QStringLiteral("Hall 2") << QStringLiteral("C12")
                              << QStringLiteral("Hall 2 \u00B7 C12");
        QTest::newRow("blanks around") << QStringLiteral("  Hall 2 ") << QStringLiteral(" C12")
                                       << QStringLiteral("Hall 2 \u00B7 C12");
        QTest::newRow("no screen") << QString() << QStringLiteral("C12") << QStringLiteral("C12");
        QTest::newRow("neither") << QString() << QString() << QString();
    }

    void seatTexts()
    {
        QFETCH(QString, screen);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(seatDisplay(screen, label), expected);
    }

    // A seat label needs both parts. A row without a number, or a number without a row, gives an
    // empty label and not half of one.
    void composedSeatLabels()
    {
        QCOMPARE(
            composeSeatLabel(QStringLiteral("C"), QStringLiteral("12")), QStringLiteral("C12"));
        QCOMPARE(composeSeatLabel(QStringLiteral("C"), QString()), QString());
        QCOMPARE(composeSeatLabel(QString(), QStringLiteral("12")), QString());
    }

    // A seat is needed when seat service is on, the service is dine-in and no seat is chosen yet.
    // The first row meets all three; each later row changes just one of them and must turn the
    // answer to false.
    void needsSeat_data()
    {
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<bool>("needs");
        QTest::newRow("dine-in, seats served")
            << true << QStringLiteral("DINEIN") << QString() << true;
        QTest::newRow("seat already chosen")
            << true << QStringLiteral("DINEIN") << QStringLiteral("C12") << false;
        QTest::newRow("take-away") << true << QStringLiteral("TAKEAWAY") << QString() << false;
        QTest::newRow("seat service off")
            << false << QStringLiteral("DINEIN") << QString() << false;
    }

    void needsSeat()
    {
        QFETCH(bool, seatService);
        QFETCH(QString, service);
        QFETCH(QString, seat);
        QFETCH(bool, needs);
        // The settings are in the cache before the controller is made and asked.
        StoreInfoManager::setCachedStoreInfo(Json {{"posSettings",
            {{"seat_service_enabled", seatService}, {"seat_screens", {"Hall 1"}}}}});
        ServiceSelectionController selection(nullptr);
        selection.selectService(service);
        // The rows without a seat skip this call, so the controller is asked in the state the
        // service choice left it in.
        if (!seat.isEmpty())
            selection.setSeat(seat, QStringLiteral("Hall 1"), QStringLiteral("now"));
        QCOMPARE(selection.needsSeat(), needs);
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    // Whichever of the two is registered first, choosing a service prices the cart's
    // packaging for it.
    void choosingAServiceTellsTheCartTheOrderType_data()
    {
        // Both orders of registration are tried, since neither controller may count on finding the
        // other when it is created.
        QTest::addColumn<bool>("selectionFirst");
        QTest::newRow("cart first") << false;
        QTest::newRow("selection first") << true;
    }
    void choosingAServiceTellsTheCartTheOrderType()
    {
        QFETCH(bool, selectionFirst);
        // A fixed 20 for the whole order, whatever the number of items.
        StoreInfoManager::setCachedBranchSettings(
            Json {{"packaging_charge_type", "fixed_per_order"}, {"packaging_charge_value", 20}});
        ServiceSelectionController *selection = nullptr;
        // Either this line or its twin after the cart runs, so one selection controller is
        // registered in each case.
        if (selectionFirst)
            selection = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        if (!selectionFirst)
            selection = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        // One tea at 10, which makes the totals easy to follow: 10 without packaging and 30 with
        // it.
        cart->addToCart(
            Product::fromJson(Json {{"id", "1"}, {"name", "Tea"}, {"flat_price", "10"}}));

        // The cart is not told directly; it has to learn of the choice from the selection
        // controller.
        selection->selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(cart->packagingOrderType(), QStringLiteral("takeaway"));
        QCOMPARE(cart->packagingCharge(), 20.0);
        // Dine-in takes the charge off an order that already had it, so the amount to pay falls
        // back to the price of the tea.
        selection->selectService(QStringLiteral("DINEIN"));
        QCOMPARE(cart->packagingOrderType(), QStringLiteral("dine_in"));
        QCOMPARE(cart->packagingCharge(), 0.0);
        QCOMPARE(cart->money().payable, 10.0);
        // Switching back brings the charge again, 10 + 20 = 30, so the cart follows later changes
        // and not just the first choice.
        selection->selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(cart->packagingOrderType(), QStringLiteral("takeaway"));
        QCOMPARE(cart->money().payable, 30.0);
        StoreInfoManager::setCachedBranchSettings(std::nullopt);
    }
};

// Controllers alone need no screen, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestServiceSelectionController)
#include "tst_service_selection_controller.moc"
