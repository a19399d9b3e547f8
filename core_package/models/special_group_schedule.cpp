/*
 * Reads a schedule from JSON, writes it back, and decides whether a given local time falls inside
 * it. The decision goes from the switch to the daily window and then to the dates and weekdays.
 * That order matters, because the window may move the day being tested back by one. Dates are
 * normalized while reading, but times stay as text until they are tested.
 */
#include "core_package/models/special_group_schedule.h"

#include "core_package/models/special_group_values.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/text_form.h"
#include "core_package/json/text_order.h"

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

bool readIsActive(const Json &value)
{
    // A missing switch means on. A text must be "1" or "true" in any case, so "TRUE" is on and
    // "yes" is off.
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return value.get<bool>();
    const QString text = json::textForm(value);
    return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
}

} // namespace

SpecialGroupSchedule SpecialGroupSchedule::fromJson(const Json &map)
{
    SpecialGroupSchedule schedule;
    const Json &days = entry(map, "days_of_week");
    if (days.is_array()) {
        for (const Json &day : days) {
            if (const std::optional<qint64> number = _asInt(day))
                schedule.daysOfWeek.append(*number);
        }
    }
    schedule.isActive = readIsActive(entry(map, "is_active"));
    schedule.startDate = _normalizeDate(entry(map, "start_date"));
    schedule.endDate = _normalizeDate(entry(map, "end_date"));
    schedule.startTime = _asString(entry(map, "start_time"));
    schedule.endTime = _asString(entry(map, "end_time"));
    return schedule;
}

Json SpecialGroupSchedule::toJson() const
{
    Json days = Json::array();
    for (const qint64 day : daysOfWeek)
        days.push_back(day);
    return Json::object({
        {"is_active", isActive},
        {"start_date", json::toJson(startDate)},
        {"end_date", json::toJson(endDate)},
        {"days_of_week", std::move(days)},
        {"start_time", json::toJson(startTime)},
        {"end_time", json::toJson(endTime)},
    });
}

bool SpecialGroupSchedule::isActiveAt(const QDateTime &branchTime) const
{
    if (!isActive)
        return false;

    // -1 stands for a time that is absent or unreadable.
    const int start = startTime ? _parseMinutes(json::toJson(*startTime)).value_or(-1) : -1;
    const int end = endTime ? _parseMinutes(json::toJson(*endTime)).value_or(-1) : -1;
    const QTime time = branchTime.time();
    const int now = time.hour() * 60 + time.minute();
    QDate day = branchTime.date();

    // The window counts only when both times are readable and differ; 10:00 to 10:00 restricts
    // nothing.
    if (start >= 0 && end >= 0 && start != end) {
        if (start < end) {
            // The end is exclusive: 09:00 to 11:00 is 540 to 660, so 11:00 is already outside.
            if (now < start || now >= end)
                return false;
        } else if (now < end) {
            day = day.addDays(-1); // the evening window began yesterday
        } else if (now < start) {
            return false;
        }
    }

    // With 22:00 to 02:00 (1320 to 120), 01:30 on 2 May is minute 90, so `day` is 1 May and an end
    // date of 2024-05-01 still admits it. Both sides are zero-padded year-month-day, so text order
    // is date order.
    const QString date = _ymd(day);
    if (startDate && json::compareCodeUnits(date, *startDate) < 0)
        return false;
    if (endDate && json::compareCodeUnits(date, *endDate) > 0)
        return false;
    if (daysOfWeek.isEmpty())
        return true;
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the other days
    // unchanged.
    return daysOfWeek.contains(qint64(day.dayOfWeek() % 7));
}

} // namespace core
