/*
 * Reads an outlet menu record from JSON and writes it back under the same keys. The menu id and
 * the item ids both pass through wholeNumber, so a fractional value is cut rather than refused.
 * The name and times are taken as text, without a check of their format.
 */
#include "corvantakiosk/models/outlet_menu_window.h"

#include "core_package/json/json_cast.h"

#include <algorithm>
#include <cmath>

using namespace core::json;

namespace {

// The whole part of a number; integers stay exact, decimals are cut and kept in range.
qint64 wholeNumber(const Json &value, std::string_view field)
{
    if (value.is_number_integer() || value.is_number_unsigned())
        return asInteger(value, field);
    const double number = asNumber(value, field);
    // NaN must be caught first: clamp would let it through, and casting it to an integer is
    // undefined.
    if (std::isnan(number))
        return 0;
    // Just inside the 64-bit limit of about 9.223e18, so the cast can't overflow: 1e30 becomes
    // 9200000000000000000, while -3.7 becomes -3.
    constexpr double limit = 9.2e18;
    return qint64(std::trunc(std::clamp(number, -limit, limit)));
}

} // namespace

OutletMenuWindow OutletMenuWindow::fromJson(const Json &map)
{
    requireMap(map, "outlet menu");
    OutletMenuWindow window;
    const Json *id = valueOf(map, "id");
    // valueOf gives nothing for null as well as absent, so find tells the two apart for the error.
    if (!id)
        throw JsonTypeError(QStringLiteral("id"), QStringLiteral("number"),
            find(map, "id") ? QStringLiteral("null") : QStringLiteral("absent"));
    window.id = wholeNumber(*id, "id");
    window.name = textFormOr(map, "name");
    window.startTime = textFormOf(map, "start_time");
    window.endTime = textFormOf(map, "end_time");
    if (const Json *items = valueOf(map, "item_ids")) {
        for (const Json &item : asList(*items, "item_ids"))
            window.itemIds.append(wholeNumber(item, "item_ids"));
    }
    return window;
}

Json OutletMenuWindow::toJson() const
{
    Json ids = Json::array();
    for (const qint64 itemId : itemIds)
        ids.push_back(itemId);
    // The namespace is spelled out because the member toJson hides the free function of that name.
    return Json::object({{"id", id}, {"name", core::json::toJson(name)},
        {"start_time", core::json::toJson(startTime)}, {"end_time", core::json::toJson(endTime)},
        {"item_ids", std::move(ids)}});
}

QString OutletMenuWindow::_timeOfDay(const QDateTime &localTime)
{
    return localTime.time().toString(QStringLiteral("HH:mm:ss"));
}
