/*
 * Keeps several handlers per event, in registration order, until clear() drops them all.
 */
#include "corvantakiosk/services/card_checkout.h"

namespace corvanta {

void DormantCardCheckout::on(const QString &event, Handler handler)
{
    m_handlers.emplace(event, std::move(handler));
}

void DormantCardCheckout::clear()
{
    m_handlers.clear();
}

} // namespace corvanta
