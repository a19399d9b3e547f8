#pragma once

#include "corvantakiosk/views/branch/branch_map.h"
#include "corvantakiosk/views/branch/geolocation.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkAccessManager;
struct BranchModel;

namespace corvanta {

class BranchDetailsController;

// The branch details screen's state: the branch from the route's argument (through the
// BranchDetailsController it registers), the kiosk's own position, and what the map shows once
// its view is ready (markers, the driving route, the camera). It lives as long as the screen.
class BranchDetailsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY detailsChanged)
    Q_PROPERTY(QString branchName READ branchName NOTIFY detailsChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY detailsChanged)
    Q_PROPERTY(bool mapLoading READ mapLoading NOTIFY mapLoadingChanged)
public:
    static constexpr double kBranchZoom = 10;
    static constexpr double kCloseZoom = 15;
    static constexpr double kFitPadding = 50;

    // Registers a BranchDetailsController for the route's argument (or uses the registered
    // one), and starts looking for the kiosk's position.
    explicit BranchDetailsState(QObject *parent = nullptr);
    // Lets the map controller go, and the controller it registered.
    ~BranchDetailsState() override;

    bool loading() const;
    QString errorMessage() const;
    QString branchName() const;
    QString greeting() const;
    bool mapLoading() const { return m_mapLoading; }

    // The greeting for a branch: its distance with one decimal and its name in bold.
    static QString greetingFor(double distanceKm, const QString &branchName);

    // The map view is ready and hands over its controller: style, markers, route and camera.
    QCoro::Task<> _onMapCreated(std::shared_ptr<MapController> controller);

    // The branch's position from its texts; (0, 0) when either is not a number.
    MapPosition _getBranchLocation() const;
    MapPosition userLocation() const { return m_userLocation; }
    const QList<MapMarker> &markers() const { return m_markers; }
    const QList<MapRouteLine> &routeLines() const { return m_routeLines; }
    const QList<MapPosition> &routePoints() const { return m_routePoints; }

    // The address "Navigate" opens: the map search page for the branch's position.
    QUrl mapSearchUrl() const;
    // The directions request from `origin` to `destination`, with the map-service key.
    static QUrl directionsUrl(MapPosition origin, MapPosition destination);

    Q_INVOKABLE void openMaps();
    Q_INVOKABLE void back();
    Q_INVOKABLE void returnHome();

signals:
    void detailsChanged();
    void mapLoadingChanged();
    void markersChanged();
    void routeChanged();

private:
    const BranchModel *branch() const;
    QCoro::Task<> _getCurrentLocation();
    QCoro::Task<> _getDirections(MapPosition origin, MapPosition destination);
    QCoro::Task<> _openMaps();
    static void _showErrorSnackbar(const QString &message);

    QPointer<BranchDetailsController> m_details;
    bool m_registeredDetails = false;
    QList<MapMarker> m_markers;
    std::shared_ptr<MapController> m_map;
    MapPosition m_userLocation;
    QList<MapRouteLine> m_routeLines;
    bool m_mapLoading = true;
    QList<MapPosition> m_routePoints;
    std::shared_ptr<Geolocation> m_geolocation;
    QNetworkAccessManager *m_http = nullptr;
};

} // namespace corvanta
