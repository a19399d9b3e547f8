#pragma once

#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_value.h"

#include <QString>

// The kiosk device as the back-office records it.
struct DeviceInfo
{
    QString type;
    qint64 branchId = 0;
    core::json::DateTimeValue updatedAt;
    core::json::DateTimeValue createdAt;
    qint64 id = 0;

    // Raises core::json::JsonTypeError on a missing or mistyped member and
    // core::json::JsonFormatError when a date text is not ISO 8601.
    static DeviceInfo fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;
};
