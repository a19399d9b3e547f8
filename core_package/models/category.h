#pragma once

#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_value.h"

#include <QString>

#include <optional>

namespace core {

// A menu category as the local store keeps it. Sub-categories are not stored: its JSON form
// always carries an empty list.
struct Category
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    qint64 sortOrder = 0;
    bool isActive = false;
    core::json::DateTimeValue createdAt = now();
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;

    // The ten-entry row; "last_synced_at" is the time of writing.
    core::json::Json toDatabase() const;
    // Raises core::json::JsonTypeError or core::json::JsonFormatError when the row does not fit
    // ("created_at" is required).
    static Category fromDatabase(const core::json::Json &row);
    core::json::Json toJson() const;

    friend bool operator==(const Category &, const Category &) = default;

private:
    static core::json::DateTimeValue now();
};

} // namespace core
