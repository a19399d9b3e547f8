#pragma once

#include "platform/async/work_pool.h"

#include <QSemaphore>
#include <QThreadPool>

namespace kiosktest {

// Every thread of the kiosk's work pool busy until released: work queued meanwhile waits.
class PoolHold
{
public:
    PoolHold()
        : m_threads(platform::workPool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            platform::workPool().start([this] {
                m_started.release();
                m_released.acquire();
            });
        }
    }
    ~PoolHold() { release(); }
    PoolHold(const PoolHold &) = delete;
    PoolHold &operator=(const PoolHold &) = delete;

    // Whether every thread has taken its share of the hold (waiting up to 10 s for it).
    bool allBusy() { return m_started.tryAcquire(m_threads, 10000); }
    void release()
    {
        if (!m_done)
            m_released.release(m_threads);
        m_done = true;
    }

private:
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_released;
    bool m_done = false;
};

} // namespace kiosktest
