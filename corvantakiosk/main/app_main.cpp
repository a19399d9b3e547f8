#include "corvantakiosk/main/app_main.h"

#include "core_package/json/json_errors.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/platform_updater.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/api_http_overrides.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/setup_dependencies.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/internet_service.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/bundled_fonts.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/image_cache.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/utils/source_plurals.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/navigation_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/views/splash/splash_controller.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/folders/app_folders.h"
#include "platform/navigation/navigator.h"
#include "platform/plugins/window_manager_client.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/receipt/logo_cache_manager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalBlocker>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifndef KIOSK_APP_VERSION
#define KIOSK_APP_VERSION "unknown"
#endif
#ifndef KIOSK_APP_BUILD_NUMBER
#define KIOSK_APP_BUILD_NUMBER "0"
#endif

namespace corvanta {

namespace {

struct MainState
{
    AppMain::Options options;
    int lockHandle = -1; // held for the life of the process, never closed
    QString lastLogSignature;
    std::vector<std::unique_ptr<QTimer>> timers; // live for the process
    std::unique_ptr<MyApp> app;
    std::vector<std::unique_ptr<QQmlComponent>> preloads; // until the app is shown
};

MainState &state()
{
    static MainState s;
    return s;
}

QString text(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A timer that lives for the process and runs `action` on each timeout.
void startTimer(std::chrono::milliseconds interval, bool singleShot, std::function<void()> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(singleShot);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [action = std::move(action)] {
        try {
            action();
        } catch (...) {
            ErrorGuard::report(std::current_exception());
        }
    });
    timer->start(interval);
    state().timers.push_back(std::move(timer));
}

} // namespace

QString AppMain::environmentFileFor(const QString &flavor)
{
    if (flavor == QLatin1String("production"))
        return QStringLiteral(".env.prod");
    if (flavor == QLatin1String("qa"))
        return QStringLiteral(".env.qa");
    if (flavor == QLatin1String("development"))
        return QStringLiteral(".env.dev");
    if (flavor == QLatin1String("demo"))
        return QStringLiteral(".env.demo");
    return QStringLiteral(".env.qa");
}

void AppMain::setOptions(Options options)
{
    state().options = std::move(options);
}

const AppMain::Options &AppMain::options()
{
    return state().options;
}

MyApp *AppMain::app()
{
    return state().app.get();
}

QString AppMain::lastLogSignature()
{
    return state().lastLogSignature;
}

void AppMain::reset()
{
    state().timers.clear();
    state().app.reset();
    state().preloads.clear();
    if (state().lockHandle >= 0)
        ::close(state().lockHandle);
    state().lockHandle = -1;
    state().lastLogSignature.clear();
    state().options = {};
}

void AppMain::main(Options options)
{
    setOptions(std::move(options));
    linkQmlModule();
    _installErrorGuard();
    if (platform::Engine *engine = state().options.engine)
        QObject::connect(engine, &platform::Engine::stopping, engine, [] { shutDown(); });
    runInBackground(_appMain());
}

void AppMain::shutDown()
{
    AppLogger::log(QString::fromLatin1(kShutdownLine));
    state().timers.clear();
    // The root's items belong to the engine's view; the services outlive the screens.
    state().app.reset();
    platform::ServiceRegistry::instance().reset();
    std::fflush(stdout);
    std::fflush(stderr);
}

void AppMain::_installErrorGuard()
{
    ErrorGuard::install([](const QString &error, const QString &stack) {
        AppLogger::logError(error, stack, QString::fromLatin1(ErrorGuard::kContext));
        _uploadLogsIfOnline();
    });
}

void AppMain::endProcess(int code)
{
    // Every log line is on disk already (each write flushes); the console may buffer.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

void AppMain::_endWith(int code)
{
    if (state().options.exitProcess)
        state().options.exitProcess(code);
    else
        endProcess(code);
}

QCoro::Task<> AppMain::_appMain()
{
    QString error;
    QString stack;
    try {
        co_await _appMainSteps();
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
        stack = captureStackTrace(1);
    }
    AppLogger::logError(error, stack, QString::fromLatin1(kStartupContext));
    diag(QStringLiteral("Error in main: ") + error + QLatin1Char('\n') + stack);
    co_await LogUploaderService::_upload();
    _endWith(1);
}

QCoro::Task<> AppMain::_appMainSteps()
{
    // 1. The user-interface binding is the engine the host started.
    // 2.
    limitImageCache();
    // The QML root, the first screen and the attract screen are read on the QML engine's
    // loader thread while the start-up below runs here. Reading them makes no HTTP client: the
    // engine's own is made on first use, after the rules below are in force.
    state().preloads = MyApp::preload(
        state().options.engine, {QString::fromLatin1(kInitialRoute), QStringLiteral("/home")});
    // 3. Before any HTTP client is made; the screens' own loads follow the same rules.
    ApiHttpOverrides::install();
    if (platform::Engine *engine = state().options.engine;
        engine && engine->qmlEngine() && !engine->qmlEngine()->networkAccessManagerFactory()) {
        engine->qmlEngine()->setNetworkAccessManagerFactory(&ApiHttpOverrides::current());
    }
    // 4.
    AppVersion version;
    try {
        version = state().options.versionLookup ? state().options.versionLookup() : buildVersion();
    } catch (...) {
        version = {QStringLiteral("unknown"), QStringLiteral("0")};
    }
    AppLogger::initialize(version.version + QLatin1Char('+') + version.buildNumber);
    // 5. A second instance ends here, before it touches anything.
    if (!_acquireSingleInstanceLock()) {
        AppLogger::log(
            QStringLiteral("Another Kiosk instance is already running - exiting"), LogLevel::warn);
        _endWith(0);
        co_return;
    }
    // 6.
    _recoverCorruptedPreferencesFile();
    // 7. Portrait only: a facility of handheld platforms; a desktop window has no orientation
    // lock, so there is nothing to set here.
    // 8.
    platform::WindowManager windowManager;
    auto windowReady = windowManager.ensureInitialized();
    co_await std::move(windowReady);
    runInBackground(_setUpWindow());
    // 9. An installation that lacks one of its secrets ends the start here, naming the key.
    InstallationSettings::current();
    _setEnvironment();
    // 10.
    co_await StoreInfoManager::initialize();
    // 11.
    co_await _cacheRestaurantLogo();
    // 12. The first reading of the internet status, then the registration (not permanent).
    {
        auto internet = std::make_unique<InternetService>();
        abandonOrderWhenOffline(*internet);
        auto starting = internet->init();
        co_await std::move(starting);
        platform::ServiceRegistry::instance().put(std::move(internet), false);
    }
    // 13.
    _loadEnvironmentFile();
    // 14. The first read of the environment file: raises when it did not load.
    _echoEnvironment();
    // 15.
    co_await _startPrinterProvider();
    // 16.
    co_await _startUpdates();
    // 17.
    co_await setupDependencies();
    // The menu is the longest wait of the start: on a kiosk that started before, its download
    // runs while the screens below are read.
    SplashController::downloadMenuEarly();
    // 18. The registry keeps the permanent navigation controller of the set-up.
    platform::ServiceRegistry::instance().put(std::make_unique<NavigationController>(), false);
    platform::ServiceRegistry::instance().put(std::make_unique<OffersController>(), false);
    // 19.
    _startLogUploadTimers();
    // 20. The shipped fonts and the plural rule of the texts first, so that the first frame
    // uses them.
    {
        // No text exists yet, so the view is not told that the font database changed: told,
        // it would drop the fonts the first screen resolves as it is built and lay out every
        // text of that screen again at its first frame. A text built after this resolves its
        // font against the database as it now is.
        const QSignalBlocker quiet(QCoreApplication::instance());
        loadBundledFonts(_assetsPath());
    }
    AppTheme::applyFonts();
    SourcePlurals::install();
    // The root and the first screen are built once the loader thread has read them; the
    // replies that come in until then (the menu's pages) are taken meanwhile.
    auto reading = MyApp::untilRead(state().preloads, QString::fromLatin1(kInitialRoute));
    co_await std::move(reading);
    auto app = std::make_unique<MyApp>(state().options.engine,
        MyApp::Options {state().options.idle, QString::fromLatin1(kInitialRoute)});
    app->show();
    state().app = std::move(app);
    state().preloads.clear();
}

void AppMain::limitImageCache()
{
    applyImageCacheLimits(ImageCacheLimits {});
}

bool AppMain::_acquireSingleInstanceLock()
{
    const QString path = platform::AppFolders::applicationSupport() + QLatin1Char('/')
        + QLatin1String(kLockFileName);
    const QByteArray nativePath = QFile::encodeName(path);
    const int handle
        = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (handle < 0) {
        throw std::system_error(errno, std::generic_category(),
            "cannot open the single-instance lock " + path.toStdString());
    }
    // An open-file-description lock over the whole file: it conflicts with every other open
    // of the file, and ends only when the process ends.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(handle, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(handle);
        if (error == EAGAIN || error == EACCES) {
            diag(QStringLiteral("Single-instance lock unavailable (another instance running?): ")
                + QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        // Not a second instance: the lock itself failed, which is a failed start.
        throw std::system_error(
            error, std::generic_category(), "cannot lock " + path.toStdString());
    }
    state().lockHandle = handle;
    return true;
}

void AppMain::_recoverCorruptedPreferencesFile()
{
    try {
        const QString path = platform::Preferences::defaultFilePath();
        QFile file(path);
        // A folder in the file's place is nothing to set aside: the preferences say once that
        // they cannot be saved, and the kiosk runs on its defaults.
        if (!file.exists() || QFileInfo(path).isDir())
            return;
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                "cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
        const QByteArray content = file.readAll();
        file.close();
        if (content.isEmpty())
            return;
        QString parseError;
        try {
            // The store is one map of keys; any other value is as damaged as broken text.
            if (core::json::parse(content).is_object())
                return;
            parseError = QStringLiteral("format error: not a JSON map");
        } catch (const core::json::JsonFormatError &e) {
            // The message gives the position only, never the file's text.
            parseError = text(e);
        }
        const QString quarantine = path + QStringLiteral(".corrupted");
        QFile::remove(quarantine); // the newest damaged copy is the one kept
        QFile::copy(path, quarantine); // a failing copy is passed over
        if (!QFile::remove(path))
            throw std::runtime_error("cannot delete " + path.toStdString());
        AppLogger::log(QStringLiteral("Quarantined corrupted ") + QFileInfo(path).fileName()
                + QStringLiteral(" (parse error: ") + parseError + QStringLiteral(") -> ")
                + quarantine,
            LogLevel::error);
    } catch (const std::exception &e) {
        AppLogger::logError(
            text(e), captureStackTrace(1), QStringLiteral("_recoverCorruptedPreferencesFile"));
    }
}

QCoro::Task<> AppMain::_setUpWindow()
{
    platform::WindowManager window;
    co_await window.waitUntilReadyToShow();
    co_await window.setFullScreen(true);
    co_await window.setResizable(false);
    co_await window.setAlwaysOnTop(true);
    co_await window.setTitleBarStyle(platform::WindowManager::TitleBarStyle::Hidden, true);
    co_await window.show();
    co_await window.focus();
}

void AppMain::_setEnvironment()
{
    EnvironmentConfig::setEnvironment(Environment::production);
}

QString AppMain::_assetsPath()
{
    if (!state().options.assetsPath.isEmpty() || !state().options.engine)
        return state().options.assetsPath;
    return state().options.engine->project().assetsPath;
}

void AppMain::_loadEnvironmentFile()
{
    const QString name = environmentFileFor(QString::fromLatin1(kFlavor));
    try {
        platform::DotEnv::instance().load(_assetsPath() + QLatin1Char('/') + name);
        diag(QStringLiteral("Loaded env: ") + name);
    } catch (const std::exception &e) {
        // The reader stays not loaded: the first configuration value read raises.
        diag(QStringLiteral("Failed to load ") + name + QStringLiteral(": ") + text(e));
    }
}

void AppMain::_echoEnvironment()
{
    diag(QStringLiteral("Environment: ") + EnvironmentConfig::environmentName());
    diag(QStringLiteral("API base URL: ") + EnvironmentConfig::apiBaseUrl());
    diag(QStringLiteral("Support phone: ") + EnvironmentConfig::supportPhone());
    diag(QStringLiteral("Support email: ") + EnvironmentConfig::supportEmail());
    diag(QStringLiteral("Debug mode: ")
        + (EnvironmentConfig::isDebugMode() ? QStringLiteral("true") : QStringLiteral("false")));
    diag(QStringLiteral("Device type: ") + EnvironmentConfig::deviceType());
    diag(QStringLiteral("Branch ID: ") + EnvironmentConfig::branchId());
}

QCoro::Task<> AppMain::_cacheRestaurantLogo()
{
    try {
        const QString url = StoreInfoManager::logoUrl();
        if (url.isEmpty()) {
            diag(QStringLiteral("No restaurant logo URL - skipping logo cache"));
            co_return;
        }
        auto caching = thermal_printing::LogoCacheManager::instance().cacheLogo(url);
        const bool cached = co_await std::move(caching);
        diag(cached ? QStringLiteral("Restaurant logo cached")
                    : QStringLiteral("Restaurant logo could not be cached"));
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error caching restaurant logo: ") + text(e));
    }
}

QCoro::Task<> AppMain::_startPrinterProvider()
{
    auto *provider
        = platform::ServiceRegistry::instance().put(std::make_unique<PrinterProvider>(), false);
    co_await provider->init();
    if (provider->connectedPrinters().isEmpty()) {
        diag(QStringLiteral("No saved printer found - skipping auto-reconnect"));
        co_return;
    }
    runInBackground(_reconnectPrinter());
}

QCoro::Task<> AppMain::_reconnectPrinter()
{
    try {
        auto *provider = platform::ServiceRegistry::instance().find<PrinterProvider>();
        const auto printer = provider->connectedPrinters().first();
        auto connecting = provider->connectPrinter(printer);
        auto limited
            = withTimeout(std::move(connecting), state().options.durations.printerReconnectLimit);
        const auto result = co_await std::move(limited);
        if (result.success)
            diag(QStringLiteral("Auto-reconnect successful: ") + printer.deviceName);
        else
            diag(QStringLiteral("Auto-reconnect failed: ") + result.message);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Auto-reconnect error: ") + text(e));
    }
}

QCoro::Task<> AppMain::_startUpdates()
{
    try {
        co_await PlatformUpdater::initialize();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Updater initialisation failed: ") + text(e));
        co_return;
    }
    const Durations &d = state().options.durations;
    startTimer(d.updateFirstCheck, true, [] { _runUpdateCheck(true); });
    startTimer(d.updateCheckEvery, false, [] { _runUpdateCheck(false); });
}

bool AppMain::_runUpdateCheck(bool firstCheck)
{
    const QString route = platform::Navigator::instance().currentRoute();
    if (route == QLatin1String("/") || route == QLatin1String("/splash")) {
        if (firstCheck)
            diag(QStringLiteral("Still on ") + route + QStringLiteral(", skipping update check"));
        return false;
    }
    runInBackground(PlatformUpdater::checkAndShowUpdateDialog());
    return true;
}

void AppMain::_startLogUploadTimers()
{
    const Durations &d = state().options.durations;
    startTimer(d.logUploadFirst, true, [] { _uploadLogsIfOnline(); });
    startTimer(d.logUploadEvery, false, [] { _uploadLogsIfOnline(); });
}

void AppMain::_uploadLogsIfOnline()
{
    try {
        // 1. Without an internet-status service the uploader tests the network itself.
        auto &registry = platform::ServiceRegistry::instance();
        if (registry.isRegistered<InternetService>()
            && !registry.find<InternetService>()->isConnected())
            return;
        // 2.
        const auto path = AppLogger::logFilePath();
        if (!path)
            return;
        const QFileInfo info(*path);
        if (!info.exists())
            return;
        // 3.
        const QString signature = *path + QLatin1Char('|') + QString::number(info.size())
            + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
        // 4. The signature is remembered once a request for this file has really gone out:
        // a try that sent nothing (offline, store record not loaded yet, spacing) leaves the
        // file due for the next tick.
        if (signature == state().lastLogSignature)
            return;
        LogUploaderService::uploadInBackground(
            [signature] { state().lastLogSignature = signature; });
    } catch (...) { }
}

} // namespace corvanta
