#pragma once

#include "platform/async/first_failure.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Runs `work` on the global thread pool; the future carries what it returns, or what it raised.
// The work must read only what it was given (its captures) and hand back a new value; a large
// list is best handed back in a std::shared_ptr, so that the loop can move it out rather than
// share it with the future (and copy it on its first write).
template<class Work>
QFuture<std::invoke_result_t<Work &>> runOnPool(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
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

// Awaits every future in order, also after one failed, so that no work outlives the wait; then
// raises the first failure, or gives the results in the futures' order.
template<class Result>
QCoro::Task<std::vector<Result>> resultsInOrder(std::vector<QFuture<Result>> futures)
{
    std::vector<Result> results;
    results.reserve(futures.size());
    FirstFailure failure;
    for (QFuture<Result> &future : futures) {
        try {
            Result result = co_await future;
            if (!failure.any())
                results.push_back(std::move(result));
        } catch (...) {
            failure.note(std::current_exception());
        }
    }
    failure.raise();
    co_return results;
}

// The same for work that gives nothing back.
inline QCoro::Task<void> allInOrder(std::vector<QFuture<void>> futures)
{
    FirstFailure failure;
    for (QFuture<void> &future : futures) {
        try {
            co_await future;
        } catch (...) {
            failure.note(std::current_exception());
        }
    }
    failure.raise();
}

} // namespace platform
