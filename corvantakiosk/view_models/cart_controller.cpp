#include "corvantakiosk/view_models/cart_controller.h"

#include "corvantakiosk/core/qml_module.h"

#include "core_package/json/json_value.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/prefs/preferences.h"

#include <stdexcept>

namespace corvanta {

CartController *CartController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<CartController>("CartController");
}

CartController::CartController(QObject *parent)
    : QObject(parent)
    , m_selection(platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>())
{ }

void CartController::setOffersController(OffersController *offers)
{
    m_offers = offers;
}

void CartController::followServiceSelection(ServiceSelectionController *selection)
{
    m_selection = selection;
}

void CartController::onInit()
{
    // The watcher is in place before the load completes, so the loaded list reaches it.
    connect(this, &CartController::itemsChanged, this, &CartController::_onItemsChanged);
    runInBackground(loadCartFromStorage());
}

void CartController::_onItemsChanged()
{
    runInBackground(saveCartToStorage());
    if (m_selection)
        recalculatePackagingCharge(m_selection->orderTypeLabel());
}

void CartController::setItems(QList<CartItem> items)
{
    m_items = std::move(items);
    emit itemsChanged();
    emit cartChanged();
}

int CartController::getItemQuantity(const QString &itemId) const
{
    int quantity = 0;
    for (const CartItem &item : m_items) {
        if (item.id == itemId)
            quantity += item.quantity;
    }
    return quantity;
}

int CartController::totalQuantity() const
{
    int quantity = 0;
    for (const CartItem &item : m_items)
        quantity += item.quantity;
    return quantity;
}

double CartController::totalAmount() const
{
    double total = 0.0;
    for (const CartItem &item : m_items)
        total += item.totalPrice();
    return total;
}

void CartController::setCookingInstruction(const QString &text)
{
    if (text == m_cookingInstruction)
        return;
    m_cookingInstruction = text;
    emit cartChanged();
}

QCoro::Task<> CartController::loadCartFromStorage()
{
    try {
        const auto text = platform::Preferences::instance().getString(QLatin1String(kCartDataKey));
        if (!text)
            co_return;
        const core::json::Json list = core::json::parse(*text);
        if (!list.is_array())
            throw std::runtime_error("the saved cart is not a list");
        QList<CartItem> items;
        for (const auto &element : list)
            items.append(CartItem::fromJson(element));
        setItems(std::move(items));
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error loading cart from storage: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CartController::saveCartToStorage()
{
    try {
        core::json::Json list = core::json::Json::array();
        for (const CartItem &item : m_items)
            list.push_back(item.toJson()); // with "total_price" for readers of the saved cart
        if (!platform::Preferences::instance().setString(
                QLatin1String(kCartDataKey), core::json::dump(list))) {
            throw std::runtime_error("the preferences could not be written");
        }
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error saving cart to storage: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<> CartController::clearCart()
{
    if (!m_items.isEmpty()) {
        m_items.clear();
        emit itemsChanged();
    }
    m_cookingInstruction.clear();
    // Offer discounts live with the offers controller's state.
    if (m_offers)
        m_offers->clearAllOffers();
    else
        diag(QStringLiteral("OffersController not registered - no offers to clear"));
    if (!platform::Preferences::instance().remove(QLatin1String(kCartDataKey)))
        throw std::runtime_error("could not remove the saved cart");
    emit cartChanged();
    co_return;
}

void CartController::recalculatePackagingCharge(const QString &orderTypeLabel)
{
    m_packagingOrderType = orderTypeLabel;
}

} // namespace corvanta
