#pragma once

#include "core_package/json/json_value.h"
#include "core_package/models/category.h"
#include "core_package/models/product.h"
#include "core_package/models/special_groups_snapshot.h"

#include <QByteArray>
#include <QList>

#include <optional>

// What one save of the menu to the local store changes; what is left empty stays as stored.
struct MenuSave
{
    struct BranchSettings
    {
        qint64 branchId = 0;
        core::json::Json settings;
    };
    enum class SpecialGroupsChange { keep, clear, replace };

    std::optional<QList<core::Category>> categories;
    std::optional<QList<core::Product>> products;
    // The signature of the server's replies that `products` were made from, kept beside them so
    // that a later fetch of the same replies is known unchanged before any row is made
    // (DatabaseService::storedProductsSource). With no products: the stored rows were found to
    // be made from these replies, and are left as they are.
    std::optional<QByteArray> productsSource;
    std::optional<BranchSettings> branchSettings;
    SpecialGroupsChange specialGroups = SpecialGroupsChange::keep;
    std::optional<core::SpecialGroupsSnapshot> specialGroupsSnapshot; // with `replace`
};
