#pragma once

#include "core_package/json/json_value.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform {
class Preferences;
}

namespace corvanta {

// An order the back-office accepted that this kiosk has not finished yet (paid and printed).
// It is written to the preferences, whose file is replaced whole on every change, as soon as the
// placement reply is in, before the payment update or the QR dialog: a kiosk that is killed
// before the order is printed finds it at its next start and finishes it instead of forgetting
// it, and does not bring back the cart it was ordered from.
struct AcceptedOrderRecord
{
    using Json = core::json::Json;

    // The preferences key the record is kept under.
    static constexpr const char *kKey = "accepted_order";

    enum class Road { counter, online };

    Road road = Road::counter;
    QList<qint64> orderIds;
    QString serialNo;
    // The amount the payment update reports.
    double amount = 0.0;
    // The posted order body without the customer's phone number: the print run completes the
    // order data from it.
    Json body = Json::object();
    // The placement reply's order data.
    Json orderData = Json::object();
    // The cart's offer discounts ({"offerName", "amount"} maps), for a receipt whose order data
    // names no applied offer.
    Json offerDiscounts = Json::array();
    // Identifies the saved cart the order was placed from (cartFingerprint).
    QString cartFingerprint;
    // The QR code shown for an online order, once one was generated.
    std::optional<QString> qrId;
    // The back-office took the payment update.
    bool paid = false;

    Json toJson() const;
    // None when the value is not a record of this form.
    static std::optional<AcceptedOrderRecord> fromJson(const Json &value);

    // The record held by the preferences; none when there is none. A record that does not read
    // is removed and written to the console.
    static std::optional<AcceptedOrderRecord> load(platform::Preferences &preferences);
    // False (and a console line) when the preferences could not be written.
    bool save(platform::Preferences &preferences) const;
    static bool clear(platform::Preferences &preferences);

    // A fingerprint of a cart's saved lines (the list the cart writes to the preferences).
    static QString cartFingerprintOf(const Json &savedLines);
    // True when the preferences hold a record whose order was placed from these saved lines.
    static bool ordersCart(platform::Preferences &preferences, const Json &savedLines);
};

} // namespace corvanta
