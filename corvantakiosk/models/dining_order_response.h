#pragma once

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// The server's reply to a placed order.
struct DiningOrderResponse
{
    using Json = core::json::Json;

    QString orderSerialNo;
    std::optional<qint64> id; // "id", else "order_id"
    std::optional<QString> message;
    Json responseData = Json::object(); // the whole reply

    // Raises core::json::JsonTypeError when "id" or "order_id" is not an integer, or
    // "order_serial_no" or "message" is not a text.
    static DiningOrderResponse fromJson(const Json &map);
    // "order_serial_no", "id", "order_id" (the same value as "id"), "message", "response_data".
    Json toJson() const;

    friend bool operator==(const DiningOrderResponse &, const DiningOrderResponse &) = default;
};
