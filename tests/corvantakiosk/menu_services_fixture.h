#pragma once

#include "core_package/services/database_service.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/file_secret_store.h"
#include "corvantakiosk/storage/secure_app_storage.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/user_activity_tracker.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// What the screens that download a menu stand on, set up per test case the way the kiosk sets
// it up: the fake back-office on loopback, secure storage in an owner-only file, fresh caches,
// and the reachability, local-store and sync services in the registry.
namespace menufixture {

// Once per test process: application folders in `dir`, the screens' module and controls style,
// short request deadlines and the kiosk's routes.
inline void prepareProcess(const QTemporaryDir &dir)
{
    using namespace std::chrono_literals;
    useTemporaryAppFolders(dir);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    corvanta::linkQmlModule();
    corvanta::BackendHttp::setDurations({.requestDeadline = 2000ms});
    platform::Navigator::instance().setRoutes(corvanta::AppRoutes::allPages());
}

// Secure storage kept in the file `path`, as the process-wide instance.
inline void useFileSecureStorage(const QString &path)
{
    auto storage
        = std::make_unique<SecureAppStorage>([path]() -> QCoro::Task<std::unique_ptr<SecretStore>> {
              co_return std::make_unique<FileSecretStore>(path);
          });
    kiosktest::waitFor(storage->initialize());
    SecureAppStorage::replaceInstance(std::move(storage));
}

// Forgets what an earlier case left in the process-wide caches.
inline void resetCaches(const QString &assetsFolder)
{
    InstallationSettings::setAssetsFolder(assetsFolder);
    StoreInfoManager::clearCaches();
    AppConfig::restoreDefaults();
    DatabaseService::resetForTests();
}

// Registers reachability (probing `reachablePort` on 127.0.0.1, no name lookups), a local
// store in `folder` and the sync service with short retries; returns the local store.
inline DatabaseService *registerMenuServices(quint16 reachablePort, const QString &folder)
{
    using namespace std::chrono_literals;
    auto &registry = platform::ServiceRegistry::instance();
    corvanta::NetworkConnectivityService::Probe probe;
    probe.primaryEndpoint = QStringLiteral("127.0.0.1:%1").arg(reachablePort);
    probe.secondaryEndpoint = probe.primaryEndpoint;
    probe.lookup = [](QString) -> QCoro::Task<QList<QHostAddress>> {
        co_return {};
    };
    auto *connectivity
        = registry.put(std::make_unique<corvanta::NetworkConnectivityService>(probe), true);
    auto *database = registry.put(
        std::make_unique<DatabaseService>(DatabaseService::KeyStorage {}, folder), true);
    kiosktest::waitFor(database->initialize());
    registry.put(std::make_unique<corvanta::SyncService>(
                     *connectivity, *database, corvanta::SyncService::Durations {.retryStep = 5ms}),
        true);
    return database;
}

// Before a case's first menu: the sync service fetches the special groups as the service set-up
// has it fetch them, and the menu forgets what an earlier case left in the process.
inline void prepareMenu()
{
    auto *sync = platform::ServiceRegistry::instance().find<corvanta::SyncService>();
    sync->fetchSpecialGroupsFromApi = [] {
        return corvanta::BackendFetchHooks::fetchSpecialGroups();
    };
    corvanta::MenuViewModel::resetProcessStateForTests();
    corvanta::MenuViewModel::setDefaultDurations({});
    corvanta::UserActivityTracker::instance().resetForTests();
}

// The store record of a provisioned restaurant, tenant 1 and branch 1, as the kiosk keeps it.
inline bool saveRestaurantRecord()
{
    using Json = nlohmann::ordered_json;
    return kiosktest::waitFor(StoreInfoManager::saveStoreInfo(
        Json {{"branchId", 1}, {"tenantId", 1}, {"subdomain", "harbour"},
            {"outletType", "restaurant"}, {"branchName", "Harbour Street"}}));
}

// One test case against the fake back-office: a folder of the case's own (secure storage,
// assets), the back-office on loopback and a port there that the reachability probe reaches,
// the back-office's address in the environment, and fresh caches. The end takes the registry's
// services, the local store, the secure storage, the environment and both servers away again.
class OutletCase
{
public:
    // Each case's local store gets a folder of its own in the process's folder `processDir`.
    explicit OutletCase(const QTemporaryDir &processDir)
        : m_processDir(processDir)
    { }
    OutletCase(const OutletCase &) = delete;
    OutletCase &operator=(const OutletCase &) = delete;
    ~OutletCase() { end(); }

    // Starts the case; the back-office serves the sample outlet with `serveSample`, and the
    // environment is `environment` (lines ending in a line break) and then API_BASE_URL.
    bool begin(bool serveSample = true, const QString &environment = {})
    {
        if (!m_caseDir.isValid())
            return false;
        m_begun = true;
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        if (serveSample)
            m_office->serveOutlet(outletFixtureFolder());
        if (!m_reachable.listen(QHostAddress::LocalHost, 0))
            return false;
        platform::DotEnv::instance().loadFromString(
            environment + QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        useFileSecureStorage(filePath(QStringLiteral("secure.json")));
        resetCaches(filePath(QStringLiteral("assets")));
        return true;
    }

    // The reachability, local-store and sync services in the registry, the store in a new
    // folder; returns the local store.
    DatabaseService *registerServices()
    {
        return registerMenuServices(m_reachable.serverPort(),
            m_processDir.filePath(QStringLiteral("db_%1").arg(++s_folders)));
    }

    void end()
    {
        if (!m_begun)
            return;
        m_begun = false;
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        SecureAppStorage::replaceInstance(nullptr);
        InstallationSettings::setAssetsFolder(QString());
        platform::DotEnv::instance().clear();
        m_office.reset();
        m_reachable.close();
    }

    kiosktest::FakeBackoffice &office() { return *m_office; }
    // A path in the case's folder.
    QString filePath(const QString &name) const { return m_caseDir.filePath(name); }

private:
    const QTemporaryDir &m_processDir;
    QTemporaryDir m_caseDir;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;
    QTcpServer m_reachable;
    bool m_begun = false;
    inline static int s_folders = 0;
};

} // namespace menufixture
