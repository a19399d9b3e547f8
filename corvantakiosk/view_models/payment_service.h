#pragma once

#include "corvantakiosk/services/card_checkout.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

namespace corvanta {

class ApiService;
class CartController;
class PaymentController;

// Listens to the card gateway's checkout client and reports its outcome to the back-office.
// Nothing in the kiosk opens that checkout (cards are recorded on the counter road), so its
// handlers stay dormant. The payment panel registers it on every visit; the registry keeps the
// first one, so there is one client with one set of handlers. The amount it reports is what the
// customer pays: the cart's payable total after rounding.
class PaymentService : public QObject, public platform::Lifecycle
{
    Q_OBJECT
public:
    using Json = core::json::Json;

    // Needs the cart, the REST client, authentication and the payment controller registered.
    // `checkout` makes the client when the service starts (the dormant one when empty).
    explicit PaymentService(CardCheckoutFactory checkout = {}, QObject *parent = nullptr);
    ~PaymentService() override;

    void onInit() override;
    void onClose() override;

    CardCheckout *checkout() const { return m_checkout.get(); }

    void _handlePaymentSuccess(const Json &response);
    void _handlePaymentError(const Json &response);
    void _handleExternalWallet(const Json &response);

private:
    void _initializeRazorpay();
    QCoro::Task<> _recordSuccess(QString paymentId);
    QCoro::Task<> _updateFailedPayment(QString code);

    CardCheckoutFactory m_factory;
    std::unique_ptr<CardCheckout> m_checkout;
    CartController *m_cart = nullptr;
    ApiService *m_api = nullptr;
    QPointer<PaymentController> m_payment;
};

} // namespace corvanta
