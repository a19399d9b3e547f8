/*
 * Reads a category map into the menu's record. A wrong display order or sub-category list falls
 * back to a default, so it does not cost the menu the whole category.
 */
#include "corvantakiosk/models/category.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"

#include <limits>

using namespace core::json;

namespace {

// Goes through text, so 3 and "3" both give 3. Unreadable or out-of-range values give 0, as
// narrowing would turn 4294967297 into 1.
int displayOrderOf(const Json &map)
{
    const std::optional<qint64> order = parseInteger(textFormOr(map, "display_order"));
    if (!order || *order < std::numeric_limits<int>::min()
        || *order > std::numeric_limits<int>::max())
        return 0;
    return int(*order);
}

// Elements that are not maps are skipped and the rest keep their order.
QList<SubCategoryInfo> subCategoriesOf(const Json &map)
{
    QList<SubCategoryInfo> subCategories;
    const Json *value = find(map, "sub_categories");
    if (!value || !value->is_array())
        return subCategories;
    for (const Json &element : *value) {
        if (element.is_object())
            subCategories.append(SubCategoryInfo::fromJson(element));
    }
    return subCategories;
}

} // namespace

Category Category::fromJson(const Json &map)
{
    requireMap(map, "category");
    // Called for its check alone; the value is not kept.
    optionalInteger(map, "tax_group_id");

    Category category;
    category.id = textFormOr(map, "id");
    category.name = textOr(map, "name");
    category.description = textOr(map, "description");
    category.cover = textOr(map, "cover");
    category.thumb = textOr(map, "thumb");
    // Taken as text whatever its kind, because toStoredCategory compares it with "1".
    category.status = textFormOr(map, "status");
    category.taxType = textFormOf(map, "tax_type");
    category.taxGroup = optionalMap(map, "tax_group");
    category.displayOrder = displayOrderOf(map);
    category.subCategories = subCategoriesOf(map);
    return category;
}
