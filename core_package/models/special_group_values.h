#pragma once

#include "core_package/json/json_value.h"

#include <QDate>
#include <QString>

#include <optional>

// The lenient value readers of the special-group records: a special-group reply (and its
// stored copy) never fails on a value of the wrong kind, it only loses that value.
namespace core::special_groups {

// None for null; otherwise the text form of the value, none when that is empty.
std::optional<QString> _asString(const core::json::Json &value);
// None for null; an integer as it is; other numbers truncated toward zero; a text trimmed and
// read as a whole number, else as a decimal truncated toward zero; anything else none.
std::optional<qint64> _asInt(const core::json::Json &value);
// The leading year-month-day (2024-05-01) of a text, or none.
std::optional<QString> _normalizeDate(const core::json::Json &value);
// Minutes since midnight of "HH:MM" (further ":SS" parts ignored), or none.
std::optional<int> _parseMinutes(const core::json::Json &value);
// The date as year (at least four digits), month and day joined by dashes.
QString _ymd(const QDate &date);

} // namespace core::special_groups
