/*
 * Turns an accepted, unfinished order into a JSON map and back, and keeps at most one such map in
 * the preferences under a fixed key. Writing replaces the record before it; reading checks the
 * fields an order cannot do without and drops a stored value that fails. A hash ties the record to
 * the cart's saved lines, so a restarted kiosk can tell whether that cart was already ordered.
 */
#include "corvantakiosk/storage/accepted_order_record.h"

#include "corvantakiosk/storage/records_diag.h"

#include "core_package/json/json.h"
#include "platform/prefs/preferences.h"

#include <QCryptographicHash>

namespace corvanta {

namespace cj = core::json;

namespace {

// These words are what the stored record holds and what fromJson compares with; a changed word
// makes records already stored unreadable, and load then removes them.
const char *roadName(AcceptedOrderRecord::Road road)
{
    return road == AcceptedOrderRecord::Road::online ? "online" : "counter";
}

} // namespace

AcceptedOrderRecord::Json AcceptedOrderRecord::toJson() const
{
    Json ids = Json::array();
    for (const qint64 id : orderIds)
        ids.push_back(id);
    // The phone number is erased from a copy, so the record in memory keeps the body it was given.
    Json stored = body;
    if (stored.is_object())
        stored.erase("phone_number");
    Json map = Json::object();
    map["road"] = roadName(road);
    map["order_ids"] = std::move(ids);
    map["order_serial_no"] = cj::toUtf8(serialNo);
    map["amount"] = amount;
    map["body"] = std::move(stored);
    map["order_data"] = orderData;
    map["offer_discounts"] = offerDiscounts;
    map["cart"] = cj::toUtf8(cartFingerprint);
    map["qr_id"] = cj::toJson(qrId);
    map["paid"] = paid;
    return map;
}

std::optional<AcceptedOrderRecord> AcceptedOrderRecord::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json *road = cj::find(value, "road");
    const Json *ids = cj::find(value, "order_ids");
    const Json *serial = cj::find(value, "order_serial_no");
    const Json *amount = cj::find(value, "amount");
    const Json *paid = cj::find(value, "paid");
    // Road, ids, serial number, amount and paid state are required, and an empty id list counts as
    // no order; one failure rejects the whole record.
    if (!road || !road->is_string() || !ids || !ids->is_array() || ids->empty() || !serial
        || !serial->is_string() || !amount || !amount->is_number() || !paid || !paid->is_boolean())
        return std::nullopt;
    AcceptedOrderRecord record;
    const QString roadText = cj::textOf(*road);
    if (roadText == QLatin1String("online"))
        record.road = Road::online;
    else if (roadText == QLatin1String("counter"))
        record.road = Road::counter;
    else
        return std::nullopt;
    for (const Json &id : *ids) {
        if (!cj::isInteger(id))
            return std::nullopt;
        record.orderIds.append(id.get<qint64>());
    }
    record.serialNo = cj::textOf(*serial);
    record.amount = amount->get<double>();
    record.paid = paid->get<bool>();
    // From here on a missing value or one of the wrong kind leaves the member's default, and the
    // record still loads.
    if (const Json *body = cj::find(value, "body"); body && body->is_object())
        record.body = *body;
    if (const Json *data = cj::find(value, "order_data"); data && data->is_object())
        record.orderData = *data;
    if (const Json *discounts = cj::find(value, "offer_discounts");
        discounts && discounts->is_array())
        record.offerDiscounts = *discounts;
    if (const Json *cart = cj::find(value, "cart"); cart && cart->is_string())
        record.cartFingerprint = cj::textOf(*cart);
    if (const Json *qr = cj::find(value, "qr_id"); qr && qr->is_string())
        record.qrId = cj::textOf(*qr);
    return record;
}

std::optional<AcceptedOrderRecord> AcceptedOrderRecord::load(platform::Preferences &preferences)
{
    const QString key = QLatin1String(kKey);
    const std::optional<Json> stored = preferences.get(key);
    if (!stored)
        return std::nullopt;
    std::optional<AcceptedOrderRecord> record = fromJson(*stored);
    if (!record) {
        recordsDiag(QStringLiteral("The accepted order record does not read; it is removed"));
        preferences.remove(key);
    }
    return record;
}

bool AcceptedOrderRecord::save(platform::Preferences &preferences) const
{
    if (preferences.set(QLatin1String(kKey), toJson()))
        return true;
    recordsDiag(QStringLiteral("The accepted order %1 could not be written").arg(serialNo));
    return false;
}

// A record that is not there counts as cleared, so a repeated call also gives true.
bool AcceptedOrderRecord::clear(platform::Preferences &preferences)
{
    if (!preferences.contains(QLatin1String(kKey)))
        return true;
    if (preferences.remove(QLatin1String(kKey)))
        return true;
    recordsDiag(QStringLiteral("The accepted order record could not be removed"));
    return false;
}

// Hashes the serialised text, so the same lines in another order, or with one value changed, give
// a different fingerprint.
QString AcceptedOrderRecord::cartFingerprintOf(const Json &savedLines)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(cj::dumpUtf8(savedLines), QCryptographicHash::Sha256).toHex());
}

bool AcceptedOrderRecord::ordersCart(platform::Preferences &preferences, const Json &savedLines)
{
    // Loading may remove an unreadable record, so even this question can change the preferences. A
    // record stored without a fingerprint matches no cart.
    const std::optional<AcceptedOrderRecord> record = load(preferences);
    return record && !record->cartFingerprint.isEmpty()
        && record->cartFingerprint == cartFingerprintOf(savedLines);
}

} // namespace corvanta
