#pragma once

#include <QCoro/QCoroTask>

namespace corvanta {

// The updater as start-up sees it: the kiosk's own updater (AutoUpdateService) behind two
// calls. Neither call fails towards its caller.
class PlatformUpdater
{
public:
    PlatformUpdater() = delete;

    static QCoro::Task<> initialize();
    static QCoro::Task<> checkAndShowUpdateDialog();
};

} // namespace corvanta
