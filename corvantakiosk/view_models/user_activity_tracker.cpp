/*
 * Measures how long the kiosk has been left alone and decides from that when a waiting menu change
 * may go in. Input reaches observe, which stamps the current time through noteActivity, and
 * idleFor measures from that stamp. MenuSwitchGate weighs the idle time against open overlays, the
 * cart and the age of the change. observe drops events until start has run, so the gate starts the
 * tracker itself.
 */
#include "corvantakiosk/view_models/user_activity_tracker.h"

#include "platform/clock/clock.h"
#include "platform/navigation/notices.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabletEvent>

namespace corvanta {

UserActivityTracker &UserActivityTracker::instance()
{
    static UserActivityTracker tracker;
    return tracker;
}

UserActivityTracker::UserActivityTracker()
    : m_lastActivity(platform::Clock::current().now())
{ }

void UserActivityTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    noteActivity();
}

void UserActivityTracker::noteActivity()
{
    m_lastActivity = platform::Clock::current().now();
}

std::chrono::milliseconds UserActivityTracker::idleFor() const
{
    return std::chrono::milliseconds(m_lastActivity.msecsTo(platform::Clock::current().now()));
}

bool UserActivityTracker::overlayOpen()
{
    // Dialogs and bottom sheets share one stack of open overlays.
    return platform::Notices::instance().openDialogs() > 0;
}

void UserActivityTracker::observe(const QEvent *event)
{
    if (!m_started || !event)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        noteActivity();
        break;
    case QEvent::MouseMove:
        // A hovering mouse is no customer; a drag is.
        if (static_cast<const QMouseEvent *>(event)->buttons() != Qt::NoButton)
            noteActivity();
        break;
    case QEvent::TabletMove:
        if (static_cast<const QTabletEvent *>(event)->buttons() != Qt::NoButton)
            noteActivity();
        break;
    default:
        break;
    }
}

void UserActivityTracker::resetForTests()
{
    m_started = false;
    noteActivity();
}

bool MenuSwitchGate::canApplyNow(bool cartEmpty, const QDateTime &pendingSince)
{
    UserActivityTracker &tracker = UserActivityTracker::instance();
    // On the first query this stamps the activity as now, so idle comes out near 0 and the two
    // idle tests below fail.
    tracker.start();
    const auto waited
        = std::chrono::milliseconds(pendingSince.msecsTo(platform::Clock::current().now()));
    const auto idle = tracker.idleFor();
    // An open overlay outranks the 300 s limit, so this test must come before it. After 400 s of
    // waiting, an open dialog still gives false, while the same wait without one gives true; from
    // 900 s on the overlay no longer holds the change.
    if (UserActivityTracker::overlayOpen() && waited < kOverlayHold)
        return false;
    if (waited >= kLongestHold)
        return true;
    if (idle >= kIdle)
        return true;
    // Five idle seconds are enough with an empty cart, but a cart with items needs the full ten.
    return cartEmpty && idle >= kIdleWithEmptyCart;
}

} // namespace corvanta
