#pragma once

#include "core_package/json/json_value.h"

#include <QObject>

#include <optional>

namespace corvanta {

// The latest payment event pushed by the back-office: {"event_type": ..., then the event's
// data entries}. One value for the process, none until the first accepted event. The QR
// payment dialog watches it; every accepted event notifies, also one equal to the last.
class MqttPaymentEvent : public QObject
{
    Q_OBJECT
public:
    using Json = core::json::Json;

    static MqttPaymentEvent &instance();

    const std::optional<Json> &value() const { return m_value; }
    void set(Json event);
    // Tests: back to none, without notifying.
    void reset() { m_value.reset(); }

signals:
    void changed();

private:
    MqttPaymentEvent() = default;
    std::optional<Json> m_value;
};

} // namespace corvanta
