#include "corvantakiosk/config/api_http_overrides.h"

#include "platform/async/reply_wait.h"
#include "platform/folders/app_folders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace {

std::unique_ptr<ApiHttpOverrides> &installed()
{
    static std::unique_ptr<ApiHttpOverrides> overrides;
    return overrides;
}

// How far past the byte limit the engine's client may read before the screens take the bytes.
constexpr qint64 kReadAheadBytes = 1024 * 1024;

// The engine's client: every reply (the screens' pictures) is cut off once it announces or
// brings more bytes than the installation allows, before it is buffered whole.
class BoundedClient : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(
        Operation operation, const QNetworkRequest &request, QIODevice *outgoing) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoing);
        const qint64 limit = platform::maxInputBytes();
        // The client reads ahead of the screens no further than a little past the limit, so a
        // larger body is never held whole (what passes the limit gets it refused).
        reply->setReadBufferSize(limit + kReadAheadBytes);
        const auto refuse = [reply, limit](qint64 bytes) {
            if (bytes <= limit || !reply->isRunning())
                return;
            qWarning().noquote() << "Refused" << reply->url().toString(QUrl::RemoveQuery)
                                 << "- larger than" << limit << "bytes";
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                refuse(length.toLongLong());
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
            [refuse](qint64 received, qint64 total) { refuse(std::max(received, total)); });
        // What waits to be read counts too: progress is not reported while the buffer is full.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
            [reply, refuse] { refuse(reply->bytesAvailable()); });
        return reply;
    }
};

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
    auto *client = new BoundedClient(parent);
    configure(client);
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
    configure(client);
    return client;
}

void ApiHttpOverrides::configure(QNetworkAccessManager *client)
{
    client->setTransferTimeout(int(kDefaultTransferTimeout.count()));
    client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}
