#include "corvantakiosk/services/log_uploader_service.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/services/app_logger.h"
#include "platform/async/reply_wait.h"
#include "platform/channels/method_channel.h"
#include "platform/clock/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace corvanta {

namespace {

struct UploaderState
{
    bool inProgress = false;
    std::optional<QDateTime> lastStart;
    LogUploaderService::Durations durations;
};

UploaderState &state()
{
    static UploaderState s;
    return s;
}

bool providersSet()
{
    return LogUploaderService::baseUrlProvider && LogUploaderService::tenantIdProvider
        && LogUploaderService::branchIdProvider && LogUploaderService::deviceIdProvider;
}

// Clears the in-progress flag however the attempt ends.
struct InProgressReset
{
    ~InProgressReset() { state().inProgress = false; }
};

QHttpPart textPart(const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

void LogUploaderService::uploadInBackground(SentCallback onSent)
{
    runInBackground([](SentCallback callback) -> QCoro::Task<> {
        auto attempt = _upload(std::move(callback));
        co_await std::move(attempt);
    }(std::move(onSent)));
}

QCoro::Task<bool> LogUploaderService::_upload(SentCallback onSent)
{
    // 1. One attempt at a time, and only once the registry set-up gave the providers.
    if (state().inProgress || !providersSet())
        co_return false;
    // 2. Spacing between two upload starts.
    const auto spaced = [] {
        const auto last = state().lastStart;
        return !last
            || last->msecsTo(platform::Clock::current().now()) >= state().durations.spacing.count();
    };
    if (!spaced())
        co_return false;
    bool sent = false;
    try {
        // 3. Network.
        if (!co_await _hasNetworkConnection())
            co_return false;
        // 4. The active log file.
        const auto path = AppLogger::logFilePath();
        if (!path || !QFileInfo::exists(*path))
            co_return false;
        // 5. Who this kiosk is, asked in this order.
        const qint64 tenantId = co_await tenantIdProvider();
        const qint64 branchId = co_await branchIdProvider();
        const QString deviceId = co_await deviceIdProvider();
        // 6. Never without tenant, branch and device. Another attempt may have started
        // during the waits above: the checks of steps 1 and 2 are repeated so that two
        // attempts never send at once and the spacing holds.
        if (tenantId <= 0 || branchId <= 0 || deviceId.isEmpty() || state().inProgress
            || !spaced()) {
            co_return false;
        }
        state().inProgress = true;
        InProgressReset resetFlag;
        state().lastStart = platform::Clock::current().now();
        const QString base = co_await baseUrlProvider();
        const QString url = base + QStringLiteral("/device-logs/upload");
        SentCallback whenSent = [&sent, &onSent] {
            sent = true;
            if (onSent)
                onSent();
        };
        auto sending = send(url, tenantId, branchId, deviceId, *path, std::move(whenSent));
        co_await std::move(sending);
    } catch (...) {
        // A failed attempt (a time-out included) is not reported anywhere; the next call
        // tries again. The flag is cleared by its owner only, so an attempt that fails
        // before raising it never clears the flag of another attempt that is sending.
    }
    co_return sent;
}

QCoro::Task<> LogUploaderService::send(QString url, qint64 tenantId, qint64 branchId,
    QString deviceId, QString filePath, SentCallback onSent)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray content = file.readAll();
    file.close();

    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multipart->append(textPart(QStringLiteral("tenant_id"), QString::number(tenantId)));
    multipart->append(textPart(QStringLiteral("branch_id"), QString::number(branchId)));
    multipart->append(textPart(QStringLiteral("device_id"), deviceId));
    multipart->append(textPart(QStringLiteral("app_type"), appType));
    QHttpPart logPart;
    logPart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"log\"; filename=\"%1\"")
            .arg(QFileInfo(filePath).fileName()));
    logPart.setHeader(
        QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    logPart.setBody(content);
    multipart->append(logPart);

    QNetworkRequest request {QUrl(url)};
    QNetworkReply *reply = ApiHttpOverrides::sharedClient()->post(request, multipart.get());
    multipart->setParent(reply);
    multipart.release();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (onSent)
        onSent();

    // The reply's status and body are not examined; a server that never answers is cut
    // off at the deadline.
    platform::ReplyLimits limits;
    limits.deadline = state().durations.deadline;
    co_await platform::awaitReply(reply, limits);
}

QCoro::Task<bool> LogUploaderService::_hasNetworkConnection()
{
    try {
        const platform::MethodChannel channel(QStringLiteral("connectivity"));
        auto question = channel.invokeMethod(QStringLiteral("check"));
        const QVariant answer = co_await std::move(question);
        if (answer.typeId() != QMetaType::QStringList && answer.typeId() != QMetaType::QVariantList)
            co_return true;
        for (const QVariant &result : answer.toList()) {
            if (result.toString() != QLatin1String("none"))
                co_return true;
        }
        co_return false;
    } catch (...) {
        co_return false;
    }
}

bool LogUploaderService::isUploadInProgress()
{
    return state().inProgress;
}

std::optional<QDateTime> LogUploaderService::lastUploadStart()
{
    return state().lastStart;
}

void LogUploaderService::setDurations(Durations durations)
{
    state().durations = durations;
}

LogUploaderService::Durations LogUploaderService::durations()
{
    return state().durations;
}

void LogUploaderService::reset()
{
    baseUrlProvider = nullptr;
    tenantIdProvider = nullptr;
    branchIdProvider = nullptr;
    deviceIdProvider = nullptr;
    appType.clear();
    state().inProgress = false;
    state().lastStart.reset();
    state().durations = {};
}

} // namespace corvanta
