#pragma once

#include "platform/async/wait_for.h"

#include <QCoro/QCoroTask>

#include <utility>

// Runs a task to its end on a local event loop and returns its result or rethrows its error.
template<class T>
T runTask(QCoro::Task<T> &&task)
{
    return platform::waitFor(std::move(task));
}
