/*
 * Tests the reply in a fixed order, first a 200 with a true status, then a 400 that carries a
 * refusal, and whatever matches neither ends as a failure with the same message and payload.
 */
#include "corvantakiosk/services/availability_check.h"

#include "core_package/json/json.h"

namespace corvanta {

ApiResponse interpretAvailabilityReply(int statusCode, const core::json::Json &body)
{
    using core::json::Json;
    const Json map = body.is_object() ? body : Json::object();
    const Json data = map.contains("data") ? map["data"] : Json(nullptr);
    QString message = QStringLiteral("Item availability check completed");
    if (const Json *text = core::json::valueOf(map, "message"))
        message = text->is_string() ? core::json::textOf(*text) : core::json::textForm(*text);
    // A "data" that is missing or null both give no payload.
    const std::optional<Json> payload = data.is_null() ? std::nullopt : std::optional<Json>(data);

    const Json *status = core::json::find(map, "status");
    if (statusCode == 200 && status && *status == Json(true))
        return ApiResponse::ok(message, payload);
    if (statusCode == 400 && data.is_object()) {
        const Json *canAdd = core::json::find(data, "can_add");
        QString reason;
        if (const Json *value = core::json::valueOf(data, "reason"))
            reason = value->is_string() ? core::json::textOf(*value) : core::json::textForm(*value);
        // A refusal without a reason still succeeds, since an empty text has no "System error"
        // prefix; without "can_add" the reply falls through to failure.
        if (canAdd && *canAdd == Json(false) && !reason.startsWith(QStringLiteral("System error")))
            return ApiResponse::ok(message, data);
    }
    return ApiResponse::failure(message, payload);
}

} // namespace corvanta
