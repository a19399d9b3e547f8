#pragma once

#include "core_package/json/json_value.h"

#include <QChar>

#include <optional>

// The rows and seat numbers of one seat screen, from the POS settings' "seat_screen_ranges".
struct SeatRange
{
    QChar rowFrom = QLatin1Char('A');
    QChar rowTo = QLatin1Char('Z');
    std::optional<qint64> maxNumber; // none: no upper limit given

    // "row_from" (default "A") and "row_to" (default "Z"), trimmed and upper-cased, must be
    // single letters A to Z with the first not after the second; otherwise, or when the value
    // is not a map, none. "max_number" counts only as a positive integer. Never raises.
    static std::optional<SeatRange> fromJson(const core::json::Json &value);

    friend bool operator==(const SeatRange &, const SeatRange &) = default;
};
