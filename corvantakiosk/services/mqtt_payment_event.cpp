/*
 * Stores the event before emitting changed(), so a directly connected slot reads the new value.
 */
#include "corvantakiosk/services/mqtt_payment_event.h"

namespace corvanta {

MqttPaymentEvent &MqttPaymentEvent::instance()
{
    static MqttPaymentEvent event;
    return event;
}

void MqttPaymentEvent::set(Json event)
{
    m_value = std::move(event);
    emit changed();
}

} // namespace corvanta
