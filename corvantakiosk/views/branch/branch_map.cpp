#include "corvantakiosk/views/branch/branch_map.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace corvanta {

MapPosition MapPosition::of(double latitude, double longitude)
{
    MapPosition position;
    position.latitude = std::clamp(latitude, -90.0, 90.0);
    position.longitude = (longitude >= -180.0 && longitude < 180.0)
        ? longitude
        : std::fmod(std::fmod(longitude + 180.0, 360.0) + 360.0, 360.0) - 180.0;
    return position;
}

CameraMove CameraMove::to(MapPosition target, double zoom)
{
    CameraMove move;
    move.kind = Kind::toPosition;
    move.target = target;
    move.zoom = zoom;
    return move;
}

CameraMove CameraMove::fit(MapPosition a, MapPosition b, double padding)
{
    CameraMove move;
    move.kind = Kind::toBounds;
    move.southwest
        = MapPosition::of(std::min(a.latitude, b.latitude), std::min(a.longitude, b.longitude));
    move.northeast
        = MapPosition::of(std::max(a.latitude, b.latitude), std::max(a.longitude, b.longitude));
    move.padding = padding;
    return move;
}

namespace branchmap {

namespace {

// One zigzag-encoded value from `index` on; raises when the text ends inside it.
qint64 readValue(const QString &text, qsizetype &index)
{
    qint64 result = 0;
    int shift = 0;
    int chunk = 0;
    do {
        if (index >= text.size() || shift > 60)
            throw PolylineError();
        chunk = text.at(index++).unicode() - 63;
        result |= qint64(chunk & 0x1f) << shift;
        shift += 5;
    } while (chunk >= 0x20);
    return (result & 1) ? ~(result >> 1) : (result >> 1);
}

} // namespace

QList<MapPosition> decodePolyline(const QString &encoded)
{
    QList<MapPosition> points;
    qsizetype index = 0;
    qint64 latitude = 0;
    qint64 longitude = 0;
    while (index < encoded.size()) {
        latitude += readValue(encoded, index);
        longitude += readValue(encoded, index);
        points.append(MapPosition::of(double(latitude) / 1e5, double(longitude) / 1e5));
    }
    return points;
}

QString mapStyleJson()
{
    struct Rule
    {
        const char *feature;
        const char *element;
        const char *colour;
    };
    static constexpr Rule rules[] = {
        {"administrative", "geometry.fill", "#d6e2e6"},
        {"administrative", "geometry.stroke", "#cfd4d5"},
        {"administrative", "labels.text.fill", "#7492a8"},
        {"landscape.natural", "geometry.fill", "#f5f5f5"},
        {"poi.park", "geometry.fill", "#c7e5c8"},
        {"road", "geometry.fill", "#ffffff"},
        {"road", "geometry.stroke", "#e6e6e6"},
        {"water", "geometry.fill", "#a3c7df"},
    };
    QJsonArray style;
    for (const Rule &rule : rules) {
        style.append(QJsonObject {
            {QStringLiteral("featureType"), QString::fromLatin1(rule.feature)},
            {QStringLiteral("elementType"), QString::fromLatin1(rule.element)},
            {QStringLiteral("stylers"),
                QJsonArray {
                    QJsonObject {{QStringLiteral("color"), QString::fromLatin1(rule.colour)}}}},
        });
    }
    return QString::fromUtf8(QJsonDocument(style).toJson(QJsonDocument::Compact));
}

std::optional<double> parseDegrees(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double defaultMarkerHue(QColor colour)
{
    return colour == QColor(kKioskColour) ? 210.0 : 0.0;
}

QByteArray markerIcon(char32_t glyph, const QString &iconFamily, QColor colour)
{
    constexpr int kSize = 120;
    constexpr QPointF kCentre(60, 60);
    constexpr qreal kRadius = 40;
    constexpr qreal kSigma = 3;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The white disc with its edge softened over about three sigma.
        QRadialGradient soft(kCentre, kRadius + 3 * kSigma);
        soft.setColorAt(0, Qt::white);
        soft.setColorAt((kRadius - 3 * kSigma) / (kRadius + 3 * kSigma), Qt::white);
        soft.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(soft);
        painter.drawEllipse(kCentre, kRadius + 3 * kSigma, kRadius + 3 * kSigma);
        QColor tint = colour;
        tint.setAlphaF(0.2);
        painter.setBrush(tint);
        painter.drawEllipse(kCentre, kRadius, kRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 3));
        painter.drawEllipse(kCentre, kRadius, kRadius);
        QFont font(iconFamily);
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(colour);
        const char32_t glyphs[] = {glyph};
        painter.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromUcs4(glyphs, 1));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace branchmap

} // namespace corvanta
