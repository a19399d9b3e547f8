#include "platform/async/reply_wait.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QTimer>

#include <atomic>

namespace platform {

namespace {

std::atomic<qint64> g_maxInputBytes {kDefaultMaxInputBytes};

} // namespace

qint64 maxInputBytes()
{
    return g_maxInputBytes.load();
}

void setMaxInputBytes(qint64 bytes)
{
    g_maxInputBytes.store(bytes > 0 ? bytes : kDefaultMaxInputBytes);
}

QCoro::Task<ReplyEnd> awaitReply(QPointer<QNetworkReply> reply, ReplyLimits limits)
{
    if (!reply || reply->isFinished())
        co_return ReplyEnd::finished;

    // Whichever comes first ends the wait; the reason is kept for the caller.
    ReplyEnd end = ReplyEnd::finished;
    const auto cutOff = [&end, reply](ReplyEnd why) {
        if (end != ReplyEnd::finished || !reply || reply->isFinished())
            return;
        end = why;
        reply->abort(); // finishes the reply
    };
    const auto tooLarge = [&limits](qint64 bytes) {
        return limits.maxBytes > 0 && bytes > limits.maxBytes;
    };

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&cutOff] { cutOff(ReplyEnd::timedOut); });
    if (limits.deadline.count() > 0)
        deadline.start(limits.deadline);
    QTimer stall;
    stall.setSingleShot(true);
    QObject::connect(&stall, &QTimer::timeout, [&cutOff] { cutOff(ReplyEnd::stalled); });
    if (limits.stall.count() > 0)
        stall.start(limits.stall);
    const auto moved = [&stall] {
        if (stall.isActive())
            stall.start();
    };

    QNetworkReply *raw = reply.data();
    const QMetaObject::Connection watches[] = {
        // The announced length, as soon as the headers are in and before the body is kept.
        QObject::connect(raw, &QNetworkReply::metaDataChanged,
            [&] {
                const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && tooLarge(length.toLongLong()))
                    cutOff(ReplyEnd::tooLarge);
            }),
        // The bytes as they arrive: a server may announce no length, or a false one.
        QObject::connect(raw, &QNetworkReply::downloadProgress,
            [&](qint64 received, qint64) {
                moved();
                if (tooLarge(received))
                    cutOff(ReplyEnd::tooLarge);
            }),
        QObject::connect(raw, &QNetworkReply::readyRead,
            [&] {
                if (tooLarge(raw->bytesAvailable()))
                    cutOff(ReplyEnd::tooLarge);
            }),
        QObject::connect(raw, &QNetworkReply::uploadProgress, [&](qint64, qint64) { moved(); }),
    };

    co_await qCoro(raw, &QNetworkReply::finished);
    if (reply) {
        for (const auto &watch : watches)
            QObject::disconnect(watch);
    }
    // The wait resumes from the event loop (a queued signal), never inside a signal of the reply
    // or of a timer: the caller is free to delete the reply.
    co_return end;
}

QString describeReplyEnd(ReplyEnd end, const ReplyLimits &limits)
{
    switch (end) {
    case ReplyEnd::finished:
        return QStringLiteral("finished");
    case ReplyEnd::timedOut:
        return QStringLiteral("no answer within %1 ms").arg(limits.deadline.count());
    case ReplyEnd::stalled:
        return QStringLiteral("nothing received for %1 ms").arg(limits.stall.count());
    case ReplyEnd::tooLarge:
        return QStringLiteral("reply larger than %1 bytes refused").arg(limits.maxBytes);
    }
    return {};
}

} // namespace platform
