#pragma once

#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/views/order/print_confirmation_state.h"

#include <QObject>
#include <QPointer>

namespace corvanta {

class ApiService;
class ContactController;
class PaymentController;
class PrinterProvider;

// The screens the ordering roads open in the running kiosk: the QR payment dialog and the
// print confirmation. Registered with the service registry and handed to the payment
// controller by the set-up.
class AppPaymentScreens : public QObject, public PaymentScreens
{
    Q_OBJECT

public:
    explicit AppPaymentScreens(QObject *parent = nullptr);
    ~AppPaymentScreens() override;

    QCoro::Task<> showQrPayment(QString orderReference, QString serialNo, double amount) override;
    void showPrintConfirmation(
        QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing) override;

    // Replaces every screen by the print confirmation of the order, which follows the print run.
    PrintConfirmationState *openPrintConfirmation(PrintConfirmationState::Order order,
        QCoro::Task<> printing, PrintConfirmationState::Durations durations);

    // For tests and pictures: shorter countdowns.
    void setPrintConfirmationDurations(PrintConfirmationState::Durations durations);
    // The print confirmation last opened; null once it is gone.
    PrintConfirmationState *printConfirmation() const { return m_printConfirmation; }

private:
    DiagnosticPaymentScreens m_fallback;
    // What the print confirmation reads when an order is handed over; looked up when the set-up
    // makes this object, null when not registered.
    ApiService *m_api = nullptr;
    QPointer<ContactController> m_contact;
    QPointer<PrinterProvider> m_printers;
    QPointer<PaymentController> m_payment;
    PrintConfirmationState::Durations m_printConfirmationDurations;
    QPointer<PrintConfirmationState> m_printConfirmation;
};

} // namespace corvanta
