/*
 * Sends a customer who taps the attract screen on to the service question or, in a retail outlet,
 * to the menu.
 */
#include "corvantakiosk/views/home/attract_controller.h"

#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/navigation/navigator.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

AttractController::AttractController(QObject *parent)
    : QObject(parent)
    , m_selection(platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>())
{ }

void AttractController::startOrder()
{
    auto &navigator = platform::Navigator::instance();
    if (!StoreInfoManager::isRetailOutlet()) {
        navigator.pushNamed(QStringLiteral("/service-selection"));
        return;
    }
    // Take-away is requested before the menu page is pushed. When no service selection was
    // registered as the controller was made, the menu still opens and only a diagnostic line
    // records it.
    if (m_selection)
        m_selection->selectService(QStringLiteral("TAKEAWAY"));
    else
        diag(QStringLiteral("No service selection to set take-away on"));
    navigator.pushNamed(QStringLiteral("/menu"));
}

} // namespace corvanta
