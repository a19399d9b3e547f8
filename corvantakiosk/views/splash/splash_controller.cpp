/*
 * Runs the kiosk's start as a chain of coroutines: the provisioned record is saved, refreshed from
 * the branch, the settings are applied, the menu is prefetched, and the navigator goes to /home.
 * The branch, settings and menu stages log their own failures and let the chain go on with stored
 * data, while a missing provisioned record or a failed save ends in the error notice. A detached
 * download of the menu runs beside the early stages. The screen may go away at any suspension, so
 * each coroutine of the controller holds a QPointer to it and checks that before touching members
 * again.
 */
#include "corvantakiosk/views/splash/splash_controller.h"

#include "core_package/services/database_service.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/config/provisioned_store_config.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/demo_mode_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/views/demo/demo_selector_controller.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"
#include "thermal_printing/receipt/logo_cache_manager.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace corvanta {

namespace {

// Read when a notice is scheduled, so a change affects later notices and not a timer already
// running.
SplashController::Durations g_durations;

const QString kSilentBackOffice = QStringLiteral("the back-office did not answer in time");

// Reads the bytes of what() as UTF-8, which matches the toStdString() used where this code throws
// from a QString.
QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The registered REST client, or one of our own: the client holds no state.
std::shared_ptr<ApiService> restClient()
{
    // The deleter does nothing because this pointer does not own the registered client. That
    // client therefore has to outlive every coroutine that holds the pointer.
    if (auto *api = platform::ServiceRegistry::instance().tryFind<ApiService>())
        return std::shared_ptr<ApiService>(api, [](ApiService *) {});
    return std::make_shared<ApiService>();
}

// Nobody awaits this task, so it takes the address by value, which keeps a copy in its own frame
// after the caller's branch record is gone. It also has to catch its own exceptions, as no caller
// would see them.
QCoro::Task<void> cacheLogoInBackground(QString url)
{
    try {
        auto caching = thermal_printing::LogoCacheManager::instance().cacheLogo(url);
        const bool cached = co_await caching;
        diag(cached ? QStringLiteral("Branch logo cached")
                    : QStringLiteral("Branch logo could not be cached"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("Branch logo could not be cached: ") + errorText(error));
    }
}

// Starts the downloads of the menu's categories and items, and of the branch, and lets them
// run. The branch refresh and the menu prefetch ask for the same later in the start and take
// these downloads, running or just done, instead of new ones; what went wrong is theirs to
// report, when they ask.
QCoro::Task<void> downloadMenuAhead(
    std::shared_ptr<ApiService> api, StoreInfoManager::StoreIdentity store)
{
    // Held without awaiting, so that the category, branch and product requests can overlap instead
    // of queueing one behind the other.
    auto categories = api->fetchCategoryList(store);
    std::optional<QCoro::Task<BranchModel>> branch;
    // The identity is ordered tenant, branch, device, so element 1 is the branch id. An id of 0 or
    // below asks for no branch, the same condition the sequence uses for its own refresh.
    if (const qint64 branchId = std::get<1>(store); branchId > 0)
        branch.emplace(api->fetchBranch(branchId, store));
    // A kiosk with a menu stored mostly gets that menu again, which the prefetch tells by the
    // pages' signature alone: their items are read only when someone asks for the list.
    auto reading = ApiService::MenuReading::asTheyCome;
    // Stays empty when there is no database service or nothing is stored, and the pages are then
    // read as they come.
    QByteArray stored;
    if (auto *database = platform::ServiceRegistry::instance().tryFind<DatabaseService>()) {
        auto asking = database->storedProductsSource();
        stored = co_await std::move(asking);
        if (!stored.isEmpty())
            reading = ApiService::MenuReading::whenAsked;
    }
    auto products = api->fetchProductList(store, reading);
    std::optional<ApiService::CategoryList> categoryList;
    std::optional<ApiService::ProductList> productList;
    // Each reply is awaited in its own try block: a failed category download must not keep the
    // product download from being awaited. A failure leaves its optional empty, and rows are made
    // ahead only when both are filled.
    try {
        ApiService::CategoryList list = co_await std::move(categories);
        categoryList = std::move(list);
    } catch (const std::exception &) { }
    try {
        ApiService::ProductList list = co_await std::move(products);
        productList = std::move(list);
    } catch (const std::exception &) { }
    // A menu other than the stored one is made into the store's rows now, while the start goes
    // on with the store record and the settings, and the prefetch takes them.
    if (categoryList && productList) {
        BackendFetchHooks::makeRowsAhead(
            std::move(*productList), std::move(*categoryList), std::move(stored));
    }
    if (branch) {
        // Awaited last, since nothing here uses the branch; the await only sees the download
        // through and absorbs its failure.
        try {
            co_await std::move(*branch);
        } catch (const std::exception &) { }
    }
}

} // namespace

// The services are looked up once, so one registered later is not noticed. Without a sync service
// the sequence skips the menu download, and without a database the demo reset gets an empty
// cleanup.
SplashController::SplashController(QObject *parent)
    : QObject(parent)
    , m_status(QStringLiteral("Initializing..."))
    , m_api(restClient())
    , m_database(platform::ServiceRegistry::instance().tryFind<DatabaseService>())
    , m_sync(platform::ServiceRegistry::instance().tryFind<SyncService>())
{ }

void SplashController::downloadMenuEarly()
{
    // With a freshness window of 0 the sequence could not take over this download, and the menu
    // would be fetched twice.
    if (DemoModeService::isDemoBuild() || InstallationSettings::current().menuFreshnessMs <= 0
        || !platform::ServiceRegistry::instance().tryFind<SyncService>())
        return;
    std::optional<StoreInfo> provisioned;
    try {
        provisioned = ProvisionedStoreConfig::load();
    } catch (const std::exception &) {
        return; // the sequence reports it
    }
    if (!provisioned)
        return;
    // A record without a device uses 0 in the third place: branch 12 with no device ends the
    // identity in 12, 0. The identity has to equal the one StoreInfoManager gives after the record
    // is saved, or the sequence would not find this download.
    const qint64 device = provisioned->device ? provisioned->device->id : 0;
    downloadMenuAhead(restClient(), {provisioned->tenantId, provisioned->branchId, device});
}

void SplashController::setDurations(Durations durations)
{
    g_durations = durations;
}

SplashController::Durations SplashController::durations()
{
    return g_durations;
}

void SplashController::start()
{
    if (m_started)
        return;
    // Set before the sequence runs and never cleared, so a second call is ignored even after a
    // failed start.
    m_started = true;
    // Taken before the sequence sends its first request, so deadlines missed earlier in the
    // process do not count against this start.
    m_missedDeadlinesAtStart = BackendHttp::missedDeadlines();
    _checkAuthAndNavigate();
}

// Compares the counter with its value at start(): if it stood at 2 then, 2 still means the
// back-office answers or fails promptly, and 3 makes this true for the rest of the start.
bool SplashController::backOfficeSilent() const
{
    return BackendHttp::missedDeadlines() != m_missedDeadlinesAtStart;
}

void SplashController::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    // Stored before the signal, so that a handler reading the property gets the new text.
    m_status = status;
    emit statusChanged();
}

QCoro::Task<void> SplashController::_checkAuthAndNavigate()
{
    QPointer<SplashController> self(this);
    if (DemoModeService::isDemoBuild()) {
        try {
            DemoModeService::Cleanup cleanup;
            // The cleanup captures the service pointer and not the controller, because the reset
            // may still be running when the screen goes away.
            if (DatabaseService *database = m_database) {
                cleanup = [database]() {
                    return database->clearAllDataForDemo();
                };
            }
            auto reset = DemoModeService::resetForDemo(cleanup);
            co_await reset;
            if (!self)
                co_return;
            platform::Navigator::instance().offAllNamed(
                QString::fromLatin1(DemoSelectorController::kRoute));
        } catch (const std::exception &error) {
            if (self)
                self->_handleInitializationError(errorText(error));
        }
        // A demo build ends here, after a failed reset too, and never enters the store sequence.
        co_return;
    }
    auto init = _initializeApp();
    co_await init;
}

QCoro::Task<void> SplashController::_initializeApp()
{
    QPointer<SplashController> self(this);
    try {
        // A load that throws and a load that finds nothing both reach the outer handler and show
        // the failure notice.
        std::optional<StoreInfo> provisioned = ProvisionedStoreConfig::load();
        if (!provisioned)
            throw std::runtime_error("no provisioned store configuration");
        const StoreInfo store = *provisioned;
        auto save = StoreInfoManager::saveStoreInfo(store.toJson());
        // The save has to finish first: the menu download below takes its identity from
        // StoreInfoManager, not from the local record.
        co_await save;
        if (!self)
            co_return;
        // The menu is the longest wait of the start: its download runs beside the branch and
        // settings refresh. Only while a finished download is handed on (a freshness window) can
        // the prefetch be sure to take it rather than download the menu again.
        if (m_sync && InstallationSettings::current().menuFreshnessMs > 0)
            downloadMenuAhead(m_api, StoreInfoManager::storeIdentity());

        try {
            if (store.branchId > 0) {
                // The local copy keeps the client alive through the await even if the controller,
                // and with it m_api, is destroyed.
                auto api = m_api;
                auto fetch = api->fetchBranchById(store.branchId);
                std::optional<BranchModel> branch = co_await fetch;
                if (branch) {
                    // Starts from the provisioned record and replaces only what the branch really
                    // supplies. A branch with an empty name but a logo address changes logo_url
                    // and leaves branchName as provisioned.
                    core::json::Json merged = store.toJson();
                    if (branch->paymentGateways.is_array() && !branch->paymentGateways.empty())
                        merged["payment_gateways"] = branch->paymentGateways;
                    if (branch->kioskSettings)
                        merged["kioskSettings"] = *branch->kioskSettings;
                    if (!branch->name.isEmpty())
                        merged["branchName"] = branch->name.toStdString();
                    if (branch->tenant && !branch->tenant->name.isEmpty())
                        merged["tenantName"] = branch->tenant->name.toStdString();
                    if (!branch->logoUrl.isEmpty())
                        merged["logo_url"] = branch->logoUrl.toStdString();
                    auto saveMerged = StoreInfoManager::saveStoreInfo(merged);
                    co_await saveMerged;
                    if (!branch->logoUrl.isEmpty())
                        cacheLogoInBackground(branch->logoUrl);
                }
            }
        } catch (const std::exception &error) {
            // The provisioned record saved above stays in force, so the start can go on without
            // the branch.
            diag(QStringLiteral("Could not refresh branch config (offline?): ") + errorText(error));
        }
        if (!self)
            co_return;

        setStatus(QStringLiteral("Warming up the kitchen..."));
        try {
            // Thrown so that a silent back-office takes the same path as a failed request: it is
            // logged and the cached settings remain.
            if (backOfficeSilent())
                throw std::runtime_error(kSilentBackOffice.toStdString());
            auto api = m_api;
            auto fetch = api->fetchSettings();
            Settings settings = co_await fetch;
            // Only the status depends on the screen. Settings that have arrived are applied even
            // when it is gone, and the check after this block then ends the sequence.
            if (self)
                self->setStatus(QStringLiteral("Preparing your environment..."));
            auto apply = AppConfig::initializeSettings(settings);
            co_await apply;
        } catch (const std::exception &error) {
            diag(QStringLiteral("Could not fetch settings (offline?): ") + errorText(error)
                + QStringLiteral(" \u2014 using cached settings"));
        }
        if (!self)
            co_return;

        setStatus(QStringLiteral("Loading menu items..."));
        auto prefetch = _prefetchMenuDataWithRetry();
        co_await prefetch;
        if (!self)
            co_return;
        // Reached whether or not the menu was fetched, because the prefetch logs its failures
        // instead of passing them on.
        platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
    } catch (const std::exception &error) {
        if (self)
            self->_handleInitializationError(errorText(error));
    }
}

QCoro::Task<void> SplashController::_prefetchMenuDataWithRetry()
{
    QPointer<SplashController> self(this);
    SyncService *sync = m_sync;
    if (!sync) {
        diag(QStringLiteral("[Prefetch] Sync service not registered; no menu prefetch"));
        co_return;
    }
    try {
        auto api = m_api;
        // The hooks have to be in place before the prefetch, which gets its categories and
        // products through them.
        BackendFetchHooks::installMenuFetchHooks(*sync, api);

        PrefetchResult result;
        if (backOfficeSilent()) {
            result.error = kSilentBackOffice;
        } else {
            // Both callbacks hold the QPointer, since the service may call them after the screen
            // is gone. The second one turns true when the screen has gone or a deadline was missed
            // during this start.
            auto prefetch = sync->prefetchMenuDataWithRetry(
                [self](const QString &text) {
                    if (self)
                        self->setStatus(text);
                },
                [self] { return !self || self->backOfficeSilent(); });
            result = co_await prefetch;
        }
        // Rows made ahead that the prefetch did not take (it failed first, or found other
        // replies) are not kept.
        BackendFetchHooks::forgetRowsAhead();
        // Runs after a failed prefetch as well. An exception from the prefetch skips it, along
        // with the offline notice, and is only logged.
        auto refresh = StoreInfoManager::refreshBranchSettingsFromStore();
        co_await refresh;

        if (result.success) {
            diag(QStringLiteral("[Prefetch] Menu ready: %1 categories, %2 products")
                     .arg(result.categories)
                     .arg(result.products));
        } else {
            diag(QStringLiteral("[Prefetch] Failed: ") + result.error.value_or(QString()));
            const Durations durations = g_durations;
            // The timer's context is the Notices instance and not this controller: the controller
            // dies with its screen when /home replaces it, which would cancel the timer before the
            // default 1000 ms are over.
            QTimer::singleShot(durations.offlineNoticeDelay, &platform::Notices::instance(),
                [shown = int(durations.offlineNoticeShown.count())] {
                    // With no screen on the navigator's stack there is nothing to show the notice
                    // over.
                    if (platform::Navigator::instance().depth() == 0)
                        return;
                    platform::Notices::instance().showNotice(QStringLiteral("Offline Mode"),
                        QStringLiteral("Could not fetch latest menu data. Using cached data."),
                        platform::Notices::Position::Bottom, shown);
                });
        }
    } catch (const std::exception &error) {
        diag(QStringLiteral("[Prefetch] Exception: ") + errorText(error));
    }
}

void SplashController::_handleInitializationError(const QString &error)
{
    diag(QStringLiteral("Failed to initialize app: ") + error);
    m_errorMessage = QStringLiteral("Failed to initialize app: ") + error;
    emit errorChanged();
    // Here the controller is the context, so the timer is dropped with the screen. Clearing the
    // text also turns errorVisible false, as that is derived from it.
    QTimer::singleShot(g_durations.failureNoticeShown, this, [this] {
        m_errorMessage.clear();
        emit errorChanged();
    });
}

} // namespace corvanta
