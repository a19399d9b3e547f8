#include "corvantakiosk/view_models/offers_controller.h"

#include "corvantakiosk/view_models/cart_controller.h"

namespace corvanta {

OffersController::OffersController(QObject *parent)
    : QObject(parent)
{ }

void OffersController::onInit()
{
    m_cart = platform::ServiceRegistry::instance().find<CartController>();
    m_cart->setOffersController(this);
}

void OffersController::clearAllOffers()
{
    m_isLoading = false;
    m_errorMessage.clear();
    m_totalDiscount = 0.0;
    emit offersChanged();
}

} // namespace corvanta
