/*
 * Keeps secrets as texts in one JSON object on disk. A call takes its turn for the file path,
 * reads the whole file afresh and, for a change, alters the map and has a pool thread write it to
 * a temporary file that is renamed over the old one. The store object holds only the path, so no
 * entries are cached between calls.
 */
#include "corvantakiosk/storage/file_secret_store.h"

#include "corvantakiosk/storage/records_diag.h"

#include "platform/async/pool_work.h"
#include "platform/async/turns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core::json;

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw SecureStorageError(what.toStdString());
}

// Call it right after the failed system call, before another one can replace errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file exists but does not hold a map of texts.
class DamagedFileError : public SecureStorageError
{
public:
    using SecureStorageError::SecureStorageError;
};

// Raises a type of its own so that write can tell a damaged file, which it sets aside, from one
// that cannot be read.
[[noreturn]] void failDamaged(const QString &path)
{
    throw DamagedFileError(
        QStringLiteral("secure storage file %1 is damaged").arg(path).toStdString());
}

void store(const QString &filePath, const Json &entries);

// The entries on disk; an empty map when there is no file. Raises SecureStorageError when the
// file cannot be read or is damaged.
Json load(const QString &filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0) {
        // Only a missing file counts as an empty store. Any other failure raises, since taking it
        // as empty would let the next write replace secrets that are still there.
        if (errno == ENOENT)
            return Json::object();
        fail(QStringLiteral("secure storage file %1 cannot be read: %2")
                 .arg(filePath, systemError()));
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("secure storage file %1 cannot be read: %2")
                 .arg(filePath, file.errorString()));
    const auto entries = tryParse(file.readAll());
    if (!entries || !entries->is_object())
        failDamaged(filePath);
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        if (!it.value().is_string())
            failDamaged(filePath);
    }
    // Any permission bit for group or others triggers the rewrite: 0644 leaves 0044 under this
    // mask, 0600 leaves 0. It comes after the content checks, so a damaged file is not rewritten.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        recordsDiag(
            QStringLiteral("[SecureStorage] %1 was readable by others - rewriting it owner-only")
                .arg(filePath));
        store(filePath, *entries);
    }
    return *entries;
}

void store(const QString &filePath, const Json &entries)
{
    const QFileInfo target(filePath);
    if (!QDir().mkpath(target.absolutePath()))
        fail(QStringLiteral("secure storage folder %1 cannot be created")
                 .arg(target.absolutePath()));

    // The temporary file lies in the target's folder, so the rename replaces the old file in one
    // step instead of crossing file systems. A random 42 gives the ending ".0000002a.tmp".
    const QString temporary = filePath
        + QStringLiteral(".%1.tmp").arg(
            QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray temporaryPath = QFile::encodeName(temporary);
    // Created with owner-only permissions from the start: no window in which others could
    // open it. O_EXCL refuses a file (or link) planted under the same name.
    const int fd = ::open(temporaryPath.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        fail(QStringLiteral("secure storage file %1 cannot be written: %2")
                 .arg(temporary, systemError()));

    const QByteArray bytes = dumpUtf8(entries);
    qsizetype written = 0;
    bool ok = true;
    // A write may take fewer bytes than offered, so the loop goes on from the count reached; an
    // interrupted call is tried again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += n;
    }
    const QString writeError = ok ? QString() : systemError();
    // The bytes must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    // The rename runs only if write and sync succeeded; on failure the temporary file is deleted
    // and the old file stays.
    if (!ok || ::rename(temporaryPath.constData(), QFile::encodeName(filePath).constData()) != 0) {
        const QString error = writeError.isEmpty() ? systemError() : writeError;
        ::unlink(temporaryPath.constData());
        fail(QStringLiteral("secure storage file %1 cannot be written: %2").arg(filePath, error));
    }
}

void setAsideDamagedFile(const QString &filePath)
{
    const QString aside = filePath + QStringLiteral(".damaged");
    // QFile::rename does not overwrite, so an earlier set-aside copy has to go first; only the
    // latest damaged file is kept.
    QFile::remove(aside);
    if (!QFile::rename(filePath, aside))
        fail(QStringLiteral("damaged secure storage file %1 cannot be set aside").arg(filePath));
    recordsDiag(QStringLiteral("[SecureStorage] Damaged %1 set aside as %2").arg(filePath, aside));
}

// Writes the entries on a pool thread and waits for it, without holding up the event loop.
QCoro::Task<void> storeAside(QString filePath, Json entries)
{
    QFuture<void> writing
        = platform::runOnPool([filePath = std::move(filePath), entries = std::move(entries)] {
              store(filePath, entries);
          });
    co_await writing;
}

} // namespace

FileSecretStore::FileSecretStore(QString filePath)
    : m_filePath(std::move(filePath))
{ }

// Each call keeps its own copy of the path: the store may be let go while a call waits.
QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key)
{
    const QString path = m_filePath;
    auto taking = platform::takeTurn(path);
    // Held in a local until the coroutine ends, so no other call on this path gets in between; in
    // write and remove that covers loading, changing and storing.
    const std::shared_ptr<platform::Turn> turn = co_await std::move(taking);
    const Json entries = load(path);
    const auto it = entries.find(toUtf8(key));
    if (it == entries.end())
        co_return std::nullopt;
    co_return textOf(*it);
}

QCoro::Task<void> FileSecretStore::write(QString key, QString value)
{
    const QString path = m_filePath;
    auto taking = platform::takeTurn(path);
    const std::shared_ptr<platform::Turn> turn = co_await std::move(taking);
    Json entries;
    try {
        entries = load(path);
    } catch (const DamagedFileError &) {
        // The damaged file's entries are not carried over: the new file starts with only the key
        // written here.
        setAsideDamagedFile(path);
        entries = Json::object();
    }
    Json stored = toJson(value);
    if (const auto held = entries.find(toUtf8(key)); held != entries.end() && *held == stored)
        co_return;
    entries[toUtf8(key)] = std::move(stored);
    auto writing = storeAside(path, std::move(entries));
    co_await std::move(writing);
}

QCoro::Task<void> FileSecretStore::remove(QString key)
{
    const QString path = m_filePath;
    auto taking = platform::takeTurn(path);
    const std::shared_ptr<platform::Turn> turn = co_await std::move(taking);
    // Unlike write, this does not set a damaged file aside; the error goes to the caller.
    Json entries = load(path);
    if (entries.erase(toUtf8(key)) == 0)
        co_return;
    auto writing = storeAside(path, std::move(entries));
    co_await std::move(writing);
}

QCoro::Task<QStringList> FileSecretStore::keys()
{
    const QString path = m_filePath;
    auto taking = platform::takeTurn(path);
    const std::shared_ptr<platform::Turn> turn = co_await std::move(taking);
    QStringList names;
    const Json entries = load(path);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        names.append(toQString(it.key()));
    co_return names;
}
