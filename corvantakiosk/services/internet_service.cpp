#include "corvantakiosk/services/internet_service.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/navigation/navigator.h"

#include <QPointer>

namespace corvanta {

InternetService::InternetService(QObject *parent)
    : QObject(parent)
{ }

QCoro::Task<InternetService *> InternetService::init()
{
    QPointer<InternetService> self(this);
    if (!m_subscription) {
        m_subscription = connect(&m_checker, &platform::Connectivity::connectivityChanged, this,
            [this](const QStringList &kinds) {
                _updateConnectionStatus(platform::Connectivity::isConnected(kinds));
            });
    }
    bool connected = false;
    try {
        auto checking = m_checker.checkConnectivity();
        const QStringList kinds = co_await std::move(checking);
        connected = platform::Connectivity::isConnected(kinds);
    } catch (...) {
        // A monitor that cannot answer tells us nothing about a link: count it as none.
        diag(QStringLiteral("Internet status check failed: ")
            + describeError(std::current_exception()));
    }
    if (self)
        _updateConnectionStatus(connected);
    co_return self.data();
}

void InternetService::onClose()
{
    disconnect(m_subscription);
    m_subscription = {};
}

void InternetService::_updateConnectionStatus(bool connected)
{
    m_isConnected = connected;
    emit connectionChanged(connected);
    auto &navigator = platform::Navigator::instance();
    if (connected) {
        if (navigator.currentRoute() == QLatin1String(kInternetStatusRoute))
            _showRoute(QLatin1String(kSplashRoute));
        return;
    }
    // The customer who was ordering is gone with the screen: the kiosk comes back through the
    // start-up screen to an empty order, so nobody inherits the cart left behind.
    emit connectionLost();
    _showRoute(QLatin1String(kInternetStatusRoute));
}

void InternetService::_showRoute(const QString &route)
{
    auto &navigator = platform::Navigator::instance();
    // Before the app root has set its routes there is nothing to replace; the next change is
    // handled normally.
    if (!navigator.route(route))
        return;
    navigator.offAllNamed(route);
}

} // namespace corvanta
