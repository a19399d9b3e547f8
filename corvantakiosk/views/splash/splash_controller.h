#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

class DatabaseService;

namespace corvanta {

class ApiService;
class SyncService;

// The start-up sequence behind the start-up screen. The screen makes one and calls start()
// once it is shown; the controller dies with the screen, which is how a running sequence learns
// that the screen is gone: it then stops without changing the status or navigating.
//
// A back-office that takes connections and never answers must not hold the kiosk here for a
// deadline per request: once one request of this start has gone unanswered until its deadline,
// the rest of the start treats the back-office as down and goes the offline way (the stored
// settings and menu, and the offline notice over the attract screen).
class SplashController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY errorChanged)
public:
    struct Durations
    {
        // The offline notice waits for the attract screen to be in place, then stays a while.
        std::chrono::milliseconds offlineNoticeDelay {1000};
        std::chrono::milliseconds offlineNoticeShown {4000};
        std::chrono::milliseconds failureNoticeShown {5000};
    };

    explicit SplashController(QObject *parent = nullptr);

    // Process-wide, so that tests can shorten the notices of the screens the app root builds.
    static void setDurations(Durations durations);
    static Durations durations();

    QString status() const { return m_status; }
    QString errorMessage() const { return m_errorMessage; }
    bool errorVisible() const { return !m_errorMessage.isEmpty(); }

    // Starts the sequence without waiting for it; later calls do nothing.
    Q_INVOKABLE void start();

    // Starts the menu's download before the screen is made, for the provisioned tenant, branch
    // and device, whatever record is in force (none on a first start): the requests are the
    // ones the sequence makes once it has put the provisioned record in force, and its
    // prefetch takes the download, running or just done. Nothing in a demo build, without the
    // sync service, or when a finished download is not handed on.
    static void downloadMenuEarly();

signals:
    void statusChanged();
    void errorChanged();

private:
    QCoro::Task<void> _checkAuthAndNavigate();
    QCoro::Task<void> _initializeApp();
    QCoro::Task<void> _prefetchMenuDataWithRetry();
    void _handleInitializationError(const QString &error);
    void setStatus(const QString &status);
    // True once a request of this start has gone unanswered until its deadline.
    bool backOfficeSilent() const;

    QString m_status;
    QString m_errorMessage;
    bool m_started = false;
    // What the sequence uses, looked up when the screen makes the controller.
    std::shared_ptr<ApiService> m_api;
    DatabaseService *m_database = nullptr;
    SyncService *m_sync = nullptr;
    quint64 m_missedDeadlinesAtStart = 0;
};

} // namespace corvanta
