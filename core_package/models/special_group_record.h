#pragma once

#include "core_package/models/special_group_schedule.h"

#include "core_package/json/json_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace core {

// One special group of the menu (a dish of the day, a happy-hour selection) with its products
// in the menu API's product form and its schedule.
struct SpecialGroupRecord
{
    QString id; // never empty
    QString name;
    std::optional<QString> description;
    std::optional<QString> image;
    qint64 sortOrder = 0;
    QList<core::json::Json> items; // product maps, kept as they came
    std::optional<SpecialGroupSchedule> schedule; // none: always active

    // None when the value is no map or has no id; never raises.
    static std::optional<SpecialGroupRecord> tryFromJson(const core::json::Json &value);
    core::json::Json toJson() const;

    bool isActiveAt(const QDateTime &branchTime) const;

    friend bool operator==(const SpecialGroupRecord &, const SpecialGroupRecord &) = default;
};

} // namespace core
