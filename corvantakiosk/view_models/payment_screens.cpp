/*
 * Stands in for payment screens by writing what they would show to the diagnostics log, and
 * shortens order ids for QR payments.
 */
#include "corvantakiosk/view_models/payment_screens.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"

namespace corvanta {

QCoro::Task<> DiagnosticPaymentScreens::showQrPayment(
    QString orderReference, QString serialNo, double amount)
{
    diag(QStringLiteral("QR payment for order %1 (%2), amount %3")
             .arg(orderReference, serialNo)
             .arg(amount));
    co_return;
}

void DiagnosticPaymentScreens::showPrintConfirmation(
    QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing)
{
    diag(
        QStringLiteral("Print confirmation for order %1 (id %2)")
            .arg(serialNo, firstOrderId ? QString::number(*firstOrderId) : QStringLiteral("none")));
    // The task is moved because this function takes it over and returns without waiting for
    // printing to end.
    runInBackground(std::move(printing));
}

QString qrOrderIdFor(std::optional<qint64> orderId, const QString &serialNo)
{
    // The id wins; otherwise "A10234" gives "0234".
    if (orderId)
        return QString::number(*orderId);
    return serialNo.size() < 4 ? serialNo : serialNo.right(4);
}

} // namespace corvanta
