#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvanta {

// Raised when an awaited operation does not complete within its limit.
class TimeoutError : public std::runtime_error
{
public:
    explicit TimeoutError(std::chrono::milliseconds limit)
        : std::runtime_error("Timed out after " + std::to_string(limit.count()) + " ms")
    { }
};

// Tells a waiter that a background operation has completed.
class CompletionSignal : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// Awaits a task for at most `limit`. On time-out it raises TimeoutError at once; the task
// itself runs on to its end in the background and its outcome is dropped.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        CompletionSignal signal; // finished: the operation ended or the deadline passed
    };
    auto state = std::make_shared<State>();
    [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            s->value.emplace(co_await std::move(inner));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        emit s->signal.finished();
    }(std::move(task), state);
    if (!state->done) {
        // Whichever comes first: the operation's end or the deadline.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &state->signal, &CompletionSignal::finished);
        deadline.start(limit);
        auto ended = qCoro(&state->signal, &CompletionSignal::finished);
        co_await std::move(ended);
        if (!state->done)
            throw TimeoutError(limit);
    }
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

} // namespace corvanta
