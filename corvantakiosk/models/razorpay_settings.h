#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// The outlet's account with the Razorpay payment gateway. Gateway credentials: never printed.
struct RazorpaySettings
{
    QString key;
    QString razorpayKey;
    QString razorpayMode;
    QString razorpayStatus;

    // Raises core::json::JsonTypeError when a value is present but not a text.
    static RazorpaySettings fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const RazorpaySettings &, const RazorpaySettings &) = default;
};
