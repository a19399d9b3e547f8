#pragma once

#include "core_package/json/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace core {

// When a special group runs: a switch, a range of days, weekdays and a daily window that may
// wrap past midnight (22:00 to 02:00).
struct SpecialGroupSchedule
{
    bool isActive = true;
    std::optional<QString> startDate; // 2024-05-01, inclusive
    std::optional<QString> endDate; // inclusive
    QList<qint64> daysOfWeek; // 0 = Sunday ... 6 = Saturday; empty: every day
    std::optional<QString> startTime; // 22:00 (seconds ignored)
    std::optional<QString> endTime;

    // Never raises: unreadable values take their defaults.
    static SpecialGroupSchedule fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    // `branchTime` is read in its own calendar fields as the branch's local date and time. The
    // date range and the weekday apply to the day on which a window that wraps past midnight
    // began.
    bool isActiveAt(const QDateTime &branchTime) const;

    friend bool operator==(const SpecialGroupSchedule &, const SpecialGroupSchedule &) = default;
};

} // namespace core
