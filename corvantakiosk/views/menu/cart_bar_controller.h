#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

class CartController;
class ServiceSelectionController;

// The menu's cart bar: how the order will be served, how many items the cart holds and what
// they cost with the exclusive tax, and the two ways on (clear after a confirmation, review).
// A view of the cart and the service selection; it keeps nothing of its own.
class CartBarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString serviceLabel READ serviceLabel NOTIFY changed)
    Q_PROPERTY(bool seatChosen READ seatChosen NOTIFY changed)
public:
    static constexpr const char *kClearPage
        = "qrc:/qt/qml/Corvanta/views/menu/ClearCartConfirmationScreen.qml";

    explicit CartBarController(QObject *parent = nullptr);

    bool empty() const;
    // "N items • ₹X": the quantity, and the lines' total plus the exclusive tax.
    QString summary() const;
    // The service's name, with the seat once one is chosen (ServiceNames::barLabel).
    QString serviceLabel() const;
    bool seatChosen() const;

    // The cart's total quantity, its lines' sum and its exclusive tax as the bar writes them.
    static QString summaryFor(
        int quantity, double amount, double exclusiveTax, const QString &currency);

    // Asks for a confirmation and empties the cart when the diner confirms.
    Q_INVOKABLE void clearCart();
    // Opens the cart page over the menu.
    Q_INVOKABLE void reviewOrder();

signals:
    void changed();

private:
    QCoro::Task<> confirmAndClear();
    double exclusiveTax() const;

    QPointer<CartController> m_cart;
    QPointer<ServiceSelectionController> m_selection;
    std::optional<QCoro::Task<>> m_task;
};

} // namespace corvanta
