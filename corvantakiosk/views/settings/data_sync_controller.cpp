/*
 * Runs one pass at a time: the busy flag goes up, the sync service is awaited, the three menu
 * fetches follow, and a notice reports the result before the flag comes down. The page, the
 * service and the menu can each be destroyed during an await, so each is held through a QPointer
 * and tested again afterwards.
 */
#include "corvantakiosk/views/settings/data_sync_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <exception>

namespace corvanta {

DataSyncController::DataSyncController(QObject *parent)
    : QObject(parent)
    , m_sync(platform::ServiceRegistry::instance().tryFind<SyncService>())
{ }

void DataSyncController::setSyncing(bool syncing)
{
    if (m_isSyncing == syncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

void DataSyncController::triggerSync()
{
    runInBackground(_triggerSync());
}

QCoro::Task<> DataSyncController::_triggerSync()
{
    if (m_isSyncing)
        co_return;
    // Raised before the first await, so a second call made during the suspension returns at the
    // check above.
    setSyncing(true);
    QPointer<DataSyncController> self(this);
    std::exception_ptr raised;
    bool success = true;
    QString failure;
    try {
        // A local copy, because m_sync may not be read once the page is gone.
        if (QPointer<SyncService> sync = m_sync) {
            success = co_await sync->syncAll();
            if (sync)
                failure = sync->syncErrorText();
        }
        // The menu is loaded again whatever the sync's outcome: from the fresh local store
        // after a success, from what it holds otherwise.
        QPointer<MenuViewModel> menu = MenuLocator::instance().menu();
        if (menu)
            co_await menu->fetchCategories();
        if (menu)
            co_await menu->fetchProducts();
        if (menu)
            co_await menu->fetchEligibleOutletMenus();
    } catch (...) {
        // Held back so that the busy flag is lowered before the error leaves; in this case no
        // notice is shown.
        raised = std::current_exception();
    }
    if (self) {
        if (!raised) {
            auto &notices = platform::Notices::instance();
            using platform::Notices;
            if (success) {
                notices.showNotice(tr("Sync Complete"), tr("Menu data updated successfully"),
                    Notices::Position::Bottom, 3000, Notices::Kind::Success);
            } else {
                notices.showNotice(tr("Sync Failed"),
                    failure.isEmpty() ? tr("Failed to sync data. Please try again.") : failure,
                    Notices::Position::Bottom, 4000, Notices::Kind::Error);
            }
        }
        setSyncing(false);
    }
    if (raised)
        std::rethrow_exception(raised);
}

} // namespace corvanta
