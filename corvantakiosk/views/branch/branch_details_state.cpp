/*
 * Drives the branch page's map: it locates the kiosk, marks it and the branch, draws the driving
 * route between them and can hand a map search to the system. The branch comes from
 * BranchDetailsController, found in the registry or put there by the constructor. The constructor
 * also starts the location lookup, whose result, m_userLocation, decides in _onMapCreated between
 * a fitted view with a route and a close view of the branch alone. Coroutines that write members
 * after a wait hold a QPointer `self` and test it first, as this object may be gone by then.
 */
#include "corvantakiosk/views/branch/branch_details_state.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/views/branch/branch_details_controller.h"
#include "platform/async/reply_wait.h"
#include "platform/channels/method_channel.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QVariantMap>

#include <stdexcept>

namespace corvanta {

namespace {

// The Material Icons glyphs of the two markers: a shop front and a person on a pin.
constexpr char32_t kBranchGlyph = 0xe8d1;
constexpr char32_t kKioskGlyph = 0xe56a;
constexpr const char *kIconFamily = "Material Icons";

// A directions request that failed; its text names the kind of failure only, never the request
// (whose address carries the map-service key).
class DirectionsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The kind of a failed transfer, in words, without the address that QNetworkReply's own
// error text repeats.
const char *transferFailure(QNetworkReply::NetworkError error)
{
    // Asked only when the reply has no HTTP status, so these are failures below HTTP. Cancelling
    // shares the timeout's words because Qt reports a request aborted by its transfer timeout as
    // OperationCanceledError.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return "the directions service refused the connection";
    case QNetworkReply::RemoteHostClosedError:
        return "the directions service closed the connection";
    case QNetworkReply::HostNotFoundError:
        return "the directions service's host was not found";
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return "the directions service did not answer in time";
    case QNetworkReply::SslHandshakeFailedError:
        return "the secure connection to the directions service failed";
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return "the directions service's address is not usable";
    default:
        return "the directions service could not be reached";
    }
}

// Fifteen significant digits keep the position exact enough for routing; the default of six would
// turn 12.3456789 into 12.3457. QString::number writes a decimal point in every locale, so the
// only comma is the one between the two values.
QString coordinates(MapPosition position)
{
    return QString::number(position.latitude, 'g', 15) + QLatin1Char(',')
        + QString::number(position.longitude, 'g', 15);
}

// The route's positions from the decoded reply: every step's line of the first leg of the
// first route, in order.
QList<MapPosition> routePointsOf(const QJsonObject &reply)
{
    // toArray gives an empty array for a missing key or a value of another kind, so a malformed
    // reply and a reply without routes end in the same error.
    const QJsonArray routes = reply.value(QStringLiteral("routes")).toArray();
    if (routes.isEmpty())
        throw DirectionsError("the reply holds no route");
    const QJsonArray legs = routes.first().toObject().value(QStringLiteral("legs")).toArray();
    if (legs.isEmpty())
        throw DirectionsError("the reply's route has no legs");
    const QJsonValue steps = legs.first().toObject().value(QStringLiteral("steps"));
    // The steps are tested by kind and not by emptiness: a missing list throws, whereas an empty
    // one gives a route with no points and no error.
    if (!steps.isArray())
        throw DirectionsError("the reply's route has no steps");
    QList<MapPosition> points;
    for (const QJsonValue &step : steps.toArray()) {
        const QJsonValue encoded = step.toObject()
                                       .value(QStringLiteral("polyline"))
                                       .toObject()
                                       .value(QStringLiteral("points"));
        // One step without a line fails the entire route, so a path with a gap in it is never
        // returned.
        if (!encoded.isString())
            throw DirectionsError("a step of the route has no line");
        points += branchmap::decodePolyline(encoded.toString());
    }
    return points;
}

} // namespace

BranchDetailsState::BranchDetailsState(QObject *parent)
    : QObject(parent)
    , m_geolocation(Geolocation::make())
{
    auto &registry = platform::ServiceRegistry::instance();
    // A controller already registered is shared. Otherwise one is made from the current route's
    // arguments, and the flag records that this object has to take it out again.
    m_details = registry.tryFind<BranchDetailsController>();
    if (!m_details) {
        m_details = registry.put(
            std::make_unique<BranchDetailsController>(platform::Navigator::instance().arguments()));
        m_registeredDetails = true;
    }
    connect(
        m_details, &BranchDetailsController::changed, this, &BranchDetailsState::detailsChanged);
    runInBackground(_getCurrentLocation());
}

BranchDetailsState::~BranchDetailsState()
{
    if (m_map)
        m_map->dispose();
    // Removes only a controller that this object registered; one found in the registry is left for
    // whoever put it there.
    if (m_registeredDetails && m_details)
        platform::ServiceRegistry::instance().remove<BranchDetailsController>();
}

const BranchModel *BranchDetailsState::branch() const
{
    // The pointer leads into the controller's optional, which a later load may reset. Fetch it
    // anew after each wait and do not store it.
    return m_details && m_details->branch() ? &*m_details->branch() : nullptr;
}

bool BranchDetailsState::loading() const
{
    return m_details && m_details->isLoading();
}

QString BranchDetailsState::errorMessage() const
{
    return m_details ? m_details->errorMessage() : QString();
}

QString BranchDetailsState::branchName() const
{
    return branch() ? branch()->name : QString();
}

QString BranchDetailsState::greeting() const
{
    return branch() ? greetingFor(branch()->distance, branch()->name) : QString();
}

QString BranchDetailsState::greetingFor(double distanceKm, const QString &branchName)
{
    // The name is escaped because the sentence carries markup of its own. Passing both values to
    // one arg call fills the places in a single pass, so a name that contains "%1" is left as it
    // is. A distance of 2.34 reads "2.3 km".
    return tr("Hey foodie! You're just <b>%1 km</b> away from <b>%2</b>. Why not stop by and "
              "treat yourself to something delicious? 😋")
        .arg(QString::number(distanceKm, 'f', 1), branchName.toHtmlEscaped());
}

MapPosition BranchDetailsState::_getBranchLocation() const
{
    const auto latitude = branchmap::parseDegrees(branch() ? branch()->latitude : QString());
    const auto longitude = branchmap::parseDegrees(branch() ? branch()->longitude : QString());
    // One unreadable coordinate discards both, since half a position would put the marker
    // somewhere unrelated. With no branch both texts are empty and take this path as well.
    if (!latitude || !longitude) {
        diag(QStringLiteral("Branch position is not a number: the map centres on (0, 0)"));
        return {};
    }
    return MapPosition::of(*latitude, *longitude);
}

QUrl BranchDetailsState::mapSearchUrl() const
{
    // The coordinates go in as the branch's own text, without the parsing that _getBranchLocation
    // does. With no branch the query would be a lone comma, which _openMaps avoids by returning
    // early.
    const BranchModel *shown = branch();
    QUrl url(InstallationSettings::current().mapSearchHost + QStringLiteral("/maps/search/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("query"),
        (shown ? shown->latitude : QString()) + QLatin1Char(',')
            + (shown ? shown->longitude : QString()));
    url.setQuery(query);
    return url;
}

QUrl BranchDetailsState::directionsUrl(MapPosition origin, MapPosition destination)
{
    const InstallationSettings &settings = InstallationSettings::current();
    QUrl url(settings.directionsServiceHost + QStringLiteral("/maps/api/directions/json"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("origin"), coordinates(origin));
    query.addQueryItem(QStringLiteral("destination"), coordinates(destination));
    query.addQueryItem(QStringLiteral("mode"), QStringLiteral("driving"));
    // From here on the address holds the service key, so it must not be put into a log line or a
    // notice.
    query.addQueryItem(QStringLiteral("key"), settings.mapServiceKey);
    url.setQuery(query);
    return url;
}

void BranchDetailsState::_showErrorSnackbar(const QString &message)
{
    platform::Notices::instance().showNotice(QStringLiteral("Error"), message,
        platform::Notices::Position::Bottom, 3000, platform::Notices::Kind::Error);
}

QCoro::Task<> BranchDetailsState::_getCurrentLocation()
{
    QPointer<BranchDetailsState> self(this);
    // The local copy shares ownership, so the geolocation object outlives the waits below even if
    // this object is destroyed meanwhile.
    const std::shared_ptr<Geolocation> geolocation = m_geolocation;
    const bool enabled = co_await geolocation->isLocationServiceEnabled();
    if (!enabled) {
        _showErrorSnackbar(QStringLiteral("Location services are disabled"));
        co_return;
    }
    LocationPermission permission = co_await geolocation->checkPermission();
    // The customer is asked only when the permission is plainly denied; a permanent denial skips
    // the question and falls to the test below.
    if (permission == LocationPermission::denied) {
        permission = co_await geolocation->requestPermission();
        if (permission == LocationPermission::denied) {
            _showErrorSnackbar(QStringLiteral("Location permissions are denied"));
            co_return;
        }
    }
    // Stands after the request because the answer to it can also be a permanent denial, so this
    // one test covers both ways of getting there.
    if (permission == LocationPermission::deniedForever) {
        _showErrorSnackbar(QStringLiteral("Location permissions are permanently denied"));
        co_return;
    }
    const MapPosition position = co_await geolocation->getCurrentPosition();
    if (!self)
        co_return;
    // _onMapCreated reads this position once, when it builds the markers, so it has to be stored
    // before the map is made for the kiosk to appear on it.
    m_userLocation = MapPosition::of(position.latitude, position.longitude);
    m_mapLoading = false;
    emit mapLoadingChanged();
}

QCoro::Task<> BranchDetailsState::_onMapCreated(std::shared_ptr<MapController> controller)
{
    QPointer<BranchDetailsState> self(this);
    // Kept so that the destructor can dispose of the map. The coroutine itself works with its own
    // `controller` pointer, which stays valid through every wait.
    m_map = controller;
    try {
        co_await controller->setMapStyle(branchmap::mapStyleJson());
    } catch (const std::exception &error) {
        diag(QStringLiteral("The map refused its style: ") + QString::fromUtf8(error.what()));
        // A refused style ends the setup here: no markers are added and the camera is not moved.
        co_return;
    }
    if (!self)
        co_return;
    try {
        const MapPosition branchPosition = _getBranchLocation();
        const QColor branchColour(branchmap::kBranchColour);
        const QColor kioskColour(branchmap::kKioskColour);
        QByteArray branchIcon;
        QByteArray kioskIcon;
        // Pictures are optional, so their failure is handled apart from the outer try and the
        // markers are still placed.
        try {
            branchIcon = branchmap::markerIcon(
                kBranchGlyph, QString::fromLatin1(kIconFamily), branchColour);
            kioskIcon
                = branchmap::markerIcon(kKioskGlyph, QString::fromLatin1(kIconFamily), kioskColour);
            if (branchIcon.isEmpty() || kioskIcon.isEmpty())
                diag(QStringLiteral("Failed to generate custom marker bytes"));
        } catch (const std::exception &error) {
            diag(QStringLiteral("Marker pictures could not be made: ")
                + QString::fromUtf8(error.what()));
            // Clears both, as the first picture may have been made before the second one threw;
            // neither marker then has a picture, and each still carries the hue of its colour.
            branchIcon.clear();
            kioskIcon.clear();
        }
        const BranchModel *shown = branch();
        MapMarker branchMarker;
        branchMarker.id = QString::number(shown ? shown->id : 0);
        branchMarker.position = branchPosition;
        branchMarker.title = shown ? shown->name : QString();
        branchMarker.snippet = shown ? shown->address : QString();
        branchMarker.iconPng = branchIcon;
        branchMarker.defaultHue = branchmap::defaultMarkerHue(branchColour);
        m_markers.append(branchMarker);
        // A zero in either coordinate counts as no known position, which is what m_userLocation is
        // tested for before a kiosk marker, a route or a fitted view is attempted.
        const bool kioskKnown = m_userLocation.latitude != 0 && m_userLocation.longitude != 0;
        if (kioskKnown) {
            MapMarker kioskMarker;
            kioskMarker.id = QStringLiteral("user_location");
            kioskMarker.position = m_userLocation;
            kioskMarker.title = QStringLiteral("Your Location");
            kioskMarker.iconPng = kioskIcon;
            kioskMarker.defaultHue = branchmap::defaultMarkerHue(kioskColour);
            m_markers.append(kioskMarker);
        }
        // Announced before the directions are requested, so the markers do not wait for the
        // network.
        emit markersChanged();
        if (kioskKnown) {
            const MapPosition kiosk = m_userLocation;
            // _getDirections catches its own failures and reports them, so the camera still moves
            // to show both positions when no route could be had.
            co_await _getDirections(kiosk, branchPosition);
            if (!self)
                co_return;
            // No test of `self` follows either camera move, because nothing after them touches
            // this object.
            co_await controller->animateCamera(CameraMove::fit(kiosk, branchPosition, kFitPadding));
        } else {
            co_await controller->animateCamera(CameraMove::to(branchPosition, kCloseZoom));
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("The map could not be set up: ") + QString::fromUtf8(error.what()));
    }
}

// Requests the driving route, checks the reply layer by layer (transfer, HTTP status, JSON, the
// service's own status) and replaces the drawn line. The checks that throw end in the catch below,
// which logs the text and shows it in a notice.
QCoro::Task<> BranchDetailsState::_getDirections(MapPosition origin, MapPosition destination)
{
    QPointer<BranchDetailsState> self(this);
    try {
        // The client is made for the first request and kept for later ones.
        if (!m_http)
            m_http = ApiHttpOverrides::createClient(this).release();
        // With an empty host, directionsUrl would give a bare path that cannot be requested, so
        // this stops before anything is sent.
        if (InstallationSettings::current().directionsServiceHost.isEmpty())
            throw DirectionsError("no directions service is set for this installation");
        QNetworkRequest request(directionsUrl(origin, destination));
        QPointer<QNetworkReply> reply = m_http->get(request);
        const platform::ReplyEnd end = co_await platform::awaitReply(reply, {});
        // Both can vanish during the wait, and neither may be touched until this test has passed.
        if (!self || !reply)
            co_return;
        // Schedules the reply's deletion on every way out from here, thrown errors included.
        // deleteLater is used because Qt forbids deleting a reply directly while its finished
        // signal is being handled.
        const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
            reply.data(), [](QNetworkReply *r) { r->deleteLater(); });
        if (end != platform::ReplyEnd::finished)
            throw DirectionsError("the directions reply was cut off");
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status attribute means that no HTTP answer came at all. An answer such as 404 does
        // have one and so does not get the transfer wording.
        if (!status.isValid())
            throw DirectionsError(transferFailure(reply->error()));
        if (status.toInt() != 200)
            co_return;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw DirectionsError("the directions reply is not a JSON object");
        const QJsonObject body = document.object();
        // The service reports its own refusals inside the body of a 200 reply, so the HTTP status
        // alone does not prove that there is a route.
        if (body.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            _showErrorSnackbar(QStringLiteral("Failed to get directions"));
            co_return;
        }
        m_routePoints.clear();
        m_routePoints = routePointsOf(body);
        MapRouteLine line;
        line.id = QStringLiteral("route");
        line.points = m_routePoints;
        line.color = QColor(branchmap::kBranchColour);
        line.width = 4;
        line.dashPattern = {20, 5};
        line.geodesic = false;
        line.visible = true;
        // Assigns a new list in place of appending, so a second request replaces the old line and
        // does not draw over it.
        m_routeLines = {line};
        emit routeChanged();
    } catch (const std::exception &error) {
        if (self) {
            diag(QStringLiteral("Directions failed: ") + QString::fromUtf8(error.what()));
            // The error's text reaches the screen as it is, which is why whatever is thrown above
            // must stay free of the request's address.
            _showErrorSnackbar(
                QStringLiteral("Error getting directions: ") + QString::fromUtf8(error.what()));
        }
    }
}

void BranchDetailsState::openMaps()
{
    runInBackground(_openMaps());
}

QCoro::Task<> BranchDetailsState::_openMaps()
{
    // Without a branch there is no place to search for, so the tap has no effect.
    if (!branch())
        co_return;
    // Fully encoded, because the address leaves the program as plain text and reserved characters
    // in the query must survive that.
    const QString url = mapSearchUrl().toString(QUrl::FullyEncoded);
    try {
        platform::MethodChannel channel(QStringLiteral("url_launcher"));
        auto opening = channel.invokeMethod(
            QStringLiteral("launch"), QVariantMap {{QStringLiteral("url"), url}});
        co_await opening;
    } catch (const std::exception &error) {
        diag(QStringLiteral("The map search could not be opened: ")
            + QString::fromUtf8(error.what()));
        _showErrorSnackbar(QStringLiteral("Could not open maps"));
    }
}

void BranchDetailsState::back()
{
    platform::Navigator::instance().pop();
}

void BranchDetailsState::returnHome()
{
    auto &navigator = platform::Navigator::instance();
    // Skipped when home is already shown, so the page is not replaced by a second copy of itself.
    if (navigator.currentRoute() != QLatin1String("/home"))
        navigator.replaceNamed(QStringLiteral("/home"));
}

} // namespace corvanta
