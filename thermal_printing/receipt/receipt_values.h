#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// How printing reads the plain values of templates, data maps and order records: their text
// form, numbers read from text, and amounts written with two decimals. Templates and data maps
// are JSON; printed text is QString (lengths and cuts by UTF-16 code unit).
namespace thermal_printing::receipt_values {

using Json = nlohmann::ordered_json;

// The value under `key` of a map, or nullptr when the map is not a map, has no such key, or
// holds null there: printing treats a null value exactly as a missing one.
const Json *find(const Json &map, const std::string &key);

// The text form of a value: a text as it is, 12 as "12", 12.5 as "12.5", 120.0 as "120.0",
// true as "true", lists and maps as their JSON text; null gives the empty text.
QString textOf(const Json &value);
// The text form of the value under `key`, or `fallback` when it is missing or null.
QString textAt(const Json &map, const std::string &key, const QString &fallback = {});

// Reads a whole text as a number: blanks around it, an optional sign, digits with an optional
// fraction and exponent ("12", "-0.5", ".5", "5.", "1e3"), or "Infinity" and "NaN" (the JSON
// value layer's number grammar).
std::optional<double> readNumber(const QString &text);
// Reads a whole text as an integer: blanks around it, an optional sign and digits.
std::optional<qint64> readInteger(const QString &text);
// The value read as a number from its text form; null and unreadable texts give nothing.
std::optional<double> numberOf(const Json &value);
// An integer: a JSON integer as it is, or a text holding one.
std::optional<qint64> integerOrIntegerText(const Json &value);

// `text` with every character that is not a digit and not among `keep` deleted.
QString keepDigitsAnd(const QString &text, const QString &keep);

// The number with exactly two (or `digits`) decimals, rounded half away from zero on its exact
// binary value.
QString twoDecimals(double value);
QString fixedDecimals(double value, int digits);
// Whole numbers without decimals (5 and 5.0 give "5"), others in their shortest decimal form.
QString shortestNumber(double value);

// A text value for a template or output map.
Json toJson(const QString &text);

} // namespace thermal_printing::receipt_values
