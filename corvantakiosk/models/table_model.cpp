/*
 * Converts the dining table record to and from a JSON map, using the same eleven keys in both
 * directions so that a stored table reads back.
 */
#include "corvantakiosk/models/table_model.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

TableModel TableModel::fromJson(const Json &map)
{
    requireMap(map, "table");
    TableModel table;
    // The numeric fallback 0 equals the member's own default, so a missing key gives the same
    // value as a fresh TableModel.
    table.id = integerOr(map, "id", 0);
    table.name = textOr(map, "name");
    table.slug = textOr(map, "slug");
    table.size = integerOr(map, "size", 0);
    table.qrCode = textOr(map, "qr_code");
    table.branchId = integerOr(map, "branch_id", 0);
    table.branchName = textOr(map, "branch_name");
    table.status = integerOr(map, "status", 0);
    table.qr = textOr(map, "qr");
    table.branchAddress = textOr(map, "branch_address");
    table.branchPhone = textOr(map, "branch_phone");
    return table;
}

Json TableModel::toJson() const
{
    // A key renamed here must be renamed in fromJson too, or stored tables lose that field.
    Json map = Json::object();
    map["id"] = id;
    map["name"] = core::json::toJson(name);
    map["slug"] = core::json::toJson(slug);
    map["size"] = size;
    map["qr_code"] = core::json::toJson(qrCode);
    map["branch_id"] = branchId;
    map["branch_name"] = core::json::toJson(branchName);
    map["status"] = status;
    map["qr"] = core::json::toJson(qr);
    map["branch_address"] = core::json::toJson(branchAddress);
    map["branch_phone"] = core::json::toJson(branchPhone);
    return map;
}
