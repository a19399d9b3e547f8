#pragma once

#include "corvantakiosk/storage/secret_store.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <chrono>

// Secrets in the session's Secret Service (the desktop keyring), one entry per key under a
// service name. The Secret Service cannot list entries, so keys() probes the names this kiosk
// uses (`knownKeys`). Every call has a deadline.
class KeychainSecretStore : public SecretStore
{
public:
    KeychainSecretStore(QString service, QStringList knownKeys,
        std::chrono::milliseconds deadline = std::chrono::seconds(10));

    QString backendName() const override { return QStringLiteral("keychain"); }
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QStringList> keys() override;

    // True when the Secret Service answers (a read of a probe entry finds it or reports it
    // missing) within the deadline.
    static QCoro::Task<bool> isAvailable(
        QString service, std::chrono::milliseconds deadline = std::chrono::seconds(5));

private:
    QString m_service;
    QStringList m_knownKeys;
    std::chrono::milliseconds m_deadline;
};
