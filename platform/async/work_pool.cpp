#include "platform/async/work_pool.h"

#include <QThreadPool>

namespace platform {

namespace {

Q_GLOBAL_STATIC(QThreadPool, g_workPool)

} // namespace

QThreadPool &workPool()
{
    return *g_workPool();
}

} // namespace platform
