#include "corvantakiosk/services/backend_http.h"

#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/storage/secret_redaction.h"
#include "platform/async/reply_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUtf8StringView>

#include <atomic>
#include <memory>

namespace corvanta {

namespace {

BackendHttp::Durations &currentDurations()
{
    static BackendHttp::Durations durations;
    return durations;
}

std::atomic<quint64> g_missedDeadlines {0};

// The back-office request thread and the object that stands for it there.
struct RequestThread
{
    QThread *thread = nullptr;
    QObject *context = nullptr;
};

RequestThread &requestThreadState()
{
    static RequestThread state;
    return state;
}

// The client of the calling thread: the shared one on the event loop's thread; elsewhere one of
// that thread's own, made as the shared one is, that ends with its thread.
QNetworkAccessManager *clientOfThisThread()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return ApiHttpOverrides::sharedClient();
    thread_local std::unique_ptr<QNetworkAccessManager> own;
    if (!own)
        own = ApiHttpOverrides::createClient(nullptr);
    return own.get();
}

QString formEncode(const QString &text)
{
    // Form encoding: everything but the unreserved characters is escaped ('+' too).
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

BackendHttp::Durations BackendHttp::durations()
{
    return currentDurations();
}

void BackendHttp::setDurations(Durations durations)
{
    currentDurations() = durations;
}

QUrl BackendHttp::address(const QString &base, const QString &path, const Query &query)
{
    QUrl url(base + path);
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto &[key, value] : query)
            pairs.append(formEncode(key) + QLatin1Char('=') + formEncode(value));
        url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return url;
}

namespace {

// The charset a content type names, when it names one.
QString charsetOf(const QString &contentType)
{
    static const QRegularExpression charsetPattern(
        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(contentType);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString BackendHttp::decodeBody(const QByteArray &body, const QString &contentType)
{
    if (const QString charset = charsetOf(contentType); !charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

bool BackendHttp::readsAsUtf8(const QString &contentType)
{
    const QString charset = charsetOf(contentType);
    if (charset.isEmpty())
        return true;
    const QStringDecoder decoder(charset.toLatin1().constData());
    return !decoder.isValid() || decoder.name() == QLatin1String("UTF-8");
}

QString BackendReply::text() const
{
    return BackendHttp::decodeBody(body, QString::fromLatin1(contentType));
}

QByteArray BackendReply::utf8() const
{
    // Bytes that decode to themselves are handed on as they are: valid UTF-8 without a byte
    // order mark. Anything else goes through the text, as the decoded body always has.
    if (BackendHttp::readsAsUtf8(QString::fromLatin1(contentType))
        && !body.startsWith("\xEF\xBB\xBF") && QUtf8StringView(body).isValidUtf8())
        return body;
    return text().toUtf8();
}

QString BackendHttp::describeHeaders(const AppConfig::Headers &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts.append(name + QStringLiteral(": ") + redactedHeaderValue(name, value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QCoro::Task<BackendReply> BackendHttp::send(
    QByteArray method, QUrl url, AppConfig::Headers headers, std::optional<QByteArray> body)
{
    return send(std::move(method), std::move(url), std::move(headers), std::move(body),
        durations().requestDeadline);
}

quint64 BackendHttp::missedDeadlines()
{
    return g_missedDeadlines.load();
}

QObject *BackendHttp::requestThread()
{
    RequestThread &state = requestThreadState();
    if (state.context)
        return state.context;
    // The rules for every client are in force before the thread makes its own.
    ApiHttpOverrides::current();
    state.thread = new QThread;
    state.thread->setObjectName(QStringLiteral("Back-office requests"));
    state.context = new QObject;
    state.context->moveToThread(state.thread);
    state.thread->start();
    // Ended with the application: requests still running there are dropped with its client.
    qAddPostRoutine([] {
        RequestThread &ending = requestThreadState();
        ending.thread->quit();
        ending.thread->wait();
        delete ending.context;
        delete ending.thread;
        ending = RequestThread();
    });
    return state.context;
}

QCoro::Task<BackendReply> BackendHttp::send(QByteArray method, QUrl url, AppConfig::Headers headers,
    std::optional<QByteArray> body, std::chrono::milliseconds deadline)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Back-office requests carry the installation's key: a redirect is followed only to the
    // same scheme, host and port, so the key never reaches another server. One elsewhere ends
    // the request as a failed one.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkAccessManager *client = clientOfThisThread();
    QNetworkReply *reply = body ? client->sendCustomRequest(request, method, *body)
                                : client->sendCustomRequest(request, method);
    // Deleted once the loop is back: the reply may still be inside its own signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    platform::ReplyLimits limits;
    limits.deadline = deadline;
    const platform::ReplyEnd end = co_await platform::awaitReply(reply, limits);
    const std::string where = url.toString(QUrl::RemoveQuery).toStdString();
    if (end == platform::ReplyEnd::timedOut) {
        ++g_missedDeadlines;
        throw BackendNetworkError(
            "No answer from " + where + " within " + std::to_string(deadline.count()) + " ms");
    }
    if (end == platform::ReplyEnd::tooLarge) {
        throw ReplyTooLargeError("The reply from " + where + " is larger than "
            + std::to_string(limits.maxBytes) + " bytes; refused");
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // No status, or a connection lost part-way: the server's answer never arrived whole.
    if (!status.isValid()
        || (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
        throw BackendNetworkError(reply->errorString().toStdString());
    }
    BackendReply answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    co_return answer;
}

} // namespace corvanta
