/*
 * Empties the order in progress in two steps; the cart clearing is awaited first, so an exception
 * from it leaves the service selection as it was.
 */
#include "corvantakiosk/view_models/order_session.h"

#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/registry/service_registry.h"

namespace corvanta {

QCoro::Task<> OrderSession::abandon()
{
    auto &registry = platform::ServiceRegistry::instance();
    if (registry.isRegistered<CartController>())
        co_await registry.find<CartController>()->clearCart();
    if (registry.isRegistered<ServiceSelectionController>())
        registry.find<ServiceSelectionController>()->clearSelection();
}

} // namespace corvanta
