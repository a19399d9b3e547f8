#pragma once

#include "corvantakiosk/storage/secret_store.h"

#include "core_package/json/json_value.h"

#include <QString>

// Secrets for headless kiosks, where no Secret Service runs: one JSON file readable and
// writable by the kiosk's own user only (mode 0600). Every change writes a new file created
// with that mode and renames it over the old one, so the file is never readable by others,
// not even for a moment, and a crash leaves the old file or the new one. A file found with
// wider permissions is rewritten owner-only at once. A damaged file is set aside as
// "<file>.damaged" before the next write, never overwritten.
class FileSecretStore : public SecretStore
{
public:
    explicit FileSecretStore(QString filePath);

    QString backendName() const override { return QStringLiteral("file"); }
    QString filePath() const { return m_filePath; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QStringList> keys() override;

private:
    // The entries on disk; an empty map when there is no file. Raises SecureStorageError when
    // the file cannot be read or is damaged.
    core::json::Json load() const;
    void store(const core::json::Json &entries) const;
    void setAsideDamagedFile() const;

    QString m_filePath;
};
