/*
 * Checks that a kiosk left alone goes to "/home" once more than 600 whole seconds have passed, and
 * that the order is cleared with it. Two kinds of time are at work: m_clock, moved by hand, says
 * how long the kiosk has been idle, while a real timer decides when that is noticed. The event
 * loop therefore has to run after an advance before a result can show. The clock, navigator,
 * registry and preferences are shared by the whole process, so init puts the registry and the
 * route back before each test.
 */
#include "corvantakiosk/common/idle_time_manager.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/setup_dependencies.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/clock/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using corvanta::IdleTimeManager;
using namespace std::chrono_literals;

// The check runs every 20 ms here; the clock is moved by hand, so "600 s" is exact.
class TestIdleTimeManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(9, 0))};
    const IdleTimeManager::Durations m_fast {20ms};

    // Looks at the signal's second argument, the route, and counts "/home" alone, so a replacement
    // by another route does not add to the result.
    int homeOpenings(QSignalSpy &spy) const
    {
        int count = 0;
        for (const auto &args : spy) {
            if (args.at(1).toString() == QLatin1String("/home"))
                ++count;
        }
        return count;
    }

    // Runs the loop for a few check periods.
    void runChecks() { QTest::qWait(100); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        platform::Clock::install(&m_clock);
        platform::Navigator::instance().setRoutes(corvanta::AppRoutes::pages());
    }

    // The installed clock is a member of this object, so it is taken out before the object is
    // destroyed.
    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init()
    {
        platform::ServiceRegistry::instance().reset();
        platform::Navigator::instance().offAllNamed(QStringLiteral("/menu"));
    }

    void lastActivityIsTheMomentOfCreation()
    {
        IdleTimeManager idle(m_fast, nullptr);
        QCOMPARE(idle.lastActivity(), m_clock.now());
        QVERIFY(!idle.isTracking());
    }

    void nothingHappensUntilMoreThanSixHundredWholeSeconds_data()
    {
        // The idle time is cut to whole seconds and must exceed 600. So 600,999 ms counts as 600
        // and does nothing, while 601,000 ms counts as 601 and abandons.
        QTest::addColumn<qint64>("idleMs");
        QTest::addColumn<bool>("abandons");
        QTest::newRow("599 s") << qint64(599'000) << false;
        QTest::newRow("600 s") << qint64(600'000) << false;
        QTest::newRow("600.999 s (600 whole seconds)") << qint64(600'999) << false;
        QTest::newRow("601 s") << qint64(601'000) << true;
    }

    void nothingHappensUntilMoreThanSixHundredWholeSeconds()
    {
        QFETCH(qint64, idleMs);
        QFETCH(bool, abandons);
        QSignalSpy replaced(
            &platform::Navigator::instance(), &platform::Navigator::replaceAllRequested);
        IdleTimeManager idle(m_fast, nullptr);
        idle.startTracking();
        m_clock.advance(std::chrono::milliseconds(idleMs));
        // An event that should come can be polled for and ends the wait early. One that should not
        // come has to be given a fixed time in which to go wrong.
        if (abandons) {
            QTRY_VERIFY(homeOpenings(replaced) > 0);
        } else {
            runChecks();
            QCOMPARE(homeOpenings(replaced), 0);
        }
        QCOMPARE(platform::Navigator::instance().currentRoute(),
            abandons ? QStringLiteral("/home") : QStringLiteral("/menu"));
    }

    void aTouchAt599SecondsRestartsTheCount()
    {
        QSignalSpy replaced(
            &platform::Navigator::instance(), &platform::Navigator::replaceAllRequested);
        IdleTimeManager idle(m_fast, nullptr);
        idle.startTracking();
        m_clock.advance(599s);
        // The count starts again here. After the next advance 1198 s have passed in total but 599
        // s since the touch, so nothing happens; 2 s more make 601 s and pass the limit.
        idle.resetTimer();
        m_clock.advance(599s);
        runChecks();
        QCOMPARE(homeOpenings(replaced), 0);
        m_clock.advance(2s);
        QTRY_VERIFY(homeOpenings(replaced) > 0);
    }

    void everyCheckAfterTheLimitAbandonsAgain()
    {
        QSignalSpy replaced(
            &platform::Navigator::instance(), &platform::Navigator::replaceAllRequested);
        IdleTimeManager idle(m_fast, nullptr);
        idle.startTracking();
        m_clock.advance(700s);
        // The clock stands still at 700 s, so three openings mean that abandoning does not itself
        // count as activity.
        QTRY_VERIFY(homeOpenings(replaced) >= 3);
    }

    void abandonClearsTheCartAndTheSelection()
    {
        auto &registry = platform::ServiceRegistry::instance();
        // Stored beforehand so that its absence at the end shows a removal and not merely a key
        // that was never written.
        platform::Preferences::instance().setString(
            QStringLiteral("cart_data"), QStringLiteral("[]"));
        // The registry owns the controller and hands back a plain pointer, which is good until
        // init resets the registry for the next test.
        auto *cart = registry.put(std::make_unique<corvanta::CartController>(nullptr), true);
        auto *selection
            = registry.put(std::make_unique<corvanta::ServiceSelectionController>(nullptr), true);
        selection->selectService(QStringLiteral("DINEIN"));
        selection->setSeat(QStringLiteral("C12"), QStringLiteral("Hall 2"), QStringLiteral("now"));
        cart->setCookingInstruction(QStringLiteral("no onions"));
        IdleTimeManager idle(m_fast, nullptr);
        // The tests above reach "/home" without this call; it is here for the cart and the
        // selection.
        corvanta::abandonOrderWhenIdle(idle);
        QSignalSpy passed(&idle, &IdleTimeManager::idleLimitPassed);
        idle.startTracking();
        m_clock.advance(601s);
        // The route and the selection are waited for. The checks after them compare at once, so
        // the rest of the order must be cleared by the time hasService turns false.
        QTRY_COMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/home"));
        QTRY_VERIFY(!selection->hasService());
        QCOMPARE(selection->seatLabel(), QString());
        QCOMPARE(cart->cookingInstruction(), QString());
        QVERIFY(!platform::Preferences::instance().contains(QStringLiteral("cart_data")));
        QVERIFY(!passed.isEmpty());
    }

    void disposeStopsTheChecks()
    {
        QSignalSpy replaced(
            &platform::Navigator::instance(), &platform::Navigator::replaceAllRequested);
        IdleTimeManager idle(m_fast, nullptr);
        idle.startTracking();
        idle.dispose();
        QVERIFY(!idle.isTracking());
        // The clock passes the limit only after dispose, so a check that was still running would
        // open "/home".
        m_clock.advance(700s);
        runChecks();
        QCOMPARE(homeOpenings(replaced), 0);
    }
};

// The timer needs an event loop but no window, so an application without GUI support is enough.
QTEST_GUILESS_MAIN(TestIdleTimeManager)
#include "tst_idle_time_manager.moc"
