#pragma once

#include "platform/async/first_failure.h"
#include "platform/async/run_on_pool.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>

#include <exception>
#include <utility>
#include <vector>

namespace platform {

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
