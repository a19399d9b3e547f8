/*
 * Obtains the two kinds of receipt picture. A logo is fetched over HTTP as raw bytes, decoded and
 * narrowed to the width limit; a QR code is encoded from text and painted module by module onto a
 * fixed square. Failures come back as an empty optional with a diagnostic line at the step that
 * knows the cause, except in decodeLogo, which stays silent and leaves the message to
 * decodeDownloadedLogo.
 */
#include "thermal_printing/receipt/receipt_images.h"

#include "platform/async/reply_wait.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace thermal_printing::receipt_images {

QImage limitLogoWidth(const QImage &picture)
{
    // A null picture has width 0 and leaves here too, so the division below never sees a zero
    // width.
    if (picture.width() <= kLogoMaxWidth)
        return picture;
    // An 800 x 300 logo becomes 200 x 75. The lower bound of 1 matters for very flat pictures:
    // 1000 x 2 would round to height 0, and scaling to that gives a null picture.
    const int height
        = std::max(1, qRound(double(picture.height()) * kLogoMaxWidth / picture.width()));
    return picture.scaled(kLogoMaxWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QImage> decodeLogo(const QByteArray &bytes)
{
    QImage picture = QImage::fromData(bytes);
    if (picture.isNull())
        return std::nullopt;
    return limitLogoWidth(picture);
}

std::optional<QImage> decodeDownloadedLogo(const QString &url, const QByteArray &bytes)
{
    auto picture = decodeLogo(bytes);
    if (!picture)
        qDebug().noquote() << "Logo from" << url << "is not a picture";
    return picture;
}

QCoro::Task<std::optional<QByteArray>> downloadLogoBytes(
    QString url, std::chrono::milliseconds deadline)
{
    QNetworkAccessManager network;
    QNetworkRequest request {QUrl(url)};
    // The reply is declared after the manager, so it is destroyed first; the manager, which is its
    // parent, then has nothing left to delete twice.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    platform::ReplyLimits limits;
    limits.deadline = deadline;
    const platform::ReplyEnd end = co_await platform::awaitReply(reply.get(), limits);
    if (end != platform::ReplyEnd::finished) {
        qDebug().noquote() << "Logo download from" << url
                           << "gave up:" << platform::describeReplyEnd(end, limits);
        co_return std::nullopt;
    }
    // A reply without an HTTP status reads as 0 here and is therefore refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qDebug().noquote() << "Logo download from" << url << "failed:" << status
                           << reply->errorString();
        co_return std::nullopt;
    }
    // An empty body with status 200 still counts as a download; it is turned away later, when
    // decoding fails.
    co_return reply->readAll();
}

QCoro::Task<std::optional<QImage>> downloadLogoImage(
    QString url, std::chrono::milliseconds deadline)
{
    // The address is copied into the inner task, so it is still available for the diagnostic line
    // after the wait.
    auto downloading = downloadLogoBytes(url, deadline);
    const std::optional<QByteArray> bytes = co_await std::move(downloading);
    if (!bytes)
        co_return std::nullopt;
    co_return decodeDownloadedLogo(url, *bytes);
}

std::optional<QImage> drawQrCode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Cleared so that the message below reports this call's error and not an older one.
    errno = 0;
    // Version 0 lets the library pick the smallest code that fits. The text is passed as a C
    // string, so it ends at the first NUL character.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code) {
        qDebug().noquote() << "QR code of" << utf8.size()
                           << "bytes cannot be drawn:" << std::strerror(errno);
        return std::nullopt;
    }
    const int modules = code->width;
    QImage picture(kQrSide, kQrSide, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Module edges are rounded to whole pixels so every module is solid black or white.
    const auto edge = [modules](int i) {
        // With 21 modules the edges fall at 0, 11, 23 and so on up to 250. Neighbouring modules
        // share an edge, so there are no gaps and widths differ by at most one pixel.
        return i * kQrSide / modules;
    };
    for (int my = 0; my < modules; ++my) {
        for (int mx = 0; mx < modules; ++mx) {
            // Only the lowest bit of a module byte tells black from white; the other bits describe
            // its role in the code.
            if (!(code->data[my * modules + mx] & 1))
                continue;
            for (int y = edge(my); y < edge(my + 1); ++y) {
                // The cast relies on the 32-bit pixel format chosen above.
                auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = edge(mx); x < edge(mx + 1); ++x)
                    row[x] = qRgb(0, 0, 0);
            }
        }
    }
    return picture;
}

QCoro::Task<std::optional<QImage>> generateQRImage(QString text)
{
    // Draws at once without suspending; the task form only lets callers await it.
    co_return drawQrCode(text);
}

} // namespace thermal_printing::receipt_images
