/*
 * Drives the service selection by taps and reads the outcome from the items on screen, the route
 * and the selection controller in the registry. open() brings up the page with given seat
 * settings, and tap() and text() then work by item name. Dine-in with seat service leads through
 * the seat picker, whose confirmed seat is stored before the menu opens; the other choices go to
 * the menu directly. Some tests near the end build the SeatPickerSheet without the page, and reset
 * the registry first so that no earlier choice plays in.
 */
#include "corvantakiosk/views/order/seat_picker_sheet.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QTemporaryDir>

using corvanta::SeatPickerSheet;
using corvanta::ServiceSelectionController;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The service selection screen and its seat picker, on the real QML offscreen: the cards, the
// tap rules, the picker's steps and what it stores.
class TestServiceSelectionScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // One fixture serves all tests: open() starts it and cleanup() stops it.
    ScreenFixture m_fx;

    // Replaces the whole cached store information, not just the seat part. The ranges are keyed by
    // screen name, and a screen without an entry gets rows A to Z and 50 seats.
    static void setSeats(bool enabled, const QStringList &screens, Json ranges = Json::object())
    {
        // Starts as an array, so that an empty list of screens is stored as an empty array and not
        // as null.
        Json list = Json::array();
        for (const QString &screen : screens)
            list.push_back(screen.toStdString());
        StoreInfoManager::setCachedStoreInfo(Json {{"posSettings",
            {{"seat_service_enabled", enabled}, {"seat_screens", list},
                {"seat_screen_ranges", ranges}}}});
    }

    // Looked up on each call and not kept, because the registry's content changes from test to
    // test.
    ServiceSelectionController *selection()
    {
        return m_fx.registry().find<ServiceSelectionController>();
    }

    // The app root on the service selection, with these seat settings (start() forgets the
    // store information, so they come after it).
    void open(bool seatService, const QStringList &screens, Json ranges = Json::object(),
        QSize size = QSize(800, 600))
    {
        m_fx.start(QStringLiteral("/service-selection"));
        setSeats(seatService, screens, ranges);
        m_fx.window()->resize(size);
        QTRY_VERIFY(m_fx.item(QStringLiteral("ServiceSelectionScreen")));
        // The cards are laid out and have risen into place.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
    }

    void tap(const QString &name)
    {
        QQuickItem *target = nullptr;
        // The assignment inside the condition is meant: each try looks the item up again, and the
        // last one found is clicked.
        QTRY_VERIFY((target = m_fx.item(name, true)));
        // Items that just appeared are placed by their layout at the next frame.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        m_fx.click(target);
    }

    // Reads at once without waiting, so a text that is still to change needs QTRY_COMPARE around
    // the call. A missing item gives its name in the text, which then shows in the failure.
    QString text(const QString &name) const
    {
        QQuickItem *found = m_fx.item(name, true);
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
    }

    void cleanup() { m_fx.stop(); }

    // Seat service changes only the words on the cards; the cards are still found by the same two
    // service values.
    void cardTitlesFollowSeatService_data()
    {
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("dineIn");
        QTest::addColumn<QString>("takeAway");
        QTest::newRow("seats served")
            << true << QStringLiteral("Delivery to Seat") << QStringLiteral("Pickup at Counter");
        QTest::newRow("no seats") << false << QStringLiteral("Dine In")
                                  << QStringLiteral("Take Away");
    }

    void cardTitlesFollowSeatService()
    {
        QFETCH(bool, seatService);
        QFETCH(QString, dineIn);
        QFETCH(QString, takeAway);
        open(seatService, {QStringLiteral("Hall 1")});
        QTRY_COMPARE(text(QStringLiteral("serviceWelcome")), QStringLiteral("Welcome!"));
        // The title is looked up inside its card, since both cards have an item of that name.
        const auto card = [this](const char *value) {
            QQuickItem *frame = m_fx.item(QStringLiteral("serviceCard_") + QLatin1String(value));
            QQuickItem *title
                = frame ? m_fx.item(frame, QStringLiteral("serviceCardTitle")) : nullptr;
            return title ? title->property("text").toString() : QString();
        };
        QCOMPARE(card("DINEIN"), dineIn);
        QCOMPARE(card("TAKEAWAY"), takeAway);
        // No card is marked before a choice.
        QVERIFY(!m_fx.item(QStringLiteral("serviceCardCheck"), true));
    }

    // On a portrait screen one subtitle takes two lines: the titles still line up.
    void cardTitlesLineUp()
    {
        open(true, {QStringLiteral("Hall 1")}, Json::object(), QSize(1080, 1920));
        // Measured in the scene, as the two titles have different parents. A missing title gives
        // -1.
        const auto titleY = [this](const char *value) {
            QQuickItem *frame = m_fx.item(QStringLiteral("serviceCard_") + QLatin1String(value));
            QQuickItem *title
                = frame ? m_fx.item(frame, QStringLiteral("serviceCardTitle")) : nullptr;
            return title ? title->mapToScene(QPointF(0, 0)).y() : -1.0;
        };
        // Without this check two missing titles, both at -1, would count as lined up.
        QTRY_VERIFY(titleY("DINEIN") > 0);
        QTRY_COMPARE(titleY("DINEIN"), titleY("TAKEAWAY"));
    }

    // Take-away, and dine-in without seat service, open the menu after the pause with no
    // picker.
    void servicesWithoutASeatOpenTheMenu_data()
    {
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("service");
        QTest::newRow("take-away, seats served") << true << QStringLiteral("TAKEAWAY");
        QTest::newRow("dine-in, no seats") << false << QStringLiteral("DINEIN");
    }

    void servicesWithoutASeatOpenTheMenu()
    {
        QFETCH(bool, seatService);
        QFETCH(QString, service);
        open(seatService, {QStringLiteral("Hall 1")});
        tap(QStringLiteral("serviceCard_") + service);
        // The choice is stored with the tap, ahead of the change of route.
        QCOMPARE(selection()->selectedServiceText(), service);
        QVERIFY(m_fx.item(QStringLiteral("serviceCardCheck"), true));
        // An open seat picker would count as a dialog here.
        QCOMPARE(platform::Notices::instance().openDialogs(), 0);
        QCOMPARE(m_fx.route(), QStringLiteral("/service-selection")); // not before the pause
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/menu"));
        // No seat is stored along the way.
        QCOMPARE(selection()->seatLabel(), QString());
    }

    // Back from the menu with the choice still marked, the same card goes on to the menu again.
    void theSameServiceAgainOpensTheMenu_data() { servicesWithoutASeatOpenTheMenu_data(); }

    void theSameServiceAgainOpensTheMenu()
    {
        QFETCH(bool, seatService);
        QFETCH(QString, service);
        open(seatService, {QStringLiteral("Hall 1")});
        tap(QStringLiteral("serviceCard_") + service);
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/menu"));
        // Goes back as a customer would, leaving the controller and its choice in place.
        platform::Navigator::instance().pop();
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/service-selection"));
        QCOMPARE(selection()->selectedServiceText(), service);
        QTRY_VERIFY(m_fx.item(QStringLiteral("serviceCardCheck"), true));
        // The page underneath takes taps again once the menu has slid away.
        QTRY_VERIFY(!m_fx.item(QStringLiteral("MenuScreen"), true));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // A tap on the marked card does not take the choice back; it leads on as the first tap
        // did.
        tap(QStringLiteral("serviceCard_") + service);
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/menu"));
        QCOMPARE(selection()->selectedServiceText(), service);
        QCOMPARE(platform::Notices::instance().openDialogs(), 0);
    }

    // Closing the picker without a seat must leave no dine-in choice behind, since that service
    // would then stand without the seat it needs.
    void cancelledPickerClearsTheChoice()
    {
        open(true, {QStringLiteral("Hall 1"), QStringLiteral("Hall 2")});
        tap(QStringLiteral("serviceCard_DINEIN"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("SeatPickerSheet"), true));
        // With two screens none is picked in advance, so the seat step asks for the screen first.
        QCOMPARE(text(QStringLiteral("pickScreenFirst")), QStringLiteral("Pick your screen first"));
        QCOMPARE(text(QStringLiteral("seatConfirm")), QStringLiteral("Choose your seat"));
        tap(QStringLiteral("seatCancel"));
        QTRY_VERIFY(!m_fx.item(QStringLiteral("SeatPickerSheet"), true));
        QTRY_VERIFY(!selection()->hasService());
        // The absence of a change cannot be waited for, so some time passes before the route is
        // read; a late move to the menu would show up here.
        QTest::qWait(300);
        QCOMPARE(m_fx.route(), QStringLiteral("/service-selection"));
        QVERIFY(!m_fx.item(QStringLiteral("serviceCardCheck"), true));
    }

    // Hall 2 offers rows C to F and 12 seats; F12 at the break is stored and the menu opens.
    void confirmedSeatIsStoredAndTheMenuOpens()
    {
        open(true, {QStringLiteral("Hall 1"), QStringLiteral("Hall 2")},
            Json {{"Hall 2", {{"row_from", "C"}, {"row_to", "F"}, {"max_number", 12}}}},
            QSize(1000, 1400));
        tap(QStringLiteral("serviceCard_DINEIN"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("SeatPickerSheet"), true));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window())); // the sheet has risen into place
        tap(QStringLiteral("screenTile_Hall 2"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("seatRow_C"), true));
        // B and G lie just outside the range on either side, so both ends are checked; seat 13
        // below does the same for the highest number.
        QVERIFY(!m_fx.item(QStringLiteral("seatRow_B"), true));
        QVERIFY(!m_fx.item(QStringLiteral("seatRow_G"), true));
        tap(QStringLiteral("seatRow_F"));
        QCOMPARE(
            text(QStringLiteral("stepTitle2")), QStringLiteral("Row F - now choose your seat"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("seatNumber_12"), true));
        QVERIFY(!m_fx.item(QStringLiteral("seatNumber_13"), true));
        tap(QStringLiteral("seatNumber_12"));
        // The button names the step still open: first the seat, then the time, and "Continue" once
        // nothing is missing. Until then it cannot be used.
        QCOMPARE(text(QStringLiteral("seatConfirm")), QStringLiteral("Choose when you want it"));
        QVERIFY(!m_fx.item(QStringLiteral("seatConfirm"), true)->property("enabled").toBool());
        tap(QStringLiteral("timing_BREAK_TIME"));
        QCOMPARE(text(QStringLiteral("summary_When")), QStringLiteral("Break time"));
        QCOMPARE(text(QStringLiteral("seatConfirm")), QStringLiteral("Continue"));
        tap(QStringLiteral("seatConfirm"));
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/menu"));
        // Row and number are joined into one label, F and 12 into F12, while screen and time are
        // stored separately.
        QCOMPARE(selection()->seatLabel(), QStringLiteral("F12"));
        QCOMPARE(selection()->seatScreen(), QStringLiteral("Hall 2"));
        QCOMPARE(selection()->serveTiming(), QStringLiteral("BREAK_TIME"));
    }

    // The sheet's choices, without the screen.
    void pickerStartsFromTheStoredScreenAndTiming()
    {
        m_fx.registry().reset();
        // Put into the registry by hand, as no page is started here. It is the controller whose
        // stored choice the later sheet begins with.
        auto *stored
            = m_fx.registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        setSeats(true, {QStringLiteral("Hall 1")});
        {
            // The block ends this sheet before the settings change.
            SeatPickerSheet sheet;
            QCOMPARE(sheet.screen(), QStringLiteral("Hall 1")); // the only one
            // Hall 1 has no range, so the full alphabet and the standard highest number apply.
            QCOMPARE(sheet.rows().size(), 26);
            QCOMPARE(sheet.maxNumber(), 50);
        }
        setSeats(true, {QStringLiteral("Hall 1"), QStringLiteral("Hall 2")});
        // With two screens and nothing stored there is no screen to start from.
        QCOMPARE(SeatPickerSheet().screen(), QString());
        stored->selectService(QStringLiteral("DINEIN"));
        // Of this stored choice the new sheet takes over the screen and the time. Row B and number
        // 3 are left out, so the seat has to be picked again.
        stored->setSeat(QStringLiteral("B3"), QStringLiteral("Hall 2"), QStringLiteral("ASAP"));
        SeatPickerSheet again;
        QCOMPARE(again.screen(), QStringLiteral("Hall 2"));
        QCOMPARE(again.timing(), QStringLiteral("ASAP"));
        QCOMPARE(again.row(), QString());
        QCOMPARE(again.seatNumber(), QString());
        again.pickRow(QStringLiteral("D"));
        again.pickNumber(QStringLiteral("10"));
        again.pickRow(QStringLiteral("D")); // the same row again clears the seat
        QCOMPARE(again.seatNumber(), QString());
    }

    // Each row starts from D10 in Hall 1 and moves to Hall 2 with another range. Rows A to C lose
    // both parts, as the number goes with its row although 10 is under 50. A highest number of 8
    // loses only the number, and 12 keeps both.
    void switchingScreensKeepsWhatStillFits_data()
    {
        QTest::addColumn<QString>("rowTo");
        QTest::addColumn<int>("maxNumber");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("seat");
        QTest::newRow("rows A to C") << QStringLiteral("C") << 50 << QString() << QString();
        QTest::newRow("max 8") << QStringLiteral("F") << 8 << QStringLiteral("D") << QString();
        QTest::newRow("max 12") << QStringLiteral("F") << 12 << QStringLiteral("D")
                                << QStringLiteral("10");
    }

    void switchingScreensKeepsWhatStillFits()
    {
        QFETCH(QString, rowTo);
        QFETCH(int, maxNumber);
        QFETCH(QString, row);
        QFETCH(QString, seat);
        m_fx.registry().reset();
        setSeats(true, {QStringLiteral("Hall 1"), QStringLiteral("Hall 2")},
            Json {{"Hall 2",
                {{"row_from", "A"}, {"row_to", rowTo.toStdString()}, {"max_number", maxNumber}}}});
        SeatPickerSheet sheet;
        // Hall 1 has no limits of its own, so D and 10 are valid picks before the switch.
        sheet.pickScreen(QStringLiteral("Hall 1"));
        sheet.pickRow(QStringLiteral("D"));
        sheet.pickNumber(QStringLiteral("10"));
        // This is the step under test: the earlier picks are measured against the new screen's
        // range.
        sheet.pickScreen(QStringLiteral("Hall 2"));
        QCOMPARE(sheet.row(), row);
        QCOMPARE(sheet.seatNumber(), seat);
    }

    // Without a range all 26 letters are offered; with one, both end letters belong to it, so C to
    // F gives four rows.
    void seatRowsOfARange()
    {
        QCOMPARE(ServiceSelectionController::seatRowsFor(std::nullopt).join(QString()),
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        SeatRange range;
        range.rowFrom = QLatin1Char('C');
        range.rowTo = QLatin1Char('F');
        QCOMPARE(ServiceSelectionController::seatRowsFor(range), QStringList({"C", "D", "E", "F"}));
    }
};

// The screen tests open a window, so a GUI application is needed here.
QTEST_MAIN(TestServiceSelectionScreen)
#include "tst_service_selection_screen.moc"
