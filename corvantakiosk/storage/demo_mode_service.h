#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace platform {
class Preferences;
}

// The preferences store refused a change.
class PreferencesWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The three switches of the demo build. No instance and no state of its own: what they keep
// lives in the environment file and the preferences store.
class DemoModeService
{
public:
    DemoModeService() = delete;

    using Cleanup = std::function<QCoro::Task<void>()>;

    // "DEMO_MODE" of the environment file equals "true" in any letter case. A missing key, an
    // environment file not loaded or any other error gives false.
    static bool isDemoBuild();
    // Awaits the cleanup when one is given, then removes the device-local login and branch
    // keys one after the other. Raises the cleanup's error before any key is removed, and
    // PreferencesWriteError when the preferences refuse (remaining keys stay).
    static QCoro::Task<void> resetForDemo(
        Cleanup cleanup = {}, platform::Preferences *preferences = nullptr);
    // Writes the presenter's outlet type under "demo_selected_outlet_type".
    static QCoro::Task<void> saveSelectedOutletType(
        QString outletType, platform::Preferences *preferences = nullptr);
};
