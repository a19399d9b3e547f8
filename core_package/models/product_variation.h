#pragma once

#include "core_package/json/json_value.h"

#include <QString>

namespace core {

// A size or option of a stored product, kept by the local store in a row of its own.
struct ProductVariation
{
    qint64 id = 0;
    qint64 productId = 0;
    QString name;
    double priceModifier = 0.0;
    bool isDefault = false;

    core::json::Json toDatabase() const;
    // Raises core::json::JsonTypeError when the row does not fit.
    static ProductVariation fromDatabase(const core::json::Json &row);
    core::json::Json toJson() const;

    friend bool operator==(const ProductVariation &, const ProductVariation &) = default;
};

} // namespace core
