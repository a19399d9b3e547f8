#include "platform/async/work_pool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace platform {

namespace {

Q_GLOBAL_STATIC(QThreadPool, g_workPool)

// As the application ends its global pool's work: nothing of the kiosk's runs on once the
// application object is gone.
void endWork()
{
    if (g_workPool.exists())
        g_workPool->waitForDone();
}

} // namespace

QThreadPool &workPool()
{
    static const bool waitedForAtEnd = [] {
        qAddPostRoutine(endWork);
        return true;
    }();
    Q_UNUSED(waitedForAtEnd);
    return *g_workPool();
}

} // namespace platform
