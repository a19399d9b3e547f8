/*
 * Keeps secrets in the Secret Service. A request becomes a QtKeychain job that is awaited with a
 * deadline, and its error code is then turned into a value, an exception or, for the availability
 * check, a yes or no.
 */
#include "corvantakiosk/storage/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Runs a job to its end within the deadline. A job that outlives its deadline is handed back
// to QtKeychain to delete itself when it ends, so no late answer reaches freed memory.
template<class JobType>
QCoro::Task<QKeychain::Error> runJob(
    std::unique_ptr<JobType> &job, std::chrono::milliseconds deadline, QString *errorText)
{
    // QtKeychain jobs delete themselves after finishing by default; that is off here, because the
    // caller's unique_ptr owns the job and still reads the result from it.
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await qCoro(job.get(), &QKeychain::Job::finished, deadline);
    if (!finished) {
        job->setAutoDelete(true);
        // The caller's pointer is null from here on, so after an error the caller must not use the
        // job.
        job.release();
        *errorText = QStringLiteral("the Secret Service did not answer in time");
        co_return QKeychain::OtherError;
    }
    *errorText = job->errorString();
    co_return job->error();
}

[[noreturn]] void fail(const char *operation, const QString &key, const QString &error)
{
    throw SecureStorageError(QStringLiteral("Secret Service %1 of %2 failed: %3")
                                 .arg(QString::fromLatin1(operation), key, error)
                                 .toStdString());
}

} // namespace

KeychainSecretStore::KeychainSecretStore(
    QString service, QStringList knownKeys, std::chrono::milliseconds deadline)
    : m_service(std::move(service))
    , m_knownKeys(std::move(knownKeys))
    , m_deadline(deadline)
{ }

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    QString errorText;
    const QKeychain::Error error = co_await runJob(job, m_deadline, &errorText);
    // An absent entry is an ordinary answer here; a timeout arrives as OtherError and raises.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        fail("read", key, errorText);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    QString errorText;
    const QKeychain::Error error = co_await runJob(job, m_deadline, &errorText);
    if (error != QKeychain::NoError)
        fail("write", key, errorText);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    QString errorText;
    const QKeychain::Error error = co_await runJob(job, m_deadline, &errorText);
    // Removing an entry that is not there succeeds, so the call can be repeated.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        fail("delete", key, errorText);
}

QCoro::Task<QStringList> KeychainSecretStore::keys()
{
    QStringList present;
    // The keys are asked for one by one, each with its own deadline: five keys at 2 seconds can
    // take 10. Entries outside the known keys are not listed, and a failing read ends the listing
    // with its error.
    for (const QString &key : m_knownKeys) {
        if (co_await read(key))
            present.append(key);
    }
    co_return present;
}

QCoro::Task<bool> KeychainSecretStore::isAvailable(
    QString service, std::chrono::milliseconds deadline)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
    job->setKey(QStringLiteral("__availability_probe__"));
    QString errorText;
    const QKeychain::Error error = co_await runJob(job, deadline, &errorText);
    // EntryNotFound counts as available, since the service had to answer to say so.
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
