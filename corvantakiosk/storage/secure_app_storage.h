#pragma once

#include "corvantakiosk/storage/secret_store.h"

#include "core_package/json/json_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPromise>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Preferences;
}

// Keeps the kiosk's sensitive data in secure storage instead of the preferences store: the store
// record, the app settings that the back-office supplies and the authentication token. Its first
// initialisation moves what older installations left in the preferences store and removes
// secret-looking values from the preferences copy of the store record (at every start).
//
// One process-wide object, reached through instance(). Everything but the static helpers is
// asynchronous and runs on the event loop.
class SecureAppStorage : public QObject
{
    Q_OBJECT
public:
    using Json = core::json::Json;
    // Opens the platform secure storage; by default the backend chosen at run time
    // (see openDefaultSecretStore in secret_store_factory.h).
    using StoreOpener = std::function<QCoro::Task<std::unique_ptr<SecretStore>>()>;

    // Secure-storage keys.
    static constexpr const char *kStoreInfoKey = "secure_store_info";
    static constexpr const char *kAppSettingsKey = "secure_app_settings";
    static constexpr const char *kAuthTokenKey = "secure_auth_token";
    static constexpr const char *kMigrationKey = "migration_completed";
    // The one printer record (JSON text) of installations before the printer box.
    static constexpr const char *kSavedPrinterKey = "saved_printer";
    // Preferences keys of older installations.
    static constexpr const char *kPrefsStoreInfoKey = "store_info";
    static constexpr const char *kPrefsAuthTokenKey = "auth_token";

    // `preferences` null: the process-wide preferences store.
    explicit SecureAppStorage(StoreOpener opener = {}, platform::Preferences *preferences = nullptr,
        QObject *parent = nullptr);
    ~SecureAppStorage() override;

    static SecureAppStorage &instance();
    // Tests and tools: replace the process-wide object (null: a fresh default one on next use).
    static void replaceInstance(std::unique_ptr<SecureAppStorage> storage);

    // Once per process: binds the storage, runs the migration and the scrub. A call made while
    // a first one runs waits for it and binds nothing again; later calls return at once.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    QString backendName() const;

    // Readers never raise: a missing entry, a storage error, text that is not JSON or JSON
    // that is not a map give an empty map, reported on the console. They need initialize().
    QCoro::Task<Json> getStoreInfo();
    QCoro::Task<Json> getAppSettings();
    // Writers report and raise SecureStorageError (also before initialize()).
    QCoro::Task<void> saveStoreInfo(Json map);
    QCoro::Task<void> saveAppSettings(Json map);

    // These two initialise first. The token: none when missing or empty.
    QCoro::Task<std::optional<QString>> getAuthToken();
    QCoro::Task<void> clearAuthToken();
    // The earlier installations' printer entry, none when absent; both initialise first and
    // raise SecureStorageError when the storage fails.
    QCoro::Task<std::optional<QString>> readSavedPrinter();
    QCoro::Task<void> removeSavedPrinter();

    // A copy of a store-record map without its secrets (_stripSecrets).
    static Json storeInfoForPrefs(const Json &map);
    // Drops, at every depth, entries whose key is "payment_gateways" or "admin_pin" or
    // matches the secret-name pattern; lists are walked; other values are returned unchanged.
    static Json _stripSecrets(const Json &value);
    static const QRegularExpression &_secretNamePattern();

signals:
    void initializeFinished();

private:
    QCoro::Task<void> _migrateFromPreferences();
    QCoro::Task<void> _scrubSecretsFromPreferences();
    QCoro::Task<Json> readMap(const char *key, const char *what, const char *noneMessage);
    QCoro::Task<void> writeMap(const char *key, Json map, const char *what);
    platform::Preferences &preferences() const;

    StoreOpener m_opener;
    platform::Preferences *m_preferences = nullptr;
    std::unique_ptr<SecretStore> _secureStorage;
    bool m_initialized = false;
    bool m_initializing = false;
    // Ends when the running initialize ends, or when the storage is let go during it.
    std::unique_ptr<QPromise<void>> m_opening;
};
