#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace corvanta {

// The screens that ordering opens from its controller and services: the QR payment dialog of
// the online road and the print confirmation after a paid order. The ordering screens give
// the real ones; until then, and in tests, another implementation stands in.
class PaymentScreens
{
public:
    virtual ~PaymentScreens() = default;

    // Opens the QR payment dialog for the order reference, serial number and amount; done
    // once the dialog is open.
    virtual QCoro::Task<> showQrPayment(QString orderReference, QString serialNo, double amount)
        = 0;
    // Replaces every screen by the print confirmation, which follows the printing operation.
    virtual void showPrintConfirmation(
        QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing)
        = 0;
};

// Stands in while no screen is there: writes a diagnostic line for the QR dialog, and lets the
// printing run on its own.
class DiagnosticPaymentScreens : public PaymentScreens
{
public:
    QCoro::Task<> showQrPayment(QString orderReference, QString serialNo, double amount) override;
    void showPrintConfirmation(
        QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing) override;
};

// The order reference that the QR generation is asked for: the id in decimal, else the last
// four characters of the serial number (all of a shorter one).
QString qrOrderIdFor(std::optional<qint64> orderId, const QString &serialNo);

} // namespace corvanta
