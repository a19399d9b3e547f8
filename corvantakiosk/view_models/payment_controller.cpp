#include "corvantakiosk/view_models/payment_controller.h"

#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/auth_controller.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/device_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_screens.h"
#include "corvantakiosk/view_models/service_selection_controller.h"

#include "core_package/json/json.h"
#include "platform/clock/clock.h"
#include "platform/navigation/notices.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>

namespace corvanta {

namespace cj = core::json;

namespace {

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void showNotice(const QString &title, const QString &message, int durationMs)
{
    platform::Notices::instance().showNotice(
        title, message, platform::Notices::Position::Top, durationMs);
}

// An order id as the back-office may send it: a whole number, or a text of one.
std::optional<qint64> orderIdOf(const cj::Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (cj::isInteger(*value))
        return value->get<qint64>();
    if (value->is_string())
        return cj::parseInteger(cj::textOf(*value));
    return std::nullopt;
}

} // namespace

// Holds the busy flag for one placement.
class PaymentController::BusyScope
{
public:
    explicit BusyScope(PaymentController *controller)
        : m_controller(controller)
    {
        m_controller->_setBusy(true);
    }
    ~BusyScope()
    {
        if (m_controller)
            m_controller->_setBusy(false);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<PaymentController> m_controller;
};

PaymentController *PaymentController::create(QQmlEngine *, QJSEngine *)
{
    return registeredForQml<PaymentController>("PaymentController");
}

PaymentController::PaymentController(QObject *parent)
    : QObject(parent)
    , m_defaultScreens(std::make_unique<DiagnosticPaymentScreens>())
    , m_screens(m_defaultScreens.get())
{
    auto &registry = platform::ServiceRegistry::instance();
    m_api = registry.find<ApiService>();
    m_cart = registry.find<CartController>();
    // Only its registration is required; checkout keeps nothing of it.
    registry.find<AuthController>();
    m_contact = registry.find<ContactController>();
    m_printerProvider = registry.find<PrinterProvider>();
    m_device = registry.tryFind<DeviceController>();
}

PaymentController::~PaymentController() = default;

void PaymentController::onInit()
{
    // From now on a change of the serial number or of the ids also tells the controller's
    // watchers.
    connect(
        this, &PaymentController::orderSerialNoChanged, this, &PaymentController::paymentChanged);
    connect(this, &PaymentController::orderIdsChanged, this, &PaymentController::paymentChanged);
}

void PaymentController::onClose()
{
    reset();
}

void PaymentController::setScreens(PaymentScreens *screens)
{
    m_screens = screens ? screens : m_defaultScreens.get();
}

void PaymentController::addOrderId(int id)
{
    if (m_orderIds.contains(id))
        return;
    m_orderIds.append(id);
    emit orderIdsChanged();
}

void PaymentController::setOrderSerialNo(const QString &serialNo)
{
    m_orderSerialNo = serialNo;
    emit orderSerialNoChanged();
}

void PaymentController::clearPaymentDetails()
{
    m_paymentAmount = 0.0;
    emit paymentChanged();
}

void PaymentController::clearOrderIds()
{
    m_orderIds.clear();
    emit orderIdsChanged();
}

void PaymentController::reset()
{
    clearOrderIds();
    clearPaymentDetails();
    m_orderSerialNo.clear();
    emit paymentChanged();
}

void PaymentController::_setPaymentAmount(double amount)
{
    m_paymentAmount = amount;
    emit paymentChanged();
}

void PaymentController::_setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// ---- the cart, the selection and the offers ------------------------------------------------

// The service selection and the offers controller are registered after this controller, so
// they are looked up when an order is built or cleared.
ServiceSelectionController *PaymentController::_serviceSelection() const
{
    return platform::ServiceRegistry::instance().tryFind<ServiceSelectionController>();
}

OffersController *PaymentController::_offersController() const
{
    return platform::ServiceRegistry::instance().tryFind<OffersController>();
}

CartMoney PaymentController::_cartTotals() const
{
    return m_cart->money();
}

// The applied offers' order data: "applied_offer_ids" only while an offer is applied.
PaymentController::Json PaymentController::_offerOrderData() const
{
    if (OffersController *offers = _offersController())
        return offers->getOrderPayloadData();
    return Json::object();
}

// The cart's offer discounts as {"offerName", "amount"} maps, for receipts whose order data
// names no applied offer.
PaymentController::Json PaymentController::_cartOfferDiscounts() const
{
    Json list = Json::array();
    for (const OfferDiscount &discount : m_cart->offerDiscounts()) {
        Json entry = Json::object();
        entry["offerName"] = discount.offerName.toStdString();
        entry["amount"] = discount.amount;
        list.push_back(std::move(entry));
    }
    return list;
}

// ---- placement --------------------------------------------------------------------------

namespace {

// What one product asks of the stock: the quantities of all its lines, a weighed line's by its
// weight in the product's unit. Named by its first line.
struct StockNeed
{
    QString productId;
    QString name;
    double quantity = 0.0;
};

QList<StockNeed> stockNeeds(const QList<CartItem> &lines)
{
    QList<StockNeed> needs;
    for (const CartItem &line : lines) {
        const std::optional<double> weight
            = line.isWeightedProduct() ? line.weight() : std::nullopt;
        const double quantity = weight ? *weight * line.quantity : double(line.quantity);
        auto need = std::find_if(needs.begin(), needs.end(),
            [&](const StockNeed &held) { return held.productId == line.id; });
        if (need == needs.end())
            needs.append({line.id, line.name, quantity});
        else
            need->quantity += quantity;
    }
    return needs;
}

} // namespace

// One check per product, for all its lines together: lines of one product checked one by one
// would each pass against a stock that holds only one of them.
QCoro::Task<std::optional<QString>> PaymentController::_validateStockBeforeOrder()
{
    QPointer<PaymentController> self(this);
    const QList<StockNeed> needs = stockNeeds(m_cart->items());
    const qint64 branch = StoreInfoManager::branchId();
    for (const StockNeed &need : needs) {
        try {
            auto pending = m_api->checkInventoryAvailability(branch, need.productId, need.quantity);
            const Json result = co_await std::move(pending);
            if (!self)
                co_return std::nullopt;
            const Json *tracked = cj::find(result, "is_tracked");
            const Json *available = cj::find(result, "available");
            const bool isTracked = tracked && tracked->is_boolean() && tracked->get<bool>();
            const bool isAvailable = available && available->is_boolean() && available->get<bool>();
            if (isTracked && !isAvailable) {
                const Json *quantity = cj::find(result, "available_quantity");
                const QString shown = quantity && !quantity->is_null() ? cj::textForm(*quantity)
                                                                       : QStringLiteral("0");
                co_return tr("%1 is out of stock (available: %2).").arg(need.name, shown);
            }
        } catch (const std::exception &error) {
            diag(QStringLiteral("Stock check failed for %1: %2").arg(need.name, errorText(error)));
        }
    }
    co_return std::nullopt;
}

double PaymentController::_amountFor(const Json &body) const
{
    const Json *amount = cj::find(body, "rounded_total");
    if (!amount)
        amount = cj::find(body, "total");
    if (amount && amount->is_string()) {
        if (const auto number = cj::parseDecimal(cj::textOf(*amount)))
            return *number;
    }
    const CartMoney totals = _cartTotals();
    return totals.totalAmount + totals.exclusiveTaxTotal;
}

QCoro::Task<std::optional<PaymentController::PlacedOrder>>
PaymentController::_handleSuccessfulOrder(QString replyText)
{
    const std::optional<Json> reply = cj::tryParse(replyText);
    const Json *data = reply ? cj::find(*reply, "data") : nullptr;
    if (!data || !data->is_object()) {
        diag(QStringLiteral("Accepted order reply names no order; clearing the order"));
        co_await _clearAllData();
        co_return std::nullopt;
    }
    PlacedOrder placed;
    if (const Json *serial = cj::find(*data, "order_serial_no"); serial && !serial->is_null())
        placed.serialNo = cj::textForm(*serial);
    placed.id = orderIdOf(cj::find(*data, "id"));
    if (!placed.id)
        placed.id = orderIdOf(cj::find(*data, "order_id"));
    placed.data = *data;
    co_return placed;
}

// Places the order of the current cart on its road, or finds the order the back-office already
// accepted for the same body. None: the order cannot go on (refused line, cleared order).
QCoro::Task<std::optional<PaymentController::PlacedOrder>> PaymentController::_placeOrder(Road road)
{
    QPointer<PaymentController> self(this);
    const auto bodyFor = [this, road] {
        Json body = _createOrderPayload();
        if (road == Road::counter)
            body["payment_method"] = 1;
        return body;
    };

    if (m_accepted && m_accepted->road == road && !m_accepted->paid) {
        // A retry after a failure that followed the acceptance: the same cart goes on with the
        // order already placed.
        if (bodyFor() == m_accepted->body) {
            diag(
                QStringLiteral("Order %1 already placed; continuing it").arg(m_accepted->serialNo));
            co_return PlacedOrder {m_accepted->serialNo, m_accepted->id, m_accepted->data};
        }
    }

    // A new placement: nothing of an earlier order may be reported or printed with it.
    _forgetAcceptedOrder();
    m_lastOrderPayload.reset();
    clearOrderIds();
    clearPaymentDetails();

    const std::optional<QString> refusal = co_await _validateStockBeforeOrder();
    if (!self)
        co_return std::nullopt;
    if (refusal) {
        showNotice(tr("Out of Stock"), *refusal, 4000);
        co_return std::nullopt;
    }

    Json body;
    try {
        body = bodyFor();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Building the order failed: ") + errorText(error));
        throw;
    }
    m_lastOrderPayload = body;

    std::optional<PlacedOrder> placed;
    std::optional<QString> unreadable;
    try {
        auto pending = m_api->placeDiningOrder(body);
        const DiningOrderResponse reply = co_await std::move(pending);
        placed = PlacedOrder {reply.orderSerialNo, reply.id, reply.responseData};
    } catch (const UnreadableOrderReply &error) {
        unreadable = error.body;
    }
    if (!self)
        co_return std::nullopt;
    if (unreadable) {
        placed = co_await _handleSuccessfulOrder(*unreadable);
        if (!self || !placed)
            co_return std::nullopt;
    }
    if (placed->id)
        _keepAcceptedOrder(
            AcceptedOrder {road, body, placed->serialNo, placed->id, placed->data, false});
    co_return placed;
}

QCoro::Task<> PaymentController::initiatePayment()
{
    if (m_busy) {
        diag(QStringLiteral("An order is being placed; the second request is ignored"));
        co_return;
    }
    QPointer<PaymentController> self(this);
    if (_cartTotals().rounded <= 0) {
        // Nothing to pay: no QR code is asked for. The order is placed and recorded as a
        // counter order is, and printed behind the print confirmation. A failure reaches the
        // caller as the counter road's does.
        const std::optional<Json> data = co_await handleCashPayment();
        if (!self || !data)
            co_return;
        const std::optional<qint64> firstId
            = m_orderIds.isEmpty() ? std::nullopt : std::optional<qint64>(m_orderIds.first());
        m_screens->showPrintConfirmation(m_orderSerialNo, firstId, printAndClearOrder(*data));
        co_return;
    }
    BusyScope busy(this);
    try {
        const std::optional<PlacedOrder> placed = co_await _placeOrder(Road::online);
        if (!self || !placed)
            co_return;
        setOrderSerialNo(placed->serialNo);
        // Without the order's id the QR code could only be asked for by a reference made from
        // the serial number, which another order may carry: the customer would be shown, and
        // could pay, someone else's order. The order is not taken any further.
        if (!placed->id)
            throw ApiError(QStringLiteral("The placed order %1 came back without an id")
                               .arg(placed->serialNo));
        addOrderId(int(*placed->id));
        _setPaymentAmount(_amountFor(m_lastOrderPayload.value_or(Json::object())));
        co_await m_screens->showQrPayment(
            qrOrderIdFor(placed->id, placed->serialNo), placed->serialNo, m_paymentAmount);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Online order failed: ") + errorText(error));
        if (self) {
            showNotice(
                tr("Payment Error"), tr("Failed to initiate payment. Please try again."), 3000);
        }
        throw;
    }
}

QCoro::Task<std::optional<PaymentController::Json>> PaymentController::handleCashPayment()
{
    if (m_busy) {
        diag(QStringLiteral("An order is being placed; the second request is ignored"));
        co_return std::nullopt;
    }
    QPointer<PaymentController> self(this);
    BusyScope busy(this);
    std::optional<PlacedOrder> placed;
    try {
        placed = co_await _placeOrder(Road::counter);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Counter order failed: ") + errorText(error));
        throw;
    }
    if (!self || !placed)
        co_return std::nullopt;
    setOrderSerialNo(placed->serialNo);
    if (!placed->id) {
        diag(QStringLiteral("Order %1 came back without an id; nothing recorded")
                 .arg(placed->serialNo));
        co_return std::nullopt;
    }
    addOrderId(int(*placed->id));
    const double amount = _amountFor(m_lastOrderPayload.value_or(Json::object()));
    // Card takings are booked as cash: the payment update knows no card method.
    const QString transaction = QStringLiteral("CASH_")
        + QString::number(platform::Clock::current().now().toMSecsSinceEpoch());
    const bool applied = co_await _updatePaymentStatus(transaction, QStringLiteral("CASH"), amount);
    if (!self)
        co_return std::nullopt;
    _noteAcceptedOrderPaid();
    co_return applied ? KioskReceiptFields::markPaid(placed->data) : placed->data;
}

// ---- settlement -------------------------------------------------------------------------

QCoro::Task<bool> PaymentController::_updatePaymentStatus(
    QString transactionNo, QString method, double amount)
{
    co_return co_await _sendPaymentUpdate(
        m_orderIds, std::move(transactionNo), std::move(method), amount);
}

QCoro::Task<bool> PaymentController::_sendPaymentUpdate(
    QList<int> orderIds, QString transactionNo, QString method, double amount)
{
    Json ids = Json::array();
    for (const int id : orderIds)
        ids.push_back(id);
    try {
        auto pending = m_api->updatePaymentStatus(
            ids, method, QStringLiteral("success"), transactionNo, amount);
        const Json result = co_await std::move(pending);
        const Json *success = cj::find(result, "success");
        if (success && success->is_boolean() && success->get<bool>()) {
            const Json *applied = cj::find(result, "applied");
            co_return !(applied && *applied == Json(false));
        }
        const Json *message = cj::find(result, "message");
        throw ApiError(message && message->is_string()
                ? cj::textOf(*message)
                : QStringLiteral("Payment status update failed"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("Payment status update failed: ") + errorText(error));
        throw;
    }
}

QCoro::Task<> PaymentController::handleQrPaymentSuccess(QString transactionId)
{
    try {
        if (m_orderIds.isEmpty())
            throw ApiError(QStringLiteral("No order IDs available for payment update"));
        if (m_paymentAmount <= 0)
            throw ApiError(QStringLiteral("Invalid payment amount"));
    } catch (const std::exception &error) {
        diag(QStringLiteral("Recording the online payment failed: ") + errorText(error));
        throw;
    }
    QPointer<PaymentController> self(this);
    const QList<int> ids = m_orderIds;
    const double amount = m_paymentAmount;
    const UpdateRetry retry = m_updateRetry;
    try {
        auto update
            = withTimeout(_sendPaymentUpdate(ids, transactionId, QStringLiteral("ONLINE"), amount),
                retry.attemptDeadline);
        co_await std::move(update);
        if (self)
            _noteAcceptedOrderPaid();
        co_return;
    } catch (const std::exception &error) {
        diag(QStringLiteral("Recording the online payment failed: ") + errorText(error));
    }
    if (!self)
        co_return;
    // The diner has paid: the order goes on to print, and the update is tried again while the
    // print confirmation sends the diner to the staff.
    if (m_accepted)
        m_accepted->paid = true;
    for (const int id : ids)
        m_unrecordedPayments.insert(id);
    emit paymentRecordChanged();
    runInBackground(_retryOnlinePaymentUpdate(ids, std::move(transactionId), amount, retry));
}

QCoro::Task<> PaymentController::_retryOnlinePaymentUpdate(
    QList<int> ids, QString transactionId, double amount, UpdateRetry retry)
{
    QPointer<PaymentController> self(this);
    for (int attempt = 1; attempt <= retry.retries; ++attempt) {
        co_await QCoro::sleepFor(retry.pause);
        if (!self)
            co_return;
        try {
            auto update = withTimeout(
                self->_sendPaymentUpdate(ids, transactionId, QStringLiteral("ONLINE"), amount),
                retry.attemptDeadline);
            co_await std::move(update);
            if (!self)
                co_return;
            for (const int id : ids)
                self->m_unrecordedPayments.remove(id);
            diag(QStringLiteral("Online payment %1 recorded on retry %2")
                     .arg(transactionId)
                     .arg(attempt));
            emit self->paymentRecordChanged();
            co_return;
        } catch (const std::exception &error) {
            diag(QStringLiteral("Retry %1 of the payment update failed: %2")
                     .arg(attempt)
                     .arg(errorText(error)));
        }
        if (!self)
            co_return;
    }
    QStringList shown;
    for (const int id : ids)
        shown << QString::number(id);
    AppLogger::log(QStringLiteral("Online payment %1 of %2 for order %3 is not recorded by the "
                                  "back-office; staff must record it")
                       .arg(transactionId)
                       .arg(amount, 0, 'f', 2)
                       .arg(shown.join(QStringLiteral(", "))),
        LogLevel::warn);
}

QCoro::Task<> PaymentController::printAndClearOrder(Json orderData)
{
    QPointer<PaymentController> self(this);
    // The print run starts on the next turn of the loop, so that the screen handed this
    // operation reads the order's contact number before the clearing can empty it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    std::exception_ptr failure;
    try {
        co_await _printOrderReceipt(std::move(orderData));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        co_await _clearAllData();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PaymentController::printAndClearAfterOnlinePayment(qint64 orderId)
{
    QPointer<PaymentController> self(this);
    try {
        auto pending = m_api->getOrderDetails(orderId);
        const Json order = co_await std::move(pending);
        if (self)
            co_await _printOrderReceipt(order);
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error printing order after payment: ") + errorText(error));
    }
    if (self)
        co_await _clearAllData();
}

// What both clearings empty: the accepted order, the service choice, the contact number, the
// offers and the cart. Raises when the service selection is not registered.
void PaymentController::_clearOrderSession()
{
    _forgetAcceptedOrder();
    ServiceSelectionController *selection = _serviceSelection();
    if (!selection)
        throw platform::RegistryError("ServiceSelectionController is not registered");
    selection->clearSelection();
    m_contact->clear();
    if (OffersController *offers = _offersController())
        offers->clearAllOffers();
    else
        diag(QStringLiteral("OffersController not available for clearing: not registered"));
    runInBackground(m_cart->clearCart());
}

QCoro::Task<> PaymentController::_clearAllData()
{
    try {
        m_lastOrderPayload.reset();
        _clearOrderSession();
        clearOrderIds();
        clearPaymentDetails();
        emit paymentChanged();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error clearing data: ") + errorText(error));
    }
    co_return;
}

QCoro::Task<> PaymentController::_clearOrderDataButKeepPaymentInfo()
{
    try {
        // The cart is gone, so nothing can continue the placed order on this kiosk.
        _clearOrderSession();
        emit paymentChanged();
    } catch (const std::exception &error) {
        diag(QStringLiteral("Error clearing data: ") + errorText(error));
    }
    co_return;
}

} // namespace corvanta
