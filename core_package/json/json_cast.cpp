/*
 * Reads typed members out of a JSON map and raises JsonTypeError when a value has the wrong kind.
 * A reader first looks the key up through find or valueOf, then passes the value to an as... cast
 * that checks its kind and converts it; the readers with a default sit on top of the optional
 * ones. Absence and wrong kind stay apart on the way: a fallback replaces an absent or null
 * member, while a value of another kind still raises, except in mapIfMap, listIfList and the
 * text-form readers. The toJson overloads go the other way.
 */
#include "core_package/json/json_cast.h"

#include "core_package/json/text_form.h"

#include <limits>
#include <string>

namespace core::json {

namespace {

QString fieldName(std::string_view field)
{
    // A string_view need not end in a zero byte, so its size is passed along.
    return QString::fromUtf8(field.data(), qsizetype(field.size()));
}

[[noreturn]] void fail(std::string_view field, const char *expected, const Json &got)
{
    throw JsonTypeError(fieldName(field), QString::fromLatin1(expected), kindName(got));
}

// Tells a missing key from a null one: with no value the error says "absent", which JsonTypeError
// words as "is required"; with a null it names the kind found.
[[noreturn]] void failAbsent(std::string_view field, const char *expected, const Json *got)
{
    throw JsonTypeError(fieldName(field), QString::fromLatin1(expected),
        got ? kindName(*got) : QStringLiteral("absent"));
}

// Returns a reference into map, so the result is valid only while map lives unchanged. A map
// argument that is no object counts as an absent key, since find gives nullptr for it.
const Json &required(const Json &map, std::string_view key, const char *expected)
{
    const Json *value = find(map, key);
    if (!value || value->is_null())
        failAbsent(key, expected, value);
    return *value;
}

} // namespace

const Json *find(const Json &map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(std::string(key));
    // Points into map itself; changing or destroying map leaves the pointer dangling.
    return it == map.end() ? nullptr : &*it;
}

const Json *valueOf(const Json &map, std::string_view key)
{
    const Json *value = find(map, key);
    return value && !value->is_null() ? value : nullptr;
}

// Only absence or null moves on to the second key. An empty text, a 0 or a value of the wrong kind
// under the first key is returned, and a later cast may then raise on it.
const Json *firstValueOf(const Json &map, std::string_view first, std::string_view second)
{
    if (const Json *value = valueOf(map, first))
        return value;
    return valueOf(map, second);
}

const Json &requireMap(const Json &value, std::string_view what)
{
    if (!value.is_object())
        fail(what, "map", value);
    return value;
}

QString asText(const Json &value, std::string_view field)
{
    if (!value.is_string())
        fail(field, "text", value);
    return textOf(value);
}

qint64 asInteger(const Json &value, std::string_view field)
{
    // This test comes before the general integer test, which also accepts unsigned values:
    // 9223372036854775808 is one more than qint64 holds, and converting it unchecked would turn it
    // negative.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        if (unsignedValue > quint64(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(fieldName(field), QStringLiteral("integer"),
                QStringLiteral("integer out of range"));
        return qint64(unsignedValue);
    }
    if (!value.is_number_integer())
        fail(field, "integer", value);
    return value.get<qint64>();
}

double asNumber(const Json &value, std::string_view field)
{
    if (!value.is_number())
        fail(field, "number", value);
    // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
    return value.get<double>();
}

double asDecimal(const Json &value, std::string_view field)
{
    // Goes by the stored kind, not the value, so an integer 2 raises although it would convert
    // exactly.
    if (!value.is_number_float())
        fail(field, "decimal", value);
    return value.get<double>();
}

bool asBool(const Json &value, std::string_view field)
{
    if (!value.is_boolean())
        fail(field, "bool", value);
    return value.get<bool>();
}

const Json &asMap(const Json &value, std::string_view field)
{
    if (!value.is_object())
        fail(field, "map", value);
    return value;
}

const Json &asList(const Json &value, std::string_view field)
{
    if (!value.is_array())
        fail(field, "list", value);
    return value;
}

QString requiredText(const Json &map, std::string_view key)
{
    return asText(required(map, key, "text"), key);
}

qint64 requiredInteger(const Json &map, std::string_view key)
{
    return asInteger(required(map, key, "integer"), key);
}

double requiredNumber(const Json &map, std::string_view key)
{
    return asNumber(required(map, key, "number"), key);
}

bool requiredBool(const Json &map, std::string_view key)
{
    return asBool(required(map, key, "bool"), key);
}

// Hands out a reference into map, unlike optionalMap, which copies.
const Json &requiredMap(const Json &map, std::string_view key)
{
    return asMap(required(map, key, "map"), key);
}

std::optional<QString> optionalText(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<QString>(asText(*value, key)) : std::nullopt;
}

std::optional<qint64> optionalInteger(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<qint64>(asInteger(*value, key)) : std::nullopt;
}

std::optional<double> optionalNumber(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<double>(asNumber(*value, key)) : std::nullopt;
}

std::optional<double> optionalDecimal(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<double>(asDecimal(*value, key)) : std::nullopt;
}

std::optional<bool> optionalBool(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<bool>(asBool(*value, key)) : std::nullopt;
}

std::optional<Json> optionalMap(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<Json>(asMap(*value, key)) : std::nullopt;
}

std::optional<Json> optionalList(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<Json>(asList(*value, key)) : std::nullopt;
}

// One element of another kind, null included, fails the whole list: [{}, 3] raises rather than
// giving the one map. The error names the key but not the position of the element.
std::optional<Json> optionalListOfMaps(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    if (!value)
        return std::nullopt;
    for (const Json &element : asList(*value, key)) {
        if (!element.is_object())
            throw JsonTypeError(fieldName(key), QStringLiteral("list of maps"),
                QStringLiteral("a list holding ") + kindName(element));
    }
    return *value;
}

QString textOr(const Json &map, std::string_view key, const QString &fallback)
{
    return optionalText(map, key).value_or(fallback);
}

// The fallback stands in for absence only: a stored 0 is returned as 0, and a text "5" raises.
qint64 integerOr(const Json &map, std::string_view key, qint64 fallback)
{
    return optionalInteger(map, key).value_or(fallback);
}

double numberOr(const Json &map, std::string_view key, double fallback)
{
    return optionalNumber(map, key).value_or(fallback);
}

bool boolOr(const Json &map, std::string_view key, bool fallback)
{
    return optionalBool(map, key).value_or(fallback);
}

Json mapOr(const Json &map, std::string_view key)
{
    // Json::object() rather than a default Json, which would be null and fail a later check for a
    // map.
    return optionalMap(map, key).value_or(Json::object());
}

Json listOr(const Json &map, std::string_view key)
{
    return optionalList(map, key).value_or(Json::array());
}

Json listOfMapsOr(const Json &map, std::string_view key)
{
    return optionalListOfMaps(map, key).value_or(Json::array());
}

// An absent key, a null and an empty list all give an empty result, so callers cannot tell them
// apart. A null inside the list raises.
QStringList textListOr(const Json &map, std::string_view key)
{
    QStringList texts;
    const Json *value = valueOf(map, key);
    if (!value)
        return texts;
    for (const Json &element : asList(*value, key)) {
        if (!element.is_string())
            throw JsonTypeError(fieldName(key), QStringLiteral("list of texts"),
                QStringLiteral("a list holding ") + kindName(element));
        texts.append(textOf(element));
    }
    return texts;
}

std::optional<Json> mapIfMap(const Json &map, std::string_view key)
{
    // Plain find is enough here: a null is no object, so it ends as none like every other kind.
    const Json *value = find(map, key);
    return value && value->is_object() ? std::optional<Json>(*value) : std::nullopt;
}

std::optional<Json> listIfList(const Json &map, std::string_view key)
{
    const Json *value = find(map, key);
    return value && value->is_array() ? std::optional<Json>(*value) : std::nullopt;
}

// Takes a value of any kind but null, so a number where a text was expected is turned into text
// instead of raising as optionalText does.
std::optional<QString> textFormOf(const Json &map, std::string_view key)
{
    const Json *value = valueOf(map, key);
    return value ? std::optional<QString>(textForm(*value)) : std::nullopt;
}

QString textFormOr(const Json &map, std::string_view key, const QString &fallback)
{
    return textFormOf(map, key).value_or(fallback);
}

// None is written as null, which the optional readers turn back into none, so a member survives
// being written and read again.
Json toJson(std::optional<qint64> value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json toJson(std::optional<double> value)
{
    // The value keeps its decimal kind even when whole, so asDecimal accepts a 2.0 written here.
    return value ? Json(*value) : Json(nullptr);
}

Json toJson(std::optional<bool> value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json toJson(const std::optional<Json> &value)
{
    return value ? *value : Json(nullptr);
}

} // namespace core::json
