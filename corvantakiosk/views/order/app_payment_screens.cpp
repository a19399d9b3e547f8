#include "corvantakiosk/views/order/app_payment_screens.h"

#include "corvantakiosk/views/order/qr_payment_modal.h"

namespace corvanta {

AppPaymentScreens::AppPaymentScreens(QObject *parent)
    : QObject(parent)
{ }

AppPaymentScreens::~AppPaymentScreens() = default;

QCoro::Task<> AppPaymentScreens::showQrPayment(
    QString orderReference, QString serialNo, double amount)
{
    ResponsivePaymentHelper::showQrPayment(orderReference, serialNo, amount);
    co_return;
}

void AppPaymentScreens::showPrintConfirmation(
    QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing)
{
    m_fallback.showPrintConfirmation(std::move(serialNo), firstOrderId, std::move(printing));
}

} // namespace corvanta
