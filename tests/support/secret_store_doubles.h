#pragma once

#include "corvantakiosk/storage/secret_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Secure storage that stands in for a keyring the tests cannot reach.
namespace kiosktest {

// Reads nothing and refuses every write, as a locked keyring does.
class ReadOnlyStore : public SecretStore
{
public:
    QString backendName() const override { return QStringLiteral("read-only"); }
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override
    {
        throw SecureStorageError("keyring is locked");
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<QStringList> keys() override { co_return {}; }
};

// Fails every call, as a locked or missing keyring does.
class FailingStore : public SecretStore
{
public:
    QString backendName() const override { return QStringLiteral("failing"); }
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw SecureStorageError("storage unavailable");
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override
    {
        throw SecureStorageError("storage unavailable");
        co_return;
    }
    QCoro::Task<void> remove(QString) override
    {
        throw SecureStorageError("storage unavailable");
        co_return;
    }
    QCoro::Task<QStringList> keys() override
    {
        throw SecureStorageError("storage unavailable");
        co_return {};
    }
};

} // namespace kiosktest
