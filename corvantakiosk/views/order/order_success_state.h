#pragma once

#include "corvantakiosk/views/cart/row_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace corvanta {

class CartController;
class PaymentController;

// What the order success page shows: a copy of the cart and its totals taken when the page is
// made (the cart is emptied right after), the instructions for the service chosen, and the
// countdown back to the attract screen. The page makes one and dies with it.
class OrderSuccessState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Rows of the copied lines: "key", "name", "thumbImage", "quantity", "totalPrice".
    Q_PROPERTY(corvanta::RowModel *items READ items CONSTANT)
    Q_PROPERTY(bool hasItems READ hasItems CONSTANT)
    Q_PROPERTY(QString subtotalText READ subtotalText CONSTANT)
    Q_PROPERTY(bool showPackaging READ showPackaging CONSTANT)
    Q_PROPERTY(QString packagingText READ packagingText CONSTANT)
    Q_PROPERTY(QString totalText READ totalText CONSTANT)
    Q_PROPERTY(bool showRoundedTotal READ showRoundedTotal CONSTANT)
    Q_PROPERTY(QString roundedTotalText READ roundedTotalText CONSTANT)
    Q_PROPERTY(QString instructionTitle READ instructionTitle CONSTANT)
    Q_PROPERTY(QString instructionLine READ instructionLine CONSTANT)
    // orderNumberText of the placed order's serial number; it follows the payment controller.
    Q_PROPERTY(QString orderNumber READ orderNumber NOTIFY orderNumberChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY secondsLeftChanged)
public:
    struct Durations
    {
        std::chrono::milliseconds tick {1000};
        int countdownSeconds = 20;
    };

    // The instructions for a service ("DINEIN", "TAKEAWAY", none) at an outlet that serves at
    // seats or not: the title and the line under it.
    struct Instructions
    {
        QString title;
        QString line;
    };
    static Instructions instructionsFor(const std::optional<QString> &service, bool seatService);

    // The order number line under "Order Number": "#" followed by the serial number; empty
    // (the line is left out) when there is no serial number to show.
    static QString orderNumberText(const QString &serialNo);
    // Pictures of the page, which only its route reaches (no order is placed): this variable's
    // value stands in for a missing serial number.
    static constexpr const char *kPictureSerialVariable = "KIOSK_PICTURE_ORDER_SERIAL";

    // Takes the copy of the cart and starts the countdown.
    explicit OrderSuccessState(QObject *parent = nullptr);
    ~OrderSuccessState() override;

    // Process-wide, so that tests and pictures can shorten the countdown of the page the app
    // root builds.
    static void setDurations(Durations durations);
    static Durations durations();

    RowModel *items() { return &m_items; }
    bool hasItems() const { return m_items.count() > 0; }
    double subtotal() const { return m_subtotal; }
    double packagingCharge() const { return m_packagingCharge; }
    double total() const { return m_total; }
    double roundedTotal() const { return m_roundedTotal; }
    QString subtotalText() const { return money(m_subtotal); }
    bool showPackaging() const { return m_packagingCharge > 0; }
    QString packagingText() const { return money(m_packagingCharge); }
    QString totalText() const { return money(m_total); }
    bool showRoundedTotal() const;
    QString roundedTotalText() const { return money(m_roundedTotal); }
    QString instructionTitle() const { return m_instructions.title; }
    QString instructionLine() const { return m_instructions.line; }
    QString orderNumber() const;
    int secondsLeft() const { return m_secondsLeft; }
    QString countdownText() const;

    // Empties the cart (the page calls it once its first frame is drawn); the copy stays.
    Q_INVOKABLE void clearCart();

signals:
    void secondsLeftChanged();
    void orderNumberChanged();

private:
    QString money(double amount) const;
    void _tick();

    QPointer<CartController> m_cart;
    QPointer<PaymentController> m_payment;
    RowModel m_items;
    QString m_currency;
    double m_subtotal = 0.0;
    double m_packagingCharge = 0.0;
    double m_total = 0.0;
    double m_roundedTotal = 0.0;
    Instructions m_instructions;
    int m_secondsLeft = 20;
    bool m_cleared = false;
    // The page this state was made for; once it leaves the stack the countdown stops.
    QString m_pageKey;
    QTimer m_timer;
};

} // namespace corvanta
