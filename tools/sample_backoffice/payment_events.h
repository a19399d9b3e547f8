#pragma once

#include <string>

// Publishes the back-office's payment events on the loopback broker, as the outlet's payment
// gateway would after a QR payment.
class PaymentEvents
{
public:
    PaymentEvents(int brokerPort, long long branchId);
    ~PaymentEvents();
    PaymentEvents(const PaymentEvents &) = delete;
    PaymentEvents &operator=(const PaymentEvents &) = delete;

    // "payment-confirmed" with the serial number and the transaction id on
    // "kiosk/rest-<branch id>/payment"; false (with a line on stderr) when the broker is not
    // reachable.
    bool publishConfirmed(const std::string &serialNo, const std::string &transactionId);

private:
    int m_port;
    long long m_branchId;
};
