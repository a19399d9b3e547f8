#pragma once

#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

// The uniform outcome of the back-office calls that answer with a message rather than a record:
// whether the call succeeded by its own test, a human-readable message, and the payload (none
// when the call failed).
struct ApiResponse
{
    using Json = core::json::Json;

    bool success = false;
    QString message;
    std::optional<Json> data;

    static ApiResponse ok(QString message, std::optional<Json> data)
    {
        return {true, std::move(message), std::move(data)};
    }
    static ApiResponse failure(QString message, std::optional<Json> data = std::nullopt)
    {
        return {false, std::move(message), std::move(data)};
    }

    // {"success", "message", "data"} (data null when absent).
    Json toJson() const;

    friend bool operator==(const ApiResponse &, const ApiResponse &) = default;
};
