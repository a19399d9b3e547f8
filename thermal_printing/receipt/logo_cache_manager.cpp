#include "thermal_printing/receipt/logo_cache_manager.h"

#include "platform/async/pool_work.h"
#include "platform/async/turns.h"
#include "platform/folders/app_folders.h"
#include "thermal_printing/receipt/receipt_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>

namespace thermal_printing {

namespace {

const QString kFileName = QStringLiteral("restaurant_logo.png");
// PNG text chunks that record where the stored picture came from, and a digest of the bytes
// downloaded there and of how they were made into the stored picture: a download of the same
// bytes from the same address leaves the stored copy as it is.
const QString kSourceKey = QStringLiteral("Source");
const QString kSourceDigestKey = QStringLiteral("Source-Digest");

} // namespace

LogoCacheManager::LogoCacheManager(LogoCacheDurations durations, QObject *parent)
    : QObject(parent)
    , m_durations(durations)
{ }

LogoCacheManager &LogoCacheManager::instance()
{
    // Owned by the application object, so it goes when the event loop's objects go.
    static QPointer<LogoCacheManager> shared;
    if (!shared)
        shared = new LogoCacheManager({}, QCoreApplication::instance());
    return *shared;
}

QString LogoCacheManager::cacheFilePath()
{
    return platform::AppFolders::documents() + u'/' + kFileName;
}

QCoro::Task<bool> LogoCacheManager::cacheLogo(QString url)
{
    if (url.isEmpty()) {
        qDebug() << "Logo cache: no logo address";
        co_return false;
    }
    if (m_logoUrl == url && m_logoImage)
        co_return true;
    if (m_isDownloading)
        co_return false;

    m_isDownloading = true;
    QPointer<LogoCacheManager> self(this);
    auto downloading = receipt_images::downloadLogoBytes(url, m_durations.download);
    std::optional<QByteArray> bytes = co_await std::move(downloading);
    if (!self)
        co_return false;
    m_isDownloading = false;
    const std::optional<QImage> picture
        = bytes ? receipt_images::decodeDownloadedLogo(url, *bytes) : std::nullopt;
    if (!picture) {
        qDebug().noquote() << "Logo cache: no logo from" << url;
        co_return false;
    }
    m_logoImage = *picture;
    m_logoUrl = url;
    // Digested, compared with the stored copy and, when it differs, encoded and written (which
    // waits for the disk) on a pool thread, one save after the other in the order asked; the
    // call still ends with its logo on disk.
    const QString path = cacheFilePath();
    auto taking = platform::takeTurn(path);
    const std::shared_ptr<platform::Turn> turn = co_await std::move(taking);
    QFuture<bool> saving
        = platform::runOnPool([picture = *picture, url, bytes = std::move(*bytes), path] {
              const QString digest = digestOf(bytes);
              if (storedIsCurrent(url, digest, path))
                  return true;
              return saveToDisk(picture, url, digest, path);
          });
    const bool saved = co_await saving;
    if (!saved)
        qDebug() << "Logo cache: the logo could not be stored";
    co_return true;
}

QCoro::Task<bool> LogoCacheManager::initializeFromDisk()
{
    if (m_logoImage)
        co_return true;
    auto stored = loadFromDisk();
    if (!stored)
        co_return false;
    m_logoImage = stored->picture;
    m_logoUrl = stored->url;
    co_return true;
}

QCoro::Task<std::optional<QImage>> LogoCacheManager::logoFor(QString url)
{
    // Copies: a co_returned member would be moved out of the cache.
    if (m_logoImage && m_logoUrl == url)
        co_return std::optional<QImage>(m_logoImage);
    if (!m_logoImage) {
        co_await initializeFromDisk();
        if (m_logoImage && m_logoUrl == url)
            co_return std::optional<QImage>(m_logoImage);
    }
    co_return std::nullopt;
}

void LogoCacheManager::remember(const QString &url, const QImage &picture)
{
    m_logoImage = receipt_images::limitLogoWidth(picture);
    m_logoUrl = url;
}

std::optional<LogoCacheManager::Stored> LogoCacheManager::loadFromDisk() const
{
    try {
        QFile file(cacheFilePath());
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QImageReader reader(&file);
        const QString source = reader.text(kSourceKey); // read with the header, before the pixels
        QImage picture = reader.read();
        if (picture.isNull())
            return std::nullopt;
        Stored stored {receipt_images::limitLogoWidth(picture), std::nullopt};
        if (!source.isEmpty())
            stored.url = source;
        return stored;
    } catch (const std::exception &error) {
        qDebug() << "Logo cache: reading the stored logo failed:" << error.what();
        return std::nullopt;
    }
}

QString LogoCacheManager::digestOf(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The leading text changes whenever the picture is made differently from the same bytes.
    hash.addData("stored logo 1, at most " + QByteArray::number(receipt_images::kLogoMaxWidth)
        + " pixels wide\n");
    hash.addData(bytes);
    return QString::fromLatin1(hash.result().toHex());
}

bool LogoCacheManager::storedIsCurrent(
    const QString &url, const QString &digest, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Both are read with the header, before the pixels.
    QImageReader reader(&file);
    return reader.canRead() && reader.text(kSourceKey) == url
        && reader.text(kSourceDigestKey) == digest;
}

bool LogoCacheManager::saveToDisk(
    const QImage &picture, const QString &url, const QString &digest, const QString &path)
{
    try {
        QImage tagged = picture;
        tagged.setText(kSourceKey, url);
        tagged.setText(kSourceDigestKey, digest);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (!tagged.save(&file, "PNG"))
            return false;
        return file.commit();
    } catch (const std::exception &error) {
        qDebug() << "Logo cache: storing the logo failed:" << error.what();
        return false;
    }
}

} // namespace thermal_printing
