#include "corvantakiosk/storage/file_secret_store.h"

#include "corvantakiosk/storage/records_diag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

[[noreturn]] void failDamaged(const QString &path)
{
    throw DamagedFileError(
        QStringLiteral("secure storage file %1 is damaged").arg(path).toStdString());
}

} // namespace

FileSecretStore::FileSecretStore(QString filePath)
    : m_filePath(std::move(filePath))
{ }

Json FileSecretStore::load() const
{
    const QByteArray path = QFile::encodeName(m_filePath);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0) {
        if (errno == ENOENT)
            return Json::object();
        fail(QStringLiteral("secure storage file %1 cannot be read: %2")
                 .arg(m_filePath, systemError()));
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("secure storage file %1 cannot be read: %2")
                 .arg(m_filePath, file.errorString()));
    const auto entries = tryParse(file.readAll());
    if (!entries || !entries->is_object())
        failDamaged(m_filePath);
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        if (!it.value().is_string())
            failDamaged(m_filePath);
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        recordsDiag(
            QStringLiteral("[SecureStorage] %1 was readable by others - rewriting it owner-only")
                .arg(m_filePath));
        store(*entries);
    }
    return *entries;
}

void FileSecretStore::store(const Json &entries) const
{
    const QFileInfo target(m_filePath);
    if (!QDir().mkpath(target.absolutePath()))
        fail(QStringLiteral("secure storage folder %1 cannot be created")
                 .arg(target.absolutePath()));

    const QString temporary = m_filePath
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
    if (ok && ::fsync(fd) != 0)
        ok = false;
    ::close(fd);
    if (!ok
        || ::rename(temporaryPath.constData(), QFile::encodeName(m_filePath).constData()) != 0) {
        const QString error = writeError.isEmpty() ? systemError() : writeError;
        ::unlink(temporaryPath.constData());
        fail(QStringLiteral("secure storage file %1 cannot be written: %2").arg(m_filePath, error));
    }
}

void FileSecretStore::setAsideDamagedFile() const
{
    const QString aside = m_filePath + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(m_filePath, aside))
        fail(QStringLiteral("damaged secure storage file %1 cannot be set aside").arg(m_filePath));
    recordsDiag(
        QStringLiteral("[SecureStorage] Damaged %1 set aside as %2").arg(m_filePath, aside));
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key)
{
    const Json entries = load();
    const auto it = entries.find(toUtf8(key));
    if (it == entries.end())
        co_return std::nullopt;
    co_return textOf(*it);
}

QCoro::Task<void> FileSecretStore::write(QString key, QString value)
{
    Json entries;
    try {
        entries = load();
    } catch (const DamagedFileError &) {
        setAsideDamagedFile();
        entries = Json::object();
    }
    entries[toUtf8(key)] = toJson(value);
    store(entries);
    co_return;
}

QCoro::Task<void> FileSecretStore::remove(QString key)
{
    Json entries = load();
    if (entries.erase(toUtf8(key)) > 0)
        store(entries);
    co_return;
}

QCoro::Task<QStringList> FileSecretStore::keys()
{
    QStringList names;
    const Json entries = load();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        names.append(toQString(it.key()));
    co_return names;
}
