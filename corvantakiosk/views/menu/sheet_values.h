#pragma once

#include "core_package/json/json_value.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// How the configuration sheets read the loosely typed values of a menu item: prices that are
// numbers or numeric texts, names that may be missing, whole numbers sent as text.
namespace corvanta::sheetvalues {

using Json = core::json::Json;

// A number, or a text that reads as one; none otherwise.
std::optional<double> number(const Json &value);
// The number under `key` of a map; `fallback` when absent or not a number.
double numberAt(const Json &map, std::string_view key, double fallback = 0.0);
// A whole number: an integer, a decimal without its fraction, or a text that reads as one.
std::optional<qint64> whole(const Json &value);
// A text as it is; a present number or flag in its text form; empty for absent or null.
QString textAt(const Json &map, std::string_view key);
// The value under `key`, or null when the map lacks it.
const Json &at(const Json &map, std::string_view key);
// A JSON value as QML reads it.
QVariantMap toVariantMap(const Json &map);
// Money text: the symbol and two decimals.
QString money(const QString &currency, double amount);

} // namespace corvanta::sheetvalues
