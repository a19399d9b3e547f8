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
//
// The calls on one file take turns in the order they were made, across every store open on
// it, so that each sees the changes asked for before it; the write itself (which waits for the
// disk) runs on a pool thread while the event loop goes on. A value the file already holds is
// not written again.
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
    QString m_filePath;
};
