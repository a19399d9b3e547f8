#pragma once

#include "core_package/services/database_service.h"
#include "corvantakiosk/core/config/app_config.h"
#include "corvantakiosk/core/config/installation_settings.h"
#include "corvantakiosk/core/qml_module.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/services/backend_http.h"
#include "corvantakiosk/services/file_secret_store.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/secure_app_storage.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/services/sync_service.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <memory>

// What the screens that download a menu stand on, set up per test case the way the kiosk sets
// it up: secure storage in an owner-only file, fresh caches, and the reachability, local-store
// and sync services in the registry.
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

} // namespace menufixture
