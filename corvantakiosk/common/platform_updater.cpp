#include "corvantakiosk/common/platform_updater.h"

namespace corvanta {

QCoro::Task<> PlatformUpdater::initialize()
{
    // The update feed's client is set up here once the updater is built.
    co_return;
}

QCoro::Task<> PlatformUpdater::checkAndShowUpdateDialog()
{
    // The feed check and the update dialog are shown here once the updater is built.
    co_return;
}

} // namespace corvanta
