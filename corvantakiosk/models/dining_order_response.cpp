/*
 * Picks the typed members out of an order reply and keeps the whole map beside them, which toJson
 * nests under "response_data".
 */
#include "corvantakiosk/models/dining_order_response.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

DiningOrderResponse DiningOrderResponse::fromJson(const Json &map)
{
    requireMap(map, "order reply");
    DiningOrderResponse response;
    response.orderSerialNo = textOr(map, "order_serial_no");
    response.id = optionalInteger(map, "id");
    // Reached only when "id" yields no integer; a mistyped "id" has already raised, so "order_id"
    // cannot stand in for it.
    if (!response.id)
        response.id = optionalInteger(map, "order_id");
    response.message = optionalText(map, "message");
    response.responseData = map;
    return response;
}

Json DiningOrderResponse::toJson() const
{
    Json map = Json::object();
    map["order_serial_no"] = core::json::toJson(orderSerialNo);
    map["id"] = core::json::toJson(id);
    map["order_id"] = core::json::toJson(id);
    map["message"] = core::json::toJson(message);
    map["response_data"] = responseData;
    return map;
}
