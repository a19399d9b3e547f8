#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <chrono>

class QNetworkReply;

namespace platform {

// The bytes an HTTP reply or a pushed message may bring at most before it is refused unparsed.
// Process-wide; the installation settings give it at start (64 MiB unless they say otherwise).
inline constexpr qint64 kDefaultMaxInputBytes = 64 * 1024 * 1024;
qint64 maxInputBytes();
void setMaxInputBytes(qint64 bytes);

// What a request may take. A zero duration sets no limit of that kind; maxBytes 0 sets none.
struct ReplyLimits
{
    // The whole request, from now until the last byte of the reply.
    std::chrono::milliseconds deadline {0};
    // The longest time without any progress (a download that stalls).
    std::chrono::milliseconds stall {0};
    // The largest body accepted: by the announced Content-Length before any byte of the body
    // is kept, and by the bytes received as they arrive.
    qint64 maxBytes = maxInputBytes();
};

// How the wait for a reply ended. On anything but `finished` the request has been aborted.
enum class ReplyEnd {
    finished, // the reply is complete or failed by itself: read its status and error
    timedOut, // the deadline passed
    stalled, // nothing moved for the stall limit
    tooLarge, // it announced or brought more than maxBytes
};

// The one way this system waits for an HTTP reply: until it finishes by itself, its time is up,
// or it grows past its byte limit. The caller keeps the reply alive while it waits; the wait
// always ends from the event loop, never inside a signal of the reply, so the caller may delete
// the reply at once.
QCoro::Task<ReplyEnd> awaitReply(QPointer<QNetworkReply> reply, ReplyLimits limits);

// A line for a diagnostic or an error: why a reply was cut off.
QString describeReplyEnd(ReplyEnd end, const ReplyLimits &limits);

} // namespace platform
