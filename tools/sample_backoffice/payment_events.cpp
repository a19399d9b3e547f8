/*
 * Publishes one payment message per call over a short-lived MQTT connection. The object holds just
 * the port and branch id, while each publish creates, connects, pumps and destroys its own client.
 */
#include "payment_events.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <cstdio>

PaymentEvents::PaymentEvents(int brokerPort, long long branchId)
    : m_port(brokerPort)
    , m_branchId(branchId)
{
    // Must run before any mosquitto_new; the destructor holds the matching cleanup.
    mosquitto_lib_init();
}

PaymentEvents::~PaymentEvents()
{
    mosquitto_lib_cleanup();
}

bool PaymentEvents::publishConfirmed(const std::string &serialNo, const std::string &transactionId)
{
    const std::string topic = "kiosk/rest-" + std::to_string(m_branchId) + "/payment";
    // The ordered variant keeps keys as written, so event_type precedes data in the payload.
    const nlohmann::ordered_json message = {{"event_type", "payment-confirmed"},
        {"data", {{"order_serial_no", serialNo}, {"transaction_id", transactionId}}}};
    const std::string payload = message.dump();

    // A null id requires the clean session flag; the library then generates one.
    mosquitto *client = mosquitto_new(nullptr, true, nullptr);
    if (!client)
        return false;
    bool sent = false;
    int mid = 0;
    if (mosquitto_connect(client, "127.0.0.1", m_port, 30) == MOSQ_ERR_SUCCESS
        && mosquitto_publish(
               client, &mid, topic.c_str(), int(payload.size()), payload.data(), 1, false)
            == MOSQ_ERR_SUCCESS) {
        // A few rounds of the client's loop carry the message and its acknowledgement.
        for (int round = 0; round < 20; ++round) {
            // Waits up to 50 ms for network activity, so 20 rounds last roughly a second at most.
            if (mosquitto_loop(client, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        sent = true;
    }
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    if (!sent)
        std::fprintf(
            stderr, "sample-backoffice: no broker on 127.0.0.1:%d for %s\n", m_port, topic.c_str());
    return sent;
}
