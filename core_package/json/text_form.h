#pragma once

#include "core_package/json/json_value.h"

#include <QString>

namespace core::json {

// The text form of a value, as records show a value that may arrive as a number or a text:
// 12 -> "12", 12.5 -> "12.5", 120.0 -> "120.0", true -> "true", null -> "null", a text as
// itself, a list as "[1, a]" and a map as "{k: v}".
QString textForm(const Json &value);

// The shortest text that reads back as the same double, always with a decimal point or an
// exponent: 120.0 -> "120.0", 0.1 -> "0.1", 1e21 -> "1e+21", 1e-7 -> "1e-7", NaN, Infinity.
QString decimalText(double value);

// Fixed-point text with `digits` decimals (0 to 20), rounding the exact binary value half away
// from zero: 0.125 -> "0.13", 2.675 -> "2.67" (its binary value lies below 2.675),
// 1.005 -> "1.00", -0.125 -> "-0.13". Magnitudes of 1e21 and more are given as decimalText.
QString fixedText(double value, int digits);

// Money and two-decimal prices: fixedText(value, 2).
QString twoDecimals(double value);

} // namespace core::json
