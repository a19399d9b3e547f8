#include "platform/async/work_pool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace platform {

namespace {

void endWork();

// The pool has the application wait for its work as it ends, from the moment it is made.
struct WorkPool : QThreadPool
{
    WorkPool() { qAddPostRoutine(endWork); }
};

Q_GLOBAL_STATIC(WorkPool, g_workPool)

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
    return *g_workPool();
}

} // namespace platform
