/*
 * Runs the keychain-backed secret store against a live Secret Service, first by itself, then
 * through the automatic backend choice, then through the app's secure storage. initTestCase has to
 * go first: it draws a unique service name and puts it into the shared InstallationSettings, which
 * the later tests rely on. Qt Test runs the slots in declaration order, so an unreachable keyring
 * fails a test of its own before the others use it. Results of the store calls are fetched through
 * kiosktest::waitFor.
 */
#include "records/store_test_support.h"

#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/storage/keychain_secret_store.h"
#include "corvantakiosk/storage/secret_store_factory.h"
#include "corvantakiosk/storage/secure_app_storage.h"

#include "core_package/json/json.h"
#include "platform/prefs/preferences.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace core::json;

// Runs inside a private D-Bus session with an unlocked keyring
// (tests/support/with-secret-service.sh).
class KeychainSecretStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secretServiceIsReachable();
    void roundTripsRemovesAndListsKnownKeys();
    void automaticChoiceTakesTheSecretService();
    void secureAppStorageMigratesIntoTheKeyring();

private:
    QString m_service;
    QTemporaryDir m_dir;
};

void KeychainSecretStoreTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A service name of this run only, so parallel runs and earlier runs never meet.
    m_service = QStringLiteral("kiosk-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // This is a copy, so the settings other than the two changed here keep their values, and the
    // change counts once setCurrent has stored it.
    InstallationSettings settings = InstallationSettings::current();
    settings.keychainService = m_service;
    settings.secureStorageBackend = QStringLiteral("auto");
    InstallationSettings::setCurrent(settings);
    // Cleared so that a value inherited from the shell cannot get in the way of the "auto" choice
    // expected below.
    qunsetenv("KIOSK_SECURE_STORAGE");
}

void KeychainSecretStoreTest::secretServiceIsReachable()
{
    QVERIFY2(kiosktest::waitFor(KeychainSecretStore::isAvailable(m_service)),
        "no Secret Service: run under tests/support/with-secret-service.sh");
}

void KeychainSecretStoreTest::roundTripsRemovesAndListsKnownKeys()
{
    KeychainSecretStore store(
        m_service, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVERIFY(!kiosktest::waitFor(store.read(QStringLiteral("a"))));
    kiosktest::waitFor(store.write(QStringLiteral("a"), QStringLiteral("value ₹ 1")));
    kiosktest::waitFor(store.write(QStringLiteral("c"), QStringLiteral("3")));
    QCOMPARE(*kiosktest::waitFor(store.read(QStringLiteral("a"))), QStringLiteral("value ₹ 1"));
    // "b" is known to the store but was never written, so it must be missing from the list.
    QCOMPARE(kiosktest::waitFor(store.keys()), QStringList({"a", "c"}));
    kiosktest::waitFor(store.write(QStringLiteral("a"), QStringLiteral("replaced")));
    QCOMPARE(*kiosktest::waitFor(store.read(QStringLiteral("a"))), QStringLiteral("replaced"));
    kiosktest::waitFor(store.remove(QStringLiteral("a")));
    // This key is neither known to the store nor stored; removing it must leave "c" in place.
    kiosktest::waitFor(store.remove(QStringLiteral("never-there")));
    QVERIFY(!kiosktest::waitFor(store.read(QStringLiteral("a"))));
    QCOMPARE(kiosktest::waitFor(store.keys()), QStringList({"c"}));
}

void KeychainSecretStoreTest::automaticChoiceTakesTheSecretService()
{
    QCOMPARE(configuredSecretBackend(), SecretBackendChoice::automatic);
    const auto store = kiosktest::waitFor(openDefaultSecretStore({}));
    QCOMPARE(store->backendName(), QStringLiteral("keychain"));
}

void KeychainSecretStoreTest::secureAppStorageMigratesIntoTheKeyring()
{
    platform::Preferences prefs(m_dir.filePath(QStringLiteral("prefs.json")));
    QVERIFY(prefs.setString(
        QStringLiteral("store_info"), QStringLiteral(R"({"branchId": 9, "api_key": "x"})")));
    QVERIFY(prefs.setString(QStringLiteral("auth_token"), QStringLiteral("tok")));
    SecureAppStorage storage({}, &prefs);
    kiosktest::waitFor(storage.initialize());
    QCOMPARE(storage.backendName(), QStringLiteral("keychain"));
    QCOMPARE(kiosktest::waitFor(storage.getStoreInfo())["branchId"].get<int>(), 9);
    QCOMPARE(*kiosktest::waitFor(storage.getAuthToken()), QStringLiteral("tok"));
    // The plain preferences keep the harmless part: api_key is gone, and the map was written anew
    // without spaces.
    QCOMPARE(*prefs.getString(QStringLiteral("store_info")), QStringLiteral(R"({"branchId":9})"));

    // A second store on the same service, given no known keys, still reads by name. It goes past
    // SecureAppStorage to show that the migration flag lies in the keyring itself.
    KeychainSecretStore direct(m_service, {});
    QCOMPARE(*kiosktest::waitFor(direct.read(QStringLiteral("migration_completed"))),
        QStringLiteral("true"));
    // The temporary folder is deleted with m_dir, but keyring entries outlive the process, so they
    // are removed by name.
    for (const char *key : {"secure_store_info", "secure_auth_token", "migration_completed"})
        kiosktest::waitFor(direct.remove(QString::fromLatin1(key)));
}

QTEST_GUILESS_MAIN(KeychainSecretStoreTest)
#include "tst_keychain_secret_store.moc"
