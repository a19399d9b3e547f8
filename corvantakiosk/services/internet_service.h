#pragma once

#include "platform/plugins/connectivity_client.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace corvanta {

// Watches the connection for the screens: a lost connection replaces whatever is showing
// with "/internet-status"; its return leaves that screen through "/splash", which loads the
// branch, the settings and the menu again.
class InternetService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionChanged)
public:
    static constexpr const char *kInternetStatusRoute = "/internet-status";
    static constexpr const char *kSplashRoute = "/splash";

    explicit InternetService(QObject *parent = nullptr);

    // Starts the watch and applies the present status; gives the service back for the
    // registry.
    QCoro::Task<InternetService *> init();
    void onClose() override;

    bool isConnected() const { return m_isConnected; }

signals:
    void connectionChanged(bool connected);
    // Emitted on every report of no connection, before "/internet-status" is shown: the set-up
    // wires it to abandoning the order in progress.
    void connectionLost();

private:
    void _updateConnectionStatus(bool connected);
    static void _showRoute(const QString &route);

    bool m_isConnected = true;
    platform::Connectivity m_checker;
    QMetaObject::Connection m_subscription;
};

} // namespace corvanta
