#pragma once

#include "core_package/json/json_value.h"

#include <QList>

#include <optional>

// How a product reads its loosely typed members, shared by the record's fromJson and the reply
// reader so that both give the same values. `value` is the member's value, nullptr when the
// key is absent or its value null.
namespace productfields {

using core::json::Json;

// "is_available": true or 1; absent reads as true.
bool available(const Json *value);
// true or the number 1; anything else (absence included) is false.
bool trueOrOne(const Json *value);
// "is_low_stock": a bool as it is, else its text form reading "true" in any case.
bool lowStock(const Json *value);
// "allow_half_half": true, 1 or "1".
bool halfHalf(const Json *value);
// An integer as it is, else its text form read as an integer.
std::optional<qint64> integerOrParsed(const Json &value);
// "order_types": the positive codes of a list; anything else gives none.
QList<int> orderTypes(const Json *value);

} // namespace productfields
