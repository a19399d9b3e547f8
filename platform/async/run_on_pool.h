#pragma once

#include "platform/async/work_pool.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// Runs `work` on `pool` (the kiosk's work pool unless named); the future carries what it
// returns, or what it raised. The work must read only what it was given (its captures) and hand
// back a new value; a large list is best handed back in a std::shared_ptr, so that the loop can
// move it out rather than share it with the future (and copy it on its first write).
template<class Work>
QFuture<std::invoke_result_t<Work &>> runOnPool(QThreadPool &pool, Work work)
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

template<class Work>
QFuture<std::invoke_result_t<Work &>> runOnPool(Work work)
{
    return runOnPool(workPool(), std::move(work));
}

} // namespace platform
