/*
 * Forwards the two updater calls to the shared AutoUpdateService and logs each one first. A
 * standard exception from the check ends as a log line here, while the service's own initialize
 * already catches those, so that call needs no handler.
 */
#include "corvantakiosk/common/platform_updater.h"

#include "corvantakiosk/common/updater/auto_update_service.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <exception>

namespace corvanta {

QCoro::Task<> PlatformUpdater::initialize()
{
    diag(QStringLiteral("Initializing PlatformUpdater for windows"));
    auto init = AutoUpdateService::instance().initialize();
    co_await init;
}

QCoro::Task<> PlatformUpdater::checkAndShowUpdateDialog()
{
    diag(QStringLiteral("PlatformUpdater: checkAndShowUpdateDialog()"));
    try {
        auto check = AutoUpdateService::instance().checkForUpdates();
        co_await check;
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error in automatic update check: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace corvanta
