#pragma once

#include "corvantakiosk/models/sub_category_info.h"

#include "core_package/json/json_value.h"
#include "core_package/json/lazy_json.h"

#include <QList>
#include <QString>

#include <optional>

// A menu category as the back-office sends it; the menu also builds its synthetic entries
// ("All Items", special groups) member by member.
struct Category
{
    // The id of the synthetic "All Items" entry, first in the menu's category list.
    static constexpr const char *kAllItemsId = "0";

    QString id;
    QString name;
    QString description;
    QString cover;
    QString thumb;
    QString status;
    std::optional<QString> taxType;
    core::json::OptionalLazyJson taxGroup;
    int displayOrder = 0;
    QList<SubCategoryInfo> subCategories;

    // Raises core::json::JsonTypeError when "name", "description", "cover" or "thumb" is not
    // text, "tax_group" not a map or "tax_group_id" not an integer.
    static Category fromJson(const core::json::Json &map);

    friend bool operator==(const Category &, const Category &) = default;
};
