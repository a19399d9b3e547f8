// The accepted order of the payment controller: kept in the preferences from the placement reply
// until the order is printed (or left by the diner), and finished at the next start when the
// kiosk stopped in between.
#include "corvantakiosk/view_models/payment_controller.h"

#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/storage/accepted_order_record.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "corvantakiosk/utils/kiosk_receipt_fields.h"
#include "corvantakiosk/view_models/cart_controller.h"

#include "core_package/json/json.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preferences.h"

#include <QPointer>
#include <QScopeGuard>

namespace corvanta {

namespace cj = core::json;

namespace {

platform::Preferences &preferences()
{
    return platform::Preferences::instance();
}

QString nowMs()
{
    return QString::number(platform::Clock::current().now().toMSecsSinceEpoch());
}

// The back-office marks a paid order with payment status 5.
bool markedPaid(const cj::Json &order)
{
    // The integer 5 and a text such as " 5 " both read as paid. A missing field or another type
    // reads as unpaid, which sends finishAcceptedOrder on to report the payment unless the record
    // already says it is paid.
    const cj::Json *status = cj::find(order, "payment_status");
    if (!status)
        return false;
    if (cj::isInteger(*status))
        return status->get<qint64>() == 5;
    return status->is_string() && cj::textOf(*status).trimmed() == QLatin1String("5");
}

// The saved cart's fingerprint; empty when no cart is saved.
QString savedCartFingerprint()
{
    const auto text = preferences().getString(QLatin1String(CartController::kCartDataKey));
    if (!text)
        return {};
    const std::optional<cj::Json> lines = cj::tryParse(*text);
    // Text that does not parse gives the same empty fingerprint as no saved cart.
    return lines ? AcceptedOrderRecord::cartFingerprintOf(*lines) : QString();
}

// The order data the print run reads, as it was when the order was accepted: completed from the
// posted body, with the cart's offer discounts where the order names no applied offer.
cj::Json printableOrder(cj::Json order, const AcceptedOrderRecord &record)
{
    // The completion comes first, so the offer check below sees the completed order.
    order = KioskReceiptFields::completeFromPayload(std::move(order), record.body);
    const cj::Json *offers = cj::find(order, "applied_offers");
    const bool noOffers = !offers || offers->is_null() || (offers->is_array() && offers->empty());
    if (!noOffers || !order.is_object())
        return order;
    cj::Json applied = cj::Json::array();
    for (const cj::Json &discount : record.offerDiscounts) {
        if (!discount.is_object())
            continue;
        const cj::Json *name = cj::find(discount, "offerName");
        const cj::Json *amount = cj::find(discount, "amount");
        const cj::Json nameValue = name ? *name : cj::Json();
        // For example, {"offerName": "Lunch", "amount": 2.5} becomes offer_name "Lunch" with
        // discount_amount 2.5, and the name is repeated inside offer_details. A missing name or
        // amount is written as null.
        applied.push_back(
            cj::Json {{"offer_name", nameValue}, {"discount_amount", amount ? *amount : cj::Json()},
                {"offer_details", cj::Json {{"offer_name", nameValue}}}});
    }
    if (!applied.empty())
        order["applied_offers"] = std::move(applied);
    return order;
}

} // namespace

void PaymentController::_keepAcceptedOrder(AcceptedOrder accepted)
{
    AcceptedOrderRecord record;
    record.road = accepted.road == Road::online ? AcceptedOrderRecord::Road::online
                                                : AcceptedOrderRecord::Road::counter;
    // The id must be present here; _placeOrder calls this method only after checking it.
    record.orderIds = {*accepted.id};
    record.serialNo = accepted.serialNo;
    // The amount may fall back on the cart totals, and the discounts and fingerprint below also
    // come from the cart, so all of them have to be taken before the cart is cleared.
    record.amount = _amountFor(accepted.body);
    record.body = accepted.body;
    record.orderData = accepted.data;
    record.offerDiscounts = _cartOfferDiscounts();
    record.cartFingerprint = savedCartFingerprint();
    // The move comes after the record has copied its fields. The order is also held in memory when
    // the save fails: a retry can still continue it, but a restart cannot.
    m_accepted = std::move(accepted);
    if (record.save(preferences()))
        diag(QStringLiteral("Order %1 accepted; kept until it is printed").arg(record.serialNo));
}

void PaymentController::_noteAcceptedOrderPaid()
{
    if (!m_accepted)
        return;
    // A paid order is no longer continued by _placeOrder, so the same cart ordered again makes a
    // new order.
    m_accepted->paid = true;
    std::optional<AcceptedOrderRecord> record = AcceptedOrderRecord::load(preferences());
    // The saved record is marked only if it names the order held in memory; another order's record
    // stays untouched.
    if (record && m_accepted->id && record->orderIds.contains(*m_accepted->id)) {
        record->paid = true;
        record->save(preferences());
    }
}

void PaymentController::_forgetAcceptedOrder()
{
    m_accepted.reset();
    AcceptedOrderRecord::clear(preferences());
}

void PaymentController::noteQrCode(const QString &qrId)
{
    // The QR id matters only to an online order, whose payment finishAcceptedOrder can look up
    // after a restart only by this id.
    if (!m_accepted || m_accepted->road != Road::online || !m_accepted->id || qrId.isEmpty())
        return;
    std::optional<AcceptedOrderRecord> record = AcceptedOrderRecord::load(preferences());
    if (!record || !record->orderIds.contains(*m_accepted->id))
        return;
    record->qrId = qrId;
    record->save(preferences());
}

QCoro::Task<> PaymentController::finishAcceptedOrder()
{
    std::optional<AcceptedOrderRecord> record = AcceptedOrderRecord::load(preferences());
    if (!record)
        co_return;
    if (m_busy) {
        diag(QStringLiteral("An order is being placed; the accepted order %1 waits for the next "
                            "start")
                 .arg(record->serialNo));
        co_return;
    }
    QPointer<PaymentController> self(this);
    _setBusy(true);
    // Busy is released on every way out, early returns and exceptions included, and makes
    // initiatePayment and handleCashPayment turn requests away meanwhile. The guard goes through
    // the QPointer because the controller may be destroyed during an await.
    const auto idle = qScopeGuard([self] {
        if (self)
            self->_setBusy(false);
    });
    const bool online = record->road == AcceptedOrderRecord::Road::online;
    // The list must not be empty; _keepAcceptedOrder writes one id. This first id is used for the
    // fetch, while the payment update sends the whole list.
    const qint64 id = record->orderIds.first();
    diag(QStringLiteral("Order %1 (%2) was accepted before the kiosk stopped; finishing it")
             .arg(record->serialNo, online ? QStringLiteral("online") : QStringLiteral("counter")));
    try {
        // What the back-office holds now; a payment it already took is not reported again.
        std::optional<Json> order;
        try {
            auto pending = m_api->getOrderDetails(id);
            order = co_await std::move(pending);
        } catch (const std::exception &error) {
            // Printing needs no answer once the payment is in; anything else waits.
            if (!record->paid)
                throw;
            diag(QStringLiteral("Order %1 could not be fetched (%2); printing what was kept")
                     .arg(record->serialNo, QString::fromUtf8(error.what())));
        }
        if (!self)
            co_return;
        // The back-office's answer covers a stop after it took the payment but before the record
        // was marked paid.
        bool paid = record->paid || (order && markedPaid(*order));

        if (!paid) {
            // These defaults serve a counter order, in the form handleCashPayment sends, such as
            // CASH_1700000000000. The online branch replaces both values.
            QString transaction = QStringLiteral("CASH_") + nowMs();
            QString method = QStringLiteral("CASH");
            if (online) {
                method = QStringLiteral("ONLINE");
                if (!record->qrId) {
                    diag(
                        QStringLiteral("Order %1 was left unpaid before a QR code was shown; it is "
                                       "left to staff")
                            .arg(record->serialNo));
                    // Nothing is printed on this path, and dropping the record keeps the next
                    // start from taking the order up again.
                    _forgetAcceptedOrder();
                    co_return;
                }
                auto asking = m_api->checkQrCodeStatus(*record->qrId);
                const ApiResponse status = co_await std::move(asking);
                if (!self)
                    co_return;
                // A failed query says nothing about the payment, so it raises and keeps the
                // record, unlike an unpaid answer, which drops it.
                if (!status.success)
                    throw ApiError(status.message);
                const Json reply = status.data.value_or(Json::object());
                const Json *state = cj::find(reply, "payment_status");
                const Json *isPaid = state ? cj::find(*state, "is_paid") : nullptr;
                // Just the boolean true counts as paid; a missing field, the number 1 or the text
                // "true" does not.
                if (!isPaid || *isPaid != Json(true)) {
                    diag(QStringLiteral("Order %1 reads unpaid at its QR code; it is left to staff")
                             .arg(record->serialNo));
                    _forgetAcceptedOrder();
                    co_return;
                }
                transaction = QStringLiteral("POLL_") + nowMs();
                const Json *payments = cj::find(*state, "payments");
                // The first payment's id replaces the made-up reference: a payment_id of 81 is
                // sent as 81, while an empty list or a null id keeps the POLL_ form.
                if (payments && payments->is_array() && !payments->empty()) {
                    const Json *paymentId = cj::find(payments->front(), "payment_id");
                    if (paymentId && !paymentId->is_null())
                        transaction = cj::textForm(*paymentId);
                }
            }
            Json ids = Json::array();
            for (const qint64 orderId : record->orderIds)
                ids.push_back(orderId);
            auto updating = m_api->updatePaymentStatus(
                ids, method, QStringLiteral("success"), transaction, record->amount);
            const Json result = co_await std::move(updating);
            if (!self)
                co_return;
            const Json *success = cj::find(result, "success");
            if (!success || *success != Json(true)) {
                const Json *message = cj::find(result, "message");
                throw ApiError(message && message->is_string()
                        ? cj::textOf(*message)
                        : QStringLiteral("Payment status update failed"));
            }
            const Json *applied = cj::find(result, "applied");
            // A reply with "applied" false is a success, but the order prints without the paid
            // mark added here; a missing "applied" counts as applied.
            paid = !(applied && *applied == Json(false));
            record->paid = true;
            // Saved before printing, so a stop during the print run does not make the next start
            // report the payment twice.
            record->save(preferences());
        }

        // The kept data is used only when the fetch failed for an order already recorded as paid.
        Json data = order.value_or(record->orderData);
        if (paid)
            data = KioskReceiptFields::markPaid(data);
        // Held for the closing log line and not raised again, unlike in printAndClearOrder.
        std::exception_ptr printFailure;
        try {
            co_await _printOrderReceipt(printableOrder(std::move(data), *record));
        } catch (...) {
            printFailure = std::current_exception();
        }
        if (!self)
            co_return;
        // Printed, or failed to print as any order may: either way it is not printed again.
        AcceptedOrderRecord::clear(preferences());
        // The order in memory is dropped only if it is the one just finished, which
        // _forgetAcceptedOrder would not check.
        if (m_accepted && m_accepted->id == id)
            m_accepted.reset();
        diag(QStringLiteral("Order %1 accepted before the kiosk stopped is finished%2")
                 .arg(record->serialNo,
                     printFailure ? QStringLiteral(" (its print run failed)") : QString()));
    } catch (const std::exception &error) {
        // A failed fetch, QR query or payment update ends here instead of reaching the caller. The
        // record is still saved, so the next start begins again with the fetch.
        diag(QStringLiteral("Order %1 accepted before the kiosk stopped could not be finished: "
                            "%2; it is tried again at the next start")
                 .arg(record->serialNo, QString::fromUtf8(error.what())));
    }
}

} // namespace corvanta
