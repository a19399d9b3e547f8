#pragma once

#include "corvantakiosk/common/idle_time_manager.h"
#include "corvantakiosk/utils/app_version.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace platform {
class Engine;
}

namespace corvanta {

class MyApp;

// The entry of the application module and its start-up routine. It prepares the process
// (image cache, HTTP client factory, version, log, single-instance lock, a damaged
// preferences file, window), selects the environment, loads the store information, starts
// the work that lives for the whole process (printer reconnection, update checks, log
// upload), fills the service registry and shows the app root. It owns the process-wide error
// guard and the application's two exit codes: 0 for a second instance, 1 for a failed start.
class AppMain
{
public:
    struct Durations
    {
        std::chrono::milliseconds updateFirstCheck {20'000};
        std::chrono::milliseconds updateCheckEvery {86'400'000};
        std::chrono::milliseconds logUploadFirst {90'000};
        std::chrono::milliseconds logUploadEvery {600'000};
        std::chrono::milliseconds printerReconnectLimit {15'000};
    };

    struct Options
    {
        platform::Engine *engine = nullptr;
        // Where the environment files lie; empty: the engine project's assets folder.
        QString assetsPath;
        Durations durations;
        IdleTimeManager::Durations idle;
        // Ends the process; the default flushes the console and ends it at once.
        std::function<void(int code)> exitProcess;
        // The application version; the default is the build's own.
        std::function<AppVersion()> versionLookup;
    };

    // The build flavour and its environment file.
    static constexpr const char *kFlavor = "production";
    static QString environmentFileFor(const QString &flavor);
    static constexpr const char *kStartupContext = "_appMain startup";
    static constexpr const char *kLockFileName = "kiosk.instance.lock";
    static constexpr const char *kInitialRoute = "/splash";

    AppMain() = delete;

    // The module's entry: runs `_appMain` inside the error guard and returns at once; the
    // rest runs on the event loop.
    static void main(Options options);

    static QCoro::Task<> _appMain();
    // The process-wide guard: an uncaught error is logged with its stack under the guard's
    // context, then a log upload is asked for; the application keeps running.
    static void _installErrorGuard();
    static void limitImageCache();
    // True when this process now holds the single-instance lock. A lock held by another
    // process gives false; any other failure (folder unavailable, no lock support) raises.
    static bool _acquireSingleInstanceLock();
    static void _recoverCorruptedPreferencesFile();
    static void _setEnvironment();
    static void _loadEnvironmentFile();
    static QCoro::Task<> _cacheRestaurantLogo();
    // Starts a background upload of the log when the device is online and the log has
    // changed since the last upload; never raises.
    static void _uploadLogsIfOnline();
    // One update check; false when skipped because the start-up screen still shows.
    static bool _runUpdateCheck(bool firstCheck);

    // The last log-upload signature: path, size and modification time.
    static QString lastLogSignature();
    static MyApp *app();
    static const Options &options();
    // Ends the process with a code after flushing the console and the log.
    [[noreturn]] static void endProcess(int code);
    // The window has closed and the engine is being released: logs the end, stops the
    // process-wide timers, takes down the app root and then the registry's services, all
    // before the engine's QML engine and view go.
    static void shutDown();
    static constexpr const char *kShutdownLine = "Window closed - shutting down";

    // Tests: sets the options without running the entry, and forgets the process-wide state
    // (lock, signature, timers, app root) afterwards.
    static void setOptions(Options options);
    static void reset();

private:
    static QCoro::Task<> _appMainSteps();
    static QCoro::Task<> _setUpWindow();
    static QCoro::Task<> _startPrinterProvider();
    static QCoro::Task<> _reconnectPrinter();
    static QCoro::Task<> _startUpdates();
    static void _startLogUploadTimers();
    static void _echoEnvironment();
    static QString _assetsPath();
    static void _endWith(int code);
};

} // namespace corvanta
