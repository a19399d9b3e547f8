#pragma once

#include "core_package/json/json_value.h"

#include <QString>

// One sub-category of a menu category. Its JSON form is also the menu's cache of
// sub-categories in the preferences store.
struct SubCategoryInfo
{
    QString id;
    QString name;
    int order = 1;

    // "id" and "name" by their text form; "order" read from its text form, 1 when absent or not
    // a whole number. Raises core::json::JsonTypeError only when the value is no map.
    static SubCategoryInfo fromJson(const core::json::Json &map);
    core::json::Json toJson() const;

    friend bool operator==(const SubCategoryInfo &, const SubCategoryInfo &) = default;
};
