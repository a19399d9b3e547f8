#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

#include <chrono>
#include <memory>

// The process-wide factory of HTTP clients. Every client it makes validates server
// certificates in the standard way (the system's trusted authorities, the host name, the
// dates): a certificate that fails validation fails the request; nothing here ignores SSL
// errors. Each client also carries a transfer time-out as a last deadline, so that no request
// can hang for ever; callers set their own, shorter deadlines per request.
//
// It is also the QML engine's network-access factory, so images and other loads of the screens
// follow the same rules. The engine's client alone keeps a bounded disk cache of what it loads
// (the menu's pictures), in "picture_cache" under the application-support folder; the clients
// of the back-office calls cache nothing.
class ApiHttpOverrides : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout {60'000};
    static constexpr qint64 kPictureCacheBytes = 100 * 1024 * 1024;
    static constexpr const char *kPictureCacheFolder = "picture_cache";

    // Installs the process-wide overrides (idempotent); start-up does this before any client
    // is made.
    static void install();
    static bool isInstalled();
    // The installed overrides (installing them on first use).
    static ApiHttpOverrides &current();

    // A new client with the standard validation and the default deadline.
    static std::unique_ptr<QNetworkAccessManager> createClient(QObject *parent = nullptr);
    // The one client of the back-office calls (REST, offers, special groups, log upload, demo
    // session), so that they share its connections. Owned by the application object; made on
    // first use, and again if it has gone.
    static QNetworkAccessManager *sharedClient();

    // The engine's client: the standard one with the picture disk cache. A reply that
    // announces or brings more bytes than the installation's limit (platform::maxInputBytes)
    // is aborted as soon as it does, before it is buffered whole.
    QNetworkAccessManager *create(QObject *parent) override;

private:
    static QNetworkAccessManager *makeClient(QObject *parent);
    static void configure(QNetworkAccessManager *client);
};
