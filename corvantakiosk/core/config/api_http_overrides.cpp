/*
 * Sets the process-wide TLS default and hands out network access managers that share one timeout
 * and redirect policy. Both client functions go through current(), which installs on first use, so
 * the TLS default is in place before they create a manager. The instance held in a function-local
 * static marks the installation as done.
 */
#include "corvantakiosk/core/config/api_http_overrides.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

std::unique_ptr<ApiHttpOverrides> &installed()
{
    static std::unique_ptr<ApiHttpOverrides> overrides;
    return overrides;
}

} // namespace

void ApiHttpOverrides::install()
{
    if (installed())
        return;
    // The standard validation for every TLS connection of the process: the peer must present a
    // certificate chain that the system trusts for the requested host.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslConfiguration::setDefaultConfiguration(tls);
    installed() = std::make_unique<ApiHttpOverrides>();
}

bool ApiHttpOverrides::isInstalled()
{
    return bool(installed());
}

ApiHttpOverrides &ApiHttpOverrides::current()
{
    install();
    return *installed();
}

std::unique_ptr<QNetworkAccessManager> ApiHttpOverrides::createClient(QObject *parent)
{
    return std::unique_ptr<QNetworkAccessManager>(current().create(parent));
}

QNetworkAccessManager *ApiHttpOverrides::sharedClient()
{
    // The QPointer turns null once the application object has deleted its child, so a later call
    // does not return a dangling pointer.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = current().create(QCoreApplication::instance());
    return shared;
}

QNetworkAccessManager *ApiHttpOverrides::create(QObject *parent)
{
    auto *client = new QNetworkAccessManager(parent);
    client->setTransferTimeout(int(kDefaultTransferTimeout.count()));
    // Redirects may go from http to https, but not from https to http.
    client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return client;
}
