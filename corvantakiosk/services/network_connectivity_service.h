#pragma once

#include "platform/plugins/connectivity_client.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

// Whether the internet can be reached: the connectivity monitor says which links are up, and
// a probe of our own says whether a public endpoint answers over them. The answer is kept in
// isConnected; every change of it is published once on connectionChanges.
class NetworkConnectivityService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionChanges)
public:
    using Lookup = std::function<QCoro::Task<QList<QHostAddress>>(QString hostName)>;

    // Where and how the probe knocks. The endpoints are installation settings.
    struct Probe
    {
        QString primaryEndpoint; // "address:port"
        QString secondaryEndpoint; // "address:port"
        QString lookupHost;
        std::chrono::milliseconds limit {std::chrono::seconds(3)}; // each of the three tries
        // Name lookup; the system resolver unless a test gives its own.
        Lookup lookup;

        static Probe fromInstallation();
    };

    explicit NetworkConnectivityService(QObject *parent = nullptr);
    explicit NetworkConnectivityService(Probe probe, QObject *parent = nullptr);
    ~NetworkConnectivityService() override;

    // Starts the initial check (not awaited), then listens to the monitor.
    void onInit() override;
    // Ends the subscription; nothing is published afterwards.
    void onClose() override;

    bool isConnected() const { return m_isConnected; }

    // The initial check, as onInit starts it; tests await it.
    QCoro::Task<> _initConnectivity();
    // Applies one report of the monitor: the first link that is up decides, probed.
    QCoro::Task<> _updateConnectionStatus(QStringList results);
    // True when a public endpoint answers; never raises.
    QCoro::Task<bool> _checkInternetConnection();

signals:
    // Each change of isConnected made by a status update, with the new value.
    void connectionChanges(bool connected);

private:
    void _listenToConnectivityChanges();
    void _setConnected(bool connected);

    Probe m_probe;
    std::unique_ptr<platform::Connectivity> m_monitor;
    QMetaObject::Connection m_subscription;
    bool m_isConnected = true;
    bool m_closed = false;
    // Overlapping updates: only the latest report may set the flag, so it ends at the outcome
    // of the newest event whatever order the probes finish in.
    quint64 m_updates = 0;
};

} // namespace corvanta
