#pragma once

#include "platform/async/work_pool.h"
#include "platform/boxstore/box.h"

#include <QThreadPool>

#include <sys/types.h>
#include <unistd.h>

namespace kiosktest {

// fork() for a child that goes on with the store alone. The pools' threads end first: a
// fork copies a lock that another thread holds as held for good, and the child would wait on
// it for ever (the pool's own lock, SQLite's).
inline pid_t forkChild()
{
    platform::workPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    platform::Box::waitForBackgroundWork();
    return ::fork();
}

} // namespace kiosktest
