#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace corvanta {

enum class LogLevel { info, warn, error };

// "INFO", "WARN", "ERROR"
QString logLevelText(LogLevel level);

// The application's log: a few lines per day that matter to whoever looks after the kiosk
// in the field (start-up failures, uncaught errors, a quarantined preferences file, a second
// instance). One file per day in the logs folder of the application-support folder, a
// further file of the same day once a file reaches 1 MiB, at most 15 files. Every line also
// goes to the console. Process-wide and static; never throws to its callers.
//
// The logger also owns the process's console: `initialize` installs a Qt message handler
// through which every line of the process passes (the entries of this log, diag() lines,
// qDebug and friends, QML's console and warnings), each written once, as UTF-8, to the
// standard output (debug and info) or the standard error (warnings and worse).
class AppLogger
{
public:
    static constexpr qint64 kMaxFileBytes = 1048576;
    static constexpr int kMaxFiles = 15;
    static constexpr int kMaxStackLines = 20;

    AppLogger() = delete;

    // Prepares the logs folder; file logging stays off for the process when that fails.
    static void initialize(const QString &version);
    static void log(const QString &message, LogLevel level = LogLevel::info);
    static void logError(const QString &error, const QString &stackTrace, const QString &context);
    // None before a successful initialize, else the active file's path.
    static std::optional<QString> logFilePath();

    // Makes the logger's handler Qt's message handler (initialize does it too); repeating it
    // does no harm.
    static void installMessageHandler();
    // The handler itself: the console line of a message, as described above.
    static void messageHandler(
        QtMsgType type, const QMessageLogContext &context, const QString &message);
    // Called with every line the handler writes to the console, after it is written (tests
    // read a run's output through it); an empty function removes it.
    using ConsoleTap = std::function<void(QtMsgType type, const QString &line)>;
    static void setConsoleTap(ConsoleTap tap);

    // The logger's clock: microseconds since the epoch. The system clock unless a test set
    // another; an empty function restores it.
    using TimeSource = std::function<qint64()>;
    static void setTimeSource(TimeSource source);
    // Turns file logging off and forgets the version (tests start from a clean logger).
    static void reset();

    // Steps of the above, public for tests.
    static QString _activeFilePath();
    static QString _today();
    static QString _format(LogLevel level, const QString &message);
    static void _write(const QString &line);
    static void _enforceFileCap();
};

} // namespace corvanta
