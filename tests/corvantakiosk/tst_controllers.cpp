/*
 * Checks the kiosk's controllers, printer classes and timeout helper without any user interface.
 * The controllers find each other through one process-wide registry, and the cart, banner and
 * printer settings are kept in one process-wide preferences store. Tests therefore write
 * preferences and register what is needed first, then build the object under test and compare its
 * values, its signals and what was stored. Asynchronous calls are run to their end with waitFor,
 * while the cart's own loading is polled for.
 */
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

// Builds one cart line in the form in which the cart is saved. The price is passed as text because
// flatPrice is stored as a string, while quantity is a number.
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

class TestControllers : public QObject
{
    Q_OBJECT

private:
    // A member, so the folder lasts as long as the test object and is deleted only after the last
    // test has used the preferences.
    QTemporaryDir m_dir;

    // Writes the lines to the preferences before the controller exists, since the controller loads
    // them by itself once created. The registry owns the returned cart, so the pointer is valid
    // only until the next reset. Loading is not finished on return; callers have to wait for the
    // lines.
    CartController *cartWithSavedLines(const Json &lines)
    {
        prefs().setString(QStringLiteral("cart_data"), core::json::dump(lines));
        auto *cart = registry().put(std::make_unique<CartController>(), true);
        return cart;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to happen before the first access to the preferences, so that the tests write into
        // the temporary folder and not into the user's own settings.
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        // Registry and preferences are shared by the whole process. Without the reset, put() would
        // hand back a controller left by an earlier test instead of the new one, and without the
        // clear, saved values would leak into the tests of defaults.
        registry().reset();
        prefs().clear();
    }

    // Cart

    void theSavedCartIsLoadedAndSummed()
    {
        // Id 7 appears twice at different prices, which must stay two separate lines. Its quantity
        // is still summed over both, 2 + 3 = 5, and an unknown id counts as 0. The total is 241 +
        // 30 + 30 = 301.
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
        // The rows fail at different stages: the first is not parseable, the second parses but is
        // an object instead of an array, and the third is an array whose line lacks required
        // fields.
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
        auto *cart = registry().put(std::make_unique<CartController>(), true);
        // The expected result equals the state before loading, so there is no change to poll for.
        // The short wait lets the event loop run the load before the cart is checked for being
        // empty.
        QTest::qWait(20);
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->totalQuantity(), 0);
        QCOMPARE(cart->totalAmount(), 0.0);
        // Overwritten at the next change.
        cart->setItems({CartItem::fromJson(line("1", "5", 1))});
        // Parses to a list of exactly one line, so the unreadable text has been replaced and not
        // appended to.
        const Json stored = core::json::parse(*prefs().getString(QStringLiteral("cart_data")));
        QCOMPARE(stored.size(), std::size_t(1));
    }

    void everyChangeOfTheLinesIsSaved()
    {
        auto *cart = registry().put(std::make_unique<CartController>(), true);
        cart->setItems({CartItem::fromJson(line("3", "12.5", 2))});
        // Read straight after setItems() with no wait, so the save has to reach the preferences
        // within that call. The stored line also carries a computed total as a number: 12.5 × 2 =
        // 25.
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
        // Registered after the cart because creating an OffersController without one throws. Its
        // signal is watched to see that emptying the cart also reaches the offers.
        auto *offers = registry().put(std::make_unique<OffersController>(), false);
        QSignalSpy offersCleared(offers, &OffersController::offersChanged);
        cart->setCookingInstruction(QStringLiteral("extra spicy"));
        // Created after the cooking instruction is set, so that only signals from clearCart() are
        // counted.
        QSignalSpy changed(cart, &CartController::cartChanged);
        kiosktest::waitFor(cart->clearCart());
        QCOMPARE(cart->lineCount(), 0);
        QCOMPARE(cart->cookingInstruction(), QString());
        QVERIFY(!prefs().contains(QStringLiteral("cart_data")));
        // The number of cart signals during clearing is left open, whereas the offers must report
        // exactly one change.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(offersCleared.count(), 1);
    }

    void theFirstCartControllerStays()
    {
        auto *first = registry().put(std::make_unique<CartController>(), true);
        auto *again = registry().put(std::make_unique<CartController>(), true);
        // put() keeps the entry already registered for a type and returns that one, so code
        // holding a pointer to the first cart stays in step with later callers.
        QCOMPARE(again, first);
    }

    // Service selection and the order session

    void takeAwayEmptiesTheSeat()
    {
        ServiceSelectionController selection;
        selection.selectService(QStringLiteral("DINEIN"));
        // The blanks around the screen name are deliberate: the seat text must show it trimmed.
        selection.setSeat(
            QStringLiteral("C12"), QStringLiteral(" Hall 2 "), QStringLiteral("asap"));
        QCOMPARE(selection.seatText(), QStringLiteral("Hall 2 \u00B7 C12"));
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("dine_in"));
        selection.selectService(QStringLiteral("DINEIN"));
        QCOMPARE(selection.seatLabel(), QStringLiteral("C12")); // dine-in again keeps the seat
        // Only the change to take-away empties the seat. Label, screen and serve timing all have
        // to go, or an order could carry part of an old seat.
        selection.selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(selection.seatLabel(), QString());
        QCOMPARE(selection.seatScreen(), QString());
        QCOMPARE(selection.serveTiming(), QString());
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("takeaway"));
        selection.clearSelection();
        QVERIFY(!selection.serviceType().has_value());
        // With no service chosen the label falls back to takeaway, so callers always get a usable
        // order type. They have to ask serviceType() or hasService() to tell "none chosen" from
        // take-away.
        QCOMPARE(selection.orderTypeLabel(), QStringLiteral("takeaway"));
    }

    void seatTexts_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QStringLiteral("Hall 2") << QStringLiteral("C12")
                              << QStringLiteral("Hall 2 \u00B7 C12");
        QTest::newRow("blanks around") << QStringLiteral("  Hall 2 ") << QStringLiteral(" C12")
                                       << QStringLiteral("Hall 2 \u00B7 C12");
        // When the screen is missing the separator goes too, leaving just the label.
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

    void composedSeatLabels()
    {
        QCOMPARE(
            composeSeatLabel(QStringLiteral("C"), QStringLiteral("12")), QStringLiteral("C12"));
        // A seat label needs both parts; with either one empty the result is empty and not a
        // partial label such as "C".
        QCOMPARE(composeSeatLabel(QStringLiteral("C"), QString()), QString());
        QCOMPARE(composeSeatLabel(QString(), QStringLiteral("12")), QString());
    }

    void needsSeat_data()
    {
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("seat");
        QTest::addColumn<bool>("needs");
        // A seat is needed only when three things hold together: the store serves seats, the
        // service is dine-in, and no seat is chosen yet. Each later row changes one of them and
        // expects false.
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
        // The store settings come from a static cache, which is filled before the controller is
        // asked.
        StoreInfoManager::setCachedStoreInfo(Json {{"posSettings",
            {{"seat_service_enabled", seatService}, {"seat_screens", {"Hall 1"}}}}});
        ServiceSelectionController selection;
        selection.selectService(service);
        if (!seat.isEmpty())
            selection.setSeat(seat, QStringLiteral("Hall 1"), QStringLiteral("now"));
        QCOMPARE(selection.needsSeat(), needs);
        // The cache belongs to the class and is not emptied by init(), so it is cleared here to
        // keep these settings out of later tests.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
    }

    void choosingAServiceTellsTheCartTheOrderType()
    {
        // The selection is never given the cart directly; it finds it in the registry, so the cart
        // must be registered before a service is selected.
        auto *cart = registry().put(std::make_unique<CartController>(), true);
        ServiceSelectionController selection;
        selection.selectService(QStringLiteral("DINEIN"));
        QCOMPARE(cart->packagingOrderType(), QStringLiteral("dine_in"));
        selection.selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(cart->packagingOrderType(), QStringLiteral("takeaway"));
    }

    void abandonWithoutACartStillClearsTheSelection()
    {
        auto *selection = registry().put(std::make_unique<ServiceSelectionController>(), true);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        kiosktest::waitFor(OrderSession::abandon());
        QVERIFY(!selection->hasService());
        // Abandoning an order must cope with a missing cart and must not create one just to clear
        // it.
        QVERIFY(!registry().isRegistered<CartController>());
    }

    void abandonWithNothingRegisteredDoesNothing()
    {
        kiosktest::waitFor(OrderSession::abandon());
        // The lookup of absent controllers leaves no entries behind in the registry.
        QCOMPARE(registry().size(), 0);
    }

    // Settings and PIN

    void bannerSettingsDefaults()
    {
        // The preferences were just cleared by init(), so these are the values used when no key is
        // stored.
        auto *settings = registry().put(std::make_unique<SettingsController>(), true);
        QCOMPARE(settings->bannerType(), QStringLiteral("slideshow"));
        QCOMPARE(settings->slideDuration(), 5);
        QCOMPARE(settings->bannerImages(), QStringList());
        QCOMPARE(settings->bannerVideo(), QString());
        QCOMPARE(
            SettingsController::bannerTypeLabels().value(QStringLiteral("slideshow")).toString(),
            QStringLiteral("Image Slideshow"));
        QCOMPARE(SettingsController::bannerTypeLabels().value(QStringLiteral("video")).toString(),
            QStringLiteral("Video"));
    }

    void bannerSettingsFromThePreferences()
    {
        // Written before the controller is created, because it takes over the stored values when
        // it starts and the test never asks it to reload.
        prefs().setString(QStringLiteral("banner_type"), QStringLiteral("video"));
        prefs().setInt(QStringLiteral("slide_duration"), 7);
        prefs().setStringList(
            QStringLiteral("banner_images"), {QStringLiteral("/a.png"), QStringLiteral("/b.png")});
        prefs().setString(QStringLiteral("banner_video"), QStringLiteral("/v.mp4"));
        auto *settings = registry().put(std::make_unique<SettingsController>(), true);
        QCOMPARE(settings->bannerType(), QStringLiteral("video"));
        QCOMPARE(settings->slideDuration(), 7);
        QCOMPARE(settings->bannerImages(),
            (QStringList {QStringLiteral("/a.png"), QStringLiteral("/b.png")}));
        QCOMPARE(settings->bannerVideo(), QStringLiteral("/v.mp4"));
        QSignalSpy changed(settings, &SettingsController::bannerSettingsChanged);
        settings->setSlideDuration(3);
        settings->setBannerType(QStringLiteral("slideshow"));
        // Each setter signals once for a real change, 7 to 3 and video to slideshow, and both
        // values are in the preferences as soon as the setters return.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(prefs().getInt(QStringLiteral("slide_duration")), std::optional<qint64>(3));
        QCOMPARE(prefs().getString(QStringLiteral("banner_type")),
            std::optional<QString>(QStringLiteral("slideshow")));
    }

    void pinEntryStartsEmpty()
    {
        PinEntryController pin;
        // The PIN is held as four separate digits, and an untouched position is an empty string,
        // so the list has its full length from the start.
        QCOMPARE(pin.pin(), (QStringList {QString(), QString(), QString(), QString()}));
        QCOMPARE(pin.errorText(), QString());
    }

    // Payment, offers, printing

    void paymentNeedsItsEntriesRegisteredFirst_data()
    {
        QTest::addColumn<bool>("cart");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<bool>("printer");
        // Each row leaves out just one of the three entries, which shows that every one of them is
        // required by itself.
        QTest::newRow("no cart") << false << true << true;
        QTest::newRow("no contact") << true << false << true;
        QTest::newRow("no printer provider") << true << true << false;
    }

    void paymentNeedsItsEntriesRegisteredFirst()
    {
        QFETCH(bool, cart);
        QFETCH(bool, contact);
        QFETCH(bool, printer);
        if (cart)
            registry().put(std::make_unique<CartController>(), true);
        if (contact)
            registry().put(std::make_unique<ContactController>(), true);
        if (printer)
            registry().put(std::make_unique<PrinterProvider>(), true);
        // The missing entry is reported by the constructor, before a payment could begin.
        // PaymentController therefore has to be created after the cart, the contact controller and
        // the printer provider.
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, PaymentController());
    }

    void paymentStateKeepsEachOrderIdOnce()
    {
        registry().put(std::make_unique<CartController>(), true);
        registry().put(std::make_unique<ContactController>(), true);
        registry().put(std::make_unique<PrinterProvider>(), true);
        auto *payment = registry().put(std::make_unique<PaymentController>(), true);
        QSignalSpy changed(payment, &PaymentController::paymentChanged);
        payment->addOrderId(41);
        payment->addOrderId(41);
        payment->addOrderId(42);
        payment->setOrderSerialNo(QStringLiteral("K-0007"));
        QCOMPARE(payment->orderIds(), (QList<int> {41, 42}));
        QCOMPARE(payment->orderSerialNo(), QStringLiteral("K-0007"));
        // Adding 41 the second time changes nothing and sends no signal. The three come from 41,
        // 42 and the serial number.
        QCOMPARE(changed.count(), 3);
    }

    void offersNeedTheCart()
    {
        // The same registration is tried twice; the only difference is the cart registered in
        // between, so the failure is due to the missing cart.
        QVERIFY_THROWS_EXCEPTION(
            platform::RegistryError, registry().put(std::make_unique<OffersController>(), false));
        registry().put(std::make_unique<CartController>(), true);
        QVERIFY(registry().put(std::make_unique<OffersController>(), false));
    }

    void printerServiceNeedsTheProvider()
    {
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, PrinterService());
        registry().put(std::make_unique<PrinterProvider>(), false);
        // The check is that this construction does not throw now that the provider is registered.
        PrinterService service;
        Q_UNUSED(service);
    }

    void kitchenTicketFlagsProvisionedOffStayOff()
    {
        // Stored before init(), which must take these values over and not replace them with the
        // defaults, where both flags are on.
        prefs().setBool(QStringLiteral("kot_print_enabled"), false);
        prefs().setBool(QStringLiteral("kot_print_with_qr"), false);
        prefs().setString(QStringLiteral("ctp_paper_size"), QStringLiteral("58"));
        PrinterProvider provider;
        kiosktest::waitFor(provider.init());
        QVERIFY(!provider.kotPrintEnabled());
        // Switching off the ticket flag alone also turns off kitchen prints as a whole.
        QVERIFY(!provider.kitchenPrintsEnabled());
        QVERIFY(!provider.kotPrintWithQr());
        QCOMPARE(provider.paperSizeText(), QStringLiteral("58"));
        QCOMPARE(prefs().getBool(QStringLiteral("kot_print_enabled")), std::optional<bool>(false));
        // The next start keeps them off.
        PrinterProvider next;
        // A second provider on the same preferences stands for a restart. It can only know the
        // flags from what is stored, so this fails if the first init() had written defaults back.
        kiosktest::waitFor(next.init());
        QVERIFY(!next.kotPrintEnabled());
        QVERIFY(!next.kitchenPrintsEnabled());
        QVERIFY(next.connectedPrinters().isEmpty());
    }

    void printerDefaults()
    {
        PrinterProvider provider;
        // The settings load after the printer manager has started (init starts it).
        kiosktest::waitFor(provider.init());
        kiosktest::waitFor(provider.loadSavedSettings());
        // With nothing stored, both ticket flags are on and the paper size is 80. A missing key
        // thus differs from a stored false, which must stay off.
        QVERIFY(provider.kotPrintEnabled());
        QVERIFY(provider.kotPrintWithQr());
        QCOMPARE(provider.paperSizeText(), QStringLiteral("80"));
    }

    // Deadlines

    void aDeadlineCutsOffAnOperationThatDoesNotFinish()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Sleeps far longer than the deadline, so it can end in time only by being cut off. The
        // lambda captures nothing, so the coroutine does not depend on the lambda object while
        // suspended.
        auto never = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return 1;
        };
        QVERIFY_THROWS_EXCEPTION(
            TimeoutError, kiosktest::waitFor(withTimeout(never(), std::chrono::milliseconds(50))));
        // Shows that the wait ended near the 50 ms deadline and not with the operation. The bound
        // is wide so that a slow machine does not fail the test.
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void aDeadlinePassesResultsAndErrorsThrough()
    {
        auto quick = []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("done");
        };
        QCOMPARE(kiosktest::waitFor(withTimeout(quick(), std::chrono::seconds(5))),
            QStringLiteral("done"));
        // An exception thrown after a suspension must come out of withTimeout() with its own type,
        // so callers can tell a failed operation from an expired deadline.
        auto failing = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("refused");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            kiosktest::waitFor(withTimeout(failing(), std::chrono::seconds(5))));
        // Never suspends, so the task is already finished when withTimeout() receives it. The
        // result must still be delivered, although no completion comes later to wake the waiter.
        auto immediate = []() -> QCoro::Task<int> {
            co_return 7;
        };
        QCOMPARE(kiosktest::waitFor(withTimeout(immediate(), std::chrono::seconds(5))), 7);
    }

    void connectingReportsFailureWithoutATransport()
    {
        PrinterProvider provider;
        thermal_printing::ThermalPrinter printer;
        printer.id = QStringLiteral("192.168.0.50");
        printer.deviceName = QStringLiteral("Kitchen");
        // A failed connection comes back as a result with success false and a message to show, not
        // as an exception, so callers have to check the flag.
        const auto result = kiosktest::waitFor(provider.connectPrinter(printer));
        // No address: the transport refuses, or the manager is not started in this process.
        QVERIFY(!result.success);
        QVERIFY(!result.message.isEmpty());
    }
};

// Runs with a core application and no GUI, which still provides the event loop that the timers,
// coroutines and polling checks depend on.
QTEST_GUILESS_MAIN(TestControllers)
#include "tst_controllers.moc"
