#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// One tax that applies to the outlet.
struct AppliedTax
{
    QString taxName;
    double rate = 0;
    double amount = 0;

    // Raises core::json::JsonTypeError when "rate" or "amount" is present but not a number
    // (a numeric text fails) or "tax_name" is not a text.
    static AppliedTax fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const AppliedTax &, const AppliedTax &) = default;
};
