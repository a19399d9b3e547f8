/*
 * Runs the kiosk's start-up routine inside the test process and judges it by what it leaves
 * behind: an exit code, log text, registered services, the preferences file and requests received
 * by a loopback server. A single engine, server and temporary folder serve the whole run, while
 * static state and files are put back before each test. A test usually writes an environment file,
 * passes options to the routine, waits for its coroutine to end and then reads the results. Some
 * tests call single start-up steps directly and so have to prepare the logger, providers or routes
 * themselves. The last test starts the real host program twice as child processes instead.
 */
#include "core_package/json/json_value.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/core/setup_dependencies.h"
#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/channels/method_channel.h"
#include "platform/clock/clock.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/folders/app_folders.h"
#include "platform/navigation/navigator.h"
#include "platform/plugins/plugins.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>
#include <QJSValue>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

using corvanta::AppLogger;
using corvanta::AppMain;
using corvanta::LogUploaderService;
using namespace std::chrono_literals;

namespace {

// A file that can't be opened gives a null string, which compares equal to the text of an empty
// file. Where the difference matters, check QFile::exists as well, as quarantineCases does.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the parent folders first, because init() removes the assets and logs folders. A failing
// QVERIFY returns from this helper only, so the calling test is marked as failed but runs on.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Joins the log files in name order, so a check need not know which file holds a line. With no
// logs folder the list is empty and so is the result, which means a "does not contain" check also
// passes when nothing was logged.
QString allLogs(const QString &supportFolder)
{
    QString text;
    const QDir logs(supportFolder + QStringLiteral("/logs"));
    for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
        text += readAll(logs.filePath(name));
    return text;
}

// True while some process holds a lock on the file.
bool isLocked(const QString &path)
{
    // The probe needs its own open of the file. An open-file-description lock belongs to the open
    // and not to the process, so a lock taken elsewhere in this same process still shows up as a
    // conflict.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Zeroing matters: F_OFD_GETLK requires l_pid to be 0, and l_start and l_len of 0 make the
    // query cover the whole file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The call takes no lock; it asks whether a write lock could be placed, which conflicts with
    // both read and write locks. The kernel sets l_type to F_UNLCK if nothing stands in the way
    // and otherwise describes the lock it found. A failed call counts as not locked.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test and
// before each data row. Helpers must stay outside that section or they would be run as tests.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Declared first and therefore destroyed last, so the folder still exists while the engine is
    // being destroyed.
    QTemporaryDir m_dir;
    QString m_support;
    QString m_assets;
    std::unique_ptr<platform::Engine> m_engine;
    std::unique_ptr<kiosktest::LoopbackHttpServer> m_server;
    // Stays empty until start-up asks for an exit. That keeps "carried on" apart from "ended with
    // 0", which is the result for a second instance.
    std::optional<int> m_exitCode;
    // Moves only when a test advances it. Clock::install receives a plain pointer to this member,
    // so it has to be uninstalled before the test object goes away.
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(9, 0))};

    // Gives the options each start shares, for a test to adjust before it passes them on. The exit
    // hook only records the code and returns, so the test process survives and can check it.
    AppMain::Options options()
    {
        AppMain::Options o;
        o.engine = m_engine.get();
        o.assetsPath = m_assets;
        o.exitProcess = [this](int code) {
            m_exitCode = code;
        };
        // One hour is far longer than a test lasts, so no update check or log upload fires by
        // timer unless a test shortens the interval. Otherwise a stray upload would upset the
        // request counts.
        o.durations.updateFirstCheck = 1h;
        o.durations.updateCheckEvery = 1h;
        o.durations.logUploadFirst = 1h;
        o.durations.logUploadEvery = 1h;
        return o;
    }

    // Runs the start-up routine in this process and waits for it to end.
    void runStartup(AppMain::Options o)
    {
        // _appMain takes no arguments, so the options must be in place before it is called.
        AppMain::setOptions(std::move(o));
        kiosktest::waitFor(AppMain::_appMain());
    }

    // The name has to match the file that environmentFileFor gives for kFlavor: "production" leads
    // to ".env.prod". With another flavour the start would look for a different file.
    void writeEnv(const QString &baseUrl)
    {
        writeText(m_assets + QStringLiteral("/.env.prod"),
            "API_BASE_URL=" + baseUrl.toUtf8()
                + "\nMQTT_BROKER_HOST=127.0.0.1\nENVIRONMENT=production\n");
    }

    // Asked for on each call and not stored, so the path comes from the folders in force after
    // initTestCase has redirected them.
    QString prefsPath() const { return platform::Preferences::defaultFilePath(); }

    // An upload server on loopback, an online network and, with a tenant, providers of
    // the uploader's own.
    void useUploadServer(qint64 tenant)
    {
        m_server->setReply("POST", "/api/device-logs/upload", {});
        platform::Messenger::current().setHandler(
            QStringLiteral("connectivity"), [](platform::MethodCall) -> QCoro::Task<QVariant> {
                co_return QStringList {QStringLiteral("ethernet")};
            });
        // With tenant 0 the providers are left alone, so a test can check the ones that the
        // start-up's own dependency set-up installs.
        if (tenant <= 0)
            return;
        const QString base = m_server->baseUrl() + QStringLiteral("/api");
        // The base address is captured by value because the provider is static and is called long
        // after this function has returned.
        LogUploaderService::baseUrlProvider = [base]() -> QCoro::Task<QString> {
            co_return QString(base);
        };
        LogUploaderService::tenantIdProvider = [tenant]() -> QCoro::Task<qint64> {
            co_return qint64(tenant);
        };
        LogUploaderService::branchIdProvider = []() -> QCoro::Task<qint64> {
            co_return 3;
        };
        LogUploaderService::deviceIdProvider = []() -> QCoro::Task<QString> {
            co_return QStringLiteral("9");
        };
        LogUploaderService::appType = QStringLiteral("kiosk");
    }

    void stopUploadServer()
    {
        // Replaces only the network handler. The provider functions stay as they are until init()
        // calls LogUploaderService::reset().
        platform::Messenger::current().setHandler(QStringLiteral("connectivity"), {});
    }

private slots:
    // The order counts here: folders are redirected before any path is read from them, and the
    // style variable and the QML module are settled before the engine is created. A failed QVERIFY
    // in this slot makes Qt Test skip the tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        // Several engines in one process: the controls style is chosen once, here.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        // Headless secure storage, settled per test process.
        QVERIFY(!useHeadlessInstallation(m_dir).isEmpty());
        // Read after useTemporaryAppFolders, so that the logs, lock file and preferences used
        // below lie in the test's own folder.
        m_support = platform::AppFolders::applicationSupport();
        m_assets = m_dir.filePath(QStringLiteral("assets"));
        corvanta::linkQmlModule();
        m_engine = std::make_unique<platform::Engine>(platform::EngineProject {});
        QVERIFY(m_engine->createView(QSize(800, 600)));
        RegisterWindowManagerPlugin(reinterpret_cast<KioskPluginRegistrarRef>(
            m_engine->registrarForPlugin(QStringLiteral("WindowManagerPlugin"))));
        m_server = std::make_unique<kiosktest::LoopbackHttpServer>();
    }

    // The start-up state is dropped while the engine and server still exist. The clock is
    // uninstalled again here because a failed check in the upload signature test returns before
    // that test's own clean-up.
    void cleanupTestCase()
    {
        AppMain::reset();
        platform::Clock::install(nullptr);
        m_server.reset();
    }

    // Objects are reset before the files they use are removed. The lock file and the cached store
    // record are not touched here, so tests that change those must restore them on their own.
    void init()
    {
        AppMain::reset();
        AppLogger::reset();
        LogUploaderService::reset();
        platform::ServiceRegistry::instance().reset();
        platform::DotEnv::instance().clear();
        QDir(m_support + QStringLiteral("/logs")).removeRecursively();
        QFile::remove(prefsPath());
        QFile::remove(prefsPath() + QStringLiteral(".corrupted"));
        // Comes after the file is removed; reloading earlier would read the previous test's values
        // back into memory.
        platform::Preferences::instance().reload();
        // Each test starts without an environment file, so one that wants a successful start must
        // call writeEnv first. The missing-file test relies on this.
        QDir(m_assets).removeRecursively();
        m_exitCode.reset();
        m_server->clearRequests();
    }

    // Besides the four known flavours this fixes the fallback: an unknown name such as "other"
    // gets the "qa" file. The last check ties the built-in flavour to the file that writeEnv
    // creates.
    void theFlavourTableNamesTheEnvironmentFiles()
    {
        QCOMPARE(
            AppMain::environmentFileFor(QStringLiteral("production")), QStringLiteral(".env.prod"));
        QCOMPARE(AppMain::environmentFileFor(QStringLiteral("qa")), QStringLiteral(".env.qa"));
        QCOMPARE(
            AppMain::environmentFileFor(QStringLiteral("development")), QStringLiteral(".env.dev"));
        QCOMPARE(AppMain::environmentFileFor(QStringLiteral("demo")), QStringLiteral(".env.demo"));
        QCOMPARE(AppMain::environmentFileFor(QStringLiteral("other")), QStringLiteral(".env.qa"));
        QCOMPARE(QString::fromLatin1(AppMain::kFlavor), QStringLiteral("production"));
    }

    void aFullStartFillsTheRegistryAndShowsTheRoot()
    {
        writeEnv(m_server->baseUrl() + QStringLiteral("/api"));
        runStartup(options());
        QVERIFY(!m_exitCode.has_value());
        QVERIFY(AppMain::app());
        QVERIFY(AppMain::app()->rootItem());
        QCOMPARE(platform::Navigator::instance().currentRoute(), QStringLiteral("/splash"));
        auto &registry = platform::ServiceRegistry::instance();
        QVERIFY(registry.isRegistered<corvanta::PrinterProvider>());
        QVERIFY(registry.isRegistered<corvanta::PrinterService>());
        QVERIFY(registry.isRegistered<corvanta::CartController>());
        QVERIFY(registry.isRegistered<corvanta::ContactController>());
        QVERIFY(registry.isRegistered<corvanta::PaymentController>());
        QVERIFY(registry.isRegistered<corvanta::SettingsController>());
        QVERIFY(registry.isRegistered<corvanta::ServiceSelectionController>());
        QVERIFY(registry.isRegistered<corvanta::PinEntryController>());
        QVERIFY(registry.isRegistered<corvanta::OffersController>());
        // The log uploader knows where to send and that this is a kiosk.
        QCOMPARE(LogUploaderService::appType, QStringLiteral("kiosk"));
        // The address comes from API_BASE_URL in the file written above. The tenant and device
        // below come from the store record, and with none loaded they read 0 and "0".
        QCOMPARE(kiosktest::waitFor(LogUploaderService::baseUrlProvider()),
            m_server->baseUrl() + QStringLiteral("/api"));
        QCOMPARE(kiosktest::waitFor(LogUploaderService::tenantIdProvider()), qint64(0));
        QCOMPARE(kiosktest::waitFor(LogUploaderService::deviceIdProvider()), QStringLiteral("0"));
        const QString log = allLogs(m_support);
        QVERIFY2(
            log.contains(QStringLiteral("[INFO] AppLogger initialised | logs=")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("| version=") + corvanta::buildVersion().version
            + QLatin1Char('+') + corvanta::buildVersion().buildNumber));
        // A start can reach its end and still have logged a problem on the way, so the absence of
        // error lines is checked separately.
        QVERIFY(!log.contains(QStringLiteral("[ERROR]")));
    }

    void theShippedFontsAreInForceForTheFirstScreen()
    {
        // The attract screen's display font, which the system does not have: found by its
        // family, it was loaded from the kiosk's own assets.
        const QString family = QStringLiteral("Alfa Slab One");
        QVERIFY(QDir().mkpath(m_assets + QStringLiteral("/fonts")));
        // QFile::copy neither creates folders nor overwrites a file, hence the mkpath before it.
        // The source path is built from the test's source folder, so the working directory doesn't
        // matter.
        QVERIFY(QFile::copy(
            QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../assets/fonts/AlfaSlabOne-Regular.ttf"),
            m_assets + QStringLiteral("/fonts/AlfaSlabOne-Regular.ttf")));
        writeEnv(m_server->baseUrl() + QStringLiteral("/api"));
        runStartup(options());
        QVERIFY(!m_exitCode.has_value());
        QQuickItem *root = AppMain::app() ? AppMain::app()->rootItem() : nullptr;
        QVERIFY(root);
        QQmlComponent component(m_engine->qmlEngine());
        component.setData("import QtQuick\nText { text: \"Tap to order\"; font.family: \""
                + family.toUtf8() + "\"; font.pixelSize: 40 }",
            QUrl());
        // The object that create() returns belongs to the caller and has no visual parent, so the
        // unique_ptr deletes it. Creating it in the root's context places it in the same QML
        // environment as the first screen.
        std::unique_ptr<QObject> text(component.create(qmlContext(root)));
        QVERIFY2(text, qPrintable(component.errorString()));
        // fontInfo reports the family that was really resolved. Reading font.family would just
        // return the requested name, even if another font had been substituted.
        QCOMPARE(
            text->property("fontInfo").value<QJSValue>().property("family").toString(), family);
        QVERIFY(text->property("contentWidth").toReal() > 0);
    }

    // A throwing version lookup is replaced by the version "unknown" and build number "0", which
    // the log joins with a plus sign to "unknown+0".
    void aFailedVersionLookupGivesUnknownAndZero()
    {
        writeEnv(m_server->baseUrl());
        auto o = options();
        o.versionLookup = []() -> corvanta::AppVersion {
            throw std::runtime_error("no version");
        };
        runStartup(std::move(o));
        QVERIFY(allLogs(m_support).contains(QStringLiteral("| version=unknown+0")));
    }

    // The missing controller shows that the failure comes before the registry is filled, so no
    // half-built application is left behind.
    void aMissingEnvironmentFileEndsTheStartWithCodeOne()
    {
        runStartup(options()); // no .env.prod in the assets folder
        QCOMPARE(m_exitCode, std::optional<int>(1));
        const QString log = allLogs(m_support);
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [_appMain startup] NotInitializedError")),
            qPrintable(log));
        QVERIFY(!AppMain::app());
        QVERIFY(!platform::ServiceRegistry::instance().isRegistered<corvanta::CartController>());
    }

    // Takes its rows from requiredKeys(), so a newly required key is tested without a change here.
    void anInstallationWithoutASecretEndsTheStartWithCodeOne_data()
    {
        QTest::addColumn<QString>("key");
        for (const QString &key : InstallationSettings::requiredKeys())
            QTest::newRow(qPrintable(key)) << key;
    }

    // The program has no value of its own for a secret: the start ends, and the log names the
    // key the installation lacks.
    void anInstallationWithoutASecretEndsTheStartWithCodeOne()
    {
        QFETCH(QString, key);
        writeEnv(m_server->baseUrl() + QStringLiteral("/api"));
        const QString file = m_dir.filePath(QStringLiteral("installation.json"));
        // The original text is kept so that the file can be put back exactly; later tests start
        // from the same installation file.
        const QByteArray headless = readAll(file).toUtf8();
        auto installation = nlohmann::json::parse(headless.toStdString());
        installation[key.toStdString()] = "";
        writeText(file, QByteArray::fromStdString(installation.dump()));
        // Drops settings that were already loaded, so that the start reads the altered file. The
        // second reset below does the same for the restored one.
        InstallationSettings::reset();
        runStartup(options());
        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave the altered file to the tests that follow.
        writeText(file, headless);
        InstallationSettings::reset();

        QCOMPARE(m_exitCode, std::optional<int>(1));
        const QString log = allLogs(m_support);
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [_appMain startup] ")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Installation setting \"") + key + QLatin1Char('"')),
            qPrintable(log));
        QVERIFY(!AppMain::app());
    }

    // Unlike the missing-file test, the file exists here. The log check stops at the start-up
    // prefix and so doesn't fix the kind of error.
    void anEmptyEnvironmentFileEndsTheStartWithCodeOne()
    {
        writeText(m_assets + QStringLiteral("/.env.prod"), "");
        runStartup(options());
        QCOMPARE(m_exitCode, std::optional<int>(1));
        QVERIFY(allLogs(m_support).contains(QStringLiteral("[ERROR] [_appMain startup] ")));
    }

    // A damaged store must not stop the kiosk: the start moves the file aside, logs an error and
    // carries on. The log line is checked in two pieces because the parser's own message stands
    // between them.
    void aDamagedPreferencesFileIsQuarantined()
    {
        writeEnv(m_server->baseUrl());
        writeText(prefsPath(), "{");
        runStartup(options());
        QVERIFY(!m_exitCode.has_value());
        QCOMPARE(readAll(prefsPath() + QStringLiteral(".corrupted")), QStringLiteral("{"));
        const QString log = allLogs(m_support);
        const QString expected = QStringLiteral(
            "[ERROR] Quarantined corrupted shared_preferences.json (parse error: ");
        QVERIFY2(log.contains(expected), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral(") -> ") + prefsPath() + QStringLiteral(".corrupted")));
        // The store opened afterwards starts empty (and the start-up's own writes land in it).
        QVERIFY(!platform::Preferences::instance().contains(QStringLiteral("cart_data")));
    }

    // The rule these rows fix is that the file must hold a JSON object or be zero bytes long.
    // Valid JSON of another kind, such as a list, a text or null, is quarantined too, and so is a
    // file of blanks.
    void quarantineCases_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("quarantined");
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("valid object") << QByteArray(R"({"kiosk_category_order":["2"]})") << false;
        QTest::newRow("truncated object") << QByteArray("{\"cart_data\":\"[") << true;
        QTest::newRow("not JSON") << QByteArray("garbage") << true;
        QTest::newRow("blank") << QByteArray("   ") << true;
        QTest::newRow("valid JSON list") << QByteArray(R"(["kiosk_category_order"])") << true;
        QTest::newRow("valid JSON text") << QByteArray(R"("x")") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        // The explicit length keeps the part after the NUL: 7 bytes of object, 1 NUL and 7 of
        // "garbage" make 15. Without it the array would end at the NUL and hold a valid object.
        QTest::newRow("garbage after a NUL") << QByteArray("{\"a\":1}\0garbage", 15) << true;
        // The brackets balance, so the text is well formed and only its depth is at issue. Such a
        // file has to end in quarantine and not in a crash from deep recursion.
        QTest::newRow("nested 100,000 levels")
            << QByteArray("{\"a\":") + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}"
            << true;
    }

    // Calls the recovery step alone, so the logger has to be initialised by hand. If the file is
    // fine, both it and the "older" copy must stay. The last check leaves out contents of up to 4
    // bytes, such as null or three blanks, since text that short could occur in a log line by
    // chance.
    void quarantineCases()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, quarantined);
        AppLogger::initialize(QStringLiteral("t"));
        writeText(prefsPath(), content);
        // A quarantine copy from an earlier start is replaced by the newest damaged file.
        writeText(prefsPath() + QStringLiteral(".corrupted"), "older");
        AppMain::_recoverCorruptedPreferencesFile();
        QCOMPARE(QFile::exists(prefsPath()), !quarantined);
        QCOMPARE(readAll(prefsPath() + QStringLiteral(".corrupted")),
            quarantined ? QString::fromUtf8(content) : QStringLiteral("older"));
        QCOMPARE(allLogs(m_support).contains(QStringLiteral("Quarantined corrupted")), quarantined);
        // The parse error names the position, never the file's text.
        if (quarantined && content.size() > 4)
            QVERIFY(!allLogs(m_support).contains(QString::fromUtf8(content)));
    }

    // The lock file can't be opened when a folder has its name. That must count as an error with
    // code 1, not as another running instance, which would end with 0.
    void anUnusableLockFileEndsTheStartWithCodeOne()
    {
        writeEnv(m_server->baseUrl());
        const QString lock = m_support + QStringLiteral("/kiosk.instance.lock");
        // An earlier start may have left the lock file, and mkpath can't create a folder where a
        // file exists.
        QFile::remove(lock);
        QVERIFY(QDir().mkpath(lock)); // a folder where the lock file belongs
        runStartup(options());
        // Removed before the checks, since a failure there returns early and each later start
        // would meet the folder again.
        QVERIFY(QDir().rmdir(lock));
        QCOMPARE(m_exitCode, std::optional<int>(1));
        const QString log = allLogs(m_support);
        QVERIFY(log.contains(QStringLiteral("[ERROR] [_appMain startup] ")));
        QVERIFY(!log.contains(QStringLiteral("Another Kiosk instance")));
    }

    void aSecondInstanceInThisProcessStopsBeforeTouchingAnything()
    {
        // The lock is held by another open of the file (another process would hold it the
        // same way); the second start must stop at once.
        writeEnv(m_server->baseUrl());
        // Set directly and not through runStartup, because the lock must be taken between setting
        // the options and running the routine.
        AppMain::setOptions(options());
        QVERIFY(AppMain::_acquireSingleInstanceLock());
        QVERIFY(isLocked(m_support + QStringLiteral("/kiosk.instance.lock")));
        writeText(prefsPath(), "{"); // a start that got further would quarantine it
        kiosktest::waitFor(AppMain::_appMain());
        QCOMPARE(m_exitCode, std::optional<int>(0));
        QVERIFY(allLogs(m_support).contains(
            QStringLiteral("[WARN] Another Kiosk instance is already running - exiting")));
        QCOMPARE(readAll(prefsPath()), QStringLiteral("{"));
        // An empty registry and the unchanged "{" together show that the lock is tested before
        // preferences and services are touched.
        QCOMPARE(platform::ServiceRegistry::instance().size(), 0);
        QVERIFY(!AppMain::app());
    }

    void theUploadSignatureIsRememberedOnlyWhenARequestWentOut()
    {
        platform::Clock::install(&m_clock);
        AppLogger::initialize(QStringLiteral("t"));
        m_server->setReply("POST", "/api/device-logs/upload", {});
        platform::Messenger::current().setHandler(
            QStringLiteral("connectivity"), [](platform::MethodCall) -> QCoro::Task<QVariant> {
                co_return QStringList {QStringLiteral("ethernet")};
            });
        qint64 tenant = 0;
        const QString base = m_server->baseUrl() + QStringLiteral("/api");
        LogUploaderService::baseUrlProvider = [base]() -> QCoro::Task<QString> {
            co_return QString(base);
        };
        // Captured by reference so that the later assignment of 4 takes effect without a new
        // provider. The variable is local, so the provider must not be called after this test
        // returns; init() resets the uploader before the next one.
        LogUploaderService::tenantIdProvider = [&tenant]() -> QCoro::Task<qint64> {
            co_return qint64(tenant);
        };
        LogUploaderService::branchIdProvider = []() -> QCoro::Task<qint64> {
            co_return 3;
        };
        LogUploaderService::deviceIdProvider = []() -> QCoro::Task<QString> {
            co_return QStringLiteral("9");
        };
        LogUploaderService::appType = QStringLiteral("kiosk");

        // Store record not loaded yet: nothing is sent, and the file stays due.
        AppMain::_uploadLogsIfOnline();
        // That nothing was sent can only be shown by waiting a while and counting; the request
        // would arrive through the event loop.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), std::size_t(0));
        QVERIFY(AppMain::lastLogSignature().isEmpty());

        tenant = 4;
        AppMain::_uploadLogsIfOnline();
        QVERIFY(m_server->waitForRequests(1));
        const QString path = *AppLogger::logFilePath();
        // Polled, because the server sees the request before the uploader has its answer and
        // stores the signature.
        QTRY_VERIFY(AppMain::lastLogSignature().startsWith(path + QLatin1Char('|')));
        const QFileInfo info(path);
        // The signature is path, size in bytes and modification time in milliseconds, joined by
        // bars: a 512-byte file changed at 1000 gives "path|512|1000". A change in any of the
        // three makes the log due again.
        QCOMPARE(AppMain::lastLogSignature(),
            path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
                + QString::number(info.lastModified().toMSecsSinceEpoch()));

        // Unchanged file at the next tick: nothing more.
        m_clock.advance(600s);
        AppMain::_uploadLogsIfOnline();
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), std::size_t(1));

        // The log grew: uploaded again.
        AppLogger::log(QStringLiteral("one more line"));
        AppMain::_uploadLogsIfOnline();
        QVERIFY(m_server->waitForRequests(2));

        platform::Messenger::current().setHandler(QStringLiteral("connectivity"), {});
        platform::Clock::install(nullptr);
    }

    void theErrorGuardLogsUncaughtErrorsAndAsksForAnUpload()
    {
        AppLogger::initialize(QStringLiteral("t"));
        useUploadServer(5);
        AppMain::_installErrorGuard();
        // The sleep lets the coroutine suspend, so the exception is thrown later from the event
        // loop with no caller left to catch it. The lambda has no captures, so it does no harm
        // that the temporary lambda is gone by then.
        corvanta::runInBackground([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("the printer caught fire");
        }());
        // No start-up ran in this test, so no upload timer is active and the request has to come
        // from the guard.
        QVERIFY(m_server->waitForRequests(1));
        corvanta::ErrorGuard::uninstall();
        const QString log = allLogs(m_support);
        QVERIFY2(log.contains(QStringLiteral("[ERROR] [_errorGuard] the printer caught fire\n  ")),
            qPrintable(log));
        stopUploadServer();
    }

    // The route alone decides: each row expects the same answer for both values of the argument to
    // _runUpdateCheck.
    void updateChecksWaitUntilTheStartUpScreenHasGone_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("checks");
        QTest::newRow("start-up screen") << QStringLiteral("/splash") << false;
        QTest::newRow("attract screen") << QStringLiteral("/home") << true;
        QTest::newRow("menu") << QStringLiteral("/menu") << true;
    }

    void updateChecksWaitUntilTheStartUpScreenHasGone()
    {
        QFETCH(QString, route);
        QFETCH(bool, checks);
        auto &navigator = platform::Navigator::instance();
        // No start-up runs here, so the navigator is given its pages before it is sent to one by
        // name.
        navigator.setRoutes(corvanta::AppRoutes::pages());
        navigator.offAllNamed(route);
        QCOMPARE(AppMain::_runUpdateCheck(true), checks);
        QCOMPARE(AppMain::_runUpdateCheck(false), checks);
    }

    void theLogUploadTimersSendTheLogOnceTheStoreIsKnown()
    {
        writeEnv(m_server->baseUrl() + QStringLiteral("/api"));
        useUploadServer(0); // providers come from the set-up; only the network is arranged here
        auto o = options();
        // With a first tick at about 50 ms and the next ones 100 ms apart, the 300 ms wait below
        // covers roughly three ticks, at 50, 150 and 250 ms.
        o.durations.logUploadFirst = 50ms;
        o.durations.logUploadEvery = 100ms;
        runStartup(std::move(o));
        QVERIFY(!m_exitCode.has_value());
        // No store record yet: the ticks send nothing and leave the log due.
        QTest::qWait(300);
        QCOMPARE(m_server->requestsTo("/api/device-logs/upload").size(), std::size_t(0));
        // Once the record is cached, the next tick finds a tenant and sends the log that is still
        // due. Parts 0 and 2 of the upload must then hold the tenant "5" and the device "3".
        StoreInfoManager::setCachedStoreInfo(core::json::Json {
            {"tenantId", 5}, {"branchId", 7}, {"device", {{"id", 3}, {"type", "kiosk"}}}});
        // Counts requests to the upload path only, since the environment file points the rest of
        // the program at this server too.
        QTRY_COMPARE(m_server->requestsTo("/api/device-logs/upload").size(), std::size_t(1));
        const auto parts
            = kiosktest::parseMultipart(m_server->requestsTo("/api/device-logs/upload")[0]);
        QCOMPARE(parts.size(), std::size_t(5));
        QCOMPARE(parts[0].body, std::string("5"));
        QCOMPARE(parts[2].body, std::string("3"));
        // The record is static and init() doesn't clear it; left in place, it would give later
        // tests a tenant other than 0.
        StoreInfoManager::setCachedStoreInfo(std::nullopt);
        stopUploadServer();
    }

    // Set-up has to skip what is already registered. Comparing addresses proves that the same
    // objects are still there, where isRegistered would also be true for replacements.
    void setupKeepsControllersRegisteredBeforeIt()
    {
        auto &registry = platform::ServiceRegistry::instance();
        auto *cart = registry.put(std::make_unique<corvanta::CartController>(nullptr), true);
        auto *contact = registry.put(std::make_unique<corvanta::ContactController>(nullptr), true);
        auto *provider = registry.put(std::make_unique<corvanta::PrinterProvider>(), false);
        kiosktest::waitFor(corvanta::setupDependencies());
        QCOMPARE(registry.find<corvanta::CartController>(), cart);
        QCOMPARE(registry.find<corvanta::ContactController>(), contact);
        QCOMPARE(registry.find<corvanta::PrinterProvider>(), provider);
    }

    // Two real kiosks (host program and application module) on one machine: the second
    // writes its warning and ends with 0, the first runs on untouched.
    void aSecondRealInstanceExitsWithZero()
    {
        // If the variable is unset, the path has no folder in front, the program isn't found and
        // the test is skipped, not failed.
        const QString bin = qEnvironmentVariable("KIOSK_BIN_DIR");
        const QString host = bin + QStringLiteral("/tavonikiosk");
        if (!QFile::exists(host) || !QFile::exists(bin + QStringLiteral("/data/app.so")))
            QSKIP("the host program and the application module are not built");
        // Both children inherit this process's environment, and the lock check below expects them
        // to work in the same support folder as the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(host, {});
        QVERIFY(first.waitForStarted());
        // The first kiosk has finished its start once its registry is filled.
        QByteArray firstOutput;
        // Output is collected across reads because the marker may arrive in pieces. The wait also
        // ends if the process dies, so a crash doesn't cost the full 30 seconds; the state check
        // that follows tells the two cases apart.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         firstOutput += first.readAll();
                         return firstOutput.contains("=== Dependency Setup Complete ===")
                             || first.state() != QProcess::Running;
                     },
                     30000),
            firstOutput.constData());
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(isLocked(m_support + QStringLiteral("/kiosk.instance.lock")));
        // Gives the first kiosk time to finish late writes, so that a change found after the
        // snapshot can be put down to the second one.
        QTest::qWait(200);

        const QByteArray prefsBefore = readAll(prefsPath()).toUtf8();
        const QDateTime prefsTime = QFileInfo(prefsPath()).lastModified();
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(host, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(allLogs(m_support).contains(
            QStringLiteral("[WARN] Another Kiosk instance is already running - exiting")));
        // The second never reached the preferences (nor anything after the lock).
        QCOMPARE(readAll(prefsPath()).toUtf8(), prefsBefore);
        // The time is compared as well as the text, because rewriting the file with the same
        // content would change only the time.
        QCOMPARE(QFileInfo(prefsPath()).lastModified(), prefsTime);
        QVERIFY(!second.readAll().contains("Dependency Setup"));
        QCOMPARE(first.state(), QProcess::Running);

        // The first kiosk doesn't end by itself. Waiting after the kill makes sure that it is gone
        // before its QProcess is destroyed.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
    }
};

// Supplies main() with an application object and runs the slots. The generated file is included
// below because a class with Q_OBJECT in a source file needs its meta-object code in the same
// translation unit.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
