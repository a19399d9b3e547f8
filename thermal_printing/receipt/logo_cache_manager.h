#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace thermal_printing {

// How long the logo cache waits; tests shorten it.
struct LogoCacheDurations
{
    std::chrono::milliseconds download = std::chrono::seconds(10);
};

// Keeps the outlet's logo at hand for receipts: one decoded picture in memory and a PNG
// copy, "restaurant_logo.png", in the documents folder, so the first receipt after a
// restart prints the logo before the network answers. The stored copy records the address
// it was downloaded from, and a logo is only handed out for that same address: a changed
// logo address never prints the old outlet's picture. It also records a digest of the bytes
// downloaded, so that a download that brings the same bytes again leaves it unwritten.
class LogoCacheManager : public QObject
{
    Q_OBJECT
public:
    explicit LogoCacheManager(LogoCacheDurations durations = {}, QObject *parent = nullptr);

    // The process-wide cache, created at first use.
    static LogoCacheManager &instance();

    const std::optional<QImage> &logoImage() const { return m_logoImage; }
    const std::optional<QString> &logoUrl() const { return m_logoUrl; }
    bool isDownloading() const { return m_isDownloading; }

    // Downloads the logo of `url` unless it is already in memory; true when the logo of
    // that address is in memory afterwards. A call while a download runs returns false at
    // once.
    QCoro::Task<bool> cacheLogo(QString url);
    // Loads the stored copy when memory holds no logo; true when memory holds one
    // afterwards.
    QCoro::Task<bool> initializeFromDisk();
    // The logo of `url` from memory or, failing that, from the stored copy; none when
    // neither was downloaded from that address.
    QCoro::Task<std::optional<QImage>> logoFor(QString url);

    // Holds `picture` in memory as the logo of `url`, as a finished download would, without
    // storing it: for tools and benchmarks that print a known logo without a network.
    void remember(const QString &url, const QImage &picture);

    // Full path of the stored copy. Throws when the documents folder is unavailable.
    static QString cacheFilePath();

private:
    struct Stored
    {
        QImage picture;
        std::optional<QString> url;
    };
    std::optional<Stored> loadFromDisk() const;
    static QString digestOf(const QByteArray &bytes);
    // Whether the stored copy is the picture of these very bytes from this address.
    static bool storedIsCurrent(const QString &url, const QString &digest, const QString &path);
    static bool saveToDisk(
        const QImage &picture, const QString &url, const QString &digest, const QString &path);

    LogoCacheDurations m_durations;
    std::optional<QImage> m_logoImage;
    std::optional<QString> m_logoUrl;
    bool m_isDownloading = false;
};

} // namespace thermal_printing
