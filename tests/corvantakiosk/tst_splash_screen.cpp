/*
 * Runs the start-up sequence behind the splash screen against a scripted back-office and checks
 * where it ends: the attract screen, the offline notice, the demo selector or a failure that stays
 * on the splash. Each case gets a new outlet case and a store record on disk, scripts the replies
 * it needs, starts a controller and then waits on the navigator's route. Status texts are
 * collected in order and show which steps ran, while the back-office's record of requests shows
 * what was downloaded and how often. Navigator, notices, preferences and service registry are
 * shared by the process, so init() and cleanup() put back what a case changes there.
 */
#include "core_package/services/database_service.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/views/demo/demo_selector_controller.h"
#include "corvantakiosk/views/splash/splash_controller.h"
#include "menu_services_fixture.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using corvanta::SplashController;
using kiosktest::FakeBackoffice;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The sample outlet's provisioned record, with names of its own so that a merge shows.
Json provisionedRecord()
{
    // Gives an empty object when the file cannot be opened. The two names are replaced so that a
    // later check can tell a value of this record from one that came with the branch reply.
    QFile file(outletFixtureFolder() + QStringLiteral("/store_config.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    Json record = Json::parse(file.readAll().toStdString());
    record["branchName"] = "Provisioned Branch";
    record["tenantName"] = "Provisioned Tenant";
    // Taken out so that payment gateways found in the stored record can only have come from the
    // back-office.
    record.erase("payment_gateways");
    return record;
}

} // namespace

class TestSplashScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Made in init() and dropped as the last step of cleanup(), so office() and the helpers below
    // work only within a test.
    std::unique_ptr<menufixture::OutletCase> m_case;

    FakeBackoffice &office() { return m_case->office(); }

    // Writes the record where the controller will find it: the environment variable names the
    // file. A case that wants no record unsets the variable again.
    void writeStoreConfig(const Json &record)
    {
        const QString path = m_case->filePath(QStringLiteral("store_config.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(record.dump()));
        file.close();
        qputenv("KIOSK_STORE_CONFIG_FILE", QFile::encodeName(path));
    }

    // Needed by the cases that look at the menu; the others start the sequence without these
    // services.
    void registerSync() { m_case->registerServices(); }

    // Runs a fresh controller; its status texts in order, the first one included.
    std::unique_ptr<SplashController> startController(QStringList *statuses)
    {
        // The first text is there before any signal, so it is read by hand, and the connection is
        // made before start() so that no later text is lost. The lambda holds a plain pointer
        // because the owning one is handed to the caller; the connection ends with the controller.
        // The list has to outlive the controller, so callers declare it first.
        auto controller = std::make_unique<SplashController>();
        statuses->append(controller->status());
        auto *raw = controller.get();
        connect(raw, &SplashController::statusChanged, this,
            [raw, statuses] { statuses->append(raw->status()); });
        controller->start();
        return controller;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
    }

    void init()
    {
        m_case = std::make_unique<menufixture::OutletCase>(m_dir);
        QVERIFY(m_case->begin(false));
        // Short times keep the tests quick. The offline notice's 300 ms, checked further down,
        // comes from here.
        SplashController::setDurations({20ms, 300ms, 300ms});
        // The tests that expect no navigation compare with this route at their end.
        platform::Navigator::instance().offAllNamed(QStringLiteral("/splash"));
        writeStoreConfig(provisionedRecord());
    }

    void cleanup()
    {
        // The services go before the outlet case, whose back-office they talk to.
        platform::ServiceRegistry::instance().reset();
        // Back to the default deadlines after the case that shortens them.
        corvanta::BackendHttp::setDurations({});
        qunsetenv("KIOSK_STORE_CONFIG_FILE");
        // The notices are shared by the process: one still showing would be seen by the next test
        // as its own.
        QTRY_VERIFY(!platform::Notices::instance().noticeVisible());
        m_case.reset();
    }

    void statusTextsFollowTheSequenceAndTheMenuIsStored()
    {
        office().serveOutlet(outletFixtureFolder());
        registerSync();
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        // Guards at(4) below, which must not be called on a shorter list, and prints the texts
        // that did arrive.
        QVERIFY2(statuses.size() >= 5, qPrintable(statuses.join(" | ")));
        QCOMPARE(statuses.mid(0, 4),
            QStringList({"Initializing...", "Warming up the kitchen...",
                "Preparing your environment...", "Loading menu items..."}));
        QCOMPARE(statuses.at(4), QStringLiteral("Fetching categories..."));
        QVERIFY(statuses.contains(QStringLiteral("Fetching products...")));
        // One entry: the splash is replaced, so there is no way back to it.
        QCOMPARE(platform::Navigator::instance().stack(), QStringList({"/home"}));
        // An offline notice could still appear just after the route has changed, so its absence is
        // checked a little later.
        QTest::qWait(60);
        QVERIFY(platform::Notices::instance().noticeTitle() != QStringLiteral("Offline Mode"));
        QVERIFY(!controller->errorVisible());
    }

    // The menu's download starts beside the branch and settings refresh; the prefetch takes it
    // and asks for no page or category list of its own.
    void theMenuDownloadRunsBesideTheRefreshAndThePrefetchTakesIt()
    {
        office().serveOutlet(outletFixtureFolder());
        // The settings are answered once the menu's page has been asked for, or after 5 s.
        struct MenuAsked
        {
            std::mutex mutex;
            std::condition_variable asked;
            bool page = false;
        };
        // Shared pointers, because the observer and the handler are stored in the server and may
        // be called outside this function's own flow. Each lambda keeps its own copy, so the state
        // lives as long as they do.
        auto menu = std::make_shared<MenuAsked>();
        auto menuAskedFirst = std::make_shared<std::atomic<bool>>(false);
        office().server().setObserver(
            [menu](const kiosktest::RecordedRequest &request, int, std::chrono::microseconds) {
                // Any other request passes unrecorded; only the menu's page releases the settings
                // reply.
                if (!request.path.ends_with("/frontend/item"))
                    return;
                std::lock_guard lock(menu->mutex);
                menu->page = true;
                menu->asked.notify_all();
            });
        office().setHandler(
            "GET", "/frontend/setting", [menu, menuAskedFirst](const kiosktest::RecordedRequest &) {
                // The wait gives up the lock, so the observer can set the flag meanwhile, and the
                // condition is tested first, so a page asked for earlier counts as well. A start
                // that fetched the menu only after the settings would wait the full 5 s here and
                // store false, so the test fails and does not hang.
                std::unique_lock lock(menu->mutex);
                *menuAskedFirst = menu->asked.wait_for(lock, 5s, [&menu] { return menu->page; });
                return FakeBackoffice::json(200, Json {{"data", Json::object()}});
            });
        registerSync();
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        QVERIFY(*menuAskedFirst);
        QVERIFY(statuses.contains(QStringLiteral("Fetching products...")));
        // One page and one category list: a prefetch that started its own download would make it
        // two.
        QCOMPARE(office().requestsTo("/frontend/item").size(), std::size_t(1));
        QCOMPARE(office().requestsTo("/table/item-category").size(), std::size_t(1));
        auto *database = platform::ServiceRegistry::instance().find<DatabaseService>();
        // The downloaded menu must also have reached the database, not just been requested.
        QVERIFY(!kiosktest::waitFor(database->getProducts()).isEmpty());
    }

    // Before the screen is made, the menu and the branch are asked for the provisioned tenant,
    // branch and device, whatever record is in force; the screen's own downloads, once it has put
    // the provisioned record in force, take them.
    void theMenuIsAskedForEarlyForTheProvisionedStore_data()
    {
        // Empty for the unchanged record, the name of the field to change, or one of the words
        // "none" and "demo".
        QTest::addColumn<QString>("inForce"); // how the record in force differs
        QTest::addColumn<bool>("asked");
        QTest::newRow("the provisioned record") << QString() << true;
        QTest::newRow("another tenant") << QStringLiteral("tenantId") << true;
        QTest::newRow("another branch") << QStringLiteral("branchId") << true;
        QTest::newRow("another device") << QStringLiteral("device") << true;
        QTest::newRow("no record yet") << QStringLiteral("none") << true;
        QTest::newRow("a demo build") << QStringLiteral("demo") << false;
    }

    void theMenuIsAskedForEarlyForTheProvisionedStore()
    {
        QFETCH(QString, inForce);
        QFETCH(bool, asked);
        office().serveOutlet(outletFixtureFolder());
        // The address still points to the fake back-office, so a request made by mistake in a demo
        // build would be counted there.
        if (inForce == QStringLiteral("demo")) {
            platform::DotEnv::instance().loadFromString(
                QStringLiteral("DEMO_MODE=TRUE\nAPI_BASE_URL=") + office().baseUrl());
        }
        registerSync();
        // Only the cached record is changed. The file written by init() keeps the provisioned ids,
        // which are 1, so a request carrying 99 would show that the wrong record was used.
        Json record = provisionedRecord();
        if (inForce == QStringLiteral("device"))
            record["device"]["id"] = 99;
        else if (inForce == QStringLiteral("tenantId") || inForce == QStringLiteral("branchId"))
            record[inForce.toStdString()] = 99;
        // With "none" the cache is left as init() left it.
        if (inForce != QStringLiteral("none"))
            StoreInfoManager::setCachedStoreInfo(record);

        SplashController::downloadMenuEarly();
        // The provisioned store's categories, asked for after the download: one started above
        // has sent its requests by the time they come (they are its own).
        corvanta::ApiService api;
        kiosktest::waitFor(api.fetchCategoryList({1, 1, 1}));
        // For a demo build the category request above has already been answered, so a download
        // started early would be visible by now.
        if (!asked) {
            QVERIFY(office().requestsTo("/frontend/item").empty());
            QVERIFY(office().requestsTo("/frontend/branch/show/1").empty());
            return;
        }
        QTRY_COMPARE(office().requestsTo("/frontend/item").size(), std::size_t(1));
        const kiosktest::RecordedRequest page = office().requestsTo("/frontend/item").front();
        // Branch, device and tenant are each 1 even in the rows where the record in force says 99.
        QCOMPARE(page.param("branch_id"), std::optional<std::string>("1"));
        QCOMPARE(page.param("device_id"), std::optional<std::string>("1"));
        QCOMPARE(page.header("X-Tenant"), std::optional<std::string>("1"));
        QCOMPARE(office().requestsTo("/table/item-category").size(), std::size_t(1));
        QTRY_COMPARE(office().requestsTo("/frontend/branch/show/1").size(), std::size_t(1));
        QCOMPARE(office().requestsTo("/frontend/branch/show/1").front().header("X-Tenant"),
            std::optional<std::string>("1"));

        // The screen's sequence takes the downloads: no page, list or branch is asked for again.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        // Still one of each after the complete sequence, early download included.
        QCOMPARE(office().requestsTo("/frontend/item").size(), std::size_t(1));
        QCOMPARE(office().requestsTo("/table/item-category").size(), std::size_t(1));
        QCOMPARE(office().requestsTo("/frontend/branch/show/1").size(), std::size_t(1));
        // This name comes from the branch reply; the file says "Provisioned Branch". The branch
        // downloaded early was therefore merged and not just fetched.
        QCOMPARE(
            StoreInfoManager::branchName(), QStringLiteral("Harbour Street Kitchen - MG Road"));
    }

    void branchReplyIsMergedIntoTheProvisionedRecord_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full branch reply") << true;
        QTest::newRow("bare branch reply") << false;
    }

    void branchReplyIsMergedIntoTheProvisionedRecord()
    {
        QFETCH(bool, full);
        // The bare reply: an empty name, no tenant and no gateways. None of these may wipe out
        // what the provisioned record has.
        Json branch {{"id", 1}, {"name", ""}, {"payment_gateways", Json::array()}};
        if (full) {
            branch["name"] = "Harbour Street - MG Road";
            branch["tenant"] = {{"id", 1}, {"name", "Harbour Street Foods"}};
            branch["payment_gateways"] = Json::array({{{"id", 3}, {"name", "upi"}}});
            branch["kiosk_settings"] = {{"kot_print", true}};
            branch["logo_url"] = (office().baseUrl() + "/logo.png").toStdString();
        }
        office().setJson("GET", "/frontend/branch/show/1", 200, {{"data", branch}});
        // The settings fail in both rows, which shows that the branch is merged without them and
        // that the start goes on.
        office().setJson("GET", "/frontend/setting", 500, {{"message", "down"}});
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        // Without the settings the sequence still says what it does next.
        QVERIFY(!statuses.contains(QStringLiteral("Preparing your environment...")));
        QVERIFY(statuses.contains(QStringLiteral("Loading menu items...")));

        const Json stored = StoreInfoManager::storeInfo();
        // The reply holds no city in either row, so this value proves a merge: replacing the
        // record would have lost it.
        QCOMPARE(stored.value("city", ""), std::string("Bengaluru"));
        if (full) {
            QCOMPARE(stored.value("branchName", ""), std::string("Harbour Street - MG Road"));
            QCOMPARE(stored.value("tenantName", ""), std::string("Harbour Street Foods"));
            QCOMPARE(stored["payment_gateways"].size(), std::size_t(1));
            // The reply's kiosk_settings is stored under a different spelling of the key.
            QVERIFY(stored.contains("kioskSettings"));
            QVERIFY(stored.value("logo_url", "").ends_with("/logo.png"));
        } else {
            // The empty name and the absent tenant have left the provisioned values in place.
            QCOMPARE(stored.value("branchName", ""), std::string("Provisioned Branch"));
            QCOMPARE(stored.value("tenantName", ""), std::string("Provisioned Tenant"));
            // Either form counts as no gateways: no key at all, or an empty list.
            QVERIFY(!stored.contains("payment_gateways") || stored["payment_gateways"].empty());
        }
    }

    void failedMenuShowsTheOfflineNoticeOverTheAttractScreen()
    {
        // No outlet is served here, so the menu requests have nothing to answer them and fail
        // along with the branch.
        office().setJson("GET", "/frontend/branch/show/1", 500, Json::object());
        registerSync();
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        // The last of the attempts was made before the sequence gave up and went on to the attract
        // screen.
        QVERIFY(statuses.contains(QStringLiteral("Retrying menu load (3/3)...")));
        auto &notices = platform::Notices::instance();
        QTRY_COMPARE(notices.noticeTitle(), QStringLiteral("Offline Mode"));
        QCOMPARE(notices.noticeMessage(),
            QStringLiteral("Could not fetch latest menu data. Using cached data."));
        QVERIFY(!notices.noticeAtTop());
        QCOMPARE(notices.noticeDurationMs(), 300);
        QVERIFY(!controller->errorVisible());
    }

    void missingStoreRecordShowsTheFailureAndStays()
    {
        // Takes back what init() set, so the controller finds no store record.
        qunsetenv("KIOSK_STORE_CONFIG_FILE");
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_VERIFY(controller->errorVisible());
        QVERIFY(
            controller->errorMessage().startsWith(QStringLiteral("Failed to initialize app: ")));
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/splash"));
        // Only the first text: the sequence stopped before its next step.
        QCOMPARE(statuses, QStringList({"Initializing..."}));
        // The notice goes after its time; there is no retry.
        QTRY_VERIFY(!controller->errorVisible());
        // Time enough for a retry or a late navigation to show, if there were one.
        QTest::qWait(50);
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/splash"));
    }

    void screenRemovedMidwayStopsWithoutNavigating()
    {
        QStringList statuses;
        // Declared out here because the handler below destroys it by reference while the test is
        // still waiting.
        std::unique_ptr<SplashController> controller;
        bool answered = false;
        // The screen goes away while the branch request is on its way back.
        office().setHandler("GET", "/frontend/branch/show/1",
            [&controller, &answered](const kiosktest::RecordedRequest &) {
                // The handler does not destroy the controller itself but queues that for the
                // application's event loop, where the controller lives. It is queued before the
                // reply is returned, so the reply finds its receiver gone or about to go.
                QMetaObject::invokeMethod(
                    qApp, [&controller] { controller.reset(); }, Qt::QueuedConnection);
                answered = true;
                return FakeBackoffice::json(200, Json {{"data", {{"id", 1}}}});
            });
        controller = startController(&statuses);
        QTRY_VERIFY(answered);
        // Waiting also runs the event loop, which carries out the queued removal.
        QTRY_VERIFY(!controller);
        // Leaves an abandoned sequence time to do harm; then the route must be unchanged and the
        // settings, its next request, never asked for.
        QTest::qWait(300);
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/splash"));
        QVERIFY(office().requestsTo("/api/frontend/setting").empty());
        QVERIFY(office().requestsTo("/frontend/setting").empty());
    }

    void aSilentBackOfficeIsWaitedForOnceAndTheStartGoesOffline_data()
    {
        QTest::addColumn<bool>("silentFromTheStart");
        QTest::newRow("silent from the first request") << true;
        QTest::newRow("silent from the menu") << false;
    }

    // A back-office that takes connections and never answers: the first request that reaches
    // its deadline makes the rest of the start go the offline way, with no further request.
    void aSilentBackOfficeIsWaitedForOnceAndTheStartGoesOffline()
    {
        QFETCH(bool, silentFromTheStart);
        // A silent server is given up after 200 ms, so the test need not wait out the usual
        // deadline.
        corvanta::BackendHttp::setDurations(
            {.requestDeadline = 200ms, .specialGroupsDeadline = 200ms});
        QTcpServer silent;
        // The accepted sockets must be kept open: closing one would give the client an immediate
        // error in place of silence. Their number is also the number of connections made.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        if (silentFromTheStart) {
            // Port 0 lets the system choose a free port, which is then written into the address
            // below.
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            connect(&silent, &QTcpServer::newConnection, this, [&silent, &held] {
                while (QTcpSocket *socket = silent.nextPendingConnection())
                    held.emplace_back(socket);
            });
            platform::DotEnv::instance().loadFromString(
                QStringLiteral("API_BASE_URL=http://127.0.0.1:%1/api").arg(silent.serverPort()));
        } else {
            office().serveOutlet(outletFixtureFolder());
            // Only the category list hangs. The branch and the settings are answered as usual, so
            // the deadline is first reached in the menu step.
            kiosktest::ScriptedReply silent;
            silent.hang = true;
            office().setReply("GET", "/table/item-category", silent);
        }
        registerSync();
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().currentRoute(), QStringLiteral("/home"), 10000);
        auto &notices = platform::Notices::instance();
        QTRY_COMPARE(notices.noticeTitle(), QStringLiteral("Offline Mode"));
        QVERIFY(!controller->errorVisible());
        // A request that ran into its deadline is not tried again, whereas the failed menu further
        // up goes through its attempts to 3/3.
        QVERIFY(!statuses.contains(QStringLiteral("Retrying menu load (2/3)...")));
        if (silentFromTheStart) {
            // The branch request and the menu's download started beside it (categories, first
            // page) were the only ones: no settings, no further menu request followed.
            QCOMPARE(held.size(), std::size_t(3));
            QVERIFY(!statuses.contains(QStringLiteral("Preparing your environment...")));
            QVERIFY(!statuses.contains(QStringLiteral("Fetching categories...")));
        } else {
            // The prefetch waited on the categories' download that had started beside the
            // branch refresh, and asked for nothing again; the menu's one page was asked for
            // once, by that download.
            QCOMPARE(office().requestsTo("/table/item-category").size(), std::size_t(1));
            QCOMPARE(office().requestsTo("/frontend/item").size(), std::size_t(1));
        }
        // The sockets are children of the server, so they are deleted here while it still exists.
        held.clear();
    }

    void demoBuildClearsTheDeviceAndOpensTheSelector()
    {
        // The address leads to the fake back-office, so the check for no requests below would
        // notice one.
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("DEMO_MODE=TRUE\nAPI_BASE_URL=") + office().baseUrl());
        // A branch left over from earlier use, which the demo start has to remove.
        QVERIFY(platform::Preferences::instance().setString(
            QStringLiteral("branch_id"), QStringLiteral("7")));
        QStringList statuses;
        auto controller = startController(&statuses);
        QTRY_COMPARE(platform::Navigator::instance().currentRoute(),
            QString::fromLatin1(corvanta::DemoSelectorController::kRoute));
        QVERIFY(!platform::Preferences::instance().getString(QStringLiteral("branch_id")));
        // The demo start goes to the selector without asking the back-office for anything, and its
        // status never moves on from the first text.
        QVERIFY(office().requests().empty());
        QCOMPARE(statuses, QStringList({"Initializing..."}));
    }

    void screenShowsStatusAndFailureBanner()
    {
        // With no store record the sequence stops at its first text and raises the failure, so one
        // load shows both the status line and the banner.
        qunsetenv("KIOSK_STORE_CONFIG_FILE");
        // Loads the real QML screen; startController() is not used here, so the texts are read
        // from the items themselves.
        ScreenFixture screen;
        QQuickItem *root = screen.load(QStringLiteral("views/splash/SplashScreen.qml"));
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("SplashScreen"));
        auto *status = root->findChild<QQuickItem *>(QStringLiteral("splashStatus"));
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), QStringLiteral("Initializing..."));
        auto *logo = root->findChild<QQuickItem *>(QStringLiteral("splashLogo"));
        QVERIFY(logo);
        QCOMPARE(logo->width(), 240.0);
        auto *banner = root->findChild<QQuickItem *>(QStringLiteral("initErrorBanner"));
        QVERIFY(banner);
        QTRY_VERIFY(banner->isVisible());
        auto *text = root->findChild<QQuickItem *>(QStringLiteral("initErrorText"));
        QVERIFY(text->property("text").toString().startsWith(
            QStringLiteral("Failed to initialize app: ")));
        // The banner goes by itself when its time is over; nothing is tapped here.
        QTRY_VERIFY(!banner->isVisible());
        screen.unload();
    }
};

QTEST_MAIN(TestSplashScreen)
#include "tst_splash_screen.moc"
