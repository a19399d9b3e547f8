#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>

namespace corvanta {

// The decoded slideshow pictures, by file and display size, bounded by the image cache's byte
// limit. The engine decodes pictures on its own loader threads, so the cache guards itself.
class SlideImageCache
{
public:
    void setByteLimit(qint64 bytes);
    std::optional<QImage> find(const QString &key);
    void insert(const QString &key, const QImage &image);
    // Drops every size of one file's picture.
    void forget(const QString &path);
    void clear();
    qint64 bytes();

    static QString key(const QString &path, QSize size);

private:
    QMutex m_mutex;
    QCache<QString, QImage> m_images {67'108'864};
};

// The engine's provider of slideshow pictures ("image://slides/..."): each file is read and
// decoded once at the size it is shown (covering the requested size, with room for the
// slideshow's zoom, never larger than the file), then served from the cache while the
// slideshow runs, so a picture change reads nothing from disk. A file that does not decode
// gives no picture, and the slideshow shows its error icon.
class SlideImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "slides";
    // The largest zoom of the slideshow's motion; pictures are decoded this much larger.
    static constexpr double kZoomAllowance = 1.12;

    SlideImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    static SlideImageCache &cache();
    static QUrl sourceFor(const QString &path);
    static QString pathFor(const QString &id);
    // The size a picture of `original` size is decoded at to cover `requested`.
    static QSize decodeSize(QSize original, QSize requested);
};

} // namespace corvanta
