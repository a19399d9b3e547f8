/*
 * Reads one special group leniently from a JSON map and writes it back under the same keys. Only
 * the id is essential; the other fields fall back to a default or to none when their values do not
 * fit. Whether the group is active is left to its schedule.
 */
#include "core_package/models/special_group_record.h"

#include "core_package/models/special_group_values.h"

#include "core_package/json/json_cast.h"

#include <exception>

namespace core {

using json::Json;
using namespace special_groups;

namespace {

// A missing key gives a shared null, so the readers below treat absent and null alike without
// checking a pointer.
const Json &entry(const Json &map, std::string_view key)
{
    static const Json null;
    const Json *value = json::find(map, key);
    return value ? *value : null;
}

} // namespace

std::optional<SpecialGroupRecord> SpecialGroupRecord::tryFromJson(const Json &value)
{
    try {
        if (!value.is_object())
            return std::nullopt;
        // An empty id counts as none, which keeps the rule that a record's id is never empty.
        const std::optional<QString> id = _asString(entry(value, "id"));
        if (!id)
            return std::nullopt;

        SpecialGroupRecord record;
        record.id = *id;
        const Json &items = entry(value, "items");
        if (items.is_array()) {
            for (const Json &item : items) {
                if (item.is_object())
                    record.items.append(item);
            }
        }
        record.name = _asString(entry(value, "name")).value_or(QString());
        record.description = _asString(entry(value, "description"));
        record.image = _asString(entry(value, "image"));
        record.sortOrder = _asInt(entry(value, "sort_order")).value_or(0);
        const Json &schedule = entry(value, "schedule");
        if (schedule.is_object())
            record.schedule = SpecialGroupSchedule::fromJson(schedule);
        return record;
    } catch (const std::exception &) {
        // An error raised here costs this one group; the snapshot parser leaves it out and reads
        // the next.
        return std::nullopt;
    }
}

Json SpecialGroupRecord::toJson() const
{
    Json itemList = Json::array();
    for (const Json &item : items)
        itemList.push_back(item);
    // Without a schedule the key holds null, which tryFromJson reads back as no schedule.
    return Json::object({
        {"id", json::toJson(id)},
        {"name", json::toJson(name)},
        {"description", json::toJson(description)},
        {"image", json::toJson(image)},
        {"sort_order", sortOrder},
        {"schedule", schedule ? schedule->toJson() : Json()},
        {"items", std::move(itemList)},
    });
}

bool SpecialGroupRecord::isActiveAt(const QDateTime &branchTime) const
{
    return !schedule || schedule->isActiveAt(branchTime);
}

} // namespace core
