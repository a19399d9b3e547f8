#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace corvanta {

// The process-wide guard for errors that nothing else catches: a background task that
// fails, or an error that reaches the end of the program. Its handler logs the error with
// its stack under a fixed context and asks for a log upload; the application keeps running.
class ErrorGuard
{
public:
    // The context under which uncaught errors reach the log.
    static constexpr const char *kContext = "_errorGuard";

    using Handler = std::function<void(const QString &error, const QString &stack)>;

    // Installs the handler, and a terminate handler that logs an error escaping everything
    // (an exception thrown through the event loop) before the process ends.
    static void install(Handler handler);
    static void uninstall();
    static bool isInstalled();

    // Hands an uncaught error to the handler (written to the console when none is
    // installed). Never throws.
    static void report(const std::exception_ptr &error, const QString &stack = {});

    // Starts a task without waiting for it; its failure goes to the guard instead of being
    // dropped with the task.
    static void runInBackground(QCoro::Task<> task);

    // Awaits a task inside the guard: its failure is reported, never raised.
    static QCoro::Task<> guarded(QCoro::Task<> task);
};

// Shorthand for ErrorGuard::runInBackground: "start it without waiting for it".
inline void runInBackground(QCoro::Task<> task)
{
    ErrorGuard::runInBackground(std::move(task));
}

} // namespace corvanta
