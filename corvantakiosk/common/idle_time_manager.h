#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace corvanta {

// A kiosk left alone in the middle of an order returns to the attract screen with an empty
// cart: once more than ten minutes have passed since the last pointer press or move, every
// check reports `idleLimitPassed` (the set-up wires it to abandoning the order) and shows
// "/home" again, until the next touch.
class IdleTimeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool tracking READ isTracking NOTIFY trackingChanged)
public:
    struct Durations
    {
        std::chrono::milliseconds checkPeriod {30'000};
    };
    // Compared in whole seconds: the elapsed time must be greater than this.
    static constexpr qint64 kIdleLimitSeconds = 600;

    // The last activity is the moment the manager is made.
    explicit IdleTimeManager(QObject *parent = nullptr);
    IdleTimeManager(Durations durations, QObject *parent);
    ~IdleTimeManager() override;

    // Starts the periodic check; the app root calls it once, after the first frame.
    void startTracking();
    // Last activity := now. Called for every pointer press and move.
    Q_INVOKABLE void resetTimer();
    // Cancels the check timer.
    void dispose();

    bool isTracking() const { return m_timer != nullptr; }
    QDateTime lastActivity() const { return m_lastActivity; }

    void _checkIdleTime();

signals:
    void trackingChanged();
    // Emitted by every check past the limit, before "/home" is asked for.
    void idleLimitPassed();

private:
    Durations m_durations;
    std::unique_ptr<QTimer> m_timer;
    QDateTime m_lastActivity;
};

} // namespace corvanta
