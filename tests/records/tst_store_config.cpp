/*
 * Checks how the kiosk's configuration is put together from the dotenv text, the installation
 * files, the provisioned store file, saved app settings and secret storage, and that its HTTP
 * client validates certificates. The classes under test keep process-wide state, so init() puts
 * known values in place before each test and cleanup() takes them away again. Tests then change
 * one source, through writeFile(), loadFromString(), setCurrent() or an environment variable, and
 * read the result through the static getters. Tests of file loading first call
 * InstallationSettings::reset(), because init() has already put finished settings in force.
 * Coroutines are driven to their end with kiosktest::waitFor(), which also hands their exceptions
 * to the test.
 */
#include "records/store_test_support.h"
#include "support/secret_store_doubles.h"

#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/config/provisioned_store_config.h"
#include "corvantakiosk/storage/demo_mode_service.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secret_store_factory.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "core_package/json/json.h"
#include "platform/env/dotenv.h"
#include "platform/prefs/preferences.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace core::json;

namespace {

// The list lives in a function-local static because a Qt message handler is a plain function
// pointer and can carry no state of its own. init() empties it, so a test sees just the lines
// logged during its own run.
QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

// Severity and context are dropped, so a check on the captured lines covers debug output as well
// as warnings. While this handler is installed the messages are stored and not printed.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines().append(message);
}

// Missing parent folders are created, and WriteOnly truncates, so a test can write the same path
// twice and the second content replaces the first. The file closes on return, which flushes it
// before the code under test reads it. A failed QVERIFY here leaves this helper, not the calling
// test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The installation file shipped with the program.
Json shippedInstallationJson()
{
    // KIOSK_SOURCE_DIR must point at the source tree. If the file can't be opened the result is an
    // empty object, which leaves the merged settings without their required secrets.
    QFile file(
        qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/assets/installation.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    return parse(file.readAll());
}

InstallationSettings shippedInstallation()
{
    return InstallationSettings::merged(
        InstallationSettings::defaults(), shippedInstallationJson());
}

QByteArray text(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// A TLS server on 127.0.0.1 with a self-signed certificate that answers every request "ok".
class LoopbackTlsServer : public QSslServer
{
public:
    // The constructor reads both PEM files, sets up TLS and starts listening. It reports no
    // failure itself, so the caller checks certificate, key and isListening() before using the
    // server.
    LoopbackTlsServer(const QString &certPath, const QString &keyPath)
    {
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        // The server asks the client for no certificate; the validation being tested is the
        // client's check of the server.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        setSslConfiguration(tls);
        // One signal may stand for several waiting connections, so the loop takes them until
        // nextPendingConnection() gives null.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is also the context object, so the connection goes away with it and
                // the lambda can't run on a deleted socket.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length 2 matches the body "ok" and must change with it.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    // disconnectFromHost() waits until the queued bytes are written before it
                    // closes, so the answer isn't cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, which keeps parallel runs apart. The test asks
        // serverPort() for the number.
        listen(QHostAddress::LocalHost, 0);
    }
    // Kept readable so that the test can add this very certificate to the trusted ones for its
    // second request.
    QSslCertificate certificate;
    QSslKey key;
};

// Holds copies of what a test needs from a reply, since the reply itself is destroyed when fetch()
// ends.
struct ReplyOutcome
{
    QNetworkReply::NetworkError error;
    QByteArray body;
    QString errorText;
};

// The request is taken by value so that the coroutine frame owns a copy across the suspension. The
// client is a plain pointer and must outlive the task.
QCoro::Task<ReplyOutcome> fetch(QNetworkAccessManager *client, QNetworkRequest request)
{
    std::unique_ptr<QNetworkReply> reply(client->get(request));
    co_await reply.get();
    // A reply that is not open can't be read, so its body is given as empty; error and errorText
    // are filled in either case.
    co_return ReplyOutcome {
        reply->error(), reply->isOpen() ? reply->readAll() : QByteArray(), reply->errorString()};
}

} // namespace

using kiosktest::ReadOnlyStore;

// Qt Test calls init() and cleanup() around each test function, and for each row of a function
// that has a matching _data slot. A row therefore starts from fresh settings, and changes made by
// one row must not be relied on in the next.
class StoreConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void environmentValuesRaiseUntilTheFileIsLoaded();
    void mqttPortFallsBackTo1883_data();
    void mqttPortFallsBackTo1883();
    void apiBaseUrlFromFileIsVerbatimElseByEnvironmentAndRegion();
    void debugModeAndNamesAndFallbackCredentials();
    void appcastAddressFollowsTheEnvironment();
    void apiHeadersInOrderWithTenant();
    void appSettingsSaveAndLoad();
    void appSettingsLoadKeepsMissingKeysAtDefaultAndStopsAtWrongKind();
    void appSettingsStayInForceWhenSavingFails();
    void authTokenIsAnInstallationSettingUntilSet();
    void installationFilesLayerKeyByKey();
    void installationFileWithWrongKindsKeepsDefaultsAndNeverLogsValues();
    void aMissingSecretIsAnErrorNamingItsKey_data();
    void aMissingSecretIsAnErrorNamingItsKey();
    void provisionedStoreConfigIsFoundAndRead();
    void secretStorageFallsBackToTheFileWithoutSecretService();
    void demoBuildFlag_data();
    void demoBuildFlag();
    void resetForDemoRunsCleanupFirstThenRemovesKeys();
    void resetForDemoStopsWhenCleanupFails();
    void httpClientsRefuseUntrustedCertificates();

private:
    // Holds the preferences file, the secret file and the assets folder of the current test. It is
    // released after m_prefs, whose file lies inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The secure storage receives this as a raw pointer, so the storage has to be replaced before
    // the preferences are destroyed.
    std::unique_ptr<platform::Preferences> m_prefs;
    QtMessageHandler m_previousHandler = nullptr;
};

void StoreConfigTest::initTestCase()
{
    // Static, so the folder outlasts the single tests and the environment variables below keep
    // pointing at an existing place. Whatever is looked up through HOME or XDG_DATA_HOME then
    // stays out of the user's own folders.
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    // Values inherited from the calling shell would change which files and which secret backend
    // the tests see.
    qunsetenv("KIOSK_INSTALLATION_FILE");
    qunsetenv("KIOSK_STORE_CONFIG_FILE");
    qunsetenv("KIOSK_SECURE_STORAGE");
}

void StoreConfigTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prefs
        = std::make_unique<platform::Preferences>(m_dir->filePath(QStringLiteral("prefs.json")));
    const QString path = m_dir->filePath(QStringLiteral("secure.json"));
    // The storage is given a factory instead of a store. The path is captured by value because the
    // local variable is gone once init() returns.
    auto storage = std::make_unique<SecureAppStorage>(
        [path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
            co_return std::make_unique<FileSecretStore>(path);
        },
        m_prefs.get());
    // The storage is initialised before it becomes the shared instance, so the tests don't meet
    // one that is still opening.
    kiosktest::waitFor(storage->initialize());
    SecureAppStorage::replaceInstance(std::move(storage));
    // Puts merged settings straight in force, so a test that doesn't call reset() is independent
    // of the installation files on disk.
    InstallationSettings::setCurrent(shippedInstallation());
    InstallationSettings::setAssetsFolder(m_dir->filePath(QStringLiteral("assets")));
    AppConfig::restoreDefaults();
    StoreInfoManager::clearCaches();
    EnvironmentConfig::setEnvironment(Environment::development);
    // Loading a text without keys still counts as loaded: getters then use their fallbacks,
    // whereas after clear() several of them raise NotInitializedError.
    platform::DotEnv::instance().loadFromString(QString());
    // Clearing and installing the handler come last, which keeps messages from the set-up out of
    // the test's list.
    capturedLines().clear();
    m_previousHandler = qInstallMessageHandler(captureMessages);
}

void StoreConfigTest::cleanup()
{
    // The earlier handler comes back first, so messages from the teardown go where they normally
    // would.
    qInstallMessageHandler(m_previousHandler);
    platform::DotEnv::instance().clear();
    // Must come before m_prefs.reset(), because the storage was built with a pointer to those
    // preferences.
    SecureAppStorage::replaceInstance(nullptr);
    InstallationSettings::reset();
    InstallationSettings::setAssetsFolder(QString());
    // Unset here and not in the tests that set them, since cleanup() also runs after a failed
    // check has left the test early.
    qunsetenv("KIOSK_INSTALLATION_FILE");
    qunsetenv("KIOSK_STORE_CONFIG_FILE");
    m_prefs.reset();
    m_dir.reset();
}

void StoreConfigTest::environmentValuesRaiseUntilTheFileIsLoaded()
{
    // init() has already loaded an empty text. Without this call the getters below would answer
    // with fallbacks instead of raising.
    platform::DotEnv::instance().clear();
    QVERIFY_THROWS_EXCEPTION(platform::NotInitializedError, EnvironmentConfig::apiBaseUrl());
    QVERIFY_THROWS_EXCEPTION(platform::NotInitializedError, EnvironmentConfig::mqttPort());
    QVERIFY_THROWS_EXCEPTION(platform::NotInitializedError, EnvironmentConfig::environmentName());
    QVERIFY_THROWS_EXCEPTION(platform::NotInitializedError, EnvironmentConfig::isDebugMode());
    // The region's contacts and the update feed come from the installation, not the file.
    QCOMPARE(EnvironmentConfig::supportEmail(), QStringLiteral("support.in@corvanta.example"));
    QVERIFY(!EnvironmentConfig::updateAppcastUrl().isEmpty());
}

void StoreConfigTest::mqttPortFallsBackTo1883_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("port");
    QTest::newRow("missing") << "" << 1883;
    QTest::newRow("not an integer") << "MQTT_PORT=abc" << 1883;
    // The fraction is not cut to 1884; a value that isn't a whole number counts as absent and
    // gives 1883.
    QTest::newRow("decimal") << "MQTT_PORT=1884.5" << 1883;
    QTest::newRow("set") << "MQTT_PORT=18830" << 18830;
    // The quotes put the blanks inside the value, and the port is still read as 1884.
    QTest::newRow("blanks") << "MQTT_PORT=\" 1884 \"" << 1884;
}

void StoreConfigTest::mqttPortFallsBackTo1883()
{
    QFETCH(QString, file);
    QFETCH(int, port);
    platform::DotEnv::instance().loadFromString(file);
    QCOMPARE(EnvironmentConfig::mqttPort(), port);
}

void StoreConfigTest::apiBaseUrlFromFileIsVerbatimElseByEnvironmentAndRegion()
{
    platform::DotEnv::instance().loadFromString(
        QStringLiteral("API_BASE_URL=http://127.0.0.1:8787/api/\n"));
    // With API_BASE_URL given, the environment has no influence and the trailing slash stays as
    // written.
    for (Environment environment :
        {Environment::production, Environment::qa, Environment::development}) {
        EnvironmentConfig::setEnvironment(environment);
        QCOMPARE(EnvironmentConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:8787/api/"));
    }
    // Each load replaces the earlier content. Here the file is loaded but has no API_BASE_URL, so
    // the address is now built from environment and region.
    platform::DotEnv::instance().loadFromString(QStringLiteral("OTHER=1"));
    EnvironmentConfig::setEnvironment(Environment::production);
    QCOMPARE(
        EnvironmentConfig::apiBaseUrl(), QStringLiteral("https://api.in.corvanta.example/api"));
    EnvironmentConfig::setEnvironment(Environment::qa);
    QCOMPARE(EnvironmentConfig::apiBaseUrl(),
        QStringLiteral("https://staging-api.corvanta.example/api"));
    // Development shares the staging address with qa; production alone carries the region in its
    // host name.
    EnvironmentConfig::setEnvironment(Environment::development);
    QCOMPARE(EnvironmentConfig::apiBaseUrl(),
        QStringLiteral("https://staging-api.corvanta.example/api"));

    // A changed copy has no effect until setCurrent() is called with it, which is why the call is
    // repeated after the second change. The region "co.uk" appears in the host as "uk".
    InstallationSettings uk = shippedInstallation();
    uk.regionDomain = QStringLiteral("co.uk");
    InstallationSettings::setCurrent(uk);
    EnvironmentConfig::setEnvironment(Environment::production);
    QCOMPARE(
        EnvironmentConfig::apiBaseUrl(), QStringLiteral("https://api.uk.corvanta.example/api"));
    QCOMPARE(EnvironmentConfig::supportPhone(), QStringLiteral("+44 20 7946 0000"));
    // No contacts exist for "fr", so the lookup falls back to those of the region "in".
    uk.regionDomain = QStringLiteral("fr");
    InstallationSettings::setCurrent(uk);
    QCOMPARE(EnvironmentConfig::supportEmail(), QStringLiteral("support.in@corvanta.example"));
}

void StoreConfigTest::debugModeAndNamesAndFallbackCredentials()
{
    // DEBUG_MODE is compared without regard to case, and the environment name is the file's own
    // text in upper case: "staging" gives "STAGING", although init() set Environment::development.
    // The MQTT values are absent here and so come from the installation settings.
    platform::DotEnv::instance().loadFromString(
        QStringLiteral("DEBUG_MODE=TRUE\nENVIRONMENT=staging\n"));
    QVERIFY(EnvironmentConfig::isDebugMode());
    QCOMPARE(EnvironmentConfig::environmentName(), QStringLiteral("STAGING"));
    QCOMPARE(EnvironmentConfig::mqttUsername(), QStringLiteral("qelmon"));
    QCOMPARE(EnvironmentConfig::mqttPassword(), QStringLiteral("Hq4Tz8mPw2Kd"));
    QCOMPARE(EnvironmentConfig::mqttBrokerHost(), QStringLiteral("mqtt.corvanta.example"));
    QCOMPARE(EnvironmentConfig::branchId(), QStringLiteral("1"));
    QCOMPARE(EnvironmentConfig::deviceType(), QStringLiteral("pos"));
    // "yes" does not switch debug mode on. ENVIRONMENT went away with the earlier text, so the
    // name falls back to "DEVELOPMENT", and the file's MQTT values now win over the
    // installation's.
    platform::DotEnv::instance().loadFromString(QStringLiteral(
        "DEBUG_MODE=yes\nMQTT_USERNAME=u\nMQTT_PASSWORD=p\nMQTT_BROKER_HOST=127.0.0.1\n"));
    QVERIFY(!EnvironmentConfig::isDebugMode());
    QCOMPARE(EnvironmentConfig::environmentName(), QStringLiteral("DEVELOPMENT"));
    QCOMPARE(EnvironmentConfig::mqttUsername(), QStringLiteral("u"));
    QCOMPARE(EnvironmentConfig::mqttBrokerHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(environmentText(Environment::qa), QStringLiteral("Environment.qa"));
}

void StoreConfigTest::appcastAddressFollowsTheEnvironment()
{
    // Production has no folder of its own below "windows", while qa and development add "qa" and
    // "dev".
    EnvironmentConfig::setEnvironment(Environment::production);
    QCOMPARE(EnvironmentConfig::updateAppcastUrl(),
        QStringLiteral(
            "https://updates.corvanta.example/releases/kiosk-app/windows/appcast_windows.xml"));
    EnvironmentConfig::setEnvironment(Environment::qa);
    QVERIFY(EnvironmentConfig::updateAppcastUrl().endsWith(
        QStringLiteral("/windows/qa/appcast_windows.xml")));
    EnvironmentConfig::setEnvironment(Environment::development);
    QVERIFY(EnvironmentConfig::updateAppcastUrl().endsWith(
        QStringLiteral("/windows/dev/appcast_windows.xml")));
}

void StoreConfigTest::apiHeadersInOrderWithTenant()
{
    AppConfig::Headers headers = AppConfig::API_HEADERS();
    // The comparison includes the order, so moving a header in the list fails the test. The tenant
    // is "0" as long as no store info is cached.
    QCOMPARE(headers,
        AppConfig::Headers({{"Content-Type", "application/json"},
            {"x-api-key", "k2m7tq4w-z9ad-5b1x-c8ve-n3pf6hj0ur2ls8gex"}, {"X-Tenant", "0"}}));
    AppConfig::setHeader(headers, QStringLiteral("Authorization"), QStringLiteral("Bearer x"));
    // Header names match without regard to case: "x-tenant" replaces the value of "X-Tenant" in
    // place. Three headers plus Authorization therefore make four, not five, and index 2 still
    // holds the tenant.
    AppConfig::setHeader(headers, QStringLiteral("x-tenant"), QStringLiteral("9"));
    QCOMPARE(headers.size(), 4);
    QCOMPARE(headers[2].second, QStringLiteral("9"));
    QCOMPARE(AppConfig::API_HEADERS().size(), 3); // a new list at each read
    // The tenant is looked up at the time of the call, so the number 12 in the cached store info
    // shows up as the text "12" in the next list.
    StoreInfoManager::setCachedStoreInfo(Json::parse(R"({"tenantId": 12})"));
    QCOMPARE(AppConfig::API_HEADERS()[2].second, QStringLiteral("12"));
}

void StoreConfigTest::appSettingsSaveAndLoad()
{
    QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("₹"));
    // The reply uses the server's key names and gives the phone verification as the text "2",
    // which is read back below as the number 2.
    const Settings settings = Settings::fromJson(Json::parse(
        R"({"company_name": "Chai Co", "company_email": "c@example.test", "site_phone_verification": "2",
                "site_rounding_method": "up"})"));
    kiosktest::waitFor(AppConfig::initializeSettings(settings));
    QCOMPARE(AppConfig::currencySymbol(), QString()); // the reply had none
    QCOMPARE(AppConfig::roundingMethod(), QStringLiteral("up"));
    QCOMPARE(AppConfig::phoneVerification(), 2);
    QCOMPARE(AppConfig::otpDigitLimit(), QStringLiteral("4"));

    // Wipes the values in memory, so what is read after loadSettings() can only have come from
    // storage.
    AppConfig::restoreDefaults();
    QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("₹"));
    kiosktest::waitFor(AppConfig::loadSettings());
    QCOMPARE(AppConfig::companyName(), QStringLiteral("Chai Co"));
    QCOMPARE(AppConfig::companyEmail(), QStringLiteral("c@example.test"));
    // The empty symbol was saved as such and comes back empty; loading does not put the default
    // symbol in its place.
    QCOMPARE(AppConfig::currencySymbol(), QString());
    QCOMPARE(AppConfig::roundingMethod(), QStringLiteral("up"));
    QCOMPARE(AppConfig::phoneVerification(), 2);
}

void StoreConfigTest::appSettingsLoadKeepsMissingKeysAtDefaultAndStopsAtWrongKind()
{
    // A null is treated like a missing key, so the rounding method reads "none".
    kiosktest::waitFor(SecureAppStorage::instance().saveAppSettings(
        Json::parse(R"({"companyName": "A", "currencySymbol": "£", "roundingMethod": null})")));
    kiosktest::waitFor(AppConfig::loadSettings());
    QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("£"));
    QCOMPARE(AppConfig::roundingMethod(), QStringLiteral("none"));

    // The keys are applied one after another, and the number in companyEmail ends the load without
    // an exception reaching the caller. Values already taken over are kept: the name becomes "B"
    // while the symbol stays from the first load.
    kiosktest::waitFor(SecureAppStorage::instance().saveAppSettings(
        Json::parse(R"({"companyName": "B", "companyEmail": 5, "currencySymbol": "$"})")));
    kiosktest::waitFor(AppConfig::loadSettings());
    QCOMPARE(AppConfig::companyName(), QStringLiteral("B")); // before the bad value
    QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("£")); // after it: unchanged

    kiosktest::waitFor(SecureAppStorage::instance().saveAppSettings(Json::object()));
    kiosktest::waitFor(AppConfig::loadSettings());
    QCOMPARE(AppConfig::companyName(), QStringLiteral("B")); // empty map: values stay
}

void StoreConfigTest::appSettingsStayInForceWhenSavingFails()
{
    // Takes the place of the storage from init(), this time on top of ReadOnlyStore.
    // initializeSettings() must still finish without throwing and leave the new symbol in memory.
    auto locked = std::make_unique<SecureAppStorage>(
        []() -> QCoro::Task<std::unique_ptr<SecretStore>> {
            co_return std::make_unique<ReadOnlyStore>();
        },
        m_prefs.get());
    kiosktest::waitFor(locked->initialize());
    SecureAppStorage::replaceInstance(std::move(locked));
    kiosktest::waitFor(AppConfig::initializeSettings(
        Settings::fromJson(Json::parse(R"({"site_default_currency_symbol": "€"})"))));
    QCOMPARE(AppConfig::currencySymbol(), QStringLiteral("€"));
}

void StoreConfigTest::authTokenIsAnInstallationSettingUntilSet()
{
    QCOMPARE(AppConfig::authToken(), QString());
    InstallationSettings settings = shippedInstallation();
    settings.authToken = QStringLiteral("install-token");
    InstallationSettings::setCurrent(settings);
    QCOMPARE(AppConfig::authToken(), QStringLiteral("install-token"));
    // Setting an empty token counts as setting it: the getter returns the empty text and no longer
    // looks at "install-token".
    AppConfig::setAuthToken(QString());
    QCOMPARE(AppConfig::authToken(), QString());
    QCOMPARE(AppConfig::paymentUpdateToken().size(), 54);
}

void StoreConfigTest::installationFilesLayerKeyByKey()
{
    // Drops the settings from init(), so that current() further down reads the files. All files
    // and the variable have to be in place before that call.
    InstallationSettings::reset();
    const QString assets = m_dir->filePath(QStringLiteral("assets"));
    Json shipped = shippedInstallationJson();
    shipped["api_key"] = "from-assets";
    shipped["region_domain"] = "co.uk";
    shipped["support_phones"]["in"] = "1";
    writeFile(assets + QStringLiteral("/installation.json"), text(shipped));
    // Asked for before KIOSK_INSTALLATION_FILE is set, so the list holds the two standard places.
    const QStringList paths = InstallationSettings::searchPaths();
    QCOMPARE(paths.size(), 2);
    writeFile(paths[1], R"({"api_key": "from-support-folder"})");
    const QString explicitFile = m_dir->filePath(QStringLiteral("extra.json"));
    writeFile(explicitFile, R"({"staff_fallback_pin": "1357"})");
    qputenv("KIOSK_INSTALLATION_FILE", explicitFile.toUtf8());
    // A later file overrides just the keys it names. api_key appears in the first two files and
    // the second one wins, region_domain comes from the assets alone, and the explicit file adds
    // the staff PIN without disturbing either.
    const InstallationSettings &settings = InstallationSettings::current();
    QCOMPARE(settings.apiKey, QStringLiteral("from-support-folder"));
    QCOMPARE(settings.regionDomain, QStringLiteral("co.uk"));
    QCOMPARE(settings.staffFallbackPin, QStringLiteral("1357"));
    QCOMPARE(settings.supportPhones.value("in"), QStringLiteral("1"));
    QCOMPARE(settings.supportPhones.value("co.uk"), QStringLiteral("+44 20 7946 0000"));
    QCOMPARE(settings.mqttFallbackUsername, QStringLiteral("qelmon"));
    // Removed by hand so that later tests which load from the search paths don't find this
    // api_key; the rows that leave api_key out would otherwise see a value.
    QFile::remove(paths[1]);
}

void StoreConfigTest::installationFileWithWrongKindsKeepsDefaultsAndNeverLogsValues()
{
    InstallationSettings::reset();
    Json shipped = shippedInstallationJson();
    // A value of the right kind next to two wrong ones: it is still taken over, and its text gives
    // the log check something to look for.
    shipped["mqtt_fallback_password"] = "hidden-pw";
    // A wrong kind inside a nested map costs just that entry, which keeps its default.
    shipped["support_emails"]["in"] = 1;
    shipped["region_domain"] = 12345;
    writeFile(m_dir->filePath(QStringLiteral("assets/installation.json")), text(shipped));
    const InstallationSettings &settings = InstallationSettings::current();
    QCOMPARE(settings.regionDomain, QStringLiteral("in"));
    QCOMPARE(settings.supportEmails.value("in"), QStringLiteral("support.in@corvanta.example"));
    QCOMPARE(settings.mqttFallbackPassword, QStringLiteral("hidden-pw"));
    bool named = false;
    // No captured line may hold the secret or the rejected number. The problem must still be
    // traceable, so one single line has to name both faulty keys, the nested one in dotted form.
    for (const QString &line : capturedLines()) {
        QVERIFY2(
            !line.contains(QStringLiteral("hidden-pw")) && !line.contains(QStringLiteral("12345")),
            qPrintable(line));
        named = named
            || (line.contains(QStringLiteral("region_domain"))
                && line.contains(QStringLiteral("support_emails.in")));
    }
    QVERIFY(named);

    // A file that does not parse gives no secret: the kiosk names every one it lacks.
    InstallationSettings::reset();
    writeFile(m_dir->filePath(QStringLiteral("assets/installation.json")), "{broken");
    try {
        InstallationSettings::current();
        QFAIL("an installation without its secrets was accepted");
    } catch (const InstallationError &error) {
        // The lists are compared in order as well, so missingKeys() has to report in the order of
        // requiredKeys().
        QCOMPARE(error.missingKeys(), InstallationSettings::requiredKeys());
    }
}

void StoreConfigTest::aMissingSecretIsAnErrorNamingItsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("form"); // how the file gives it: left out, empty, a number
    // The rows are built from requiredKeys(), so a newly required key gets its two rows without a
    // change here.
    for (const QString &key : InstallationSettings::requiredKeys()) {
        for (const char *form : {"left out", "empty"})
            QTest::newRow(qPrintable(key + QLatin1Char(' ') + QLatin1String(form)))
                << key << QString::fromLatin1(form);
    }
    QTest::newRow("api_key a number") << QStringLiteral("api_key") << QStringLiteral("a number");
}

void StoreConfigTest::aMissingSecretIsAnErrorNamingItsKey()
{
    QFETCH(QString, key);
    QFETCH(QString, form);
    const std::string name = key.toStdString();
    Json shipped = shippedInstallationJson();
    // Kept so that the file can be completed again at the end. at() throws if the shipped file has
    // no such key, so each required key must be present there.
    const std::string secret = shipped.at(name).get<std::string>();
    if (form == QStringLiteral("a number"))
        shipped[name] = 41;
    else if (form == QStringLiteral("empty"))
        shipped[name] = "";
    else
        shipped.erase(name);
    InstallationSettings::reset();
    writeFile(m_dir->filePath(QStringLiteral("assets/installation.json")), text(shipped));

    // The program holds no value of its own to fall back on.
    const InstallationSettings builtIn = InstallationSettings::defaults();
    for (const QString &value : {builtIn.apiKey, builtIn.paymentUpdateToken,
             builtIn.mqttFallbackUsername, builtIn.mqttFallbackPassword, builtIn.staffFallbackPin})
        QVERIFY(value.isEmpty());
    QCOMPARE(InstallationSettings::missingKeys(builtIn), InstallationSettings::requiredKeys());

    try {
        InstallationSettings::current();
        QFAIL("an installation without a secret was accepted");
    } catch (const InstallationError &error) {
        // Just one key was spoiled, so the error must name that one and no other. A number and an
        // empty text count as missing, the same as an absent key.
        QCOMPARE(error.missingKeys(), QStringList {key});
        const QString message = QString::fromUtf8(error.what());
        // The key is looked for with its quotes, so that a longer name containing it can't satisfy
        // the check.
        QVERIFY2(message.contains(QLatin1Char('"') + key + QLatin1Char('"')), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("installation.json")));
    }
    // Every reader meets the same error until the file gives the key.
    QVERIFY_THROWS_EXCEPTION(InstallationError, AppConfig::apiKey());
    shipped[name] = secret;
    writeFile(m_dir->filePath(QStringLiteral("assets/installation.json")), text(shipped));
    // The settings are read anew after the rewrite; with the key back in the file, nothing is
    // missing any more.
    InstallationSettings::reset();
    QCOMPARE(InstallationSettings::missingKeys(InstallationSettings::current()), QStringList());
}

void StoreConfigTest::provisionedStoreConfigIsFoundAndRead()
{
    // Having no file is a normal state: both calls give an empty result and don't throw.
    QVERIFY(!ProvisionedStoreConfig::readJson());
    QVERIFY(!ProvisionedStoreConfig::load());
    const QString shipped = m_dir->filePath(QStringLiteral("assets/store_config.json"));
    writeFile(shipped, R"({"branchId": 7, "branchName": "b", "branchEmail": "e", "branchPhone": "p",
                          "branchAddress": "a", "tenantId": 3, "tenantName": "t", "subdomain": "s"})");
    QCOMPARE(ProvisionedStoreConfig::locate(), shipped);
    QCOMPARE(ProvisionedStoreConfig::load()->tenantId, 3);

    const QString explicitFile = m_dir->filePath(QStringLiteral("provisioned.json"));
    // Valid JSON, but an array where an object is needed, which gives JsonFormatError. The assets
    // file still exists, and the file named by the variable takes precedence over it.
    writeFile(explicitFile, "[1, 2]");
    qputenv("KIOSK_STORE_CONFIG_FILE", explicitFile.toUtf8());
    QCOMPARE(ProvisionedStoreConfig::locate(), explicitFile);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, ProvisionedStoreConfig::readJson());
    // Now the shape is right but branchId is text instead of a number, so the error comes from
    // load() as a JsonTypeError.
    writeFile(explicitFile, R"({"branchId": "7"})");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, ProvisionedStoreConfig::load());
}

void StoreConfigTest::secretStorageFallsBackToTheFileWithoutSecretService()
{
    // The test runs without a session bus (its environment points at none).
    QCOMPARE(configuredSecretBackend(), SecretBackendChoice::automatic);
    const auto store = kiosktest::waitFor(openDefaultSecretStore({}));
    QCOMPARE(store->backendName(), QStringLiteral("file"));
    // The cast relies on the check above: QCOMPARE leaves the test if the backend is not the file
    // one, so another type is not reached here.
    QCOMPARE(static_cast<FileSecretStore *>(store.get())->filePath(), defaultSecretFilePath());
    qputenv("KIOSK_SECURE_STORAGE", "file");
    QCOMPARE(configuredSecretBackend(), SecretBackendChoice::file);
    qputenv("KIOSK_SECURE_STORAGE", "keychain");
    QCOMPARE(configuredSecretBackend(), SecretBackendChoice::keychain);
    // cleanup() does not unset this variable, so the test does it itself before the next one opens
    // a store.
    qunsetenv("KIOSK_SECURE_STORAGE");
}

void StoreConfigTest::demoBuildFlag_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("demo");
    QTest::newRow("TRUE") << "DEMO_MODE=TRUE" << true << true;
    QTest::newRow("true") << "DEMO_MODE=true" << true << true;
    // Just the word "true", in either case, makes a demo build; "yes" and "1" do not.
    QTest::newRow("yes") << "DEMO_MODE=yes" << true << false;
    QTest::newRow("1") << "DEMO_MODE=1" << true << false;
    QTest::newRow("missing") << "" << true << false;
    // Unlike the EnvironmentConfig getters, this query answers false instead of raising when no
    // file has been loaded.
    QTest::newRow("not loaded") << "" << false << false;
}

void StoreConfigTest::demoBuildFlag()
{
    QFETCH(QString, file);
    QFETCH(bool, loaded);
    QFETCH(bool, demo);
    if (loaded)
        platform::DotEnv::instance().loadFromString(file);
    else
        platform::DotEnv::instance().clear();
    QCOMPARE(DemoModeService::isDemoBuild(), demo);
}

void StoreConfigTest::resetForDemoRunsCleanupFirstThenRemovesKeys()
{
    // Five keys are stored, of which the reset removes four; cart_data is the one that has to
    // survive.
    for (const char *key :
        {"auth_token", "user_data", "branch_id", "demo_selected_outlet_type", "cart_data"})
        QVERIFY(m_prefs->setString(QString::fromLatin1(key), QStringLiteral("x")));
    QStringList keysSeenByCleanup;
    auto cleanupStep = [&]() -> QCoro::Task<void> {
        // Records the keys at the moment the step runs. Seeing five of them proves that nothing
        // had been removed yet.
        keysSeenByCleanup = m_prefs->keys();
        co_return;
    };
    kiosktest::waitFor(DemoModeService::resetForDemo(cleanupStep, m_prefs.get()));
    QCOMPARE(keysSeenByCleanup.size(), 5);
    QCOMPARE(m_prefs->keys(),
        QStringList {QStringLiteral("cart_data")}); // "user_mobile" was absent: no error
    kiosktest::waitFor(
        DemoModeService::saveSelectedOutletType(QStringLiteral("salon"), m_prefs.get()));
    QCOMPARE(
        *m_prefs->getString(QStringLiteral("demo_selected_outlet_type")), QStringLiteral("salon"));
}

void StoreConfigTest::resetForDemoStopsWhenCleanupFails()
{
    QVERIFY(m_prefs->setString(QStringLiteral("auth_token"), QStringLiteral("x")));
    auto failingCleanup = []() -> QCoro::Task<void> {
        throw std::runtime_error("boxes locked");
        // Not reached, but it makes the lambda a coroutine. The exception is then held in the task
        // and raised when it is awaited, instead of being thrown by the call itself.
        co_return;
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
        kiosktest::waitFor(DemoModeService::resetForDemo(failingCleanup, m_prefs.get())));
    // A failed cleanup ends the reset before the removal, so the token is still there.
    QVERIFY(m_prefs->contains(QStringLiteral("auth_token")));
}

void StoreConfigTest::httpClientsRefuseUntrustedCertificates()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    LoopbackTlsServer server(QFINDTESTDATA("data/loopback_self_signed.crt"),
        QFINDTESTDATA("data/loopback_self_signed.key"));
    // Missing or unreadable test data ends the test here, where it can't be mistaken for a refused
    // handshake.
    QVERIFY(!server.certificate.isNull() && !server.key.isNull());
    QVERIFY(server.isListening());
    ApiHttpOverrides::install();
    QVERIFY(ApiHttpOverrides::isInstalled());
    const auto client = ApiHttpOverrides::createClient();
    QCOMPARE(client->transferTimeout(), int(ApiHttpOverrides::kDefaultTransferTimeout.count()));
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()));

    const ReplyOutcome refused = kiosktest::waitFor(fetch(client.get(), QNetworkRequest(url)));
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);

    // The same server is accepted once its certificate is trusted: the validation is the
    // standard one, not a blanket refusal.
    client->clearConnectionCache();
    QNetworkRequest trusted(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The certificate is added to a copy of the default configuration and applies to this one
    // request, not to the client. The host is checked as well, so a replacement certificate must
    // be valid for 127.0.0.1.
    tls.addCaCertificate(server.certificate);
    trusted.setSslConfiguration(tls);
    const ReplyOutcome accepted = kiosktest::waitFor(fetch(client.get(), trusted));
    QVERIFY2(accepted.error == QNetworkReply::NoError, qPrintable(accepted.errorText));
    QCOMPARE(accepted.body, QByteArray("ok"));
}

// Provides a main() with a QCoreApplication, whose event loop the network and coroutine tests
// need, and no display. The moc include after it is required because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(StoreConfigTest)
#include "tst_store_config.moc"
