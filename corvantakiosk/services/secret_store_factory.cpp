/*
 * Chooses and opens the store for secrets: the keychain, or a JSON file in the application support
 * folder. The environment variable goes before the installation setting, and only the automatic
 * choice tests whether the keychain can be reached.
 */
#include "corvantakiosk/services/secret_store_factory.h"

#include "corvantakiosk/core/config/installation_settings.h"
#include "corvantakiosk/services/file_secret_store.h"
#include "corvantakiosk/services/keychain_secret_store.h"
#include "corvantakiosk/services/records_diag.h"

#include "platform/folders/app_folders.h"

#include <QDir>

namespace {

// Case and surrounding blanks do not matter: " Keychain " selects the keychain. Any other text, a
// misspelling included, means automatic and raises no error.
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
    // A variable holding only blanks is not empty: it counts as automatic and hides the
    // installation setting.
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
    // An explicit choice skips this test, so "keychain" does not fall back to the file here.
    if (choice == SecretBackendChoice::automatic) {
        const bool reachable = co_await KeychainSecretStore::isAvailable(service);
        choice = reachable ? SecretBackendChoice::keychain : SecretBackendChoice::file;
        if (!reachable)
            recordsDiag(QStringLiteral(
                "[SecureStorage] No Secret Service in this session - using the owner-only file"));
    }
    if (choice == SecretBackendChoice::keychain)
        co_return std::make_unique<KeychainSecretStore>(service, knownKeys);
    co_return std::make_unique<FileSecretStore>(defaultSecretFilePath());
}
