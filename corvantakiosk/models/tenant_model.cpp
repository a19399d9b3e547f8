/*
 * Converts a tenant record to and from a JSON map with the keys id, name and subdomain; a value
 * that is not a map is refused before a field is read.
 */
#include "corvantakiosk/models/tenant_model.h"

#include "core_package/json/json_cast.h"

using namespace core::json;

TenantModel TenantModel::fromJson(const Json &map)
{
    requireMap(map, "tenant");
    TenantModel tenant;
    tenant.id = integerOr(map, "id", 0);
    tenant.name = textOr(map, "name");
    tenant.subdomain = textOr(map, "subdomain");
    return tenant;
}

Json TenantModel::toJson() const
{
    Json map = Json::object();
    map["id"] = id;
    map["name"] = core::json::toJson(name);
    map["subdomain"] = core::json::toJson(subdomain);
    return map;
}
