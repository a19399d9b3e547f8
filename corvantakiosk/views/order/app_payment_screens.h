#pragma once

#include "corvantakiosk/view_models/payment_screens.h"

#include <QObject>

namespace corvanta {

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

private:
    DiagnosticPaymentScreens m_fallback;
};

} // namespace corvanta
