/*
 * Converts a menu sub-category to and from a JSON map, using the keys id, name and order in both
 * directions.
 */
#include "corvantakiosk/models/sub_category_info.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"

#include <limits>

using namespace core::json;

SubCategoryInfo SubCategoryInfo::fromJson(const Json &map)
{
    requireMap(map, "sub_categories");
    SubCategoryInfo info;
    info.id = textFormOr(map, "id");
    info.name = textFormOr(map, "name");
    const std::optional<qint64> order = parseInteger(textFormOr(map, "order"));
    // Parsed as 64 bits, so the range is checked before narrowing: 3000000000 does not fit an int
    // and leaves the default 1.
    if (order && *order >= std::numeric_limits<int>::min()
        && *order <= std::numeric_limits<int>::max())
        info.order = int(*order);
    return info;
}

Json SubCategoryInfo::toJson() const
{
    return Json::object(
        {{"id", core::json::toJson(id)}, {"name", core::json::toJson(name)}, {"order", order}});
}
