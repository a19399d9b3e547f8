#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvanta {

// A position on the map: the latitude limited to -90..90, the longitude wrapped into
// -180..180 (180 itself becomes -180).
struct MapPosition
{
    double latitude = 0;
    double longitude = 0;

    static MapPosition of(double latitude, double longitude);
    friend bool operator==(const MapPosition &, const MapPosition &) = default;
};

// A route line as the map shows it.
struct MapRouteLine
{
    QString id;
    QList<MapPosition> points;
    QColor color;
    int width = 0;
    QList<int> dashPattern; // dash, gap, dash, gap ...
    bool geodesic = false;
    bool visible = true;
};

// A marker: its image as PNG bytes, or the map's default marker of a hue when it has none.
struct MapMarker
{
    QString id;
    MapPosition position;
    QString title;
    QString snippet;
    QByteArray iconPng;
    double defaultHue = 0;
};

// A camera move: to a position at a zoom level, or so that a rectangle fits with a margin.
struct CameraMove
{
    enum class Kind { toPosition, toBounds };
    Kind kind = Kind::toPosition;
    MapPosition target;
    double zoom = 0;
    MapPosition southwest;
    MapPosition northeast;
    double padding = 0;

    static CameraMove to(MapPosition target, double zoom);
    static CameraMove fit(MapPosition a, MapPosition b, double padding);
    friend bool operator==(const CameraMove &, const CameraMove &) = default;
};

// What the screen asks of a map view once the view is ready. A map view that refuses the style
// raises from setMapStyle.
class MapController
{
public:
    virtual ~MapController() = default;
    virtual QCoro::Task<void> setMapStyle(QString styleJson) = 0;
    virtual QCoro::Task<void> animateCamera(CameraMove move) = 0;
    // The screen is closing: the controller is let go.
    virtual void dispose() { }
};

// An encoded polyline that ends inside a value.
class PolylineError : public std::runtime_error
{
public:
    PolylineError()
        : std::runtime_error("the route line is cut short")
    { }
};

namespace branchmap {

// The published encoded-polyline format with five decimal places. Raises PolylineError when
// the text ends inside a value (or after a latitude without its longitude).
QList<MapPosition> decodePolyline(const QString &encoded);

// The map style: eight rules as a JSON array of {featureType, elementType, stylers}.
QString mapStyleJson();

// A text of decimal degrees as a number; none when it is not one ("" counts as "0").
std::optional<double> parseDegrees(const QString &text);

// The accent of the branch's marker and route (an opaque orange) and the kiosk's blue.
inline constexpr QRgb kBranchColour = 0xFFFF6F00;
inline constexpr QRgb kKioskColour = 0xFF2196F3;

// The default marker's hue for a colour: 210 for blue, 0 for any other.
double defaultMarkerHue(QColor colour);

// A 120 x 120 marker picture: a soft white disc, the colour at 20 % inside it with a ring of
// 3, and the glyph of `iconFamily` in the colour at its centre; PNG bytes, empty when encoding
// gives none.
QByteArray markerIcon(char32_t glyph, const QString &iconFamily, QColor colour);

} // namespace branchmap

} // namespace corvanta
