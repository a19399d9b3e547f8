/*
 * Writes a call's outcome as a JSON map.
 */
#include "corvantakiosk/services/api_response.h"

ApiResponse::Json ApiResponse::toJson() const
{
    Json out = Json::object();
    out["success"] = success;
    out["message"] = core::json::toUtf8(message);
    // An absent payload and a JSON null one come out alike.
    out["data"] = data ? *data : Json(nullptr);
    return out;
}
