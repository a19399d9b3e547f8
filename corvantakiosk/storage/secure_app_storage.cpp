/*
 * Keeps the store record, the app settings and the auth token behind one process-wide object that
 * binds a SecretStore during its initialisation. That run opens the store, copies over what the
 * preferences still hold and then strips secrets from them; overlapping calls share it. Maps go
 * through readMap() and writeMap(), which turn a failure into an empty map or a reported
 * exception, while the token and printer calls start the initialisation themselves. Since the
 * object can be replaced while a coroutine waits, the coroutines that go on using members hold a
 * QPointer and stop once it is cleared.
 */
#include "corvantakiosk/storage/secure_app_storage.h"

#include "corvantakiosk/storage/records_diag.h"
#include "corvantakiosk/storage/secret_redaction.h"
#include "corvantakiosk/storage/secret_store_factory.h"

#include "core_package/json/json_cast.h"
#include "platform/prefs/preferences.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFuture>
#include <QPointer>
#include <QPromise>

using namespace core::json;

namespace {

// Returned by reference, so that instance() can fill the holder on demand and replaceInstance()
// can swap or empty it.
std::unique_ptr<SecureAppStorage> &processInstance()
{
    static std::unique_ptr<SecureAppStorage> storage;
    return storage;
}

// Names only, for console lines: a map with "a" and "b" gives "[a, b]", an empty one "[]". The
// values must stay out of this text because they may be secret.
QString keyList(const Json &map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.append(toQString(it.key()));
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

SecureAppStorage::SecureAppStorage(
    StoreOpener opener, platform::Preferences *preferences, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
    , m_preferences(preferences)
{
    // The keychain backend can list only names it is given, so a new secure-storage key has to be
    // added here as well or keys() will not show it.
    if (!m_opener) {
        m_opener = [] {
            return openDefaultSecretStore({QString::fromLatin1(kStoreInfoKey),
                QString::fromLatin1(kAppSettingsKey), QString::fromLatin1(kAuthTokenKey),
                QString::fromLatin1(kMigrationKey), QString::fromLatin1(kSavedPrinterKey)});
        };
    }
}

// Destroying m_opening in the middle of a run cancels and finishes its future, which releases the
// callers that wait in initialize().
SecureAppStorage::~SecureAppStorage() = default;

SecureAppStorage &SecureAppStorage::instance()
{
    auto &storage = processInstance();
    if (!storage)
        storage = std::make_unique<SecureAppStorage>();
    return *storage;
}

// The old object is destroyed here, possibly while its initialize() is suspended; that run then
// finds its QPointer empty and ends. References obtained earlier from instance() dangle
// afterwards.
void SecureAppStorage::replaceInstance(std::unique_ptr<SecureAppStorage> storage)
{
    processInstance() = std::move(storage);
}

// Looked up at each call instead of being stored. A store passed to the constructor is not owned
// and has to outlive this object.
platform::Preferences &SecureAppStorage::preferences() const
{
    return m_preferences ? *m_preferences : platform::Preferences::instance();
}

// Empty until initialize() has bound a store, and still empty after a failed opening.
QString SecureAppStorage::backendName() const
{
    return _secureStorage ? _secureStorage->backendName() : QString();
}

// A failed opening is reported, not raised, so callers that need the store have to check for it
// after the wait. A run passes through three waits, and members may be touched after one of them
// only while `self` still points to the object.
QCoro::Task<void> SecureAppStorage::initialize()
{
    if (m_initialized)
        co_return;
    if (m_initializing) {
        // A second caller waits for the first run instead of binding the storage again; the
        // run's end is also reached when the storage is let go before it finished.
        QFuture<void> opened = m_opening->future();
        co_await opened;
        co_return;
    }
    m_initializing = true;
    // Each run gets a fresh promise, because a finished one cannot be used again when a later call
    // retries after a failure.
    m_opening = std::make_unique<QPromise<void>>();
    m_opening->start();
    QPointer<SecureAppStorage> self(this);
    try {
        auto store = co_await m_opener();
        if (!self)
            co_return;
        // Bound before the migration, because the steps below read and write through this member.
        // Readers that look only at the store can therefore already reach it while those steps
        // run.
        _secureStorage = std::move(store);
        recordsDiag(QStringLiteral("[SecureAppStorage] Using the %1 backend")
                        .arg(_secureStorage->backendName()));
        // The copy comes before the scrub, since the scrub takes out of the preferences the values
        // that the copy has to carry over.
        co_await _migrateFromPreferences();
        if (!self)
            co_return;
        co_await _scrubSecretsFromPreferences();
        if (!self)
            co_return;
        // Set last, so true means that both steps have run. They report their own errors, so a
        // failure inside them does not keep the flag from being set.
        m_initialized = true;
    } catch (const std::exception &error) {
        // Opening the storage failed: nothing is bound; readers report and give empty maps,
        // writers raise, and a later call tries again.
        if (!self)
            co_return;
        recordsDiag(QStringLiteral("[SecureAppStorage] Could not open secure storage: ")
            + errorText(error));
    }
    // Cleared before the waiters are released: one that calls again after a failed opening starts
    // a new run instead of joining the finished one. Waiters hold their own QFuture, so the
    // promise can be dropped right after it finishes.
    m_initializing = false;
    m_opening->finish();
    m_opening.reset();
    // Also sent after a failed opening; isInitialized() tells the two outcomes apart.
    emit initializeFinished();
}

QCoro::Task<void> SecureAppStorage::_migrateFromPreferences()
{
    // The storage may be let go (replaced) while a step waits; the steps after it are skipped.
    QPointer<SecureAppStorage> self(this);
    // The listing serves the console output alone, so its failure has its own handler and does not
    // stop the migration below.
    try {
        const QStringList keys = co_await _secureStorage->keys();
        recordsDiag(QStringLiteral("[SecureAppStorage] Existing keys (%1): %2")
                        .arg(keys.size())
                        .arg(keys.join(QStringLiteral(", "))));
    } catch (const std::exception &error) {
        recordsDiag(
            QStringLiteral("[SecureAppStorage] Could not list existing keys: ") + errorText(error));
    }

    if (!self)
        co_return;
    try {
        const auto done = co_await _secureStorage->read(QString::fromLatin1(kMigrationKey));
        if (!self)
            co_return;
        // The marker makes this a one-time copy; without it, an old preferences record would
        // overwrite the newer secure one at every start.
        if (done == QLatin1String("true")) {
            recordsDiag(
                QStringLiteral("[SecureAppStorage] Migration already completed - skipping"));
            co_return;
        }
        const QString storeInfo
            = preferences().getString(QString::fromLatin1(kPrefsStoreInfoKey)).value_or(QString());
        if (!storeInfo.isEmpty()) {
            recordsDiag(QStringLiteral("[SecureAppStorage] Migrating store info (%1 chars)...")
                            .arg(storeInfo.size()));
            co_await _secureStorage->write(QString::fromLatin1(kStoreInfoKey), storeInfo);
            if (!self)
                co_return;
        } else {
            recordsDiag(
                QStringLiteral("[SecureAppStorage] No store info in the preferences to migrate"));
        }
        // Written after the record, so a failed write jumps to the handler with no marker set and
        // the next initialisation tries again. It is also written when there was nothing to move.
        co_await _secureStorage->write(QString::fromLatin1(kMigrationKey), QStringLiteral("true"));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[SecureAppStorage] Migration error: ") + errorText(error));
    }
}

QCoro::Task<void> SecureAppStorage::_scrubSecretsFromPreferences()
{
    QPointer<SecureAppStorage> self(this);
    try {
        platform::Preferences &prefs = preferences();
        const QString storeKey = QString::fromLatin1(kPrefsStoreInfoKey);
        const QString storeInfo = prefs.getString(storeKey).value_or(QString());
        if (!storeInfo.isEmpty()) {
            const auto decoded = tryParse(storeInfo);
            if (!decoded) {
                // Text that cannot be parsed cannot be searched for secret names either, so the
                // whole entry goes.
                if (!prefs.remove(storeKey))
                    throw SecureStorageError("the preferences could not be written");
                recordsDiag(QStringLiteral(
                    "[SecureAppStorage] Removed a preferences store info that was not JSON"));
            } else if (decoded->is_object()) {
                const Json stripped = storeInfoForPrefs(*decoded);
                const QString strippedText = dump(stripped);
                // Stripping a stripped record changes nothing, so from the second start on the
                // texts are equal and the preferences are not written again.
                if (strippedText != dump(*decoded)) {
                    if (!prefs.setString(storeKey, strippedText))
                        throw SecureStorageError("the preferences could not be written");
                    recordsDiag(QStringLiteral("[SecureAppStorage] Removed keys and secrets from "
                                               "the preferences copy of the store info"));
                }
            }
        }

        const QString tokenKey = QString::fromLatin1(kPrefsAuthTokenKey);
        if (prefs.contains(tokenKey)) {
            const QString token = prefs.getString(tokenKey).value_or(QString());
            const auto secureToken
                = co_await _secureStorage->read(QString::fromLatin1(kAuthTokenKey));
            if (!self)
                co_return;
            // A token already in secure storage wins; the preferences copy is used only to fill a
            // gap.
            if ((!secureToken || secureToken->isEmpty()) && !token.isEmpty()) {
                co_await _secureStorage->write(QString::fromLatin1(kAuthTokenKey), token);
                if (!self)
                    co_return;
            }
            // Reached only when the read and any write before it succeeded. A failure raises past
            // this removal, so the preferences keep the token for the next start.
            if (!prefs.remove(tokenKey))
                throw SecureStorageError("the preferences could not be written");
            recordsDiag(QStringLiteral("[SecureAppStorage] Auth token moved to secure storage"));
        }
    } catch (const std::exception &error) {
        recordsDiag(
            QStringLiteral("[SecureAppStorage] Scrub of the preferences failed (not fatal): ")
            + errorText(error));
    }
}

// After the wait it uses just its arguments and locals, no members. The character pointers are
// kept across that wait, so they must point to literals or other lasting text. `noneMessage` may
// be null, which makes a missing entry silent.
QCoro::Task<Json> SecureAppStorage::readMap(
    const char *key, const char *what, const char *noneMessage)
{
    try {
        if (!_secureStorage)
            throw SecureStorageError("secure storage is not initialised");
        const auto text = co_await _secureStorage->read(QString::fromLatin1(key));
        if (!text || text->isEmpty()) {
            if (noneMessage)
                recordsDiag(QString::fromUtf8(noneMessage));
            co_return Json::object();
        }
        Json map = parse(*text);
        if (!map.is_object())
            throw JsonTypeError(QString::fromLatin1(key), QStringLiteral("map"), kindName(map));
        co_return map;
    } catch (const std::exception &error) {
        // Both texts go into one arg() call, so a "%1" inside an error message is not taken for a
        // placeholder.
        recordsDiag(QStringLiteral("[SecureAppStorage] Error reading %1: %2")
                        .arg(QString::fromLatin1(what), errorText(error)));
    }
    co_return Json::object();
}

// The exception is reported and passed on, so the success lines in the callers are printed only
// after the write went through.
QCoro::Task<void> SecureAppStorage::writeMap(const char *key, Json map, const char *what)
{
    try {
        if (!_secureStorage)
            throw SecureStorageError("secure storage is not initialised");
        co_await _secureStorage->write(QString::fromLatin1(key), dump(map));
    } catch (const std::exception &error) {
        recordsDiag(QStringLiteral("[SecureAppStorage] Error saving %1: %2")
                        .arg(QString::fromLatin1(what), errorText(error)));
        throw;
    }
}

QCoro::Task<Json> SecureAppStorage::getStoreInfo()
{
    co_return co_await readMap(kStoreInfoKey, "store info", nullptr);
}

QCoro::Task<void> SecureAppStorage::saveStoreInfo(Json map)
{
    co_await writeMap(kStoreInfoKey, std::move(map), "store info");
    recordsDiag(QStringLiteral("[SecureAppStorage] Store info saved securely"));
}

QCoro::Task<Json> SecureAppStorage::getAppSettings()
{
    const Json settings = co_await readMap(
        kAppSettingsKey, "app settings", "[SecureAppStorage] No app settings found");
    if (!settings.empty())
        recordsDiag(QStringLiteral("[SecureAppStorage] App settings loaded: ") + keyList(settings));
    co_return settings;
}

QCoro::Task<void> SecureAppStorage::saveAppSettings(Json map)
{
    // Taken before the map is moved into writeMap(), which leaves nothing dependable to list
    // afterwards.
    const QString keys = keyList(map);
    co_await writeMap(kAppSettingsKey, std::move(map), "app settings");
    recordsDiag(QStringLiteral("[SecureAppStorage] App settings saved securely"));
    recordsDiag(QStringLiteral("[SecureAppStorage] Settings saved: ") + keys);
}

QCoro::Task<std::optional<QString>> SecureAppStorage::getAuthToken()
{
    QPointer<SecureAppStorage> self(this);
    co_await initialize();
    // Let go (replaced) while it was being opened: nothing to read any more.
    if (!self)
        co_return std::nullopt;
    try {
        // initialize() does not raise when the opening fails, so an unbound store shows up here.
        // The local handler turns it into "no token", so a caller cannot tell a storage failure
        // from a missing token.
        if (!_secureStorage)
            throw SecureStorageError("secure storage is not initialised");
        const auto token = co_await _secureStorage->read(QString::fromLatin1(kAuthTokenKey));
        if (!token || token->isEmpty())
            co_return std::nullopt;
        co_return token;
    } catch (const std::exception &error) {
        recordsDiag(
            QStringLiteral("[SecureAppStorage] Error reading the auth token: ") + errorText(error));
    }
    co_return std::nullopt;
}

// Unlike getAuthToken(), this raises when the storage fails, so a caller never takes a token that
// is still there for a removed one.
QCoro::Task<void> SecureAppStorage::clearAuthToken()
{
    QPointer<SecureAppStorage> self(this);
    co_await initialize();
    if (!self)
        throw SecureStorageError("secure storage was closed while it was being opened");
    if (!_secureStorage)
        throw SecureStorageError("secure storage is not initialised");
    co_await _secureStorage->remove(QString::fromLatin1(kAuthTokenKey));
}

QCoro::Task<std::optional<QString>> SecureAppStorage::readSavedPrinter()
{
    QPointer<SecureAppStorage> self(this);
    co_await initialize();
    if (!self)
        throw SecureStorageError("secure storage was closed while it was being opened");
    if (!_secureStorage)
        throw SecureStorageError("secure storage is not initialised");
    // The text is returned as stored: an empty entry comes back as empty text, not as none, and
    // its JSON is not checked here.
    co_return co_await _secureStorage->read(QString::fromLatin1(kSavedPrinterKey));
}

QCoro::Task<void> SecureAppStorage::removeSavedPrinter()
{
    QPointer<SecureAppStorage> self(this);
    co_await initialize();
    if (!self)
        throw SecureStorageError("secure storage was closed while it was being opened");
    if (!_secureStorage)
        throw SecureStorageError("secure storage is not initialised");
    co_await _secureStorage->remove(QString::fromLatin1(kSavedPrinterKey));
}

// The result is a map whatever comes in: a list, text or null gives an empty one.
Json SecureAppStorage::storeInfoForPrefs(const Json &map)
{
    Json stripped = _stripSecrets(map);
    return stripped.is_object() ? stripped : Json::object();
}

// Entries are left out altogether, not masked as in diagnostics. For example {"name": "A",
// "api_key": "x"} becomes {"name": "A"}.
Json SecureAppStorage::_stripSecrets(const Json &value)
{
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = toQString(it.key());
            // The two fixed keys must match exactly, including case, while the pattern finds its
            // words anywhere in a key and in any case. A dropped key takes everything below it
            // along.
            if (key == QLatin1String("payment_gateways") || key == QLatin1String("admin_pin")
                || _secretNamePattern().match(key).hasMatch())
                continue;
            copy[it.key()] = _stripSecrets(it.value());
        }
        return copy;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json &element : value)
            copy.push_back(_stripSecrets(element));
        return copy;
    }
    return value;
}

const QRegularExpression &SecureAppStorage::_secretNamePattern()
{
    return secretNamePattern();
}
