#pragma once

#include "corvantakiosk/services/cart_money.h"

#include "core_package/json/json_value.h"
#include "platform/registry/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct CartItem;

namespace core::json {
class JsonWriter;
}

namespace corvanta {

class ApiService;
class CartController;
class ContactController;
class DeviceController;
class OffersController;
class PaymentScreens;
class PrinterProvider;
class ServiceSelectionController;

// Turns the cart into an order on the back-office and settles it: the order body, the stock
// check, the counter road (cash and card, recorded at once) and the online road (the QR
// dialog), the payment-status update, the print run of the customer receipt and the kitchen
// ticket, and the clearing of the finished order.
class PaymentController : public QObject, public platform::Lifecycle
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString orderSerialNo READ orderSerialNo NOTIFY paymentChanged)
    Q_PROPERTY(QList<int> orderIds READ orderIds NOTIFY paymentChanged)
    Q_PROPERTY(double paymentAmount READ paymentAmount NOTIFY paymentChanged)
    // A placement is running; the payment panel blocks its pay action meanwhile.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using Json = core::json::Json;

    // What the print run reads besides the order data.
    struct ReceiptContext
    {
        QString tenantName;
        std::optional<QString> logoUrl;
        QString foodLicense;
        QString taxRegistration;
    };

    // How an online payment that the gateway confirmed is reported when the back-office does
    // not take the update: each attempt is bounded, and after a failed first attempt the order
    // goes on to print while the update is tried again in the background.
    struct UpdateRetry
    {
        std::chrono::milliseconds attemptDeadline {10'000};
        int retries = 3;
        std::chrono::milliseconds pause {5'000};
    };

    // Looks up what checkout needs; each must be registered already, a missing one raises
    // RegistryError (start-up then ends with exit code 1).
    // The parent is required: a default-constructible class would be made anew by the QML
    // engine instead of taken from create().
    explicit PaymentController(QObject *parent);
    ~PaymentController() override;

    // QML's singleton: the registered instance.
    static PaymentController *create(QQmlEngine *, QJSEngine *);

    void onInit() override;
    void onClose() override;

    QString orderSerialNo() const { return m_orderSerialNo; }
    // A copy of the ids of the placed order.
    QList<int> orderIds() const { return m_orderIds; }
    double paymentAmount() const { return m_paymentAmount; }
    bool busy() const { return m_busy; }
    // The body of the last placement; none once the order is cleared.
    std::optional<Json> lastOrderPayload() const { return m_lastOrderPayload; }

    void addOrderId(int id);
    void setOrderSerialNo(const QString &serialNo);
    void clearPaymentDetails();
    void clearOrderIds();
    void reset();

    void setUpdateRetry(UpdateRetry retry) { m_updateRetry = retry; }
    // The gateway confirmed the order's payment but the back-office has not recorded it (yet):
    // the diner is sent to the staff.
    bool isPaymentUnrecorded(qint64 orderId) const
    {
        return m_unrecordedPayments.contains(orderId);
    }

    // The screens the roads open (the QR dialog, the print confirmation); not owned. None
    // restores the built-in stand-in, which only writes diagnostic lines.
    void setScreens(PaymentScreens *screens);
    PaymentScreens *screens() const { return m_screens; }

    // The online road: places the order and opens the QR dialog. Raises what the diner is
    // told about (after the "Payment Error" notice). An order with nothing to pay opens no QR
    // dialog: it is settled as a counter order and printed behind the print confirmation.
    QCoro::Task<> initiatePayment();
    // The counter road (cash and card): places the order and records it paid. The order data
    // to print, or none when the diner stays on checkout.
    QCoro::Task<std::optional<Json>> handleCashPayment();

    // A confirmed online payment of the placed order. Raises when there is no order or amount
    // to report; a payment update that fails is tried again in the background instead, and the
    // order counts as paid but unrecorded until it succeeds.
    QCoro::Task<> handleQrPaymentSuccess(QString transactionId);
    // The QR dialog names the code it shows for the placed order, so that a kiosk that stops
    // before the payment is recorded can ask at its next start whether it was paid.
    void noteQrCode(const QString &qrId);
    // Start-up: finishes the order the back-office accepted before the kiosk stopped, without
    // placing it again. A counter order gets its payment update and is printed; an online order
    // is asked about once and is settled and printed only when its QR code reads paid, and left
    // to staff otherwise. Busy meanwhile. A failure to reach the back-office keeps the order for
    // the next start.
    QCoro::Task<> finishAcceptedOrder();
    // Prints from the order data, then clears the order; a failure of the print run is raised
    // after the clearing.
    QCoro::Task<> printAndClearOrder(Json orderData);
    // Fetches the order back, prints it and clears the order; failures only write a line.
    QCoro::Task<> printAndClearAfterOnlinePayment(qint64 orderId);
    QCoro::Task<> _clearAllData();
    void _clearOrderSession();
    // Clears the diner's side (cart, offers, selection, phone) but keeps the placed order's
    // ids, serial number and amount.
    QCoro::Task<> _clearOrderDataButKeepPaymentInfo();

    // The order body for the cart as it stands.
    Json _createOrderPayload();
    // The refusal text of the first cart line out of stock; none when every line may go.
    QCoro::Task<std::optional<QString>> _validateStockBeforeOrder();
    // Reports every id of the placed order paid; the server's "applied". Raises the failure.
    QCoro::Task<bool> _updatePaymentStatus(QString transactionNo, QString method, double amount);
    // The print run for one order.
    QCoro::Task<> _printOrderReceipt(Json orderData);

    // The cart's figures an order is priced from, read in this one place.
    CartMoney _cartTotals() const;

    // The print run's two maps, from the completed order data (prepared: the receipt fields
    // that ReceiptDataHelper derives from it).
    static Json receiptDataMap(
        const Json &order, const ReceiptContext &context, const Json &prepared);
    static Json kitchenDataMap(const Json &order, const QString &tenantName);
    static Json _taxBreakdown(const Json &order);

    static QString _getOrderTypeText(const Json *value);
    static QString _getPaymentStatusText(const Json *value);
    static QString _formatTaxRate(const Json *rate, const Json *type);
    static QString _formatDateTime(const Json *date, const Json *time);
    static QString _extractTimeOnly(const Json *value);
    static QString _cleanCurrencyValue(const std::optional<QString> &text);
    static QString _stripWeightFromInstruction(const QString &text);

signals:
    void paymentChanged();
    void orderSerialNoChanged();
    void orderIdsChanged();
    void busyChanged();
    // An order's payment became unrecorded or was recorded after all.
    void paymentRecordChanged();

private:
    enum class Road { counter, online };

    // An order the back-office accepted and the kiosk has not finished.
    struct AcceptedOrder
    {
        Road road = Road::counter;
        Json body;
        QString serialNo;
        std::optional<qint64> id;
        Json data;
        bool paid = false;
    };

    struct PlacedOrder
    {
        QString serialNo;
        std::optional<qint64> id;
        Json data;
    };

    class BusyScope;

    QCoro::Task<std::optional<PlacedOrder>> _placeOrder(Road road);
    // The order carried by an accepted reply the kiosk could not read; none when it names no
    // order (the order data is then cleared).
    QCoro::Task<std::optional<PlacedOrder>> _handleSuccessfulOrder(QString replyText);
    double _amountFor(const Json &body) const;
    // The accepted order, kept in memory and in the preferences until it is printed or left.
    void _keepAcceptedOrder(AcceptedOrder accepted);
    void _noteAcceptedOrderPaid();
    void _forgetAcceptedOrder();
    // Reports the given orders paid; the server's "applied". Raises the failure.
    QCoro::Task<bool> _sendPaymentUpdate(
        QList<int> ids, QString transactionNo, QString method, double amount);
    QCoro::Task<> _retryOnlinePaymentUpdate(
        QList<int> ids, QString transactionId, double amount, UpdateRetry retry);
    // The order's lines as the body's "items" text: compact JSON, written without building
    // the list first.
    std::string _orderItems() const;
    // Writes one line of the order at the branch of the order.
    void _orderItem(core::json::JsonWriter &out, const ::CartItem &line, qint64 branch) const;
    Json _offerOrderData() const;
    Json _cartOfferDiscounts() const;
    ServiceSelectionController *_serviceSelection() const;
    OffersController *_offersController() const;
    QCoro::Task<std::optional<QString>> _brandLogo();
    QString _tenantName() const;
    void _setPaymentAmount(double amount);
    void _setBusy(bool busy);

    ApiService *m_api = nullptr;
    CartController *m_cart = nullptr;
    ContactController *m_contact = nullptr;
    PrinterProvider *m_printerProvider = nullptr;
    QPointer<DeviceController> m_device;
    std::unique_ptr<PaymentScreens> m_defaultScreens;
    PaymentScreens *m_screens = nullptr;
    QString m_orderSerialNo;
    QList<int> m_orderIds;
    double m_paymentAmount = 0.0;
    std::optional<Json> m_lastOrderPayload;
    std::optional<AcceptedOrder> m_accepted;
    bool m_busy = false;
    UpdateRetry m_updateRetry;
    QSet<qint64> m_unrecordedPayments;
};

} // namespace corvanta
