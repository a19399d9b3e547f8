/*
 * Gives the sheets one interface to the cart, whichever object is behind it. An installed cart
 * wins; otherwise each call to current() wraps the registered CartController anew, which costs no
 * state because the wrapper holds only a pointer. With neither, current() returns null, so callers
 * must check.
 */
#include "corvantakiosk/views/menu/sheet_cart.h"

#include "corvantakiosk/view_models/cart_controller.h"
#include "platform/registry/service_registry.h"

#include <QPointer>

namespace corvanta {

namespace {

std::shared_ptr<SheetCart> &installed()
{
    static std::shared_ptr<SheetCart> cart;
    return cart;
}

// The registered cart: its quantity look-up, and lines made the way the cart makes them.
class ControllerCart : public SheetCart
{
public:
    // The wrapper does not own the controller. Once that is destroyed the guarded pointer turns
    // null, quantities read 0 and adds do nothing.
    explicit ControllerCart(CartController *cart)
        : m_cart(cart)
    { }

    int itemQuantity(const QString &productId) const override
    {
        return m_cart ? m_cart->getItemQuantity(productId) : 0;
    }

    void addWithCustomizations(
        const Product &product, const Json &customizations, const QString &unitPrice) override
    {
        if (m_cart)
            m_cart->addToCartWithCustomizations(product, customizations, unitPrice);
    }

    void addWeighed(
        const Product &product, double weight, const std::optional<Json> &variant) override
    {
        if (m_cart)
            m_cart->addToCart(product, weight, variant);
    }

private:
    QPointer<CartController> m_cart;
};

} // namespace

std::shared_ptr<SheetCart> SheetCart::current()
{
    if (installed())
        return installed();
    return over(platform::ServiceRegistry::instance().tryFind<CartController>());
}

// Installing null goes back to the registered cart.
void SheetCart::install(std::shared_ptr<SheetCart> cart)
{
    installed() = std::move(cart);
}

std::shared_ptr<SheetCart> SheetCart::over(CartController *cart)
{
    if (!cart)
        return {};
    return std::make_shared<ControllerCart>(cart);
}

} // namespace corvanta
