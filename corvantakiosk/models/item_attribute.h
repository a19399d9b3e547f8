#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// A size or similar attribute of a menu product.
struct ItemAttribute
{
    QString id = QStringLiteral("null");
    QString name;
    QString status = QStringLiteral("null");

    // "id" and "status" are read by their text form; a missing key reads as "null", as the
    // server's own absent value. "name" must be text. Raises core::json::JsonTypeError.
    static ItemAttribute fromJson(const core::json::Json &map);

    friend bool operator==(const ItemAttribute &, const ItemAttribute &) = default;
};
