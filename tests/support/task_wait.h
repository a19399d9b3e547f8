#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kiosktest {

// Runs the event loop until a task has finished and gives its result, or raises its error.
// (QCoro::waitFor never returns when the task raises; tests use this instead.) A task that
// is still running at the deadline raises std::runtime_error.
template<typename T>
T waitFor(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    bool done = false;
    std::exception_ptr error;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    [](QCoro::Task<T> inner, bool &finished, std::exception_ptr &failure,
        std::optional<Stored> &result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(inner));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    }(std::move(task), done, error, value);
    QDeadlineTimer timer(deadline);
    while (!done) {
        if (timer.hasExpired())
            throw std::runtime_error("the task did not finish before the test's deadline");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

} // namespace kiosktest
