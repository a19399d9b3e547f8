#include "corvantakiosk/view_models/payment_controller.h"

#include "corvantakiosk/core/qml_module.h"

#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"

namespace corvanta {

PaymentController *PaymentController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<PaymentController>("PaymentController");
}

PaymentController::PaymentController(QObject *parent)
    : QObject(parent)
{
    auto &registry = platform::ServiceRegistry::instance();
    // The REST client and the authentication controller are looked up here as well once
    // they are part of the registry.
    m_cart = registry.find<CartController>();
    m_contact = registry.find<ContactController>();
    m_printerProvider = registry.find<PrinterProvider>();
}

void PaymentController::onInit()
{
    // From now on a change of the serial number or of the ids also tells the controller's
    // watchers.
    connect(
        this, &PaymentController::orderSerialNoChanged, this, &PaymentController::paymentChanged);
    connect(this, &PaymentController::orderIdsChanged, this, &PaymentController::paymentChanged);
}

void PaymentController::addOrderId(int id)
{
    if (m_orderIds.contains(id))
        return;
    m_orderIds.append(id);
    emit orderIdsChanged();
}

void PaymentController::setOrderSerialNo(const QString &serialNo)
{
    m_orderSerialNo = serialNo;
    emit orderSerialNoChanged();
}

} // namespace corvanta
