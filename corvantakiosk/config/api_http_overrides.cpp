#include "corvantakiosk/config/api_http_overrides.h"

#include "platform/folders/app_folders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QNetworkDiskCache>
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
    current();
    return std::unique_ptr<QNetworkAccessManager>(makeClient(parent));
}

QNetworkAccessManager *ApiHttpOverrides::sharedClient()
{
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        current();
        shared = makeClient(QCoreApplication::instance());
    }
    return shared;
}

QNetworkAccessManager *ApiHttpOverrides::create(QObject *parent)
{
    QNetworkAccessManager *client = makeClient(parent);
    try {
        auto *cache = new QNetworkDiskCache(client);
        cache->setCacheDirectory(QDir(platform::AppFolders::applicationSupport())
                                     .filePath(QLatin1String(kPictureCacheFolder)));
        cache->setMaximumCacheSize(kPictureCacheBytes);
        client->setCache(cache);
    } catch (const std::exception &error) {
        // Without a folder for it the pictures load uncached.
        qDebug().noquote() << "No picture cache:" << error.what();
    }
    return client;
}

QNetworkAccessManager *ApiHttpOverrides::makeClient(QObject *parent)
{
    auto *client = new QNetworkAccessManager(parent);
    client->setTransferTimeout(int(kDefaultTransferTimeout.count()));
    client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return client;
}
