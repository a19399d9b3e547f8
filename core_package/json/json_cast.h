#pragma once

#include "core_package/json/json_errors.h"
#include "core_package/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace core::json {

// Reading records: lenient about absence, strict about kind. An absent key (or, for optional
// members, a null) takes the member's default; a value of another kind raises JsonTypeError
// naming the key, the kind expected and the kind found.
//
// Kinds: a text is a JSON string; an integer is an integer number (3.0 is not one); a number
// is an integer or a decimal; a decimal (strict) is a number written with a fraction or
// exponent; a map is an object; a list is an array.

// ---- Finding values ----------------------------------------------------------------------
// The value under `key`, null included; nullptr when the key is absent or `map` is no map.
const Json *find(const Json &map, std::string_view key);
// The value under `key` when it is present and not null; nullptr otherwise.
const Json *valueOf(const Json &map, std::string_view key);
// For members read from two keys: the first key that holds a value (present and not null).
const Json *firstValueOf(const Json &map, std::string_view first, std::string_view second);
// A record's input must be a map; raises JsonTypeError naming `what` otherwise.
const Json &requireMap(const Json &value, std::string_view what);

// ---- Casting one value -----------------------------------------------------------------------
QString asText(const Json &value, std::string_view field);
qint64 asInteger(const Json &value, std::string_view field);
double asNumber(const Json &value, std::string_view field);
double asDecimal(const Json &value, std::string_view field); // strict: 2 fails, 2.0 passes
bool asBool(const Json &value, std::string_view field);
const Json &asMap(const Json &value, std::string_view field);
const Json &asList(const Json &value, std::string_view field);

// ---- Required members: absent or null raises ------------------------------------------------
QString requiredText(const Json &map, std::string_view key);
qint64 requiredInteger(const Json &map, std::string_view key);
double requiredNumber(const Json &map, std::string_view key);
bool requiredBool(const Json &map, std::string_view key);
const Json &requiredMap(const Json &map, std::string_view key);

// ---- Optional members: absent or null gives none --------------------------------------------
std::optional<QString> optionalText(const Json &map, std::string_view key);
std::optional<qint64> optionalInteger(const Json &map, std::string_view key);
std::optional<double> optionalNumber(const Json &map, std::string_view key);
std::optional<double> optionalDecimal(const Json &map, std::string_view key);
std::optional<bool> optionalBool(const Json &map, std::string_view key);
std::optional<Json> optionalMap(const Json &map, std::string_view key);
std::optional<Json> optionalList(const Json &map, std::string_view key);
std::optional<Json> optionalListOfMaps(const Json &map, std::string_view key);

// ---- Members with a default: absent or null gives the default -------------------------------
QString textOr(const Json &map, std::string_view key, const QString &fallback = {});
qint64 integerOr(const Json &map, std::string_view key, qint64 fallback);
double numberOr(const Json &map, std::string_view key, double fallback);
bool boolOr(const Json &map, std::string_view key, bool fallback);
Json mapOr(const Json &map, std::string_view key); // default: empty map
Json listOr(const Json &map, std::string_view key); // default: empty list
Json listOfMapsOr(const Json &map, std::string_view key); // every element must be a map
QStringList textListOr(const Json &map, std::string_view key); // every element must be a text

// ---- Lenient readers: never raise ----------------------------------------------------------
// A copy when the value is a map (a list), else none.
std::optional<Json> mapIfMap(const Json &map, std::string_view key);
std::optional<Json> listIfList(const Json &map, std::string_view key);
// The text form (text_form.h) of a present, non-null value; else none / the fallback.
std::optional<QString> textFormOf(const Json &map, std::string_view key);
QString textFormOr(const Json &map, std::string_view key, const QString &fallback = {});

// ---- Writing --------------------------------------------------------------------------------
Json toJson(std::optional<qint64> value); // none -> null
Json toJson(std::optional<double> value); // none -> null
Json toJson(std::optional<bool> value); // none -> null
Json toJson(const std::optional<Json> &value); // none -> null

} // namespace core::json
