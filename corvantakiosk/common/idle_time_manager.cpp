/*
 * Detects an abandoned kiosk by polling: a repeating timer compares the clock with the last
 * recorded activity, and a check past the limit emits the signal and then navigates home. The
 * timer's existence is the tracking state, so starting twice or disposing twice changes nothing.
 */
#include "corvantakiosk/common/idle_time_manager.h"

#include "corvantakiosk/common/error_guard.h"
#include "platform/clock/clock.h"
#include "platform/navigation/navigator.h"

namespace corvanta {

IdleTimeManager::IdleTimeManager(QObject *parent)
    : IdleTimeManager(Durations {}, parent)
{ }

IdleTimeManager::IdleTimeManager(Durations durations, QObject *parent)
    : QObject(parent)
    , m_durations(durations)
    , m_lastActivity(platform::Clock::current().now())
{ }

IdleTimeManager::~IdleTimeManager() = default;

void IdleTimeManager::startTracking()
{
    if (m_timer)
        return;
    // Starting leaves m_lastActivity alone, so idle time from before the start counts too.
    m_timer = std::make_unique<QTimer>();
    connect(m_timer.get(), &QTimer::timeout, this, &IdleTimeManager::_checkIdleTime);
    m_timer->start(m_durations.checkPeriod);
    emit trackingChanged();
}

void IdleTimeManager::resetTimer()
{
    m_lastActivity = platform::Clock::current().now();
}

void IdleTimeManager::dispose()
{
    if (!m_timer)
        return;
    m_timer.reset();
    emit trackingChanged();
}

void IdleTimeManager::_checkIdleTime()
{
    const qint64 idleSeconds = m_lastActivity.secsTo(platform::Clock::current().now());
    // 600 whole seconds still pass as active; 601 do not.
    if (idleSeconds <= kIdleLimitSeconds)
        return;
    // What the order does runs on in the background; the attract screen is asked for at once.
    emit idleLimitPassed();
    try {
        platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
    } catch (...) {
        // An exception leaving a timer slot would go through the event loop and end the process.
        ErrorGuard::report(std::current_exception());
    }
}

} // namespace corvanta
