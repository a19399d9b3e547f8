#pragma once

#include "corvantakiosk/config/app_config.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace corvanta {

// A request to the back-office that got no HTTP answer: the connection failed, was dropped, or
// the server said nothing before the request's deadline.
class BackendNetworkError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A reply that announced or brought more bytes than the installation allows; refused unread.
class ReplyTooLargeError : public BackendNetworkError
{
public:
    using BackendNetworkError::BackendNetworkError;
};

// What the back-office answered. The body stays the bytes received; it is decoded only when a
// reader asks for its text.
struct BackendReply
{
    int status = 0;
    QByteArray body; // as received
    QByteArray contentType; // the reply's "Content-Type" header, empty when it had none

    // The body decoded by the charset of the content type (UTF-8 when it names none).
    QString text() const;
    // The body in UTF-8, the same bytes as text().toUtf8(): the body itself, undecoded, when
    // it is read as UTF-8 and is valid UTF-8 without a byte order mark.
    QByteArray utf8() const;
};

// The one way the back-office clients send a request: through the process's one back-office
// client (ApiHttpOverrides::sharedClient, whose connections are reused; on the request thread,
// that thread's own), the caller's headers as given, a deadline after which the request is cut
// off and fails like a dropped connection, so that a silent server can never hold a caller for
// the life of the process, and the byte limit of the installation (platform::maxInputBytes),
// past which a reply is refused before anything reads it. A redirect is followed only within the
// same scheme, host and port.
class BackendHttp
{
public:
    BackendHttp() = delete;

    using Query = QList<QPair<QString, QString>>;

    struct Durations
    {
        // Every call that names no deadline of its own.
        std::chrono::milliseconds requestDeadline {30'000};
        // The special-groups fetch.
        std::chrono::milliseconds specialGroupsDeadline {12'000};
    };
    static Durations durations();
    static void setDurations(Durations durations); // tests shorten them

    // base + path, then the query in form encoding, in the order given.
    static QUrl address(const QString &base, const QString &path, const Query &query = {});

    // Sends one request. Any HTTP status is an answer; no answer raises BackendNetworkError.
    static QCoro::Task<BackendReply> send(QByteArray method, QUrl url, AppConfig::Headers headers,
        std::optional<QByteArray> body, std::chrono::milliseconds deadline);
    static QCoro::Task<BackendReply> send(
        QByteArray method, QUrl url, AppConfig::Headers headers, std::optional<QByteArray> body);

    // A thread of its own for requests whose answers are to be taken while the event loop is
    // busy, as the object that stands for it there (for QMetaObject::invokeMethod); made on
    // first use, from the event loop's thread, and ended with the application. send() called
    // on it goes through a client of that thread's own.
    static QObject *requestThread();

    // How many requests have been cut off at their deadline in this process. A sequence that
    // notes the count when it starts learns whether the back-office went silent meanwhile.
    static quint64 missedDeadlines();

    // The body text by the charset that a content type names; UTF-8 when it names none or one
    // this system does not know.
    static QString decodeBody(const QByteArray &body, const QString &contentType);
    // Whether decodeBody reads a body of this content type as UTF-8.
    static bool readsAsUtf8(const QString &contentType);

    // A diagnostic line's view of headers: names with values, secrets hidden.
    static QString describeHeaders(const AppConfig::Headers &headers);
};

} // namespace corvanta
