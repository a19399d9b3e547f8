#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// The pictures a receipt prints: the outlet's logo as downloaded and QR codes drawn from
// text. Both end as decoded rasters for the print-element list.
namespace thermal_printing::receipt_images {

// Logos wider than this are scaled down to it, their height in proportion.
inline constexpr int kLogoMaxWidth = 200;
// Side of a drawn QR picture, in pixels.
inline constexpr int kQrSide = 250;

// `picture` scaled to kLogoMaxWidth wide when it is wider, otherwise unchanged.
QImage limitLogoWidth(const QImage &picture);

// Decodes image bytes of any format the image library knows and limits the width; none
// when they cannot be decoded.
std::optional<QImage> decodeLogo(const QByteArray &bytes);
// decodeLogo of bytes downloaded from `url`, with a diagnostic line naming the address when
// they are not a picture.
std::optional<QImage> decodeDownloadedLogo(const QString &url, const QByteArray &bytes);

// HTTP GET of `url` without extra headers: the one logo download, of the receipt parser and
// of the logo cache alike. None for a status other than 200, bytes that are not a picture,
// any error, a reply past the process's byte limit, or when `deadline` passes first (the
// request is then aborted). Does not touch the logo cache.
QCoro::Task<std::optional<QImage>> downloadLogoImage(
    QString url, std::chrono::milliseconds deadline = std::chrono::seconds(5));
// The same download, ending with the picture's bytes as they came, not yet decoded; none in
// the same cases, except bytes that are not a picture, which only decoding tells.
QCoro::Task<std::optional<QByteArray>> downloadLogoBytes(
    QString url, std::chrono::milliseconds deadline);

// The QR code of `text` (automatic version, error correction L, square black modules on
// white) drawn in memory on a kQrSide square. None with a diagnostic line when the text
// cannot be encoded (empty, or too long for a QR code).
std::optional<QImage> drawQrCode(const QString &text);
QCoro::Task<std::optional<QImage>> generateQRImage(QString text);

} // namespace thermal_printing::receipt_images
