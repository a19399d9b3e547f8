/*
 * Asks the server whether a product may go into the cart and, when it may, runs the caller's add
 * function. m_asked counts the checks wanted per product and drives isChecking(), while m_inFlight
 * holds the ids whose check is running. check() raises the count, waits its turn on
 * checkingChanged, asks OffersService, then releases the id and wakes the others.
 */
#include "corvantakiosk/services/item_stock_check.h"

#include "corvantakiosk/services/offers_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/diagnostics.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"

#include <QCoro/QCoroSignal>

namespace corvanta {

ItemStockChecks &ItemStockChecks::instance()
{
    static ItemStockChecks checks;
    return checks;
}

bool ItemStockChecks::isChecking(const QString &productId) const
{
    return m_asked.value(productId) > 0;
}

// Signals a change of state, not of count: two quick taps take the count through 1, 2, 1, 0, and
// setChecking() signals at the first and last step.
void ItemStockChecks::setChecking(const QString &productId, bool checking)
{
    const bool before = isChecking(productId);
    int &asked = m_asked[productId];
    asked += checking ? 1 : -1;
    if (asked <= 0)
        m_asked.remove(productId);
    if (before != isChecking(productId))
        emit checkingChanged(productId);
}

ItemStockChecks::Json ItemStockChecks::failedCheck(const QString &reason)
{
    return Json::object({{"can_add", false}, {"reason", core::json::toJson(reason)},
        {"inventory_available", false}, {"check_failed", true}, {"available_quantity", 0}});
}

ItemStockChecks::Answer ItemStockChecks::readReply(const ApiResponse &reply)
{
    // A failed call or a reply without an object blocks the add; a can_add that is absent or not a
    // boolean does too.
    if (!reply.success || !reply.data || !reply.data->is_object())
        return {false, failedCheck(reply.message)};
    const Json *canAdd = core::json::find(*reply.data, "can_add");
    return {canAdd && canAdd->is_boolean() && canAdd->get<bool>(), *reply.data};
}

QCoro::Task<ItemStockChecks::Outcome> ItemStockChecks::check(Request request)
{
    const QString id = request.productId;
    setChecking(id, true);
    // One check of a product at a time: this one starts when the one before has ended (and its
    // product, when allowed, is in the cart).
    while (m_inFlight.contains(id))
        co_await qCoro(this, &ItemStockChecks::checkingChanged);
    m_inFlight.insert(id);
    Outcome outcome;
    // Read after the wait: with 2 in the cart and extra 1, the server is asked about 3.
    outcome.inCart = request.inCart ? request.inCart() : 0;
    const std::optional<qint64> itemId = core::json::parseInteger(id.trimmed());
    Answer answer;
    if (!itemId) {
        diag(QStringLiteral("Item check: the id %1 is not a whole number").arg(id));
        answer = {false, failedCheck(tr("Unable to check item availability"))};
    } else {
        const ApiResponse reply
            = co_await OffersService().checkItemAvailability(StoreInfoManager::branchId(), *itemId,
                outcome.inCart + request.extra, request.variationId);
        answer = readReply(reply);
    }
    if (answer.canAdd && request.add) {
        request.add();
        outcome.added = true;
    } else {
        outcome.data = std::move(answer.data);
    }
    // Must come before the signals, or a woken check would find the id still held and wait again.
    m_inFlight.remove(id);
    setChecking(id, false);
    // A waiting check of the product goes on (it may not have seen a change of the count).
    emit checkingChanged(id);
    co_return outcome;
}

} // namespace corvanta
