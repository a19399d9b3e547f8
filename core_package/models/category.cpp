/*
 * Converts a menu category to and from its database row and to its JSON form. Writing a row stamps
 * it with the current clock time as the sync time; reading ignores that stamp but restores the
 * creation time. Reading throws on a row that lacks a required value, so no half-filled category
 * is returned.
 */
#include "core_package/models/category.h"

#include "core_package/json/json_cast.h"

#include "platform/clock/clock.h"

namespace core {

using json::Json;

// Goes through the platform clock, which also supplies the default of createdAt.
json::DateTimeValue Category::now()
{
    return json::DateTimeValue(platform::Clock::current().now());
}

// Two calls on an unchanged category can give different rows, since the sync time is taken anew at
// each call.
Json Category::toDatabase() const
{
    return Json::object({
        {"id", id},
        {"name", json::toJson(name)},
        {"description", json::toJson(description)},
        {"image_url", json::toJson(imageUrl)},
        {"sort_order", sortOrder},
        {"is_active", isActive ? 1 : 0},
        {"kitchen_id", json::toJson(kitchenId)},
        {"kitchen_name", json::toJson(kitchenName)},
        {"last_synced_at", json::toJson(json::isoText(now()))},
        {"created_at", json::toJson(json::isoText(createdAt))},
    });
}

Category Category::fromDatabase(const Json &row)
{
    json::requireMap(row, "categories row");
    Category category;
    category.id = json::requiredInteger(row, "id");
    category.name = json::requiredText(row, "name");
    category.description = json::optionalText(row, "description");
    category.imageUrl = json::optionalText(row, "image_url");
    category.sortOrder = json::integerOr(row, "sort_order", 0);
    // The flag is required, and a value other than 1, such as 2, reads as false.
    category.isActive = json::requiredInteger(row, "is_active") == 1;
    category.kitchenId = json::optionalInteger(row, "kitchen_id");
    category.kitchenName = json::optionalText(row, "kitchen_name");
    category.createdAt = json::parseIsoDateTimeOrThrow(
        json::requiredText(row, "created_at"), QStringLiteral("created_at"));
    return category;
}

// Unlike the row, this form has a real boolean for "is_active" and leaves out both times.
Json Category::toJson() const
{
    return Json::object({
        {"id", id},
        {"name", json::toJson(name)},
        {"description", json::toJson(description)},
        {"image_url", json::toJson(imageUrl)},
        {"sort_order", sortOrder},
        {"is_active", isActive},
        {"kitchen_id", json::toJson(kitchenId)},
        {"kitchen_name", json::toJson(kitchenName)},
        {"sub_categories", Json::array()},
    });
}

} // namespace core
