/*
 * Drives the kiosk's shell controllers and services against preferences files, a secret store and
 * a messenger channel that the tests fill themselves, then checks properties, signals and the
 * navigator's stack. The registry, messenger, navigator and secure storage are process-wide, so
 * one test's set-up would reach the next. init therefore registers an ApiService, and cleanup
 * empties the registry, the connectivity handler and the storage instance. The navigator is not
 * restored; tests that use it set its routes first.
 */
#include "core_package/json/json_errors.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/core/setup_dependencies.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/internet_service.h"
#include "corvantakiosk/services/table_info_service.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/device_controller.h"
#include "corvantakiosk/view_models/home_controller.h"
#include "platform/channels/method_channel.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

const char *kStoreInfo = R"({"branchId": 7, "branchName": "Harbour Road", "branchEmail": "h@x.test",
    "branchPhone": "1", "branchAddress": "2 Harbour Road", "tenantId": 3, "tenantName": "T",
    "subdomain": "t"})";

// The connectivity monitor's answers, scripted per test.
void scriptConnectivity(QStringList kinds)
{
    // The handler outlives this call, so it keeps its own copy of the list. It stays installed
    // until cleanup replaces it with an empty one.
    platform::Messenger::current().setHandler(QStringLiteral("connectivity"),
        [kinds](platform::MethodCall) -> QCoro::Task<QVariant> { co_return QVariant(kinds); });
}

// Sends a change on the separate changes channel and waits until it has been handled, so callers
// can check the flag and the navigator's stack straight after.
void reportConnectivity(const QStringList &kinds)
{
    kiosktest::waitFor(platform::Messenger::current().send(QStringLiteral("connectivity/changes"),
        platform::MethodCall {QStringLiteral("changed"), QVariant(kinds)}));
}

QList<platform::RouteSpec> testRoutes()
{
    QList<platform::RouteSpec> routes;
    for (const char *name : {"/splash", "/home", "/payment", "/internet-status"}) {
        platform::RouteSpec spec;
        spec.name = QString::fromLatin1(name);
        spec.page = QUrl(QStringLiteral("qrc:/none.qml"));
        routes << spec;
    }
    return routes;
}

// A line of two units, yet the cart test expects a lineCount of 1: lines are counted, not
// quantities.
CartItem cartLine()
{
    CartItem item;
    item.quantity = 2;
    return item;
}

} // namespace

class TestShellControllers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keeps the object behind freshPreferences alive for the whole test. The next call destroys it
    // and leaves older references dangling.
    std::unique_ptr<platform::Preferences> m_prefs;
    int m_prefsCount = 0;

    platform::Preferences &freshPreferences()
    {
        // The counter is raised before use, giving prefs_1.json, then prefs_2.json. A new file
        // name per call keeps records of earlier tests and data rows out.
        m_prefs = std::make_unique<platform::Preferences>(
            m_dir.filePath(QStringLiteral("prefs_%1.json").arg(++m_prefsCount)));
        return *m_prefs;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Data and home directories are moved into the temporary directory before a service is
        // built, so files written under them stay out of the user's profile.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        InstallationSettings settings = InstallationSettings::current();
        settings.secureStorageBackend = QStringLiteral("file");
        InstallationSettings::setCurrent(settings);
    }

    // Without the registered ApiService the constructors of DeviceController and TableInfoService
    // throw RegistryError.
    void init() { platform::ServiceRegistry::instance().put(std::make_unique<ApiService>(), true); }

    // Runs after each test and data row, failed ones included. The storage instance must go
    // because the auth test gives it a pointer to preferences that the next freshPreferences call
    // deletes.
    void cleanup()
    {
        platform::ServiceRegistry::instance().reset();
        platform::Messenger::current().setHandler(QStringLiteral("connectivity"), {});
        SecureAppStorage::replaceInstance(nullptr);
    }

    void deviceControllerReadsTheStoredStoreRecord()
    {
        auto &prefs = freshPreferences();
        DeviceController device(prefs);
        // Asked before the record exists and again after, on the same controller: an absent record
        // gives an empty result, and that result is not kept for the second call.
        QVERIFY(!device.getStoreInfo());
        QCOMPARE(device.deviceId(), QString());

        prefs.setString(QStringLiteral("store_info"), QString::fromUtf8(kStoreInfo));
        const auto info = device.getStoreInfo();
        QVERIFY(info);
        QCOMPARE(info->branchId, 7);
        QCOMPARE(info->branchName, QStringLiteral("Harbour Road"));
    }

    void deviceAndTableNeedTheRestClient()
    {
        auto &registry = platform::ServiceRegistry::instance();
        auto *api = registry.find<ApiService>();
        auto &prefs = freshPreferences();
        QCOMPARE(DeviceController(prefs).api(), api);
        QCOMPARE(TableInfoService(prefs).api(), api);
        registry.reset();
        // The braces matter: as a statement, DeviceController (prefs) would declare a new variable
        // named prefs instead of building a controller from the existing one.
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, DeviceController {prefs});
        QVERIFY_THROWS_EXCEPTION(platform::RegistryError, TableInfoService {prefs});
    }

    // The record breaks off after its first key. TableInfoService treats damaged text as no table,
    // but getStoreInfo lets the parse error through.
    void deviceControllerRaisesForADamagedStoreRecord()
    {
        auto &prefs = freshPreferences();
        prefs.setString(QStringLiteral("store_info"), QStringLiteral("{\"branchId\": "));
        DeviceController device(prefs);
        QVERIFY_THROWS_EXCEPTION(core::json::JsonFormatError, device.getStoreInfo());
    }

    // The index starts at 0 and wraps at the image count, so three images give 1, 2, 0, 1. With
    // one image it stays 0, yet the change signal is still expected on each step.
    void homeBannerIndexCycles_data()
    {
        QTest::addColumn<int>("images");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("three images") << 3 << QList<int> {1, 2, 0, 1};
        QTest::newRow("one image") << 1 << QList<int> {0, 0};
    }

    void homeBannerIndexCycles()
    {
        QFETCH(int, images);
        QFETCH(QList<int>, expected);
        HomeController home(HomeController::Durations {20ms});
        models::BannerSettings banners = home.bannerSettings();
        banners.images = QStringList(images, QStringLiteral("assets/images/burger-banner.png"));
        home.setBannerSettings(banners);
        QCOMPARE(home.currentBannerIndex(), 0);
        QList<int> seen;
        connect(&home, &HomeController::currentBannerIndexChanged, this,
            [&] { seen << home.currentBannerIndex(); });
        home.onInit();
        // The timer keeps running during the wait, so more steps than expected may be recorded;
        // the comparison uses just the leading ones.
        QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= expected.size(), 2000);
        QCOMPARE(seen.mid(0, expected.size()), expected);
    }

    void homeWithoutBannersNeverMoves()
    {
        HomeController home(HomeController::Durations {10ms});
        // A new controller comes with three images, so the empty case has to be set before onInit.
        // The 60 ms wait leaves room for several 10 ms intervals in which a move would show.
        QCOMPARE(home.bannerSettings().images.size(), 3);
        home.setBannerSettings(models::BannerSettings {});
        QSignalSpy moves(&home, &HomeController::currentBannerIndexChanged);
        home.onInit();
        QTest::qWait(60);
        QCOMPARE(moves.count(), 0);
    }

    // A null stored text means the key is not written. The last two rows hold a cut-off object and
    // a number in place of the name; both must read as no table, without an error escaping.
    void tableInfoLoadsTheStoredTable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<QString>("branchName");
        QTest::newRow("absent") << QString() << false << QString() << QString();
        QTest::newRow("table") << QStringLiteral(
            R"({"id": 4, "name": "T4", "branch_name": "Dock"})")
                               << true << QStringLiteral("T4") << QStringLiteral("Dock");
        QTest::newRow("damaged") << QStringLiteral("{\"id\": ") << false << QString() << QString();
        QTest::newRow("wrong kind")
            << QStringLiteral(R"({"name": 5})") << false << QString() << QString();
    }

    void tableInfoLoadsTheStoredTable()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasTable);
        QFETCH(QString, tableName);
        QFETCH(QString, branchName);
        auto &prefs = freshPreferences();
        if (!stored.isNull())
            prefs.setString(QStringLiteral("table_details"), stored);
        TableInfoService tables(prefs);
        QCOMPARE(tables.table().has_value(), hasTable);
        QCOMPARE(tables.tableName(), tableName);
        QCOMPARE(tables.branchName(), branchName);
    }

    void authLoadsTheSavedUserOnlyWithAToken_data()
    {
        QTest::addColumn<QString>("userData");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("loggedIn");
        const QString user = QStringLiteral(R"({"id": 12, "name": "Asha"})");
        QTest::newRow("user and token") << user << QStringLiteral("tok-1") << true;
        QTest::newRow("user without token") << user << QString() << false;
        QTest::newRow("token without user") << QString() << QStringLiteral("tok-1") << false;
        QTest::newRow("damaged user")
            << QStringLiteral("{\"id\"") << QStringLiteral("tok-1") << false;
    }

    void authLoadsTheSavedUserOnlyWithAToken()
    {
        QFETCH(QString, userData);
        QFETCH(QString, token);
        QFETCH(bool, loggedIn);
        auto &prefs = freshPreferences();
        // Reuses the number freshPreferences has just raised, so a data row cannot find the token
        // of an earlier row.
        const QString secrets = m_dir.filePath(QStringLiteral("secrets_%1").arg(m_prefsCount));
        if (!token.isNull()) {
            FileSecretStore store(secrets);
            kiosktest::waitFor(
                store.write(QString::fromLatin1(SecureAppStorage::kAuthTokenKey), QString(token)));
        }
        // The storage gets a factory, which holds its own copy of the path because it may run
        // later. It opens the path the token was written to above, which is how the token reaches
        // the controller.
        SecureAppStorage::replaceInstance(std::make_unique<SecureAppStorage>(
            [secrets]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
                co_return std::make_unique<FileSecretStore>(secrets);
            },
            &prefs));
        if (!userData.isNull())
            prefs.setString(QStringLiteral("user_data"), userData);
        prefs.setString(QStringLiteral("user_mobile"), QStringLiteral("98450"));

        AuthController auth(prefs);
        QSignalSpy changes(&auth, &AuthController::changed);
        kiosktest::waitFor(auth.loadUserData());
        QCOMPARE(auth.isLoggedIn(), loggedIn);
        // A completed login sends one change signal and a refused one sends none.
        QCOMPARE(changes.count(), loggedIn ? 1 : 0);
        if (loggedIn) {
            QCOMPARE(auth.user()->id, 12);
            QCOMPARE(auth.user()->name, QStringLiteral("Asha"));
            QCOMPARE(auth.authToken(), token);
            QCOMPARE(auth.userMobile(), QStringLiteral("98450"));
        } else {
            QVERIFY(!auth.user());
            QCOMPARE(auth.authToken(), QString());
        }
    }

    void authNeedsTheCartController()
    {
        auto &registry = platform::ServiceRegistry::instance();
        auto &prefs = freshPreferences();
        // So far init has registered just the ApiService, so building the controller throws. After
        // the reset the cart alone is enough: construction succeeds with no ApiService present.
        QVERIFY_THROWS_EXCEPTION(
            platform::RegistryError, registry.put(std::make_unique<AuthController>(prefs), true));
        registry.reset();
        auto *cart = registry.put(std::make_unique<CartController>(nullptr), true);
        auto *auth = registry.put(std::make_unique<AuthController>(prefs), true);
        QCOMPARE(auth->cartController(), cart);
    }

    // A lost connection shows the internet-status screen over whatever was showing and throws
    // the order away; its return goes through the start-up screen.
    void internetStatusSwitchesScreensAndAbandonsTheOrder()
    {
        auto &navigator = platform::Navigator::instance();
        navigator.setRoutes(testRoutes());
        navigator.offAllNamed(QStringLiteral("/home"));
        navigator.pushNamed(QStringLiteral("/payment"));
        auto &registry = platform::ServiceRegistry::instance();
        auto *cart = registry.put(std::make_unique<CartController>(nullptr), true);
        cart->setItems({cartLine()});
        QCOMPARE(cart->lineCount(), 1);

        scriptConnectivity({QStringLiteral("wifi")});
        InternetService internet;
        corvanta::abandonOrderWhenOffline(internet);
        QSignalSpy lost(&internet, &InternetService::connectionLost);
        QCOMPARE(kiosktest::waitFor(internet.init()), &internet);
        QVERIFY(internet.isConnected());
        QCOMPARE(navigator.stack(), (QStringList {"/home", "/payment"}));

        reportConnectivity({QStringLiteral("none")});
        QVERIFY(!internet.isConnected());
        QCOMPARE(navigator.stack(), QStringList {"/internet-status"});
        QCOMPARE(lost.size(), 1);
        // The cart may be emptied a little after the report has been handled, so this polls
        // instead of checking once.
        QTRY_COMPARE(cart->lineCount(), 0);

        // Lost again while showing: the screen opens again.
        reportConnectivity({QStringLiteral("none")});
        QCOMPARE(navigator.stack(), QStringList {"/internet-status"});

        reportConnectivity({QStringLiteral("ethernet")});
        QVERIFY(internet.isConnected());
        QCOMPARE(navigator.stack(), QStringList {"/splash"});

        // Connected elsewhere: only the flag changes.
        navigator.offAllNamed(QStringLiteral("/home"));
        reportConnectivity({QStringLiteral("wifi")});
        QCOMPARE(navigator.stack(), QStringList {"/home"});

        // After onClose the service no longer follows the channel: the report of none leaves the
        // flag true and the home screen in place.
        internet.onClose();
        reportConnectivity({QStringLiteral("none")});
        QVERIFY(internet.isConnected());
        QCOMPARE(navigator.stack(), QStringList {"/home"});
    }

    void internetStatusBeforeTheRootIsShownOnlySetsTheFlag()
    {
        auto &navigator = platform::Navigator::instance();
        navigator.setRoutes({});
        // The navigator may still carry an earlier test's stack, so the check compares with a copy
        // taken here, not with a fixed list.
        const QStringList before = navigator.stack();
        scriptConnectivity({QStringLiteral("none")});
        InternetService internet;
        kiosktest::waitFor(internet.init());
        QVERIFY(!internet.isConnected());
        QCOMPARE(navigator.stack(), before);
    }

    void internetStatusWithoutAMonitorCountsAsOffline()
    {
        platform::Navigator::instance().setRoutes({});
        // No handler is scripted here and cleanup has removed any earlier one, so the query goes
        // unanswered. init must still finish and leave the service offline.
        InternetService internet;
        kiosktest::waitFor(internet.init());
        QVERIFY(!internet.isConnected());
    }
};

QTEST_GUILESS_MAIN(TestShellControllers)
#include "tst_shell_controllers.moc"
