#pragma once

#include "core_package/models/special_group_record.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace core {

// All special groups of one branch as the back-office sent them. The server reply and the
// stored copy are read by the same parser. Activity is judged in the branch's local time,
// taken as UTC plus `utcOffsetMinutes`; the placement, server clock and time-zone name are
// kept and written back only.
struct SpecialGroupsSnapshot
{
    qint64 branchId = 0;
    core::json::DateTimeValue fetchedAt;
    QString position = QStringLiteral("top"); // "top", "bottom" or "after"
    qint64 afterCount = 0;
    qint64 utcOffsetMinutes = 0;
    std::optional<core::json::DateTimeValue> serverNow; // UTC
    std::optional<QString> timezone;
    QList<SpecialGroupRecord> data;

    // None when the map has no branch id (and none is given) or no "data" list; never raises.
    // Unreadable groups are left out.
    static std::optional<SpecialGroupsSnapshot> tryFromJson(const core::json::Json &map,
        std::optional<qint64> branchId = std::nullopt,
        std::optional<core::json::DateTimeValue> fetchedAt = std::nullopt);
    core::json::Json toJson() const;

    // The groups active now (by the process clock), by sort order and then by name regardless
    // of case.
    QList<SpecialGroupRecord> activeGroups() const;
    // The same at a given instant.
    QList<SpecialGroupRecord> activeGroupsAt(const QDateTime &instant) const;

    friend bool operator==(const SpecialGroupsSnapshot &, const SpecialGroupsSnapshot &) = default;
};

} // namespace core
