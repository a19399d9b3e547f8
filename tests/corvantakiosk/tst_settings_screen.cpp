/*
 * Drives the staff settings area twice over: first as a bare controller, then as a real screen
 * with taps. The first group makes SettingsScreenController directly and checks its menu model,
 * selection rules and the banner controller it registers. The second starts the application on the
 * attract screen, types the PIN and taps sidebar entries, so helpers run in a fixed order:
 * startApp(), openSettingsWithThePin(), then tapEntry(). The clock and the exit handler are
 * process-wide and replaced once for the run, which lets a test jump ten minutes ahead or press
 * the exit and carry on.
 */
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/settings/settings_screen_controller.h"
#include "platform/clock/clock.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>

using corvanta::SettingsController;
using corvanta::SettingsMenuModel;
using corvanta::SettingsScreenController;
using namespace std::chrono_literals;

namespace {

// Installed as the fallback PIN in initTestCase() and typed by openSettingsWithThePin(). Each
// character is also the end of a key's object name, so it may hold only characters that the dialog
// has a key for.
const QString kPin = QStringLiteral("1357");

// In the sidebar's row order, since the tests use a row number as an index here: 5 is "Data Sync"
// and 7 is "About".
const QStringList kTitles {"Banner Settings", "Category Layout", "Branch Information",
    "Device Information", "Printer Settings", "Data Sync", "Support", "About"};

} // namespace

// The staff area's shell: its sidebar, the page of the selected entry, the way back to the
// attract screen, the exit, and the idle return that also closes it.
class TestSettingsScreen : public QObject
{
    Q_OBJECT

private:
    // Also the parent folder for the child process's temporary files, so these go when this object
    // does.
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    // Stands still at 09:00 until a test advances it, and is not set back between tests.
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(9, 0))};
    // Filled by the handler from initTestCase() in place of ending the process; init() empties it
    // for each test.
    QList<int> m_exitCodes;

    // The item named settingsPage is a loader, and the page itself is its "item" property. Null
    // while there is no loader or nothing is loaded in it.
    QQuickItem *shownPage() const
    {
        auto *loader = m_fx.item(QStringLiteral("settingsPage"));
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }

    // Gives an empty name while no page is there, so a QTRY_COMPARE on it keeps polling through a
    // change of page rather than reading a null pointer.
    QString shownPageName() const
    {
        QQuickItem *page = shownPage();
        return page ? page->objectName() : QString();
    }

    // Through the attract screen's PIN dialog, as staff do.
    void openSettingsWithThePin()
    {
        QTRY_VERIFY(m_fx.item(QStringLiteral("HomeScreen")));
        m_fx.pins->openDialog();
        QTRY_VERIFY(m_fx.item(QStringLiteral("pinConfirm"), true));
        // The clicks go to where the keys are on screen, so the dialog has to stop moving before
        // the first one.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // For "1357" this clicks key_1, key_3, key_5 and key_7, in that order.
        for (const QChar key : kPin)
            m_fx.click(m_fx.item(QStringLiteral("key_") + key));
        m_fx.click(m_fx.item(QStringLiteral("pinConfirm")));
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/settings"));
        QTRY_VERIFY(m_fx.item(QStringLiteral("SettingsScreen")));
        waitForStack();
    }

    // Until the page stack has finished its transition: it takes no touches while it runs.
    void waitForStack() const
    {
        // The host's own busy flag is waited for first, then the picture in the window, so that a
        // tap made right after this call reaches the new page.
        auto *host = m_fx.app->rootItem()->findChild<QQuickItem *>(QStringLiteral("pageHost"));
        QVERIFY(host);
        QTRY_VERIFY(!host->property("busy").toBool());
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
    }

    // The application root on the attract screen, in a window where the whole sidebar shows.
    void startApp(corvanta::IdleTimeManager::Durations idle = {})
    {
        // The fixture is started first and its screen closed again; openApp() then opens the whole
        // application with the idle durations and window size that the test needs.
        m_fx.start(QStringLiteral("/home"));
        m_fx.close();
        m_fx.openApp(QStringLiteral("/home"), idle, QSize(1280, 1000));
    }

    // The key is the end of the entry's object name: "dataSync" taps settingsEntry_dataSync. The
    // check names the key when the entry is not found.
    void tapEntry(const QString &key)
    {
        QQuickItem *entry = m_fx.item(QStringLiteral("settingsEntry_") + key, true);
        QVERIFY2(entry, qPrintable(key));
        m_fx.click(entry);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        platform::Clock::install(&m_clock);
        // This is a copy, so the PIN takes effect only through setCurrent() below.
        auto settings = InstallationSettings::current();
        settings.staffFallbackPin = kPin;
        InstallationSettings::setCurrent(settings);
        // Without this handler exitApp() would end the test program itself.
        SettingsScreenController::setExitHandler([this](int code) { m_exitCodes << code; });
    }

    void cleanupTestCase()
    {
        // The handler holds a pointer to this object and must not outlive it. An empty one brings
        // the real exit back, which the child process test relies on.
        SettingsScreenController::setExitHandler({});
        // Withdraws the pointer to m_clock before that member is destroyed.
        platform::Clock::install(nullptr);
        m_fx.stop();
    }

    void init()
    {
        // Every test starts with no exit recorded and with the same store record, whatever the one
        // before it left.
        m_exitCodes.clear();
        StoreInfoManager::setCachedStoreInfo(
            nlohmann::ordered_json {{"outletType", "restaurant"}, {"kioskSettings", {}}});
    }

    void cleanup() { m_fx.stop(); }

    // Without a window -------------------------------------------------------------------

    void theSidebarHasTheEightEntriesInOrderAndOpensOnTheBanner()
    {
        platform::ServiceRegistry::instance().reset();
        SettingsScreenController controller;
        // Checks the model's structure and signals for as long as it lives, and reports a breach
        // as a failure of this test.
        QAbstractItemModelTester tester(
            controller.entries(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        SettingsMenuModel *entries = controller.entries();
        QStringList titles;
        for (int row = 0; row < entries->rowCount(); ++row)
            titles << entries->index(row).data(SettingsMenuModel::TitleRole).toString();
        QCOMPARE(titles, kTitles);
        QCOMPARE(controller.selectedIndex(), 0);
        QCOMPARE(controller.selectedTitle(), QStringLiteral("Banner Settings"));
        QVERIFY(controller.pageUrl().toString().endsWith(
            QStringLiteral("views/settings/BannerSettings.qml")));
        // The rows are 0 to 7, so 8 is the first one that does not exist.
        QVERIFY(!entries->index(8).data(SettingsMenuModel::TitleRole).isValid());
    }

    void selectingChangesOnlyForAnotherEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("selected");
        // How many times selectedIndexChanged is expected. A fresh controller has entry 0
        // selected, so choosing 0 again is no change, and 8 or -1 leaves 0 in place; none of the
        // three may notify.
        QTest::addColumn<int>("notified");
        QTest::newRow("data sync") << 5 << 5 << 1;
        QTest::newRow("about, the last") << 7 << 7 << 1;
        QTest::newRow("the selected one") << 0 << 0 << 0;
        QTest::newRow("past the end") << 8 << 0 << 0;
        QTest::newRow("negative") << -1 << 0 << 0;
    }

    void selectingChangesOnlyForAnotherEntry()
    {
        QFETCH(int, index);
        QFETCH(int, selected);
        QFETCH(int, notified);
        SettingsScreenController controller;
        QSignalSpy changed(&controller, &SettingsScreenController::selectedIndexChanged);
        controller.select(index);
        QCOMPARE(controller.selectedIndex(), selected);
        QCOMPARE(changed.count(), notified);
        // The title has to follow the accepted index, not the requested one: for 8 it is still
        // "Banner Settings".
        QCOMPARE(controller.selectedTitle(), kTitles.at(selected));
    }

    void theShellKeepsTheRegisteredBannerControllerOrRegistersOne()
    {
        auto &registry = platform::ServiceRegistry::instance();
        // Empties the registry so that the controller found below can only come from the shell
        // made here.
        registry.reset();
        {
            SettingsScreenController controller;
            QVERIFY(registry.isRegistered<SettingsController>());
        }
        // Still there when the screen has gone: it lives for the whole run.
        SettingsController *registered = registry.tryFind<SettingsController>();
        QVERIFY(registered);
        SettingsScreenController again;
        // The same address shows that the second shell took the registered object and did not put
        // a new one in its place.
        QCOMPARE(registry.tryFind<SettingsController>(), registered);
    }

    // On screen --------------------------------------------------------------------------

    void theCorrectPinOpensOnTheBannerPageAndEntriesSwitchPages()
    {
        startApp();
        openSettingsWithThePin();
        QCOMPARE(m_fx.item(QStringLiteral("headerTitle"), true)->property("text").toString(),
            QStringLiteral("Settings"));
        QTRY_COMPARE(shownPageName(), QStringLiteral("BannerSettings"));
        // The selected flag sits on the parent of the item that is tapped, not on that item.
        QVERIFY(m_fx.item(QStringLiteral("settingsEntry_banner"))
                    ->parentItem()
                    ->property("selected")
                    .toBool());

        // Not the sidebar's order. Each page differs from the one before it, so each tap must
        // change the page, and the list ends on the banner because the check after the loop taps
        // the entry that is already selected.
        const QList<std::pair<QString, QString>> pages {{"dataSync", "DataSyncScreen"},
            {"support", "SupportScreen"}, {"about", "AboutApplicationScreen"},
            {"printerSettings", "PrinterSettingsScreen"},
            {"categoryLayout", "CategoryLayoutSettings"},
            {"branchInformation", "BranchInformationScreen"},
            {"deviceInformation", "DeviceInformationScreen"}, {"banner", "BannerSettings"}};
        for (const auto &[key, page] : pages) {
            // A QPointer turns null when its object is destroyed, which tells a page that was
            // deleted from one that was only hidden.
            QPointer<QQuickItem> before = shownPage();
            tapEntry(key);
            QTRY_COMPARE(shownPageName(), page);
            QTRY_VERIFY(!before); // the previous page and its state are gone
            QVERIFY(m_fx.item(QStringLiteral("settingsEntry_") + key)
                        ->parentItem()
                        ->property("selected")
                        .toBool());
        }
        // A tap on the selected entry keeps its page.
        QPointer<QQuickItem> banner = shownPage();
        tapEntry(QStringLiteral("banner"));
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        // A reload would have made another page object, so comparing the pointers catches it where
        // the page's name could not.
        QCOMPARE(shownPage(), banner.data());
    }

    void backReplacesTheSettingsWithAFreshAttractScreen()
    {
        startApp();
        openSettingsWithThePin();
        tapEntry(QStringLiteral("dataSync"));
        QTRY_COMPARE(shownPageName(), QStringLiteral("DataSyncScreen"));
        m_fx.click(m_fx.item(QStringLiteral("settingsBackButton"), true));
        QTRY_COMPARE(m_fx.route(), QStringLiteral("/home"));
        // Two entries, because the way back puts a new attract screen in the place of the settings
        // and leaves the one below: /home, /settings becomes /home, /home.
        QCOMPARE(platform::Navigator::instance().stack(),
            QStringList({QStringLiteral("/home"), QStringLiteral("/home")}));
        QTRY_VERIFY(!m_fx.item(QStringLiteral("SettingsScreen")));
        QVERIFY(m_exitCodes.isEmpty());

        // Opened again, it starts on the banner page.
        openSettingsWithThePin();
        QTRY_COMPARE(shownPageName(), QStringLiteral("BannerSettings"));
    }

    void exitAppEndsTheProcessWithCodeZero()
    {
        startApp();
        openSettingsWithThePin();
        QQuickItem *exit = m_fx.item(QStringLiteral("settingsExitApp"), true);
        QVERIFY(exit);
        QCOMPARE(exit->property("title").toString(), QStringLiteral("Exit App"));
        m_fx.click(exit);
        // Compared without waiting: the handler has to run during the click. It returns, unlike
        // the real exit, so the route is still the settings.
        QCOMPARE(m_exitCodes, QList<int>({0}));
        QCOMPARE(m_fx.route(), QStringLiteral("/settings"));
    }

    // The real exit, in a child process (this test program again, running only this case): the
    // process ends at once with code 0, before the test framework could write its summary.
    void exitAppEndsTheRealProcessAtOnceWithCodeZero()
    {
        // This branch runs only in the child. The child has been through initTestCase() too, so
        // the recording handler has to be taken out first. The text is flushed by hand because a
        // process that ends at once may lose what is still buffered.
        if (qEnvironmentVariableIsSet("KIOSK_EXIT_CHILD")) {
            SettingsScreenController::setExitHandler({});
            SettingsScreenController controller;
            std::fputs("leaving now\n", stdout);
            std::fflush(stdout);
            controller.exitApp();
            QFAIL("exitApp() returned");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KIOSK_EXIT_CHILD"), QStringLiteral("1"));
        // The child ends without removing its temporary folder: it makes it inside ours.
        environment.insert(QStringLiteral("TMPDIR"), m_dir.path());
        child.setProcessEnvironment(environment);
        // A test function's name as argument makes Qt Test run just that function, together with
        // the set-up around it.
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("exitAppEndsTheRealProcessAtOnceWithCodeZero")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.contains("leaving now"), output.constData());
        // Qt Test prints this line when a run finishes normally, so its absence shows that the
        // framework never got that far.
        QVERIFY2(!output.contains("Totals:"), output.constData());
    }

    void theIdleReturnClosesTheSettings()
    {
        startApp(corvanta::IdleTimeManager::Durations {50ms});
        openSettingsWithThePin();
        // The clock may be moved only once tracking has begun, so that the jump counts as idle
        // time.
        QTRY_VERIFY(m_fx.app->idleTimeManager()->isTracking());
        // Ten minutes and one second on the manual clock; no real time passes.
        m_clock.advance(601s);
        // One entry, unlike after the back button: the idle return clears the stack and does not
        // just replace its top.
        QTRY_COMPARE(platform::Navigator::instance().stack(), QStringList({"/home"}));
        m_fx.app->idleTimeManager()->resetTimer(); // as a touch would: the check rests
        waitForStack();
        QTRY_VERIFY(!m_fx.item(QStringLiteral("SettingsScreen")));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
