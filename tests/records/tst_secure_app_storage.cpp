/*
 * Tests the on-disk secret store and the storage layer built on it, mostly with real files in a
 * temporary directory that is made anew for each test. A typical test puts text in the preferences
 * file or the secret file, runs initialize(), and then reads both sides back: the secrets through
 * a separate FileSecretStore on the same path, the ordinary copy through Preferences. The calls
 * under test return coroutine tasks, and kiosktest::waitFor brings each to its end before the
 * result is checked. Diagnostic output goes to a list while a test runs, so message texts and the
 * absence of secrets in them can be checked.
 */
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secret_redaction.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "support/secret_store_doubles.h"

#include "records/store_test_support.h"

#include "core_package/json/json.h"
#include "platform/prefs/preferences.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace core::json;

// Lets Json be used as a test data column, which stripSecretsAtEveryDepth needs. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(core::json::Json)

namespace {

// Every diagnostic line written while a test runs, to check that no secret reaches the console.
QStringList &capturedLines()
{
    // Made on first use and shared by all tests in the process, so init() has to empty it.
    static QStringList lines;
    return lines;
}

// Keeps only the bare message text, so a test can compare a whole line. Nothing is passed on to
// the handler that was there before.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines().append(message);
}

// Gives the permission bits of a file, or -1 when stat fails. No real mode equals -1, so a missing
// file fails the comparison with 0600 instead of passing by chance.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits: a regular file with st_mode 0100600 gives 0600.
    return int(info.st_mode & 0777);
}

const char *kSecretStoreInfo = R"({"branchId": 7, "branchName": "MG Road",
    "kioskSettings": {"admin_pin": "9911", "payment_modes": ["cash"]},
    "payment_gateways": [{"slug": "cashfree", "client_secret": "gw-secret-1"}],
    "razorpay_settings": {"razorpay_key": "rzp-key-2"},
    "device": {"id": 1, "accessToken": "dev-token-3", "meta": {"api_key": "api-key-4"}},
    "tokenizer": "keep"})";

} // namespace

using kiosktest::FailingStore;

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each one, and again for each data row. A slot ending in _data supplies the rows for the
// slot of the same name. No test can therefore rely on files left by another.
class SecureAppStorageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileStoreCreatesOwnerOnlyFileEvenWithOpenUmask();
    void fileStoreTightensAFileOthersCouldRead();
    void fileStoreSetsADamagedFileAsideBeforeWriting();
    void fileStoreRoundTripsRemovesAndLists();
    void fileStoreCallsTakeTurnsAndTheSameValueIsNotWrittenAgain();

    void firstStartMigratesStoreInfoUnchangedAndScrubsThePreferencesCopy();
    void secondStartMigratesNothing();
    void scrubHandlesPreferencesCopy_data();
    void scrubHandlesPreferencesCopy();
    void scrubMovesTheAuthToken_data();
    void scrubMovesTheAuthToken();
    void stripSecretsAtEveryDepth_data();
    void stripSecretsAtEveryDepth();
    void readersGiveEmptyMapsBeforeInitializeAndWritersRaise();
    void readersGiveEmptyMapsForBadContent_data();
    void readersGiveEmptyMapsForBadContent();
    void appSettingsRoundTrip();
    void emptyTokenReadsAsNone();
    void secondInitializeWaitsForTheFirst();
    void callsOnAStorageLetGoWhileItOpensEndQuietly();
    void failingStorageNeverStopsInitializeAndWritersRaise();
    void noSecretReachesTheDiagnosticOutput();

private:
    SecureAppStorage::StoreOpener fileOpener() const;
    std::unique_ptr<SecureAppStorage> makeStorage();
    QString secretFile() const { return m_dir->filePath(QStringLiteral("secure.json")); }
    QString secretValue(const char *key);

    // Declared before m_prefs, so that on destruction the preferences go first and the directory
    // holding their file goes last. cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Storages receive this as a raw pointer and do not own it, so none may be used after
    // cleanup().
    std::unique_ptr<platform::Preferences> m_prefs;
    QtMessageHandler m_previousHandler = nullptr;
};

void SecureAppStorageTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prefs
        = std::make_unique<platform::Preferences>(m_dir->filePath(QStringLiteral("prefs.json")));
    // The list outlives a single test. Lines left from the one before could satisfy or break the
    // checks of this one.
    capturedLines().clear();
    m_previousHandler = qInstallMessageHandler(captureMessages);
}

void SecureAppStorageTest::cleanup()
{
    // The handler goes back first, so messages written while the fixture is taken down reach the
    // usual output.
    qInstallMessageHandler(m_previousHandler);
    m_prefs.reset();
    m_dir.reset();
}

SecureAppStorage::StoreOpener SecureAppStorageTest::fileOpener() const
{
    // The opener gets its own copy of the path and so does not depend on the fixture object.
    const QString path = secretFile();
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame. This
    // body never suspends, so the path is read before the call returns; a co_await added ahead of
    // that use would require the lambda to outlive the task.
    return [path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
        co_return std::make_unique<FileSecretStore>(path);
    };
}

// Each call gives a new storage over the same secret file and the same preferences, so two calls
// in one test stand for two starts of the application.
std::unique_ptr<SecureAppStorage> SecureAppStorageTest::makeStorage()
{
    return std::make_unique<SecureAppStorage>(fileOpener(), m_prefs.get());
}

QString SecureAppStorageTest::secretValue(const char *key)
{
    FileSecretStore store(secretFile());
    return kiosktest::waitFor(store.read(QString::fromLatin1(key)))
        .value_or(QStringLiteral("<none>"));
}

void SecureAppStorageTest::fileStoreCreatesOwnerOnlyFileEvenWithOpenUmask()
{
    // With a umask of 0 the system removes no permission bits, so 0600 can only come from the
    // store itself. The umask belongs to the whole process and is put back before the checks,
    // because a failed QCOMPARE leaves the function at once.
    const mode_t previous = ::umask(0);
    FileSecretStore store(secretFile());
    kiosktest::waitFor(store.write(QStringLiteral("a"), QStringLiteral("1")));
    // The second write meets a file that already exists, so both creating and changing it are
    // covered.
    kiosktest::waitFor(store.write(QStringLiteral("b"), QStringLiteral("2")));
    ::umask(previous);
    QCOMPARE(modeOf(secretFile()), 0600);
    // Only the file itself is left: no temporary copies.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("secure.json*")}, QDir::Files),
        QStringList {QStringLiteral("secure.json")});
}

void SecureAppStorageTest::fileStoreTightensAFileOthersCouldRead()
{
    FileSecretStore store(secretFile());
    kiosktest::waitFor(store.write(QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(::chmod(QFile::encodeName(secretFile()).constData(), 0644) == 0);
    // A read is the only call between the chmod and the mode check, so reading alone has to bring
    // 0644 back to 0600.
    QCOMPARE(kiosktest::waitFor(store.read(QStringLiteral("a"))).value_or(QString()),
        QStringLiteral("1"));
    QCOMPARE(modeOf(secretFile()), 0600);
}

void SecureAppStorageTest::fileStoreSetsADamagedFileAsideBeforeWriting()
{
    QFile damaged(secretFile());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{not json");
    // Closing flushes the text to disk; the store opens the file by its path and must find all of
    // it.
    damaged.close();
    FileSecretStore store(secretFile());
    // A damaged file raises an error instead of reading as "no such key", so a caller can tell
    // lost content from an absent entry.
    QVERIFY_THROWS_EXCEPTION(
        SecureStorageError, kiosktest::waitFor(store.read(QStringLiteral("a"))));
    // The same store has to recover after the failed read: the write starts a new file, and the
    // old bytes are kept unchanged beside it with ".damaged" added to the name.
    kiosktest::waitFor(store.write(QStringLiteral("a"), QStringLiteral("1")));
    QFile aside(secretFile() + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("{not json"));
    QCOMPARE(kiosktest::waitFor(store.read(QStringLiteral("a"))).value_or(QString()),
        QStringLiteral("1"));
    QCOMPARE(modeOf(secretFile()), 0600);
}

void SecureAppStorageTest::fileStoreRoundTripsRemovesAndLists()
{
    FileSecretStore store(secretFile());
    // No file exists yet. That is an ordinary empty store, not an error.
    QVERIFY(!kiosktest::waitFor(store.read(QStringLiteral("missing"))));
    QVERIFY(kiosktest::waitFor(store.keys()).isEmpty());
    // The rupee sign and the quotes check that text outside ASCII and characters that need
    // escaping in JSON come back unchanged.
    kiosktest::waitFor(store.write(QStringLiteral("k1"), QStringLiteral("v1 ₹ \"quoted\"")));
    kiosktest::waitFor(store.write(QStringLiteral("k2"), QStringLiteral("v2")));
    QCOMPARE(
        *kiosktest::waitFor(store.read(QStringLiteral("k1"))), QStringLiteral("v1 ₹ \"quoted\""));
    QCOMPARE(kiosktest::waitFor(store.keys()), QStringList({"k1", "k2"}));
    kiosktest::waitFor(store.remove(QStringLiteral("k1")));
    // Removing an absent key has to end without an error; an exception out of waitFor would fail
    // the test.
    kiosktest::waitFor(store.remove(QStringLiteral("never-there")));
    QCOMPARE(kiosktest::waitFor(store.keys()), QStringList({"k2"}));
}

void SecureAppStorageTest::fileStoreCallsTakeTurnsAndTheSameValueIsNotWrittenAgain()
{
    // Calls started together, on two stores open on the same file (as at start-up), and one
    // store let go while its call waits for its turn: each call sees the ones asked before it,
    // and no change is lost.
    FileSecretStore first(secretFile());
    auto second = std::make_unique<FileSecretStore>(secretFile());
    auto a1 = first.write(QStringLiteral("a"), QStringLiteral("1"));
    auto b2 = second->write(QStringLiteral("b"), QStringLiteral("2"));
    // Asked after a=1 and before a=3, so the answer must be 1 even though the later write is
    // already queued when the result is collected.
    auto readA = first.read(QStringLiteral("a"));
    auto a3 = second->write(QStringLiteral("a"), QStringLiteral("3"));
    auto c4 = second->write(QStringLiteral("c"), QStringLiteral("4"));
    // The tasks a3 and c4 are still held here, so their results can be collected although their
    // store is gone.
    second.reset();
    // Asked last, so it has to list "c", which was written through the store that no longer
    // exists.
    auto listed = first.keys();
    kiosktest::waitFor(std::move(a1));
    kiosktest::waitFor(std::move(b2));
    QCOMPARE(kiosktest::waitFor(std::move(readA)).value_or(QString()), QStringLiteral("1"));
    kiosktest::waitFor(std::move(a3));
    kiosktest::waitFor(std::move(c4));
    QCOMPARE(kiosktest::waitFor(std::move(listed)), QStringList({"a", "b", "c"}));
    QCOMPARE(secretValue("a"), QStringLiteral("3"));
    QCOMPARE(secretValue("b"), QStringLiteral("2"));

    // The value the file holds is not written again (the file stays the same file); a new
    // value replaces it.
    const auto fileId = [this] {
        struct stat info = {};
        return ::stat(QFile::encodeName(secretFile()).constData(), &info) == 0 ? info.st_ino
                                                                               : ino_t(0);
    };
    const ino_t before = fileId();
    // Without this check, two failed stat calls would both give 0 and pass as "unchanged".
    QVERIFY(before != 0);
    kiosktest::waitFor(first.write(QStringLiteral("b"), QStringLiteral("2")));
    QCOMPARE(fileId(), before);
    kiosktest::waitFor(first.write(QStringLiteral("b"), QStringLiteral("5")));
    QVERIFY(fileId() != before);
    QCOMPARE(secretValue("b"), QStringLiteral("5"));
}

void SecureAppStorageTest::callsOnAStorageLetGoWhileItOpensEndQuietly()
{
    // Opening a new file writes the migration mark, which waits for the disk; the storage is
    // replaced meanwhile (as a test or a demo reset does). Its calls end without touching it.
    auto storage = makeStorage();
    // Tasks start running when they are called, and getAuthToken() initialises the storage by
    // itself, so the opening is already under way when the storage is let go.
    auto token = storage->getAuthToken();
    auto clearing = storage->clearAuthToken();
    storage.reset();
    // The reader ends with no token, while the call that changes something raises, so its caller
    // cannot take the token for cleared.
    QVERIFY(!kiosktest::waitFor(std::move(token)));
    QVERIFY_THROWS_EXCEPTION(SecureStorageError, kiosktest::waitFor(std::move(clearing)));
    // The mark still reaches the file although the storage that asked for it is gone.
    QCOMPARE(secretValue("migration_completed"), QStringLiteral("true"));
}

void SecureAppStorageTest::firstStartMigratesStoreInfoUnchangedAndScrubsThePreferencesCopy()
{
    const QString original = QString::fromUtf8(kSecretStoreInfo);
    QVERIFY(m_prefs->setString(QStringLiteral("store_info"), original));
    auto storage = makeStorage();
    kiosktest::waitFor(storage->initialize());
    QVERIFY(storage->isInitialized());

    // Compared as text, line breaks and spacing included, so a copy that was parsed and written
    // out again would fail.
    QCOMPARE(secretValue("secure_store_info"), original);
    QCOMPARE(secretValue("migration_completed"), QStringLiteral("true"));
    const Json stored = kiosktest::waitFor(storage->getStoreInfo());
    QCOMPARE(stored["branchId"].get<int>(), 7);

    const Json prefsCopy = parse(*m_prefs->getString(QStringLiteral("store_info")));
    // A key that names a secret takes its whole value with it, here even the harmless slug.
    // kioskSettings and device stay and lose only the entries that match.
    QVERIFY(!prefsCopy.contains("payment_gateways"));
    QVERIFY(!prefsCopy.contains("razorpay_settings"));
    QVERIFY(!prefsCopy["kioskSettings"].contains("admin_pin"));
    QVERIFY(prefsCopy["kioskSettings"].contains("payment_modes"));
    QVERIFY(!prefsCopy["device"].contains("accessToken"));
    QVERIFY(!prefsCopy["device"]["meta"].contains("api_key"));
    QCOMPARE(textOf(prefsCopy["tokenizer"]), QStringLiteral("keep"));
    QCOMPARE(textOf(prefsCopy["branchName"]), QStringLiteral("MG Road"));
}

void SecureAppStorageTest::secondStartMigratesNothing()
{
    QVERIFY(m_prefs->setString(QStringLiteral("store_info"), QStringLiteral(R"({"branchId": 1})")));
    // The unnamed storage lives until the end of this full statement, and so until waitFor has
    // returned.
    kiosktest::waitFor(makeStorage()->initialize());
    QVERIFY(m_prefs->setString(QStringLiteral("store_info"), QStringLiteral(R"({"branchId": 2})")));
    auto second = makeStorage();
    kiosktest::waitFor(second->initialize());
    // The preferences now say 2, but the first start moved 1 and set the mark, so 1 has to remain.
    QCOMPARE(kiosktest::waitFor(second->getStoreInfo())["branchId"].get<int>(), 1);
    QVERIFY(capturedLines().contains(
        QStringLiteral("[SecureAppStorage] Migration already completed - skipping")));
}

// Text that cannot be parsed has no keys to strip, so the entry goes altogether. A top level that
// is not a map is left as it is.
void SecureAppStorageTest::scrubHandlesPreferencesCopy_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("after");
    QTest::newRow("not JSON is removed") << "{oops" << false << "";
    QTest::newRow("a list stays") << R"([1,{"password":"x"}])" << true << R"([1,{"password":"x"}])";
    QTest::newRow("a number stays") << "42" << true << "42";
    // The double space and the 2.0 show that text without secrets is left alone and not written
    // out again in compact form.
    QTest::newRow("no secrets: text unchanged")
        << R"({"a": 1,  "b": [2.0]})" << true << R"({"a": 1,  "b": [2.0]})";
    // The key matches in spite of its capitals and although its value is empty. What remains is
    // written compactly.
    QTest::newRow("secrets removed") << R"({"a":1,"Razorpay_Settings":{}})" << true << R"({"a":1})";
}

void SecureAppStorageTest::scrubHandlesPreferencesCopy()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    QFETCH(QString, after);
    QVERIFY(m_prefs->setString(QStringLiteral("store_info"), stored));
    kiosktest::waitFor(makeStorage()->initialize());
    QCOMPARE(m_prefs->contains(QStringLiteral("store_info")), kept);
    if (kept)
        QCOMPARE(*m_prefs->getString(QStringLiteral("store_info")), after);
}

// A token already in secure storage wins over the one in preferences, unless it is empty, which
// counts as having none. An empty preferences token is dropped without making a secure entry.
void SecureAppStorageTest::scrubMovesTheAuthToken_data()
{
    QTest::addColumn<QString>("prefsToken"); // "<absent>": no entry
    QTest::addColumn<QString>("secureToken"); // "<none>": no entry
    QTest::addColumn<QString>("expectedSecure");
    QTest::newRow("moved") << "tok-1"
                           << "<none>"
                           << "tok-1";
    QTest::newRow("secure kept") << "tok-1"
                                 << "tok-0"
                                 << "tok-0";
    QTest::newRow("empty secure replaced") << "tok-1"
                                           << ""
                                           << "tok-1";
    QTest::newRow("empty prefs token not written") << ""
                                                   << "<none>"
                                                   << "<none>";
    QTest::newRow("no prefs token") << "<absent>"
                                    << "tok-0"
                                    << "tok-0";
}

void SecureAppStorageTest::scrubMovesTheAuthToken()
{
    QFETCH(QString, prefsToken);
    QFETCH(QString, secureToken);
    QFETCH(QString, expectedSecure);
    if (prefsToken != QLatin1String("<absent>"))
        QVERIFY(m_prefs->setString(QStringLiteral("auth_token"), prefsToken));
    if (secureToken != QLatin1String("<none>")) {
        FileSecretStore store(secretFile());
        kiosktest::waitFor(store.write(QStringLiteral("secure_auth_token"), secureToken));
    }
    kiosktest::waitFor(makeStorage()->initialize());
    // The preferences entry has to go in every row, also where its value was not taken over.
    QVERIFY(!m_prefs->contains(QStringLiteral("auth_token")));
    QCOMPARE(secretValue("secure_auth_token"), expectedSecure);
}

void SecureAppStorageTest::stripSecretsAtEveryDepth_data()
{
    QTest::addColumn<Json>("input");
    QTest::addColumn<Json>("expected");
    QTest::newRow("pin dropped, modes kept")
        << Json::parse(
               R"({"branchName": "b", "kioskSettings": {"admin_pin": "1", "payment_modes": []}})")
        << Json::parse(R"({"branchName": "b", "kioskSettings": {"payment_modes": []}})");
    QTest::newRow("accessToken in device")
        << Json::parse(R"({"device": {"id": 1, "accessToken": "t"}})")
        << Json::parse(R"({"device": {"id": 1}})");
    // Lists are searched too: the first element loses API_KEY but keeps its place, and the plain 3
    // stays.
    QTest::newRow("inside lists") << Json::parse(R"({"l": [{"API_KEY": 1, "x": 2}, 3]})")
                                  << Json::parse(R"({"l": [{"x": 2}, 3]})");
    // A gateway name is enough as part of a key, as in stripe_id and paytm_mid, and capitals do
    // not matter.
    QTest::newRow("gateway names anywhere") << Json::parse(
        R"({"a": {"stripe_id": 1, "PayPal": 2, "payu": 3, "paytm_mid": 4, "phonepe": 5, "ok": 6}})")
                                            << Json::parse(R"({"a": {"ok": 6}})");
    // When every key is dropped, the result is an empty map, not null.
    QTest::newRow("password words") << Json::parse(
        R"({"passwd": 1, "userPassword": 2, "privateKey": 3, "auth_token": 4, "authtoken": 5})")
                                    << Json::object();
    // These contain "token", "key" and "pin" inside longer words, so a plain substring search for
    // those words would wrongly drop them.
    QTest::newRow("harmless names stay")
        << Json::parse(R"({"tokenizer": 1, "keyboard": 2, "pinned": 3, "payment_modes": 4})")
        << Json::parse(R"({"tokenizer": 1, "keyboard": 2, "pinned": 3, "payment_modes": 4})");
    QTest::newRow("scalars unchanged") << Json(5) << Json(5);
}

void SecureAppStorageTest::stripSecretsAtEveryDepth()
{
    QFETCH(Json, input);
    QFETCH(Json, expected);
    const Json stripped = SecureAppStorage::_stripSecrets(input);
    QVERIFY2(stripped == expected, qPrintable(dump(stripped)));
    // The scalar row checks only _stripSecrets; storeInfoForPrefs is tried with maps alone.
    if (input.is_object())
        QVERIFY(SecureAppStorage::storeInfoForPrefs(input) == expected);
}

void SecureAppStorageTest::readersGiveEmptyMapsBeforeInitializeAndWritersRaise()
{
    auto storage = makeStorage();
    // Unlike getAuthToken(), these readers do not open the storage by themselves.
    QVERIFY(kiosktest::waitFor(storage->getStoreInfo()).empty());
    QVERIFY(kiosktest::waitFor(storage->getAppSettings()).empty());
    QVERIFY_THROWS_EXCEPTION(
        SecureStorageError, kiosktest::waitFor(storage->saveStoreInfo(Json::object())));
    QVERIFY_THROWS_EXCEPTION(
        SecureStorageError, kiosktest::waitFor(storage->saveAppSettings(Json::object())));
    // None of the four calls may have created the secret file.
    QVERIFY(!QFile::exists(secretFile()));
}

void SecureAppStorageTest::readersGiveEmptyMapsForBadContent_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("not JSON") << "{";
    QTest::newRow("a list") << "[1]";
    // Valid JSON, but not a map, so it counts as bad content just like the list.
    QTest::newRow("a text") << "\"x\"";
}

void SecureAppStorageTest::readersGiveEmptyMapsForBadContent()
{
    QFETCH(QString, text);
    auto storage = makeStorage();
    kiosktest::waitFor(storage->initialize());
    // The bad text is written through another store after the storage has opened, so the storage
    // has to take it from the file when asked.
    FileSecretStore store(secretFile());
    kiosktest::waitFor(store.write(QStringLiteral("secure_store_info"), text));
    kiosktest::waitFor(store.write(QStringLiteral("secure_app_settings"), text));
    QVERIFY(kiosktest::waitFor(storage->getStoreInfo()).empty());
    QVERIFY(kiosktest::waitFor(storage->getAppSettings()).empty());
}

void SecureAppStorageTest::appSettingsRoundTrip()
{
    auto storage = makeStorage();
    kiosktest::waitFor(storage->initialize());
    const Json settings
        = Json::parse(R"({"currencySymbol": "₹", "phoneVerification": 0, "roundingMethod": "up"})");
    kiosktest::waitFor(storage->saveAppSettings(settings));
    QVERIFY(kiosktest::waitFor(storage->getAppSettings()) == settings);
    kiosktest::waitFor(storage->saveStoreInfo(Json::parse(R"({"branchId": 3})")));
    QCOMPARE(kiosktest::waitFor(storage->getStoreInfo())["branchId"].get<int>(), 3);
}

void SecureAppStorageTest::emptyTokenReadsAsNone()
{
    FileSecretStore store(secretFile());
    kiosktest::waitFor(store.write(QStringLiteral("secure_auth_token"), QString()));
    auto storage = makeStorage();
    QVERIFY(!kiosktest::waitFor(storage->getAuthToken())); // initialises by itself
    QVERIFY(storage->isInitialized());
    // Changed from outside while the storage is open: the next call has to see "t" and not an
    // answer remembered from before.
    kiosktest::waitFor(store.write(QStringLiteral("secure_auth_token"), QStringLiteral("t")));
    QCOMPARE(*kiosktest::waitFor(storage->getAuthToken()), QStringLiteral("t"));
    kiosktest::waitFor(storage->clearAuthToken());
    QVERIFY(!kiosktest::waitFor(storage->getAuthToken()));
}

void SecureAppStorageTest::secondInitializeWaitsForTheFirst()
{
    int opened = 0;
    const QString path = secretFile();
    auto storage = std::make_unique<SecureAppStorage>(
        [&opened, path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
            ++opened;
            QTimer slow;
            slow.setSingleShot(true);
            // The 50 ms wait keeps the first opening suspended, so the second call arrives in the
            // middle of it.
            slow.start(50);
            co_await slow;
            co_return std::make_unique<FileSecretStore>(path);
        },
        m_prefs.get());
    bool secondSawInitialized = false;
    // Named lambdas: a coroutine lambda's captures must outlive its frame.
    auto second = [&]() -> QCoro::Task<void> {
        co_await storage->initialize();
        // Read as soon as the second call returns; it would be false if that call had not waited
        // for the opening.
        secondSawInitialized = storage->isInitialized();
    };
    auto both = [&]() -> QCoro::Task<void> {
        // Both tasks start here, before either is awaited, so the two calls overlap whatever the
        // order of the co_await lines.
        auto firstRun = storage->initialize();
        auto secondRun = second();
        co_await firstRun;
        co_await secondRun;
    };
    kiosktest::waitFor(both());
    QCOMPARE(opened, 1);
    QVERIFY(secondSawInitialized);
}

void SecureAppStorageTest::failingStorageNeverStopsInitializeAndWritersRaise()
{
    QVERIFY(m_prefs->setString(
        QStringLiteral("store_info"), QStringLiteral(R"({"a": 1, "api_key": "k"})")));
    QVERIFY(m_prefs->setString(QStringLiteral("auth_token"), QStringLiteral("t")));
    SecureAppStorage storage(
        []() -> QCoro::Task<std::unique_ptr<SecretStore>> {
            co_return std::make_unique<FailingStore>();
        },
        m_prefs.get());
    kiosktest::waitFor(storage.initialize());
    // A store that fails still leaves the storage initialised. Afterwards readers give empty
    // results and writers raise.
    QVERIFY(storage.isInitialized());
    QVERIFY(capturedLines().contains(
        QStringLiteral("[SecureAppStorage] Could not list existing keys: storage unavailable")));
    QVERIFY(capturedLines().contains(
        QStringLiteral("[SecureAppStorage] Migration error: storage unavailable")));
    // The preferences copy is still scrubbed before the token step fails.
    QCOMPARE(*m_prefs->getString(QStringLiteral("store_info")), QStringLiteral(R"({"a":1})"));
    QVERIFY(kiosktest::waitFor(storage.getStoreInfo()).empty());
    QVERIFY(!kiosktest::waitFor(storage.getAuthToken()));
    QVERIFY_THROWS_EXCEPTION(
        SecureStorageError, kiosktest::waitFor(storage.saveStoreInfo(Json::object())));
}

void SecureAppStorageTest::noSecretReachesTheDiagnosticOutput()
{
    QVERIFY(m_prefs->setString(QStringLiteral("store_info"), QString::fromUtf8(kSecretStoreInfo)));
    QVERIFY(m_prefs->setString(QStringLiteral("auth_token"), QStringLiteral("auth-secret-5")));
    auto storage = makeStorage();
    kiosktest::waitFor(storage->initialize());
    kiosktest::waitFor(storage->saveAppSettings(Json::parse(R"({"companyEmail": "x"})")));
    kiosktest::waitFor(storage->getStoreInfo());
    // With no lines captured, the loop below would pass without checking anything.
    QVERIFY(!capturedLines().isEmpty());
    for (const QString &line : capturedLines()) {
        for (const char *secret :
            {"9911", "gw-secret-1", "rzp-key-2", "dev-token-3", "api-key-4", "auth-secret-5"})
            QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(SecureAppStorageTest)
#include "tst_secure_app_storage.moc"
