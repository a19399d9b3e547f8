/*
 * Opens the kiosk's root window afresh for each test, drives it through the navigator, input
 * events and the shared services, and reads the results back from the QML items. init() empties
 * the registry, restores the palette and starts the app on /splash; cleanup() closes it. A test
 * that needs other conditions at the start calls cleanup() itself, changes them and starts the app
 * again. Activity times come from a manual clock and are compared exactly, while page changes run
 * in real time and are polled through the root's page host.
 */
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/clock/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using corvanta::AppRoutes;
using corvanta::AppTheme;
using namespace std::chrono_literals;

namespace {

// In the order of the route table, which is compared as a list. kScreens runs parallel to it, so a
// new route needs its screen at the same index there.
const QStringList kRoutes = {"/splash", "/home", "/menu", "/cart", "/orderSuccess",
    "/banner-settings", "/settings", "/about-application", "/printer-settings", "/payment-settings",
    "/branch-information", "/autosms", "/language", "/support", "/payment", "/device-information",
    "/service-selection", "/internet-status", "/branch-details"};

// Object names of the pages, paired with kRoutes by index. They are spelled out because they
// follow no single pattern: BannerSettings and AutoSms lack the ending the others have.
const QStringList kScreens = {"SplashScreen", "HomeScreen", "MenuScreen", "CartScreen",
    "OrderSuccessScreen", "BannerSettings", "SettingsScreen", "AboutApplicationScreen",
    "PrinterSettingsScreen", "PaymentSettingsScreen", "BranchInformationScreen", "AutoSms",
    "LanguageScreen", "SupportScreen", "PaymentScreen", "DeviceInformationScreen",
    "ServiceSelectionScreen", "InternetStatusScreen", "BranchDetailsScreen"};

// Light text on dark grounds, which the theme takes as the dark setting. These greys differ from
// the theme's own 0x121212, so a test that finds that colour knows it came from the theme and not
// from the palette.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x202020));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x181818));
    palette.setColor(QPalette::Text, Qt::white);
    return palette;
}

} // namespace

class TestAppRoot : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Moves only when a test advances it, so no time slips in between an event and the comparison
    // with now().
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(9, 0))};
    // Members are destroyed in reverse order, so the fixture goes before the clock and the folder
    // declared above it.
    ScreenFixture m_fx;

    // Looked up at each call and not stored, because a test may close the app and start another
    // with a new root item.
    QQuickItem *pageHost() const
    {
        return m_fx.app->rootItem()->findChild<QQuickItem *>(QStringLiteral("pageHost"));
    }

    QQuickItem *currentPage() const
    {
        return pageHost()->property("currentPage").value<QQuickItem *>();
    }

    // Gives an empty name while there is no page, so that QTRY_COMPARE can poll it during loading
    // without touching a null pointer.
    QString currentScreen() const
    {
        QQuickItem *page = currentPage();
        return page ? page->objectName() : QString();
    }

    // Polls the host's busy flag for up to 3 seconds and returns false if it never falls, so the
    // caller has to check the result.
    bool waitForStack() const
    {
        return QTest::qWaitFor([this] { return !pageHost()->property("busy").toBool(); }, 3000);
    }

    // The root alone on what the registry holds, with a short idle timer.
    void startApp()
    {
        m_fx.openApp(QStringLiteral("/splash"), corvanta::IdleTimeManager::Durations {50ms});
        // A failed check inside a called function returns from that function only. The failure is
        // therefore asked for here, before the page host of an app that did not open is used.
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(currentScreen(), QStringLiteral("SplashScreen"));
    }

    QImage grab() const { return m_fx.window()->grabWindow(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Several engines in one process: the controls style is chosen once, here.
        ScreenFixture::prepareProcess(m_dir);
        // Installed once for the whole run, so time advanced in one test stays advanced in the
        // next. Tests compare with m_clock.now(), not with a fixed hour.
        platform::Clock::install(&m_clock);
    }

    // The clock is a member of this object, so the process-wide pointer to it is cleared before
    // the object goes.
    void cleanupTestCase() { platform::Clock::install(nullptr); }

    // Registry and palette belong to the process and keep what the last test put there, so both
    // are restored before the app starts and reads them.
    void init()
    {
        platform::ServiceRegistry::instance().reset();
        QGuiApplication::setPalette(QPalette());
        startApp();
    }

    // Tests that restart the app call this directly; the test runner then calls it again for the
    // app they started.
    void cleanup() { m_fx.close(); }

    // Of the nineteen pages only /branch-details slides, in 250 ms; the other eighteen fade. Four
    // pages are marked to be built at each visit, the same four that
    // freshScreensAreBuiltAnewAtEachVisit opens.
    void theRouteTableHasNineteenRoutesInOrder()
    {
        const auto pages = AppRoutes::pages();
        QStringList names;
        for (const auto &page : pages)
            names << page.name;
        QCOMPARE(names, kRoutes);
        for (const auto &page : pages) {
            const bool slides = page.name == QLatin1String("/branch-details");
            QCOMPARE(page.transition,
                slides ? platform::Transition::SlideFromRight : platform::Transition::Fade);
            if (slides)
                QCOMPARE(page.durationMs, 250);
            const bool fresh = page.name == "/cart" || page.name == "/payment"
                || page.name == "/printer-settings" || page.name == "/internet-status";
            QCOMPARE(page.freshEachVisit, fresh);
        }
    }

    void theRootNamesTheKioskAndStartsOnTheSplashScreen()
    {
        QCOMPARE(
            m_fx.app->rootItem()->property("title").toString(), QStringLiteral("Corvanta Kiosk"));
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/splash"));
        // A depth of 1 means that the splash page has nothing beneath it to go back to.
        QCOMPARE(platform::Navigator::instance().depth(), 1);
        // QLocale() without arguments gives the default locale, the one Qt code falls back on when
        // none is named.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    }

    void everyRouteOpensItsScreen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        for (int i = 0; i < kRoutes.size(); ++i)
            QTest::newRow(qPrintable(kRoutes[i])) << kRoutes[i] << kScreens[i];
    }

    // In the /splash row the screen already matches before the push, so the name comparison there
    // holds from the start.
    void everyRouteOpensItsScreen()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        platform::Navigator::instance().pushNamed(route);
        QTRY_COMPARE(currentScreen(), screen);
        QVERIFY(waitForStack());
        // A screen that is still the placeholder shows its own name; a built screen (which may
        // hold placeholders of its own pages) is not looked into.
        const bool placeholder = currentPage()->property("screenName").isValid();
        const auto *title = currentPage()->findChild<QObject *>(QStringLiteral("screenTitle"));
        // Without a screenName property or a title this check is left out; the object name
        // compared above covers all rows.
        if (placeholder && title)
            QCOMPARE(title->property("text").toString(), screen);
    }

    // Looks at the page in the middle of its transition: it becomes the current page before the
    // slide ends, so x is still above 0 and reaches 0 only later. Calling waitForStack first would
    // miss the movement. Full opacity shows that the page does not fade as well.
    void branchDetailsSlidesInFromTheRight()
    {
        platform::Navigator::instance().pushNamed(QStringLiteral("/branch-details"));
        QTRY_COMPARE(currentScreen(), QStringLiteral("BranchDetailsScreen"));
        QQuickItem *page = currentPage();
        QVERIFY(page->x() > 0);
        QCOMPARE(page->opacity(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(page->x(), 0.0, 1000);
    }

    // The counterpart of the slide: x is 0 from the start while the opacity is still climbing to
    // 1, so again the stack must not be waited for before the checks.
    void otherRoutesFadeIn()
    {
        platform::Navigator::instance().pushNamed(QStringLiteral("/settings"));
        QTRY_COMPARE(currentScreen(), QStringLiteral("SettingsScreen"));
        QQuickItem *page = currentPage();
        QCOMPARE(page->x(), 0.0);
        QVERIFY(page->opacity() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(page->opacity(), 1.0, 1000);
    }

    void freshScreensAreBuiltAnewAtEachVisit_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("cart") << QStringLiteral("/cart");
        QTest::newRow("payment") << QStringLiteral("/payment");
        QTest::newRow("printer settings") << QStringLiteral("/printer-settings");
        QTest::newRow("internet status") << QStringLiteral("/internet-status");
    }

    void freshScreensAreBuiltAnewAtEachVisit()
    {
        QFETCH(QString, route);
        auto &navigator = platform::Navigator::instance();
        navigator.pushNamed(route);
        QVERIFY(waitForStack());
        // The pointer turns null if the first page is destroyed after pop(), and the comparison
        // below then shows only that a second page exists. The mark set on the next line tells
        // them apart in either case, since a newly built page does not carry it.
        QPointer<QQuickItem> first = currentPage();
        first->setProperty("visitedBefore", true);
        navigator.pop();
        QVERIFY(waitForStack());
        navigator.pushNamed(route);
        QVERIFY(waitForStack());
        QQuickItem *second = currentPage();
        QVERIFY(second != first.data());
        QVERIFY(!second->property("visitedBefore").isValid());
    }

    void theLightThemeAppliesUnderTheLightSetting()
    {
        QVERIFY(!AppTheme::instance().isDark());
        QCOMPARE(m_fx.app->rootItem()->property("color").value<QColor>(), QColor(Qt::white));
        QTRY_VERIFY(waitForStack());
        // The property above tells which colour the root asks for; the pixel tells what is drawn
        // once the page lies on top of it.
        QCOMPARE(grab().pixelColor(2, 2), QColor(Qt::white));
    }

    void theDarkThemeAppliesFromTheFirstFrameUnderTheDarkSetting()
    {
        // init() has already started an app in the light theme. It is closed before the palette
        // changes, so that the second start meets the dark setting from the beginning.
        cleanup();
        QGuiApplication::setPalette(darkPalette());
        QVERIFY(AppTheme::instance().isDark());
        startApp();
        QCOMPARE(AppTheme::instance().background(), QColor(0x121212));
        QCOMPARE(m_fx.app->rootItem()->property("color").value<QColor>(), QColor(0x121212));
        QVERIFY(waitForStack());
        QCOMPARE(grab().pixelColor(2, 2), QColor(0x121212));
        // The app is still open here, so this also checks that the theme follows a palette change
        // while running, and not just at the start.
        QGuiApplication::setPalette(QPalette());
        QTRY_VERIFY(!AppTheme::instance().isDark());
    }

    // Reads both tables directly, whatever palette is in force. A QColor made from a plain number
    // such as 0xFF6F00 is opaque, so a partly transparent theme colour would fail these
    // comparisons; the track of a switched-on switch is meant to be see-through, at 128 of 255.
    void theThemeTablesHoldTheirValues()
    {
        const auto light = AppTheme::lightTheme();
        const auto dark = AppTheme::darkTheme();
        QCOMPARE(light.primary, QColor(0xFF6F00));
        QCOMPARE(dark.primary, QColor(0xFF6F00));
        QCOMPARE(light.onPrimary, QColor(Qt::white));
        QCOMPARE(dark.onPrimary, QColor(Qt::black));
        QCOMPARE(light.secondary, QColor(0xFFB300));
        QCOMPARE(light.error, QColor(0xB00020));
        QCOMPARE(dark.error, QColor(0xCF6679));
        QCOMPARE(light.surface, QColor(0xF5F5F5));
        QCOMPARE(dark.surface, QColor(0x1E1E1E));
        QCOMPARE(dark.background, QColor(0x121212));
        QCOMPARE(dark.onSurface, QColor(Qt::white));
        QCOMPARE(light.headline1.pointSize, 24);
        QCOMPARE(light.headline1.weight, 700);
        QCOMPARE(dark.headline1.color, QColor(0xFF6F00));
        QCOMPARE(light.switchTrackOff, QColor(0xE0E0E0));
        QCOMPARE(light.switchTrackOn.alpha(), 128);
    }

    void theIdleTimerStartsAfterTheFirstFrame()
    {
        // Polled, because startApp returns as soon as the splash page is there, which does not yet
        // mean that tracking has begun.
        QTRY_VERIFY(m_fx.app->idleTimeManager()->isTracking());
    }

    // The clock moves on 100 seconds before each event, so lastActivity can equal now() only if
    // that very event reset it. With a clock standing still, an ignored event would pass
    // unnoticed.
    void pressesAndMovesResetTheIdleTimerAndStillReachTheScreens()
    {
        // Something on the screen that must still see the touches.
        QQmlComponent component(m_fx.engine->qmlEngine());
        // The area fills the root and lies above the pages at z 10. Its counters show whether an
        // event still arrives after the idle timer has seen it.
        component.setData("import QtQuick\nMouseArea { anchors.fill: parent; z: 10;"
                          " property int presses: 0; property int moves: 0;"
                          " onPressed: presses++; onPositionChanged: moves++ }",
            QUrl());
        std::unique_ptr<QQuickItem> area(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(area, qPrintable(component.errorString()));
        // Sets only the visual parent; the unique_ptr stays the owner and deletes the item at the
        // end of the test, before cleanup() closes the engine.
        area->setParentItem(m_fx.app->rootItem());

        QQuickWindow *window = m_fx.window();
        auto *idle = m_fx.app->idleTimeManager();
        const QPoint point(100, 100);

        m_clock.advance(100s);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(idle->lastActivity(), m_clock.now());
        QCOMPARE(area->property("presses").toInt(), 1);

        m_clock.advance(100s);
        // The button is still down from the press, which makes this a drag. A MouseArea without
        // hover enabled reports position changes only while a button is held.
        QTest::mouseMove(window, point + QPoint(40, 10)); // a finger moving over a list
        QCOMPARE(idle->lastActivity(), m_clock.now());
        QVERIFY(area->property("moves").toInt() >= 1);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, point + QPoint(40, 10));

        // A touch screen's finger: press and move.
        QPointingDevice *touch = QTest::createTouchDevice();
        m_clock.advance(100s);
        // touchEvent returns a temporary that sends its events when it is destroyed at the end of
        // the statement, so the next line already sees the result.
        QTest::touchEvent(window, touch).press(0, point);
        QCOMPARE(idle->lastActivity(), m_clock.now());
        m_clock.advance(100s);
        QTest::touchEvent(window, touch).move(0, point + QPoint(0, 50));
        QCOMPARE(idle->lastActivity(), m_clock.now());
        QTest::touchEvent(window, touch).release(0, point + QPoint(0, 50));

        // A mouse hovering without a button is not a touch; keys are not either.
        const QDateTime before = idle->lastActivity();
        // Time passes here as well, so an unchanged lastActivity means that the two events were
        // ignored.
        m_clock.advance(100s);
        QTest::mouseMove(window, point + QPoint(5, 5));
        QTest::keyClick(window, Qt::Key_A);
        QCOMPARE(idle->lastActivity(), before);
    }

    void thePrinterProviderRebuildsTheRoot()
    {
        cleanup();
        // The provider is registered between closing the first app and starting the second, so the
        // new root finds it at its start. The registry takes ownership; the returned pointer is
        // only borrowed and ends with the registry's entry.
        auto *provider = platform::ServiceRegistry::instance().put(
            std::make_unique<corvanta::PrinterProvider>(), false);
        startApp();
        const int before = m_fx.app->rootItem()->property("printerRevision").toInt();
        // The slot runs within the emit, so the revision is compared at once, without waiting. It
        // has to rise by exactly one for each signal.
        emit provider->changed();
        QCOMPARE(m_fx.app->rootItem()->property("printerRevision").toInt(), before + 1);
    }

    void disposingTheRootStopsTheIdleTimer()
    {
        QPointer<corvanta::IdleTimeManager> idle = m_fx.app->idleTimeManager();
        // Waits for tracking first, so that it is a running timer that goes with the root and not
        // one that never started.
        QTRY_VERIFY(idle->isTracking());
        // cleanup() still calls close() after this, so the fixture has to cope with an app that is
        // already gone.
        m_fx.app.reset();
        QVERIFY(!idle); // it goes with the root
    }

    void screensReachTheRegisteredControllers()
    {
        auto &registry = platform::ServiceRegistry::instance();
        // Both controllers are registered before the QML below is created, because its bindings
        // look them up by name as the object is built.
        auto *selection
            = registry.put(std::make_unique<corvanta::ServiceSelectionController>(nullptr), true);
        auto *cart = registry.put(std::make_unique<corvanta::CartController>(nullptr), true);
        selection->selectService(QStringLiteral("DINEIN"));
        QQmlComponent component(m_fx.engine->qmlEngine());
        component.setData("import QtQuick\nimport Corvanta\nQtObject {"
                          " property string label: ServiceSelectionController.orderTypeLabel;"
                          " property int quantity: CartController.totalQuantity;"
                          " property var selection: ServiceSelectionController;"
                          " property color primary: AppTheme.primary }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("label").toString(), QStringLiteral("dine_in"));
        QCOMPARE(object->property("quantity").toInt(), 0);
        QCOMPARE(object->property("selection").value<QObject *>(), selection);
        QCOMPARE(object->property("primary").value<QColor>(), QColor(0xFF6F00));
        // The existing object must follow the change through its binding: DINEIN gave the label
        // dine_in, and TAKEAWAY now gives takeaway without a new object.
        selection->selectService(QStringLiteral("TAKEAWAY"));
        QCOMPARE(object->property("label").toString(), QStringLiteral("takeaway"));
        object.reset();
        // The engine never takes the registry's objects.
        QCOMPARE(registry.find<corvanta::CartController>(), cart);
        // CppOwnership keeps the QML garbage collector from deleting the controller, which was
        // handed to the registry in a unique_ptr and must be deleted only once.
        QCOMPARE(QQmlEngine::objectOwnership(cart), QQmlEngine::CppOwnership);
    }

    // The same QML object is read before and after the store data is replaced, so its bindings
    // have to be told of the change. The outlet type decides the flag: cafe_coffee_shop is not
    // retail, grocery_store is.
    void screensReadTheStoreInformationAsItChanges()
    {
        StoreInfoManager::setCachedStoreInfo(
            core::json::Json {{"branchName", "MG Road"}, {"outletType", "cafe_coffee_shop"}});
        QQmlComponent component(m_fx.engine->qmlEngine());
        component.setData("import QtQuick\nimport Corvanta\nQtObject {"
                          " property string branch: StoreInfo.branchName;"
                          " property bool retail: StoreInfo.isRetailOutlet }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("branch").toString(), QStringLiteral("MG Road"));
        QVERIFY(!object->property("retail").toBool());
        StoreInfoManager::setCachedStoreInfo(
            core::json::Json {{"branchName", "Harbour Street"}, {"outletType", "grocery_store"}});
        QCOMPARE(object->property("branch").toString(), QStringLiteral("Harbour Street"));
        QVERIFY(object->property("retail").toBool());
        // The object goes first, so that its bindings do not run once more when the caches are
        // emptied. The caches are static and would otherwise carry this branch into the next test.
        object.reset();
        StoreInfoManager::clearCaches();
        QCOMPARE(
            QQmlEngine::objectOwnership(&StoreInfoManager::notifier()), QQmlEngine::CppOwnership);
    }

    void screenshot()
    {
        platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
        QTRY_COMPARE(currentScreen(), QStringLiteral("HomeScreen"));
        QVERIFY(waitForStack());
        // The stack wait covers the page change; this one covers whatever else still moves in the
        // window, so the picture does not catch a half-finished animation.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        const QImage image = grab();
        QVERIFY(!image.isNull());
        // Text on the background: more than one colour.
        QSet<QRgb> colours;
        // Reads every third pixel in both directions, about a ninth of the image. The set keeps
        // each colour once, so its size is the number of different colours found.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 5, "the app root drew nothing");
        // The picture is saved only when KIOSK_SCREENSHOT holds a path. An unset variable gives an
        // empty array, and the test then ends with the checks above.
        const QByteArray path = qgetenv("KIOSK_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(path)));
    }
};

// Creates an application with window support, which the palette, the grabbed images and the
// simulated input all need.
QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
