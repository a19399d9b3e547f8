/*
 * Tells a demo build from the environment and clears or writes the preferences a demo uses,
 * turning a refused change into an exception.
 */
#include "corvantakiosk/storage/demo_mode_service.h"

#include "platform/env/dotenv.h"
#include "platform/prefs/preferences.h"

namespace {

platform::Preferences &prefsOr(platform::Preferences *preferences)
{
    return preferences ? *preferences : platform::Preferences::instance();
}

} // namespace

bool DemoModeService::isDemoBuild()
{
    try {
        const auto value = platform::DotEnv::instance().maybeGet(QStringLiteral("DEMO_MODE"));
        return value && value->toLower() == QLatin1String("true");
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> DemoModeService::resetForDemo(Cleanup cleanup, platform::Preferences *preferences)
{
    if (cleanup)
        co_await cleanup();
    // A null pointer means the shared instance. Preferences passed in must outlive the cleanup,
    // since they are first used after it.
    platform::Preferences &prefs = prefsOr(preferences);
    for (const char *key :
        {"auth_token", "user_data", "branch_id", "user_mobile", "demo_selected_outlet_type"}) {
        const QString name = QString::fromLatin1(key);
        // A key that is not there is skipped, so only a refused removal stops the reset.
        if (prefs.contains(name) && !prefs.remove(name))
            throw PreferencesWriteError(
                QStringLiteral("the preference %1 could not be removed").arg(name).toStdString());
    }
}

QCoro::Task<void> DemoModeService::saveSelectedOutletType(
    QString outletType, platform::Preferences *preferences)
{
    // Nothing is awaited here, but in a coroutine the error reaches the caller when it awaits the
    // task.
    if (!prefsOr(preferences).setString(QStringLiteral("demo_selected_outlet_type"), outletType))
        throw PreferencesWriteError(
            "the preference demo_selected_outlet_type could not be written");
    co_return;
}
