#include "corvantakiosk/views/order/app_payment_screens.h"

namespace corvanta {

AppPaymentScreens::AppPaymentScreens(QObject *parent)
    : QObject(parent)
{ }

AppPaymentScreens::~AppPaymentScreens() = default;

QCoro::Task<> AppPaymentScreens::showQrPayment(
    QString orderReference, QString serialNo, double amount)
{
    co_await m_fallback.showQrPayment(std::move(orderReference), std::move(serialNo), amount);
}

void AppPaymentScreens::showPrintConfirmation(
    QString serialNo, std::optional<qint64> firstOrderId, QCoro::Task<> printing)
{
    m_fallback.showPrintConfirmation(std::move(serialNo), firstOrderId, std::move(printing));
}

} // namespace corvanta
