#pragma once

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace thermal_printing {

// Awaits the task for at most `limit`. Gives nothing when the time ran out first; the task
// then goes on by itself and its late result is dropped. An error of the task is passed on.
template<typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    struct State
    {
        QTimer wake;
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    state->wake.setSingleShot(true);
    state->wake.start(limit);

    // Runs on by itself; it keeps the state alive and wakes the waiter at once when it ends.
    auto runner = [](std::shared_ptr<State> s, QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            s->result.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (s->wake.isActive())
            s->wake.start(0);
    };
    runner(state, std::move(task));

    if (!state->done)
        co_await qCoro(&state->wake).waitForTimeout();
    state->wake.stop();
    if (!state->done)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->result);
}

} // namespace thermal_printing
