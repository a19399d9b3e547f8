#pragma once

#include <QCoro/QCoroTask>

namespace corvanta {

// The automatic updater: the update feed, its dialog and the installer. The update feed
// client arrives with the updater; until then both operations do nothing.
class PlatformUpdater
{
public:
    PlatformUpdater() = delete;

    static QCoro::Task<> initialize();
    static QCoro::Task<> checkAndShowUpdateDialog();
};

} // namespace corvanta
