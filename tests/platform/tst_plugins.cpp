/*
 * Drives the platform plugins through their message channels and checks both the answers and the
 * effect on real Qt objects. RunningEngine builds an engine with a view and registers the plugins
 * on it. A test then talks to the engine's messenger, through a typed client such as WindowManager
 * or a bare MethodChannel, and waits for each reply with kiosktest::waitFor. Unknown methods and
 * refused calls come back as two different exceptions, and several tests pin down which one. The
 * position source test does without the engine and joins a plugin to a messenger directly.
 */
#include "platform/engine/engine.h"
#include "platform/plugins/connectivity_client.h"
#include "platform/plugins/connectivity_plugin.h"
#include "platform/plugins/geolocation_plugin.h"
#include "platform/plugins/plugins.h"
#include "platform/plugins/url_launcher_plugin.h"
#include "platform/plugins/window_manager_client.h"
#include "support/task_wait.h"

#include <QDesktopServices>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using platform::Connectivity;
using platform::ConnectivityPlugin;
using platform::Engine;
using platform::EngineProject;
using platform::MethodChannel;
using platform::MissingPluginException;
using platform::PlatformException;
using platform::WindowManager;

namespace {

// Gives the registrar the engine returns for a plugin name the handle type that the Register
// functions take. The cast changes the type of the pointer and nothing else, so nothing here takes
// or passes on ownership.
KioskPluginRegistrarRef refFor(Engine &engine, const char *name)
{
    return reinterpret_cast<KioskPluginRegistrarRef>(engine.registrarForPlugin(name));
}

// An engine with a view and every plugin registered, as the host does it.
struct RunningEngine
{
    Engine engine {EngineProject {}};
    RunningEngine()
    {
        // The view comes before the registrations, so it already exists when each plugin
        // registers. It is not shown here: a test starts with a hidden window of 800 by 600.
        engine.createView(QSize(800, 600));
        RegisterAppLinksPlugin(refFor(engine, "AppLinksPlugin"));
        RegisterAutoUpdaterPlugin(refFor(engine, "AutoUpdaterPlugin"));
        RegisterNotificationsPlugin(refFor(engine, "NotificationsPlugin"));
        RegisterConnectivityPlugin(refFor(engine, "ConnectivityPlugin"));
        RegisterPosPrinterPlugin(refFor(engine, "PosPrinterPlugin"));
        RegisterSecureStoragePlugin(refFor(engine, "SecureStoragePlugin"));
        RegisterGeolocationPlugin(refFor(engine, "GeolocationPlugin"));
        RegisterPermissionsPlugin(refFor(engine, "PermissionsPlugin"));
        RegisterBluetoothPrintingPlugin(refFor(engine, "BluetoothPrintingPlugin"));
        RegisterScreenInfoPlugin(refFor(engine, "ScreenInfoPlugin"));
        RegisterSystemTrayPlugin(refFor(engine, "SystemTrayPlugin"));
        RegisterUrlLauncherPlugin(refFor(engine, "UrlLauncherPlugin"));
        RegisterWindowManagerPlugin(refFor(engine, "WindowManagerPlugin"));
        RegisterWindowSizePlugin(refFor(engine, "WindowSizePlugin"));
    }
    // Puts a first item into the scene. setParentItem sets the visual parent and not the owner, so
    // the item stays a member of this struct. readyToShowWaitsForTheFirstFrame calls this late on
    // purpose, to separate the time before content from the time after.
    void addContent()
    {
        item.setParentItem(engine.view()->contentItem());
        item.setSize(QSizeF(10, 10));
    }
    // Declared after the engine, so it is destroyed first and leaves the scene while the view
    // still exists.
    QQuickItem item;
};

} // namespace

// Receives the links the URL launcher opens, so that nothing is really started.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it has to be a slot that takes a single
    // QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Each private slot is a test of its own, and those with a matching _data slot run once per row.
// The tests share no members, so each builds its own engine or messenger.
class TestPlugins : public QObject
{
    Q_OBJECT

private slots:
    // Walks one window through a chain of states, checking the QQuickWindow itself and mostly also
    // the value read back through the channel. The steps build on each other: full screen is set
    // while the window is hidden, must survive show(), and the resizing ban set early is checked
    // at the end.
    void windowManagerActsOnTheWindowAfterEachCall()
    {
        RunningEngine running;
        WindowManager windows(&running.engine.messenger());
        QQuickWindow *view = running.engine.view();

        kiosktest::waitFor(windows.ensureInitialized());
        QVERIFY(!kiosktest::waitFor(windows.isFullScreen()));
        QVERIFY(kiosktest::waitFor(windows.isResizable()));

        kiosktest::waitFor(windows.setFullScreen(true));
        QVERIFY(view->windowStates() & Qt::WindowFullScreen);
        QVERIFY(!view->isVisible()); // full screen applies when shown
        QVERIFY(kiosktest::waitFor(windows.isFullScreen()));

        // Set while full screen is on. The size limits are compared only after full screen has
        // been left, further down.
        kiosktest::waitFor(windows.setResizable(false));
        QVERIFY(!kiosktest::waitFor(windows.isResizable()));

        kiosktest::waitFor(windows.setAlwaysOnTop(true));
        QVERIFY(view->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(kiosktest::waitFor(windows.isAlwaysOnTop()));

        kiosktest::waitFor(windows.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden, true));
        QVERIFY(view->flags() & Qt::FramelessWindowHint);
        QCOMPARE(
            kiosktest::waitFor(windows.getTitleBarStyle()), WindowManager::TitleBarStyle::Hidden);

        kiosktest::waitFor(windows.show());
        QVERIFY(view->isVisible());
        QVERIFY(kiosktest::waitFor(windows.isVisible()));
        // Neither the flag changes made in between nor show() may drop the full screen state that
        // was set while the window was hidden.
        QVERIFY(view->windowStates() & Qt::WindowFullScreen);

        kiosktest::waitFor(windows.focus());
        // The window system grants activation in its own time, so the test polls for it instead of
        // checking once.
        QTRY_VERIFY(view->isActive());
        QVERIFY(kiosktest::waitFor(windows.isFocused()));

        kiosktest::waitFor(windows.setFullScreen(false));
        kiosktest::waitFor(windows.setAlwaysOnTop(false));
        kiosktest::waitFor(windows.setTitleBarStyle(WindowManager::TitleBarStyle::Normal));
        QVERIFY(!(view->windowStates() & Qt::WindowFullScreen));
        QVERIFY(!(view->flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!(view->flags() & Qt::FramelessWindowHint));
        // Not resizable and not full screen: the size is held.
        QCOMPARE(view->minimumSize(), view->size());
        // With minimum and maximum both equal to the current size, no room is left for resizing.
        QCOMPARE(view->maximumSize(), view->size());
        kiosktest::waitFor(windows.setResizable(true));
        // Allowing resizing again has to lift the maximum above the current width, not just change
        // the flag that isResizable reports.
        QVERIFY(view->maximumSize().width() > view->width());
    }

    // When the view is embedded in another window, the calls must reach that outer window, since
    // flags such as staying on top mean something only for a top-level window.
    void windowManagerActsOnTheTopLevelWindowThatHoldsTheView()
    {
        RunningEngine running;
        QWindow host;
        host.resize(800, 600);
        running.engine.view()->setParent(&host);
        WindowManager windows(&running.engine.messenger());
        kiosktest::waitFor(windows.setAlwaysOnTop(true));
        kiosktest::waitFor(windows.show());
        QVERIFY(host.flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(host.isVisible());
        // The host is declared after the engine and so is destroyed first, and a QWindow deletes
        // its child windows. Detaching the view keeps the host from deleting it while the engine
        // still has it.
        running.engine.view()->setParent(nullptr);
    }

    void readyToShowWaitsForTheFirstFrame()
    {
        RunningEngine running;
        WindowManager windows(&running.engine.messenger());
        bool ready = false;
        // The references are held by the lambda object, not by the coroutine frame. The lambda
        // therefore stays in a named variable that lives as long as the task, instead of being
        // called on the spot.
        auto waiting = [&]() -> QCoro::Task<void> {
            auto task = windows.waitUntilReadyToShow();
            co_await task;
            ready = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the wait is already
        // under way during the 50 ms below.
        auto task = waiting();
        QTest::qWait(50);
        QVERIFY(!ready); // nothing drawn yet: the application has shown nothing
        // The content is the only thing that changes here. The wait must then end without the test
        // showing the window itself.
        running.addContent();
        QTRY_VERIFY(ready);
        QVERIFY(running.engine.hasDrawnFirstFrame());
    }

    // Uses the bare channel because the typed client would not let a string through where a bool
    // belongs. A known method with a wrong argument type gives PlatformException, while a method
    // the plugin does not know gives MissingPluginException, even though the channel has a
    // handler.
    void badArgumentsAreAPlatformError()
    {
        RunningEngine running;
        MethodChannel channel("window_manager", &running.engine.messenger());
        QVERIFY_THROWS_EXCEPTION(PlatformException,
            kiosktest::waitFor(
                channel.invokeMethod("setFullScreen", QVariantMap {{"isFullScreen", "yes"}})));
        QVERIFY_THROWS_EXCEPTION(
            MissingPluginException, kiosktest::waitFor(channel.invokeMethod("maximize")));
    }

    void registeredWithoutHandlerGivesTheMissingPluginError_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("updater") << "auto_updater";
        QTest::newRow("bluetooth printing") << "com.tavoni.thermal_printing/bluetooth";
    }

    void registeredWithoutHandlerGivesTheMissingPluginError()
    {
        QFETCH(QString, channel);
        RunningEngine running;
        try {
            // The temporary channel lives to the end of the full expression, which covers the
            // whole wait.
            kiosktest::waitFor(
                MethodChannel(channel, &running.engine.messenger()).invokeMethod("anything"));
            // Reached only if the call succeeds. Without it, a call that wrongly completes would
            // pass the test unnoticed.
            QFAIL("no error");
        } catch (const MissingPluginException &error) {
            // The text names both method and channel. The first row gives "No implementation found
            // for method anything on channel auto_updater".
            QCOMPARE(QString(error.what()),
                QString("No implementation found for method anything on channel %1").arg(channel));
        }
    }

    // Offscreen there is no tray: the plugin answers its calls with an error the page logs.
    void theTrayAnswersThatThereIsNoTrayWithoutOne()
    {
        RunningEngine running;
        MethodChannel channel("system_tray", &running.engine.messenger());
        try {
            kiosktest::waitFor(channel.invokeMethod(
                "setToolTip", QVariantMap {{"toolTip", QStringLiteral("DOZ Adava")}}));
            QFAIL("no error");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QStringLiteral("unavailable"));
        }
        // An unknown method is told apart from an absent tray: it gives the missing plugin error
        // and not "unavailable".
        QVERIFY_THROWS_EXCEPTION(
            MissingPluginException, kiosktest::waitFor(channel.invokeMethod("anything")));
    }

    void connectivityAnswersAndReportsChanges()
    {
        RunningEngine running;
        auto *plugin = running.engine.pluginObject<ConnectivityPlugin>();
        QVERIFY(plugin);
        QStringList answer = {"ethernet"};
        // The probe replaces the look at the real network. It holds a reference, so assigning to
        // answer changes what the next poll finds.
        plugin->setProbe([&answer] { return answer; });
        // A short interval lets the changes below arrive within the default timeout of
        // QTRY_COMPARE.
        plugin->setPollInterval(std::chrono::milliseconds(10));

        Connectivity first(&running.engine.messenger());
        // Two clients on one messenger show that a change reaches both, not just the one that
        // asked or the one made last.
        Connectivity second(&running.engine.messenger());
        QCOMPARE(kiosktest::waitFor(first.checkConnectivity()), QStringList({"ethernet"}));
        // The spies start after the first answer, so they count only changes from "ethernet"
        // onwards.
        QSignalSpy firstChanged(&first, &Connectivity::connectivityChanged);
        QSignalSpy secondChanged(&second, &Connectivity::connectivityChanged);

        answer = {};
        QTRY_COMPARE(firstChanged.count(), 1);
        // An empty probe result is reported as the single kind "none", so listeners do not receive
        // an empty list.
        QCOMPARE(firstChanged.at(0).at(0).toStringList(), QStringList({"none"}));
        QTRY_COMPARE(secondChanged.count(), 1);
        QVERIFY(!Connectivity::isConnected({"none"}));

        answer = {"wifi", "vpn"};
        QTRY_COMPARE(firstChanged.count(), 2);
        QCOMPARE(firstChanged.at(1).at(0).toStringList(), QStringList({"wifi", "vpn"}));
        QVERIFY(Connectivity::isConnected({"wifi", "vpn"}));
        QTest::qWait(50);
        // 50 ms leaves room for about five polls at 10 ms. The count staying at 2 shows that a
        // poll with an equal result sends nothing.
        QCOMPARE(firstChanged.count(), 2); // no change, no report
    }

    // Runs the real probe, whose result depends on the machine, so only the vocabulary is checked.
    // The list must hold at least one entry, even where there is no network.
    void connectivityFromTheSystemIsAKnownKind()
    {
        const QStringList known = {"wifi", "ethernet", "mobile", "vpn", "other", "none"};
        const QStringList kinds = ConnectivityPlugin::probeInterfaces();
        QVERIFY(!kinds.isEmpty());
        for (const QString &kind : kinds)
            QVERIFY2(known.contains(kind), qPrintable(kind));
    }

    // This machine has no location services: the plugin says so, grants nothing and has no
    // position to give.
    void geolocationWithoutLocationServices()
    {
        RunningEngine running;
        MethodChannel channel("geolocation", &running.engine.messenger());
        QCOMPARE(kiosktest::waitFor(channel.invokeMethod("isLocationServiceEnabled")), false);
        QCOMPARE(kiosktest::waitFor(channel.invokeMethod("checkPermission")).toString(),
            QString("denied"));
        // Asking for permission must not turn "denied" into anything else while the service is
        // off.
        QCOMPARE(kiosktest::waitFor(channel.invokeMethod("requestPermission")).toString(),
            QString("denied"));
        try {
            kiosktest::waitFor(channel.invokeMethod("getCurrentPosition"));
            QFAIL("no error");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QString("POSITION_UNAVAILABLE"));
        }
        // watchPosition has no implementation at all, which differs from a position that cannot be
        // had.
        QVERIFY_THROWS_EXCEPTION(
            MissingPluginException, kiosktest::waitFor(channel.invokeMethod("watchPosition")));
    }

    // A source that knows where the machine stands hands its position over.
    void geolocationFromAPositionSource()
    {
        // Stands in for the system's location service with one fixed point, so the answers can be
        // compared exactly.
        struct FixedSource : platform::PositionSource
        {
            bool enabled() const override { return true; }
            std::optional<Position> current() override { return Position {12.9716, 77.5946}; }
        };
        // Declared first so that it outlives the plugin and the channel, which both use it. The
        // plugin owns the source.
        platform::Messenger messenger;
        platform::GeolocationPlugin plugin(messenger, std::make_unique<FixedSource>());
        MethodChannel channel("geolocation", &messenger);
        QCOMPARE(kiosktest::waitFor(channel.invokeMethod("isLocationServiceEnabled")), true);
        // With an enabled source, the permission already reads "granted" without a request before
        // it.
        QCOMPARE(kiosktest::waitFor(channel.invokeMethod("checkPermission")).toString(),
            QString("granted"));
        const QVariantMap position
            = kiosktest::waitFor(channel.invokeMethod("getCurrentPosition")).toMap();
        QCOMPARE(position.value("latitude").toDouble(), 12.9716);
        QCOMPARE(position.value("longitude").toDouble(), 77.5946);
    }

    void urlLauncherOpensOnlySafeLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << "https://maps.example.test/?q=1" << true;
        QTest::newRow("mail") << "mailto:support@example.test" << true;
        QTest::newRow("phone") << "tel:+911234567890" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "ms-settings:display" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not a url") << "::" << false;
    }

    void urlLauncherOpensOnlySafeLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        RunningEngine running;
        LinkCatcher catcher;
        // The schemes that should be refused get the catcher too. If launch wrongly let one
        // through, it would show up in the count instead of starting a program.
        for (const char *scheme : {"https", "mailto", "tel", "file", "ms-settings"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        MethodChannel channel("url_launcher", &running.engine.messenger());
        const QVariantMap arguments {{"url", url}};
        QCOMPARE(
            kiosktest::waitFor(channel.invokeMethod("canLaunch", arguments)).toBool(), launchable);
        QCOMPARE(
            kiosktest::waitFor(channel.invokeMethod("launch", arguments)).toBool(), launchable);
        // The return value alone would not prove that a link was opened, or held back, so the
        // links that arrived are counted as well.
        QCOMPARE(catcher.opened.size(), launchable ? 1 : 0);
        // URL handlers belong to the whole process, so they are taken out before the next row
        // installs its own catcher.
        for (const char *scheme : {"https", "mailto", "tel", "file", "ms-settings"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void screenAndWindowGetters()
    {
        RunningEngine running;
        const QVariantMap screen = kiosktest::waitFor(
            MethodChannel("screen_info", &running.engine.messenger()).invokeMethod("getScreenInfo"))
                                       .toMap();
        QVERIFY(screen.value("width").toInt() > 0);
        // The value depends on the machine, so it is compared with the engine's own calculation
        // and not with a fixed number.
        QCOMPARE(screen.value("dpi").toInt(), Engine::dpiForScreen(nullptr));
        const QVariantMap frame
            = kiosktest::waitFor(MethodChannel("window_size", &running.engine.messenger())
                                     .invokeMethod("getWindowFrame"))
                  .toMap();
        QCOMPARE(frame.value("width").toInt(), running.engine.view()->width());
    }

    void pluginsLeaveWithTheirEngine()
    {
        // Held by pointer so that the engine can be destroyed at a chosen line inside the test.
        auto running = std::make_unique<RunningEngine>();
        QVERIFY(running->engine.messenger().hasHandler("window_manager"));
        running.reset(); // releasing the engine releases the plugins first: no crash
    }
};

// Creates a GUI application, which the windows in these tests need. The moc output is included
// below because the Q_OBJECT classes are declared in a source file.
QTEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
