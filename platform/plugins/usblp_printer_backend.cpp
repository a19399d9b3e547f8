/*
 * Finds USB printers in sysfs and sends jobs to their device nodes. devices() pairs each printer's
 * readable name with its device path; listPrinters() gives out the names, and open() scans afresh
 * for the one it is asked for. The open descriptor sits in a shared Link that write() also hands
 * to a pool thread, so close() can drop the backend's hold while a job is still going out.
 */
#include "platform/plugins/usblp_printer_backend.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Owns one descriptor and closes it when the last holder lets go; -1 means nothing was opened.
struct UsblpPrinterBackend::Link
{
    int fd = -1;
    ~Link()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

UsblpPrinterBackend::UsblpPrinterBackend(QString sysClassDir, QString devDir)
    : m_sysClassDir(std::move(sysClassDir))
    , m_devDir(std::move(devDir))
{ }

UsblpPrinterBackend::~UsblpPrinterBackend() = default;

QString UsblpPrinterBackend::nameFromDeviceId(const QString &deviceId)
{
    // Keys match in upper or lower case and a later field replaces an earlier one: "mfg: ACME
    // ;MODEL:X1" gives "ACME" and "X1". A field without a colon is passed over.
    QString maker;
    QString model;
    for (const QString &field : deviceId.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = field.left(colon).trimmed().toUpper();
        const QString value = field.mid(colon + 1).trimmed();
        if (key == QLatin1String("MFG") || key == QLatin1String("MANUFACTURER"))
            maker = value;
        else if (key == QLatin1String("MDL") || key == QLatin1String("MODEL"))
            model = value;
    }
    if (maker.isEmpty())
        return model;
    if (model.isEmpty())
        return maker;
    return maker + QLatin1Char(' ') + model;
}

QList<UsblpPrinterBackend::Device> UsblpPrinterBackend::devices() const
{
    QList<Device> found;
    const QDir classDir(m_sysClassDir);
    const QStringList entries = classDir.entryList(
        {QStringLiteral("lp*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        QFile idFile(classDir.filePath(entry + QStringLiteral("/device/ieee1284_id")));
        QString name;
        if (idFile.open(QIODevice::ReadOnly))
            name = nameFromDeviceId(QString::fromLatin1(idFile.readAll()).trimmed());
        // A printer whose identity is unreadable or gives no name is still listed, as "lp0" for
        // instance.
        if (name.isEmpty())
            name = entry;
        found.append({name, QDir(m_devDir).filePath(entry)});
    }
    return found;
}

QStringList UsblpPrinterBackend::listPrinters()
{
    QStringList names;
    for (const Device &device : devices())
        names.append(device.name);
    return names;
}

QCoro::Task<bool> UsblpPrinterBackend::open(QString name)
{
    close();
    for (const Device &device : devices()) {
        if (device.name != name)
            continue;
        const QByteArray path = QFile::encodeName(device.path);
        auto link = std::make_shared<Link>();
        link->fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (link->fd < 0)
            co_return false;
        // Writes run off the loop and may block there; only opening must not wait.
        const int flags = ::fcntl(link->fd, F_GETFL);
        ::fcntl(link->fd, F_SETFL, flags & ~O_NONBLOCK);
        m_link = std::move(link);
        co_return true;
    }
    co_return false;
}

QCoro::Task<bool> UsblpPrinterBackend::write(QByteArray bytes)
{
    // This copy keeps the job on its own link even if open() or close() changes m_link during the
    // wait.
    std::shared_ptr<Link> link = m_link;
    if (!link)
        co_return false;
    // Made before the await: GCC 12 mishandles a lambda temporary inside co_await.
    QFuture<bool> writing = QtConcurrent::run([link, bytes]() {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // The device may take only part of the job: if 4096 of 5000 bytes go first, the next
            // round sends the remaining 904 from offset 4096. A signal (EINTR) just repeats the
            // same piece.
            const ssize_t n = ::write(link->fd, bytes.constData() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    });
    const bool written = co_await writing;
    // A failed link is dropped, unless another one has taken its place meanwhile.
    if (!written && m_link == link)
        close();
    co_return written;
}

void UsblpPrinterBackend::close()
{
    m_link.reset();
}

} // namespace platform
