#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "kioskjson/json_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace core::json {

// Every record, wire and stored form is an ordered JSON value (Json, declared with the reading
// of JSON text): integers and decimals stay apart (250.0 is written as 250.0), and maps keep
// the order in which keys were written.

// The kind of a value as records name it in their errors: "null", "bool", "integer",
// "decimal", "text", "map", "list" (and "binary", which no record uses).
QString kindName(const Json &value);

bool isInteger(const Json &value); // an integer number (not 3.0)
bool isNumber(const Json &value); // an integer or a decimal
bool isText(const Json &value);
bool isMap(const Json &value);
bool isList(const Json &value);

// Text crosses the JSON boundary here and nowhere else: JSON holds UTF-8, the domain QString.
QString toQString(const std::string &utf8);
std::string toUtf8(const QString &text);
Json toJson(const QString &text);
Json toJson(const std::optional<QString> &text); // none -> null
Json toJson(const QStringList &texts); // a list of texts

// The text of a JSON text value (the caller has checked the kind).
QString textOf(const Json &textValue);

// Decodes JSON text (readJsonText); raises JsonFormatError (without echoing the input) when it
// does not parse.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);
std::optional<Json> tryParse(const QByteArray &utf8);
std::optional<Json> tryParse(const QString &text);

// An empty map with room for this many keys, so that writing them moves no entry (a map's
// entries are kept in writing order, and growing it copies every key written so far).
Json objectWithRoom(std::size_t keys);

// Compact JSON text ({"a":1,"b":[2.0]}), keys in the value's order. Text that is not valid
// UTF-8 is replaced rather than raised.
QString dump(const Json &value);
QByteArray dumpUtf8(const Json &value);

} // namespace core::json
