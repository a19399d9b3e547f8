#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace corvanta {

class ApiService;
class ContactController;
class PrinterProvider;

// The number the diner gave at checkout, trimmed; none without a contact controller or number.
std::optional<QString> kioskCustomerPhone(const ContactController *contact);
// 1 when kitchen tickets are printed and a connected printer is the kitchen's, else 0.
int kioskKotCount(const PrinterProvider *printers);
// The number with all but its first two and last two characters hidden; four characters or
// fewer are shown as they are.
QString maskedPhone(const QString &phone);

// The last screen of an order: thanks the diner while the receipt and the kitchen ticket print,
// offers the e-bill, then counts down to the attract screen. Made by the payment screens for one
// paid order with the values read when the order was handed over, and shown as the whole page
// stack; the page draws it. Once its page has left the stack, a late print end, e-bill reply or
// tick changes nothing.
class PrintConfirmationState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the payment screens for one order")
    Q_PROPERTY(QString orderSerialNo READ orderSerialNo CONSTANT)
    Q_PROPERTY(int kotCount READ kotCount CONSTANT)
    Q_PROPERTY(QString kotTitle READ kotTitle CONSTANT)
    Q_PROPERTY(bool canOfferEBill READ canOfferEBill CONSTANT)
    Q_PROPERTY(QString maskedPhone READ maskedNumber CONSTANT)
    Q_PROPERTY(bool printDone READ printDone NOTIFY printDoneChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString eBillState READ eBillState NOTIFY eBillStateChanged)
    Q_PROPERTY(QString eBillButtonText READ eBillButtonText NOTIFY eBillStateChanged)
    Q_PROPERTY(bool seeStaff READ seeStaff NOTIFY seeStaffChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr const char *kRoute = "/print-confirmation";

    struct Durations
    {
        std::chrono::milliseconds tick {1000};
        int countdownSeconds = 20;
        // The countdown after an e-bill attempt ends once the prints are done.
        int afterEBillSeconds = 12;
    };

    // What the caller read when it handed the order over.
    struct Order
    {
        QString orderSerialNo;
        int kotCount = 0;
        std::optional<qint64> orderId;
        std::optional<QString> customerPhone;
        // The payment went through but the kiosk could not record it with the back-office.
        bool paymentUnrecorded = false;
    };

    // Starts following the print run at once; `api` sends the e-bill (none: no e-bill offered).
    PrintConfirmationState(
        Order order, QCoro::Task<> printing, ApiService *api, Durations durations, QObject *parent);
    ~PrintConfirmationState() override;

    // Replaces every page by this screen; from then on it counts as shown until its page leaves
    // the stack.
    void open();
    // The page left: nothing moves any more.
    void leave();

    QString orderSerialNo() const { return m_order.orderSerialNo; }
    int kotCount() const { return m_order.kotCount; }
    QString kotTitle() const;
    bool canOfferEBill() const;
    QString maskedNumber() const;
    bool printDone() const { return m_printDone; }
    int secondsLeft() const { return m_secondsLeft; }
    QString countdownText() const;
    QString eBillState() const { return m_eBillState; }
    QString eBillButtonText() const;
    bool seeStaff() const { return m_order.paymentUnrecorded; }
    // Opened and not left yet.
    bool shown() const { return m_opened && !m_left; }
    bool left() const { return m_left; }
    bool countdownRunning() const { return m_countdown.isActive(); }

    // The payment was recorded after all (or found unrecorded late): the staff notice follows.
    void setPaymentUnrecorded(bool unrecorded);

    Q_INVOKABLE void sendEBill();
    Q_INVOKABLE void goHome();

signals:
    void printDoneChanged();
    void secondsLeftChanged();
    void eBillStateChanged();
    void seeStaffChanged();
    void shownChanged();

private:
    QCoro::Task<> _followPrint(QCoro::Task<> printing);
    QCoro::Task<> _sendEBill();
    void _onPrintDone();
    void _startCountdown();
    void _tick();
    void _setEBillState(const QString &state);
    void _setSecondsLeft(int seconds);

    Order m_order;
    ApiService *m_api = nullptr;
    Durations m_durations;
    QString m_pageKey;
    bool m_opened = false;
    bool m_left = false;
    bool m_printDone = false;
    int m_secondsLeft = 20;
    QString m_eBillState = QStringLiteral("idle");
    // Moves on with every e-bill request, so that only the newest reply counts.
    quint64 m_eBillRequest = 0;
    QTimer m_countdown;
};

} // namespace corvanta
