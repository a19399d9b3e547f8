/*
 * Feeds the menu's cart bar from the registered cart, the service selection and the store
 * information. Whatever changes in these sources is passed on as the one signal changed, upon
 * which QML reads the properties afresh. Clearing runs as a coroutine that waits for the diner's
 * answer, while reviewing only pushes the cart page. A cart or selection that is not registered
 * leaves the bar showing an empty cart or no seat.
 */
#include "corvantakiosk/views/menu/cart_bar_controller.h"

#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/service_names.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"

#include <QUrl>

namespace corvanta {

// Both registry entries are looked up once, here; one registered later is not picked up by this
// bar's properties. The guarded pointers turn null if their object is destroyed.
CartBarController::CartBarController(QObject *parent)
    : QObject(parent)
    , m_cart(platform::ServiceRegistry::instance().tryFind<CartController>())
    , m_selection(platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>())
{
    if (m_cart) {
        connect(m_cart, &CartController::itemsChanged, this, &CartBarController::changed);
        connect(m_cart, &CartController::cartChanged, this, &CartBarController::changed);
    }
    if (m_selection) {
        connect(m_selection, &ServiceSelectionController::selectionChanged, this,
            &CartBarController::changed);
    }
    connect(&StoreInfoManager::notifier(), &StoreInfoNotifier::changed, this,
        &CartBarController::changed);
}

bool CartBarController::empty() const
{
    return !m_cart || m_cart->totalQuantity() == 0;
}

double CartBarController::exclusiveTax() const
{
    // The cart's exclusive tax, as the cart publishes it; none while it publishes none.
    const QVariant tax = m_cart ? m_cart->property("exclusiveTaxTotal") : QVariant();
    // The tax is read by property name, and an unknown property yields an invalid value, which
    // counts as no tax.
    return tax.isValid() ? tax.toDouble() : 0.0;
}

QString CartBarController::summary() const
{
    if (!m_cart)
        return summaryFor(0, 0, 0, AppConfig::currencySymbol());
    return summaryFor(m_cart->totalQuantity(), m_cart->totalAmount(), exclusiveTax(),
        AppConfig::currencySymbol());
}

QString CartBarController::summaryFor(
    int quantity, double amount, double exclusiveTax, const QString &currency)
{
    // Three items at 250 with 12.5 tax and "₹" read "3 items • ₹262.50". Passing all the texts to
    // one arg call keeps a percent sign in the currency from being taken for a placeholder.
    return tr("%1 items \u2022 %2%3")
        .arg(QString::number(quantity), currency, QString::number(amount + exclusiveTax, 'f', 2));
}

bool CartBarController::seatChosen() const
{
    return m_selection && !m_selection->seatLabel().isEmpty();
}

QString CartBarController::serviceLabel() const
{
    const bool seatService = StoreInfoManager::seatServiceEnabled();
    if (!m_selection)
        return ServiceNames::barLabel(std::nullopt, {}, {}, seatService);
    return ServiceNames::barLabel(m_selection->selectedService(), m_selection->seatLabel(),
        m_selection->seatText(), seatService);
}

void CartBarController::clearCart()
{
    // The coroutine starts at once and runs until it waits for the dialog, so the tap returns
    // without an answer.
    m_task.emplace(confirmAndClear());
}

QCoro::Task<> CartBarController::confirmAndClear()
{
    // The bar may be destroyed during this wait, so nothing after it may use a member. A dialog
    // closed without a value counts as a refusal.
    const QVariant answer
        = co_await platform::Notices::instance().showDialog(QUrl(QString::fromLatin1(kClearPage)));
    // The cart is the registry's, not the bar's: it is cleared even when the bar went away.
    if (!answer.toBool())
        co_return;
    // Looks the cart up again instead of reading m_cart, which belongs to the bar.
    auto *cart = platform::ServiceRegistry::instance().tryFind<CartController>();
    if (!cart)
        co_return;
    try {
        co_await cart->clearCart();
    } catch (const std::exception &error) {
        // Nothing awaits this task, so an exception leaving it would go unnoticed; it is logged
        // here instead.
        diag(QStringLiteral("Clearing the cart failed: ") + QString::fromUtf8(error.what()));
    }
}

void CartBarController::reviewOrder()
{
    platform::Navigator::instance().pushNamed(QStringLiteral("/cart"));
}

} // namespace corvanta
