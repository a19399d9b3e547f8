#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace corvanta {

// Sends the active log file to the back-office as a multipart upload: at most once a
// minute, only with a network connection, and only once the kiosk knows its tenant, branch
// and device. Process-wide and static; a failed upload is never reported and is tried again
// by the next call that passes the spacing.
class LogUploaderService
{
public:
    using TextProvider = std::function<QCoro::Task<QString>()>;
    using IdProvider = std::function<QCoro::Task<qint64>()>;

    struct Durations
    {
        std::chrono::milliseconds spacing {60'000}; // between two upload starts
        std::chrono::milliseconds deadline {10'000}; // for the server's reply
    };

    LogUploaderService() = delete;

    // Set by the registry set-up; the uploader stays idle until all four are set. Each is
    // asked at every upload, so the store record in force at that moment is used.
    static inline TextProvider baseUrlProvider;
    static inline IdProvider tenantIdProvider;
    static inline IdProvider branchIdProvider;
    static inline TextProvider deviceIdProvider;
    static inline QString appType;

    // Called when an attempt has really sent its request (before the reply).
    using SentCallback = std::function<void()>;

    // Starts one attempt and returns without waiting for it.
    static void uploadInBackground(SentCallback onSent = {});
    // One upload attempt; true when it sent a request (whatever the reply). Never raises.
    static QCoro::Task<bool> _upload(SentCallback onSent = {});
    // True unless the connectivity monitor answers that every connection is "none" (or the
    // question fails).
    static QCoro::Task<bool> _hasNetworkConnection();

    static bool isUploadInProgress();
    static std::optional<QDateTime> lastUploadStart();

    // Tests run the spacing and the deadline in milliseconds.
    static void setDurations(Durations durations);
    static Durations durations();
    // Forgets providers, flag and last start (tests start from a fresh uploader).
    static void reset();

private:
    static QCoro::Task<> send(QString url, qint64 tenantId, qint64 branchId, QString deviceId,
        QString filePath, SentCallback onSent);
};

} // namespace corvanta
