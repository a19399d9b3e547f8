#pragma once

#include "corvantakiosk/models/cart_item.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

class OffersController;
class ServiceSelectionController;

// The customer's cart for the one order in progress: the ordered cart lines, the order's
// cooking instruction and the packaging charge. The cart persists in the preferences
// ("cart_data") so that it survives a restart. It holds the lines, reads them back, saves
// them, sums them and clears them.
class CartController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int lineCount READ lineCount NOTIFY itemsChanged)
    Q_PROPERTY(int totalQuantity READ totalQuantity NOTIFY itemsChanged)
    Q_PROPERTY(double totalAmount READ totalAmount NOTIFY itemsChanged)
    Q_PROPERTY(double packagingCharge READ packagingCharge NOTIFY cartChanged)
    Q_PROPERTY(QString cookingInstruction READ cookingInstruction WRITE setCookingInstruction NOTIFY
            cartChanged)
public:
    static constexpr const char *kCartDataKey = "cart_data";

    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit CartController(QObject *parent);

    // QML's singleton: the registered instance.
    static CartController *create(QQmlEngine *, QJSEngine *);

    // Starts loading the saved cart and installs the watcher that saves the cart after
    // every change of the list.
    void onInit() override;

    // The cart lines in the order they were added; empty for an empty cart.
    const QList<CartItem> &items() const { return m_items; }
    // Replaces the whole list (a change of the list: the watchers run).
    void setItems(QList<CartItem> items);
    int lineCount() const { return int(m_items.size()); }

    // Sum of the quantities of the lines with this product id; 0 when there is none.
    Q_INVOKABLE int getItemQuantity(const QString &itemId) const;
    // Sum of the quantities of all lines.
    int totalQuantity() const;
    // Sum over all lines of unit price times quantity (before tax, discounts and packaging).
    double totalAmount() const;

    double packagingCharge() const { return m_packagingCharge; }
    QString cookingInstruction() const { return m_cookingInstruction; }
    void setCookingInstruction(const QString &text);

    // Replaces the lines with those saved under "cart_data"; a saved cart that does not
    // read leaves the lines as they are (diagnostic line only).
    QCoro::Task<> loadCartFromStorage();
    // Writes the lines' stored forms under "cart_data"; a failed write only prints.
    QCoro::Task<> saveCartToStorage();
    // Empties the cart, its offer state and its saved copy, then tells the watchers.
    QCoro::Task<> clearCart();

    // The order type the packaging charge is computed for ("dine_in" or "takeaway").
    void recalculatePackagingCharge(const QString &orderTypeLabel);
    // The service selection whose order type prices the packaging after every change of the
    // lines; whichever of the two is made second joins them.
    void followServiceSelection(ServiceSelectionController *selection);
    // The offers controller whose offers clearCart clears; it joins when it starts.
    void setOffersController(OffersController *offers);
    QString packagingOrderType() const { return m_packagingOrderType; }

signals:
    // The list of lines changed (added, removed, replaced or refreshed).
    void itemsChanged();
    // Anything the cart's screens show changed.
    void cartChanged();

private:
    void _onItemsChanged();

    QPointer<ServiceSelectionController> m_selection;
    QPointer<OffersController> m_offers;
    QList<CartItem> m_items;
    QString m_cookingInstruction;
    double m_packagingCharge = 0.0;
    QString m_packagingOrderType = QStringLiteral("takeaway");
};

} // namespace corvanta
