#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// The business's licence numbers. Other keys of the licences map are not held.
struct LicenseInfo
{
    QString foodLicenseNumber;
    QString businessLicenseNumber;
    QString alcoholLicenseNumber;

    // Raises core::json::JsonTypeError when a value is present but not a text.
    static LicenseInfo fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const LicenseInfo &, const LicenseInfo &) = default;
};
