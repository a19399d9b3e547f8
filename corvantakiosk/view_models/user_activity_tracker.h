#pragma once

#include <QDateTime>

#include <chrono>

class QEvent;

namespace corvanta {

// When the customer last touched the kiosk: pointer presses, releases, moves with a button
// down and scrolls, and every key. One instance per process, made on first use with the last
// activity set to that moment. The app root's pointer filter hands it every event of the
// window (`observe`); it counts only once started, and stays started to the end of the run.
class UserActivityTracker
{
public:
    static UserActivityTracker &instance();

    // Begins counting activity, with the last activity set to now. Only the first call acts.
    void start();
    bool isStarted() const { return m_started; }

    // Time since the last activity (or since the start).
    std::chrono::milliseconds idleFor() const;
    // A dialog or a bottom sheet is open.
    static bool overlayOpen();

    // Looks at one input event; never consumes it.
    void observe(const QEvent *event);
    // Counts activity now (the pointer and key handlers; tests).
    void noteActivity();

    // Tests: back to the state of a fresh process.
    void resetForTests();

private:
    UserActivityTracker();

    QDateTime m_lastActivity;
    bool m_started = false;
};

// Whether a changed menu may be switched in now, so that the products never change under a
// customer who is choosing.
class MenuSwitchGate
{
public:
    static constexpr std::chrono::seconds kOverlayHold {900};
    static constexpr std::chrono::seconds kLongestHold {300};
    static constexpr std::chrono::seconds kIdle {10};
    static constexpr std::chrono::seconds kIdleWithEmptyCart {3};

    // `pendingSince`: when the change was first seen. Starts the activity tracker when it is
    // not running yet.
    static bool canApplyNow(bool cartEmpty, const QDateTime &pendingSince);
};

} // namespace corvanta
