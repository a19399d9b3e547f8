/*
 * Builds a branch's special groups from a JSON map, writes them back in a form the same parser
 * reads, and picks the groups active at an instant. Parsing gives up without a branch id or a
 * group list, but drops single groups that cannot be read. For activity, the instant is shifted to
 * the branch's local time once, each group's schedule judges it, and the survivors are sorted.
 */
#include "core_package/models/special_groups_snapshot.h"

#include "core_package/models/special_group_values.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/text_order.h"

#include "platform/clock/clock.h"

#include <algorithm>
#include <exception>

namespace core {

using json::Json;
using namespace special_groups;

namespace {

const Json &entry(const Json &map, std::string_view key)
{
    static const Json null;
    const Json *value = json::find(map, key);
    return value ? *value : null;
}

std::optional<json::DateTimeValue> dateTimeIn(const Json &value)
{
    // Absent, empty and unparseable values all end as none, so callers need a single check.
    const std::optional<QString> text = _asString(value);
    return text ? json::parseIsoDateTime(*text) : std::nullopt;
}

} // namespace

std::optional<SpecialGroupsSnapshot> SpecialGroupsSnapshot::tryFromJson(
    const Json &map, std::optional<qint64> branchId, std::optional<json::DateTimeValue> fetchedAt)
{
    try {
        if (!map.is_object())
            return std::nullopt;
        SpecialGroupsSnapshot snapshot;
        const std::optional<qint64> branch = _asInt(entry(map, "branch_id"));
        if (!branch && !branchId)
            return std::nullopt;
        // The map's own branch id wins; the argument only fills in when the map has none that can
        // be read.
        snapshot.branchId = branch ? *branch : *branchId;

        const Json &groups = entry(map, "data");
        if (!groups.is_array())
            return std::nullopt;
        for (const Json &group : groups) {
            if (std::optional<SpecialGroupRecord> record = SpecialGroupRecord::tryFromJson(group))
                snapshot.data.append(std::move(*record));
        }

        const Json &placement = entry(map, "placement");
        if (placement.is_object()) {
            const std::optional<QString> position = _asString(entry(placement, "position"));
            // Any other position, or none, leaves the default "top" in place.
            if (position == QLatin1String("bottom") || position == QLatin1String("after"))
                snapshot.position = *position;
            snapshot.afterCount = _asInt(entry(placement, "after_count")).value_or(0);
        }

        // Converted to UTC as the field requires. The microseconds travel separately because
        // QDateTime keeps only milliseconds.
        if (std::optional<json::DateTimeValue> serverNow = dateTimeIn(entry(map, "server_now")))
            snapshot.serverNow
                = json::DateTimeValue(serverNow->dateTime.toUTC(), serverNow->microsecond);

        // The caller's time takes precedence over the one in the map, and the clock is the last
        // resort, so the field is set on every path.
        if (fetchedAt)
            snapshot.fetchedAt = *fetchedAt;
        else if (std::optional<json::DateTimeValue> stored = dateTimeIn(entry(map, "fetched_at")))
            snapshot.fetchedAt = *stored;
        else
            snapshot.fetchedAt = json::DateTimeValue(platform::Clock::current().now());

        snapshot.utcOffsetMinutes = _asInt(entry(map, "utc_offset_minutes")).value_or(0);
        snapshot.timezone = _asString(entry(map, "timezone"));
        return snapshot;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Json SpecialGroupsSnapshot::toJson() const
{
    Json groups = Json::array();
    for (const SpecialGroupRecord &group : data)
        groups.push_back(group.toJson());
    return Json::object({
        {"branch_id", branchId},
        {"fetched_at", json::toJson(json::isoText(fetchedAt))},
        {"placement",
            Json::object({{"position", json::toJson(position)}, {"after_count", afterCount}})},
        {"timezone", json::toJson(timezone)},
        {"utc_offset_minutes", utcOffsetMinutes},
        {"server_now",
            serverNow
                ? json::toJson(json::isoText(serverNow->dateTime.toUTC(), serverNow->microsecond))
                : Json()},
        {"data", std::move(groups)},
    });
}

QList<SpecialGroupRecord> SpecialGroupsSnapshot::activeGroups() const
{
    // The clock is read once, so all groups are judged at the same moment.
    return activeGroupsAt(platform::Clock::current().now());
}

QList<SpecialGroupRecord> SpecialGroupsSnapshot::activeGroupsAt(const QDateTime &instant) const
{
    // The branch's wall-clock time, held as UTC so that its calendar fields read as local.
    const qint64 offset = std::clamp<qint64>(utcOffsetMinutes, -1'000'000'000, 1'000'000'000);
    // The clamp keeps the product with 60 within 6e10, far from overflow. With an offset of 180,
    // 21:30 UTC becomes 00:30 on the next day, and that day's date and weekday are what the
    // schedules test.
    const QDateTime branchTime = instant.toUTC().addSecs(offset * 60);
    QList<SpecialGroupRecord> active;
    for (const SpecialGroupRecord &group : data) {
        if (group.isActiveAt(branchTime))
            active.append(group);
    }
    // Stable, so groups with equal sort order and names that differ only in case keep their order
    // in `data`.
    std::stable_sort(
        active.begin(), active.end(), [](const SpecialGroupRecord &a, const SpecialGroupRecord &b) {
            // Lower numbers come first; a group that came without a readable sort order has 0 and
            // so precedes one with 1.
            if (a.sortOrder != b.sortOrder)
                return a.sortOrder < b.sortOrder;
            return json::codeUnitLess(a.name.toLower(), b.name.toLower());
        });
    return active;
}

} // namespace core
