#pragma once

#include "core_package/json/json_value.h"

#include <QString>

namespace core {

// An add-on of a stored product, kept by the local store in a row of its own.
struct ProductAddon
{
    qint64 id = 0;
    qint64 productId = 0;
    QString name;
    double price = 0.0;
    bool isAvailable = false;

    core::json::Json toDatabase() const;
    // Raises core::json::JsonTypeError when the row does not fit.
    static ProductAddon fromDatabase(const core::json::Json &row);
    core::json::Json toJson() const;

    friend bool operator==(const ProductAddon &, const ProductAddon &) = default;
};

} // namespace core
