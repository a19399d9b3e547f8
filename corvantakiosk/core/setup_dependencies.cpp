/*
 * Builds the application's object graph in one coroutine: stored settings first, then the database
 * and network services, the printer, and the controllers that rest on them. Each step is finished
 * before the next begins, except the broker connection and the finishing of an accepted order,
 * which are only started. Objects go into the service registry, and the pointers it returns are
 * passed on to later constructors and hooks, so the order of registration is also the order of
 * dependency. An exception from a step ends the sequence, is logged and reaches the caller. Two
 * separate functions tie idle time and lost connections to abandoning the current order.
 */
#include "corvantakiosk/core/setup_dependencies.h"

#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/common/idle_time_manager.h"
#include "corvantakiosk/common/stack_trace.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/environment_config.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/internet_service.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/services/mqtt_service.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/services/table_info_service.h"
#include "corvantakiosk/storage/secret_store_factory.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/barcode_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/device_controller.h"
#include "corvantakiosk/view_models/home_controller.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/navigation_controller.h"
#include "corvantakiosk/view_models/order_session.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "corvantakiosk/views/menu/menu_card_actions.h"
#include "corvantakiosk/views/order/app_payment_screens.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

namespace {

// The log uploader asks these at every upload, so each upload names the store record in
// force at that moment.
void setLogUploaderProviders()
{
    // These four lambdas are coroutines, so they must stay without captures: a coroutine lambda
    // reaches its captures through the closure object, which may be gone when the coroutine
    // resumes.
    LogUploaderService::baseUrlProvider = []() -> QCoro::Task<QString> {
        co_return EnvironmentConfig::apiBaseUrl();
    };
    LogUploaderService::tenantIdProvider = []() -> QCoro::Task<qint64> {
        co_return StoreInfoManager::tenantId();
    };
    LogUploaderService::branchIdProvider = []() -> QCoro::Task<qint64> {
        co_return StoreInfoManager::branchId();
    };
    // The id is sent as decimal text, so 42 becomes "42".
    LogUploaderService::deviceIdProvider = []() -> QCoro::Task<QString> {
        co_return QString::number(StoreInfoManager::deviceId());
    };
    LogUploaderService::appType = QStringLiteral("kiosk");
}

// The local store's key of its encrypted box lives in the same secure storage as the store
// record, opened on first use only.
using SharedSecretStore = std::shared_ptr<std::unique_ptr<SecretStore>>;

// The holder is taken by value so that the coroutine's own frame keeps it alive while the store is
// being opened. The result is a bare pointer still owned by the holder, so a caller must keep its
// own copy of the holder for as long as it uses the store.
QCoro::Task<SecretStore *> openKeyStore(SharedSecretStore holder)
{
    if (!*holder) {
        const QStringList known {QString::fromLatin1(DatabaseService::kEncryptionKeyEntry)};
        *holder = co_await openDefaultSecretStore(known);
    }
    co_return holder->get();
}

// Its by-value `holder` stays in this frame until the read has finished, which keeps the store
// behind `store` alive across both suspensions.
QCoro::Task<std::optional<QString>> readLocalStoreKey(SharedSecretStore holder)
{
    SecretStore *store = co_await openKeyStore(holder);
    co_return co_await store->read(QString::fromLatin1(DatabaseService::kEncryptionKeyEntry));
}

// Both parameters are by value for the same reason: the caller's variables may be gone before the
// store has been opened and the write resumes.
QCoro::Task<void> writeLocalStoreKey(SharedSecretStore holder, QString value)
{
    SecretStore *store = co_await openKeyStore(holder);
    co_await store->write(QString::fromLatin1(DatabaseService::kEncryptionKeyEntry), value);
}

DatabaseService::KeyStorage localStoreKeyStorage()
{
    // One holder is shared by the read and the write function, so a write that follows a read
    // reuses the store the read opened. It starts out empty; nothing is opened here.
    auto holder = std::make_shared<std::unique_ptr<SecretStore>>();
    // These are plain lambdas that call a coroutine, not coroutines themselves. The captured
    // holder is copied into the called coroutine's frame, so a running task does not depend on the
    // lambda still existing.
    return {[holder]() { return readLocalStoreKey(holder); },
        [holder](QString value) {
            return writeLocalStoreKey(holder, std::move(value));
        }};
}

// Runs the phases strictly in order. When adding a service, place it after everything its
// constructor or its first call needs, and before whatever takes a pointer to it.
QCoro::Task<> registerEverything()
{
    auto &registry = platform::ServiceRegistry::instance();

    // Preparation: none of these is a registry entry.
    setLogUploaderProviders();
    diag(QStringLiteral("LogUploaderService providers set"));
    // The store record is kept in the secure storage, so the storage is initialized before the
    // record is loaded.
    co_await SecureAppStorage::instance().initialize();
    diag(QStringLiteral("SecureAppStorage initialized"));
    co_await StoreInfoManager::initialize();
    diag(QStringLiteral("StoreInfoManager initialized"));
    co_await AppConfig::loadSettings();
    diag(QStringLiteral("AppConfig settings loaded"));
    // The preferences handle of the device controller and the table-information service.
    platform::Preferences &preferences = platform::Preferences::instance();
    diag(QStringLiteral("Preferences opened"));

    diag(QStringLiteral("=== Phase 1: Core Services ==="));
    // The registry takes ownership and returns a bare pointer, which the steps below use without
    // another lookup.
    auto *database = registry.put(std::make_unique<DatabaseService>(localStoreKeyStorage()), true);
    co_await database->initialize();
    diag(QStringLiteral("DatabaseService registered and initialized"));
    // The lookup asks the registry at each call instead of capturing `database`, so it gives null,
    // not a stale pointer, when the service is not registered.
    StoreInfoManager::setBranchSettingsLookup([]() -> BranchSettingsSource * {
        auto &services = platform::ServiceRegistry::instance();
        return services.isRegistered<DatabaseService>() ? services.find<DatabaseService>()
                                                        : nullptr;
    });
    // Needs both steps above: the database is initialized and the lookup is in place before the
    // settings are read from the local store.
    co_await StoreInfoManager::refreshBranchSettingsFromStore();
    diag(QStringLiteral("Branch settings refreshed from the local store"));
    auto *connectivity = registry.put(std::make_unique<NetworkConnectivityService>(), true);
    diag(QStringLiteral("NetworkConnectivityService registered"));
    // Takes the connectivity and database objects by dereferencing the pointers returned above, so
    // both must be registered first.
    registry.put(std::make_unique<SyncService>(*connectivity, *database), true);
    diag(QStringLiteral("SyncService registered"));
    auto *api = registry.put(std::make_unique<ApiService>(), true);
    diag(QStringLiteral("ApiService registered"));
    if (registry.isRegistered<SyncService>()) {
        auto *sync = registry.find<SyncService>();
        // The API service is made after the sync service, so it is handed over through this hook
        // and not through the constructor. The lambda holds a bare pointer, so the API service
        // must live as long as the hook can be called.
        sync->fetchBranchSettingsFromApi = [api] {
            return BackendFetchHooks::fetchBranchSettings(*api);
        };
        sync->fetchSpecialGroupsFromApi = [] {
            return BackendFetchHooks::fetchSpecialGroups();
        };
        diag(QStringLiteral("SyncService branch-settings and special-groups hooks installed"));
    }

    diag(QStringLiteral("=== Phase 2: Hardware Services ==="));
    // Start-up registered a provider already: the registry returns that one.
    auto *printerProvider = registry.put(std::make_unique<PrinterProvider>(), true);
    co_await printerProvider->loadSavedSettings();
    diag(QStringLiteral("PrinterProvider registered and settings loaded"));
    registry.put(std::make_unique<PrinterService>(), true);
    diag(QStringLiteral("PrinterService registered"));

    diag(QStringLiteral("=== Phase 3: Essential Controllers ==="));
    // A cart controller that is already registered is kept, and the diagnostic line appears only
    // when one is made here. The contact controller below follows the same rule.
    if (!registry.isRegistered<CartController>()) {
        registry.put(std::make_unique<CartController>(nullptr), true);
        diag(QStringLiteral("CartController registered"));
    }
    if (!registry.isRegistered<ContactController>()) {
        registry.put(std::make_unique<ContactController>(nullptr), true);
        diag(QStringLiteral("ContactController registered"));
    }
    auto *device = registry.put(std::make_unique<DeviceController>(preferences), true);
    diag(QStringLiteral("DeviceController registered"));
    // The device id is the broker client's identifier; the connection is started, not
    // awaited: the kiosk works without the payment push.
    auto *mqtt = registry.put(std::make_unique<MqttService>([device = QPointer(device)] {
        return device ? device->deviceId() : QString();
    }),
        true);
    mqtt->connect();
    diag(QStringLiteral("MqttService registered; connecting"));
    registry.put(std::make_unique<NavigationController>(), true);
    diag(QStringLiteral("NavigationController registered"));
    registry.put(std::make_unique<AuthController>(), true);
    diag(QStringLiteral("AuthController registered"));

    diag(QStringLiteral("=== Phase 4: Business Logic Controllers ==="));
    registry.put(std::make_unique<HomeController>(), true);
    diag(QStringLiteral("HomeController registered"));
    // The menu view model is made when the menu first asks for it, and made again after a
    // removal; pages reach the one in force through MenuLocator.
    MenuViewModel::registerForFirstUse();
    // Told after the registration, so that the locator finds the new entry if it looks at the
    // registry.
    MenuLocator::instance().registryChanged();
    diag(QStringLiteral("MenuViewModel registered for first use"));
    // Only the factory is stored here; the controller is constructed when it is first asked for.
    registry.lazyPut<BarcodeController>([] { return std::make_unique<BarcodeController>(); }, true);
    diag(QStringLiteral("BarcodeController registered for first use"));
    registry.put(std::make_unique<TableInfoService>(preferences), true);
    diag(QStringLiteral("TableInfoService registered"));
    auto *payment = registry.put(std::make_unique<PaymentController>(nullptr), true);
    // The inner call registers the screens and returns the pointer that the payment controller
    // receives. This has to precede the background work below, which runs on the same controller.
    payment->setScreens(registry.put(std::make_unique<AppPaymentScreens>(), true));
    diag(QStringLiteral("PaymentController registered"));
    // An order the back-office accepted before the kiosk stopped is finished, not ordered again.
    runInBackground(payment->finishAcceptedOrder());
    registry.put(std::make_unique<SettingsController>(nullptr), true);
    diag(QStringLiteral("SettingsController registered"));
    registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
    diag(QStringLiteral("ServiceSelectionController registered"));
    registry.put(std::make_unique<PinEntryController>(nullptr), true);
    diag(QStringLiteral("PinEntryController registered"));
    // Comes last, when the cart controller is registered and the menu view model can be made on
    // demand.
    wireMenuToCart();
}

} // namespace

// Wraps the registration so that a failure leaves a message and a stack trace in the diagnostics
// before it travels on. Nothing is rolled back: entries registered before the failure stay in the
// registry.
QCoro::Task<> setupDependencies()
{
    QString error;
    QString stack;
    try {
        co_await registerEverything();
        diag(QStringLiteral("=== Dependency Setup Complete ==="));
        co_return;
    } catch (...) {
        error = describeError(std::current_exception());
        stack = captureStackTrace(1);
        diag(QStringLiteral("Error during dependency setup: ") + error);
        diag(QStringLiteral("Stack trace: ") + stack);
        diag(QStringLiteral("=== Dependency Setup Failed ==="));
        // Rethrows the original exception, which the task then raises in whoever awaits it.
        // Without this line a failed setup would look like a finished one.
        throw;
    }
}

// The time manager is both sender and context object, so the connection ends with it. Each call
// adds another connection: calling this twice for one object would start two abandons per signal.
void abandonOrderWhenIdle(IdleTimeManager &idle)
{
    QObject::connect(&idle, &IdleTimeManager::idleLimitPassed, &idle,
        [] { runInBackground(OrderSession::abandon()); });
}

// Works as the idle variant does, with the same rule of one call per object. The slot hands the
// task to the background because a signal handler cannot await it.
void abandonOrderWhenOffline(InternetService &internet)
{
    QObject::connect(&internet, &InternetService::connectionLost, &internet,
        [] { runInBackground(OrderSession::abandon()); });
}

} // namespace corvanta
