#pragma once

#include "corvantakiosk/views/cart/row_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanta {

class CartController;
class ContactController;
class OffersController;
class PaymentController;
class ServiceSelectionController;

// How the diner pays; in memory only (the order body carries payment codes of its own).
enum class PaymentType { none, cash, online, card };

namespace PaymentOptions {

// The payment types an outlet offers, from the kiosk settings' payment-mode words: all three
// (cash, online, card) when there is no word; else each word, lower-cased, in order ("cash";
// "online", "upi" and "qr"; "card"), unknown words dropped and a type named twice listed twice.
// An outlet that serves at seats takes no cash; online and card when nothing is left.
QList<PaymentType> paymentTypesFor(const QStringList &modes, bool seatService);

// "cash", "online", "card" or "none".
QString key(PaymentType type);
PaymentType fromKey(const QString &key);
QString label(PaymentType type);
QString iconName(PaymentType type);

// Why the phone number as typed stops the order, or none: a mandatory number left empty, or a
// text that is not exactly ten decimal digits.
std::optional<QString> phoneRefusal(const QString &typed, bool mandatory);

} // namespace PaymentOptions

namespace CheckoutChip {

// The service chip's text: "Delivery to Seat" (with " · " and the seat when there is one) or
// "Dine In" for dine-in, "Pickup at Counter" or "Take Away" for any other service.
QString text(const QString &service, bool seatService, const QString &seatText);

} // namespace CheckoutChip

namespace CheckoutMoney {

// Checkout's money rows in two, in order: the charges (subtotal, discounts, taxes, packaging)
// and the amount to pay (the dashed rule and every row after it: the total, the rounded total,
// the savings). The page keeps the amount to pay in sight above the pay control while the
// charges may scroll. Rows without a rule are all charges.
struct Split
{
    QList<QVariantList> charges;
    QList<QVariantList> amountDue;
};
Split split(QList<QVariantList> rows);

} // namespace CheckoutMoney

// The checkout page of "/payment": the service chip, the cart's lines, the money rows and the
// ways back. It keeps nothing of its own: all is read from the registered cart, offers and
// service selection, and the page changes nothing in the cart.
class CheckoutPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY cartChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY cartChanged)
    Q_PROPERTY(corvanta::RowModel *lines READ lines CONSTANT)
    // The money rows, as CheckoutMoney::split parts them.
    Q_PROPERTY(corvanta::RowModel *charges READ charges CONSTANT)
    Q_PROPERTY(corvanta::RowModel *amountDue READ amountDue CONSTANT)
    Q_PROPERTY(bool showChip READ showChip NOTIFY chipChanged)
    Q_PROPERTY(QString chipText READ chipText NOTIFY chipChanged)
    Q_PROPERTY(QString chipIcon READ chipIcon NOTIFY chipChanged)
    Q_PROPERTY(bool chipHasSeat READ chipHasSeat NOTIFY chipChanged)
    Q_PROPERTY(bool chipTappable READ chipTappable NOTIFY chipChanged)
public:
    explicit CheckoutPageController(QObject *parent = nullptr);

    bool empty() const;
    int lineCount() const;
    RowModel *lines() { return &m_lines; }
    RowModel *charges() { return &m_charges; }
    RowModel *amountDue() { return &m_amountDue; }
    bool showChip() const;
    QString chipText() const;
    QString chipIcon() const;
    bool chipHasSeat() const;
    bool chipTappable() const;

    // "CART": the cart page in place of this one.
    Q_INVOKABLE void openCart();
    // "Add More Items" and "Browse Menu": the menu, the cart kept.
    Q_INVOKABLE void browseMenu();
    // The chip of a dine-in order at an outlet that serves at seats opens the seat picker.
    Q_INVOKABLE void tapChip();

signals:
    void cartChanged();
    void chipChanged();

private:
    void rebuild();

    QPointer<CartController> m_cart;
    QPointer<OffersController> m_offers;
    QPointer<ServiceSelectionController> m_selection;
    RowModel m_lines;
    RowModel m_charges;
    RowModel m_amountDue;
};

// The payment panel at the foot of checkout: the types the outlet takes, the chosen one, and
// the pay action that checks the phone number and places the order on the chosen type's road.
// The pay control is blocked while an order is being placed, so a second tap places nothing.
class PaymentOptionsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanta::RowModel *types READ types CONSTANT)
    Q_PROPERTY(int typeCount READ typeCount NOTIFY typesChanged)
    Q_PROPERTY(QString singleType READ singleType NOTIFY typesChanged)
    Q_PROPERTY(QString singleLabel READ singleLabel NOTIFY typesChanged)
    Q_PROPERTY(QString singleIcon READ singleIcon NOTIFY typesChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canPay READ canPay NOTIFY selectedChanged)
    Q_PROPERTY(QUrl gatewayLogo READ gatewayLogo NOTIFY typesChanged)
public:
    explicit PaymentOptionsState(QObject *parent = nullptr);

    RowModel *types() { return &m_types; }
    int typeCount() const { return m_types.count(); }
    // The key of the only type offered; empty unless exactly one is.
    QString singleType() const;
    QString singleLabel() const
    {
        return PaymentOptions::label(PaymentOptions::fromKey(singleType()));
    }
    QString singleIcon() const
    {
        return singleType().isEmpty()
            ? QString()
            : PaymentOptions::iconName(PaymentOptions::fromKey(singleType()));
    }
    QString selected() const { return PaymentOptions::key(m_selected); }
    bool busy() const;
    // A type is chosen and no order is being placed.
    bool canPay() const;
    QUrl gatewayLogo() const;

    Q_INVOKABLE void select(const QString &type);
    // The pay action ("PAY & ORDER NOW", or the single button).
    Q_INVOKABLE void pay();

    // The pay action as a task (tests wait on it).
    QCoro::Task<> payNow();

signals:
    void typesChanged();
    void selectedChanged();
    void busyChanged();

private:
    void refreshTypes();
    void setRunning(bool running);

    QPointer<PaymentController> m_payment;
    QPointer<ContactController> m_contact;
    RowModel m_types;
    PaymentType m_selected = PaymentType::none;
    bool m_running = false;
};

} // namespace corvanta
