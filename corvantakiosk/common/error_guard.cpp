#include "corvantakiosk/common/error_guard.h"

#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/utils/diagnostics.h"

#include <cstdlib>

namespace corvanta {

namespace {

ErrorGuard::Handler &handler()
{
    static ErrorGuard::Handler h;
    return h;
}

std::terminate_handler previousTerminate = nullptr;
bool terminating = false;

[[noreturn]] void onTerminate()
{
    // An exception thrown through the event loop (or from a destructor) cannot be
    // recovered from; record it before the process ends.
    if (!terminating) {
        terminating = true;
        if (const auto error = std::current_exception())
            ErrorGuard::report(error, captureStackTrace(1));
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

void ErrorGuard::install(Handler h)
{
    handler() = std::move(h);
    const std::terminate_handler old = std::set_terminate(&onTerminate);
    if (old != &onTerminate)
        previousTerminate = old;
}

void ErrorGuard::uninstall()
{
    handler() = nullptr;
    if (std::get_terminate() == &onTerminate)
        std::set_terminate(previousTerminate);
    previousTerminate = nullptr;
}

bool ErrorGuard::isInstalled()
{
    return bool(handler());
}

void ErrorGuard::report(const std::exception_ptr &error, const QString &stack)
{
    const QString text = describeError(error);
    const QString trace = stack.isEmpty() ? captureStackTrace(2) : stack;
    try {
        if (handler()) {
            handler()(text, trace);
            return;
        }
    } catch (...) {
        // The handler itself failed: fall back to the console below.
    }
    diag(QStringLiteral("Uncaught error: ") + text + QLatin1Char('\n') + trace);
}

QCoro::Task<> ErrorGuard::guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        report(std::current_exception(), captureStackTrace(1));
    }
}

void ErrorGuard::runInBackground(QCoro::Task<> task)
{
    // The returned task is dropped at once; the coroutine frame lives until it finishes.
    guarded(std::move(task));
}

} // namespace corvanta
