#pragma once

#include "core_package/json/json_value.h"

#include <QString>
#include <QVariant>

namespace corvanta {

// Rounding of money amounts. Every "to 2 decimals" here is core::json::twoDecimals (the exact
// binary value rounded half away from zero) read back as a number.
struct MoneyRounding
{
    // The amount rounded by a configured rounding method:
    //   "nearest_1"     nearest whole number        "nearest_0.50"  nearest half
    //   "round_down_1"  whole number not above      "nearest_0.05"  nearest 0.05
    //   "round_up_1"    whole number not below      anything else   to 2 decimals
    static double roundForMethod(const QString &method, double amount);

    static double round(double amount); // to 2 decimals
    // amount / step rounded to a whole number (halves away from zero) times step, to 2
    // decimals; a step that is not above 0 leaves the amount (to 2 decimals).
    static double roundToNearest(double amount, double step);
    static double roundUpToNearest(double amount);
    static double roundDownToNearest(double amount);
};

// Whether a tax breakdown's amount is zero: a number as it is; anything else as text with every
// character but digits, "." and "-" dropped ("₹0.00" is zero). None and unreadable texts are
// not zero.
bool isZeroTaxAmount(const core::json::Json &value);
bool isZeroTaxAmount(const QVariant &value);

} // namespace corvanta
