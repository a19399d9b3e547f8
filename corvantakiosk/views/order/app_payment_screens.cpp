/*
 * Opens the QR payment dialog and the print confirmation for the payment controller. The services
 * are looked up once, in the constructor, so they must be registered before this object is made.
 * Handing over an order gathers its details, makes a confirmation state owned by this object, and
 * keeps it informed about the payment record while it lives.
 */
#include "corvantakiosk/views/order/app_payment_screens.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/views/order/print_confirmation_preview.h"
#include "corvantakiosk/views/order/qr_payment_modal.h"

#include "platform/registry/service_registry.h"

namespace corvanta {

AppPaymentScreens::AppPaymentScreens(QObject *parent)
    : QObject(parent)
{
    auto &registry = platform::ServiceRegistry::instance();
    m_api = registry.tryFind<ApiService>();
    m_contact = registry.tryFind<ContactController>();
    m_printers = registry.tryFind<PrinterProvider>();
    m_payment = registry.tryFind<PaymentController>();
    PrintConfirmationPreview::installFromEnvironment(this, m_api);
}

AppPaymentScreens::~AppPaymentScreens() = default;

QCoro::Task<> AppPaymentScreens::showQrPayment(
    QString orderReference, QString serialNo, double amount)
{
    // The task ends once the helper returns and carries no payment result back to the caller.
    ResponsivePaymentHelper::showQrPayment(orderReference, serialNo, amount);
    co_return;
}

// Applies to confirmations handed over later; one already open keeps its own durations.
void AppPaymentScreens::setPrintConfirmationDurations(PrintConfirmationState::Durations durations)
{
    m_printConfirmationDurations = durations;
}

void AppPaymentScreens::showPrintConfirmation(
    QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing)
{
    // Read now: the print run clears the contact number once it ends.
    PrintConfirmationState::Order order;
    order.orderSerialNo = std::move(serialNo);
    order.kotCount = kioskKotCount(m_printers);
    order.orderId = firstOrderId;
    order.customerPhone = kioskCustomerPhone(m_contact);
    // Without a payment controller or an order id there is nothing to ask, and the order counts as
    // recorded.
    order.paymentUnrecorded
        = m_payment && firstOrderId && m_payment->isPaymentUnrecorded(*firstOrderId);
    openPrintConfirmation(std::move(order), std::move(printing), m_printConfirmationDurations);
}

PrintConfirmationState *AppPaymentScreens::openPrintConfirmation(
    PrintConfirmationState::Order order, QCoro::Task<> printing,
    PrintConfirmationState::Durations durations)
{
    // The confirmations of earlier orders left the screen long ago.
    for (PrintConfirmationState *earlier :
        findChildren<PrintConfirmationState *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deleted later, from the event loop, so a state with a signal still in progress is not
        // destroyed under it. One that is still showing is kept.
        if (earlier->left())
            earlier->deleteLater();
    }
    // Copied out because the order is moved into the state just below.
    const std::optional<qint64> id = order.orderId;
    auto *state
        = new PrintConfirmationState(std::move(order), std::move(printing), m_api, durations, this);
    if (m_payment && id) {
        // The state is the context object, so the connection ends with it. The payment pointer is
        // a guarded one and is tested at each signal.
        connect(m_payment, &PaymentController::paymentRecordChanged, state,
            [state, orderId = *id, payment = m_payment] {
                if (payment)
                    state->setPaymentUnrecorded(payment->isPaymentUnrecorded(orderId));
            });
    }
    m_printConfirmation = state;
    state->open();
    return state;
}

} // namespace corvanta
