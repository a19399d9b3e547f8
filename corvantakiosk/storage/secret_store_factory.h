#pragma once

#include "corvantakiosk/storage/secret_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

// Which secure storage backs the kiosk's secrets. Chosen at start-up: the environment variable
// KIOSK_SECURE_STORAGE, else the installation setting "secure_storage_backend", each "auto",
// "keychain" or "file". With "auto" the session's Secret Service is used when it answers, and
// the owner-only file in the application-support folder otherwise (headless kiosks).
enum class SecretBackendChoice { automatic, keychain, file };

SecretBackendChoice configuredSecretBackend();
// "<application-support>/secure_storage.json".
QString defaultSecretFilePath();
// Opens the configured backend. `knownKeys`: the names the keychain backend lists.
QCoro::Task<std::unique_ptr<SecretStore>> openDefaultSecretStore(QStringList knownKeys);
