/*
 * Serves slideshow pictures to QML, decoding a file on the first request for a given size and
 * answering later ones from memory. The model turns a file path into an image address with
 * sourceFor, the engine passes the id part back to requestImage, and pathFor recovers the path.
 * The cache is shared by the whole process and locked per call, not while a file is decoded, so
 * loader threads can decode different pictures at once.
 */
#include "corvantakiosk/views/home/slide_image_provider.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace corvanta {

void SlideImageCache::setByteLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_images.setMaxCost(std::max<qint64>(0, bytes));
}

std::optional<QImage> SlideImageCache::find(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (const QImage *image = m_images.object(key))
        return *image;
    return std::nullopt;
}

void SlideImageCache::insert(const QString &key, const QImage &image)
{
    // The cache takes ownership of the copy. Its cost is at least one byte, so a limit of 0 keeps
    // nothing.
    QMutexLocker lock(&m_mutex);
    // A picture larger than the whole limit is not kept.
    m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
}

void SlideImageCache::forget(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    // The line break ends the path inside a key, so forgetting "/a/b" drops "/a/b\n800x600" but
    // leaves "/a/bc\n800x600".
    const QString prefix = path + QLatin1Char('\n');
    // Works on a copy of the keys, because removing entries changes the cache during the loop.
    const QList<QString> keys = m_images.keys();
    for (const QString &key : keys) {
        if (key.startsWith(prefix))
            m_images.remove(key);
    }
}

void SlideImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

qint64 SlideImageCache::bytes()
{
    QMutexLocker lock(&m_mutex);
    return m_images.totalCost();
}

QString SlideImageCache::key(const QString &path, QSize size)
{
    return path + QLatin1Char('\n') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
}

SlideImageProvider::SlideImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{ }

SlideImageCache &SlideImageProvider::cache()
{
    static SlideImageCache images;
    return images;
}

QUrl SlideImageProvider::sourceFor(const QString &path)
{
    // Any character may appear in a path; the id carries it encoded.
    const QByteArray id
        = path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(
        QStringLiteral("image://%1/%2").arg(QLatin1String(kProviderId), QString::fromLatin1(id)));
}

QString SlideImageProvider::pathFor(const QString &id)
{
    return QString::fromUtf8(QByteArray::fromBase64(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QSize SlideImageProvider::decodeSize(QSize original, QSize requested)
{
    // Without both a requested width and height, or with an unknown file size, there is nothing to
    // scale to.
    if (!original.isValid() || requested.width() <= 0 || requested.height() <= 0)
        return original;
    // The larger ratio makes the picture cover the area on both axes. A 4000x3000 file for
    // 1920x1080 gives max(0.48, 0.36) * 1.12 = 0.5376, so it is decoded at 2151x1613. For
    // 3840x2160 the factor is 1.0752, and the file's own size is used.
    const double cover = std::max(double(requested.width()) / original.width(),
                             double(requested.height()) / original.height())
        * kZoomAllowance;
    if (cover >= 1.0)
        return original;
    return QSize(std::max(1, int(std::ceil(original.width() * cover))),
        std::max(1, int(std::ceil(original.height() * cover))));
}

QImage SlideImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = pathFor(id);
    const QString key = SlideImageCache::key(path, requestedSize);
    if (std::optional<QImage> cached = cache().find(key)) {
        if (size)
            *size = cached->size();
        return *cached;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize target = decodeSize(reader.size(), requestedSize);
    // A reader that cannot tell the size beforehand gets no scaled size and decodes the picture in
    // full.
    if (target.isValid() && target != reader.size())
        reader.setScaledSize(target);
    const QImage image = reader.read();
    // A failure is not cached, so the next request tries the file again.
    if (image.isNull()) {
        diag(QStringLiteral("Slideshow picture %1 could not be read: %2")
                 .arg(path, reader.errorString()));
        return {};
    }
    cache().insert(key, image);
    if (size)
        *size = image.size();
    return image;
}

} // namespace corvanta
