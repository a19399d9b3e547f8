#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The platform's storage failed (not reachable, refused, timed out, could not write).
class SecureStorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where the kiosk's secrets live: text values under text keys. Two backends: the session's
// Secret Service (KeychainSecretStore) and an owner-only file for headless kiosks
// (FileSecretStore). Values are never logged by either.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual QString backendName() const = 0;
    // None when the key holds nothing. Raises SecureStorageError when the storage fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
    // The keys that hold a value.
    virtual QCoro::Task<QStringList> keys() = 0;
};
