/*
 * Picks the backend for the kiosk's secrets and opens it. A setting text becomes a choice, an
 * automatic choice is settled by probing the Secret Service, and the new store is handed to the
 * caller, who owns it. An explicit choice skips the probe.
 */
#include "corvantakiosk/storage/secret_store_factory.h"

#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/keychain_secret_store.h"
#include "corvantakiosk/storage/records_diag.h"

#include "platform/folders/app_folders.h"

#include <QDir>
#include <QHash>

namespace {

// Case and surrounding spaces are ignored, so " File " selects the file. Other text, a misspelling
// or nothing at all included, means automatic.
SecretBackendChoice parseChoice(const QString &text)
{
    const QString choice = text.trimmed().toLower();
    if (choice == QLatin1String("keychain"))
        return SecretBackendChoice::keychain;
    if (choice == QLatin1String("file"))
        return SecretBackendChoice::file;
    return SecretBackendChoice::automatic;
}

} // namespace

SecretBackendChoice configuredSecretBackend()
{
    const QString fromEnvironment = qEnvironmentVariable("KIOSK_SECURE_STORAGE");
    // A variable that is set but not recognised still wins: it gives automatic, and the
    // installation setting is not consulted.
    if (!fromEnvironment.isEmpty())
        return parseChoice(fromEnvironment);
    return parseChoice(InstallationSettings::current().secureStorageBackend);
}

QString defaultSecretFilePath()
{
    return QDir(platform::AppFolders::applicationSupport())
        .filePath(QStringLiteral("secure_storage.json"));
}

QCoro::Task<std::unique_ptr<SecretStore>> openDefaultSecretStore(QStringList knownKeys)
{
    const QString service = InstallationSettings::current().keychainService;
    SecretBackendChoice choice = configuredSecretBackend();
    if (choice == SecretBackendChoice::automatic) {
        // One answer per process: the store record and the local store's key, opened one after
        // the other at start-up, land in the same backend, and the session is asked once.
        static QHash<QString, bool> reachableServices;
        bool reachable = false;
        if (const auto known = reachableServices.constFind(service);
            known != reachableServices.cend()) {
            reachable = *known;
        } else {
            reachable = co_await KeychainSecretStore::isAvailable(service);
            // A negative answer is remembered too, so a keyring that starts later is not picked up
            // by automatic choices before the next process start.
            reachableServices.insert(service, reachable);
            if (!reachable)
                recordsDiag(QStringLiteral("[SecureStorage] No Secret Service in this session - "
                                           "using the owner-only file"));
        }
        choice = reachable ? SecretBackendChoice::keychain : SecretBackendChoice::file;
    }
    if (choice == SecretBackendChoice::keychain)
        co_return std::make_unique<KeychainSecretStore>(service, knownKeys);
    co_return std::make_unique<FileSecretStore>(defaultSecretFilePath());
}
