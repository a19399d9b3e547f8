/*
 * Reads one product attribute from its JSON map, tolerating a missing id or status.
 */
#include "corvantakiosk/models/item_attribute.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/text_form.h"

using namespace core::json;

namespace {

// Only a missing key gets the literal here; a value that is present goes through textForm whatever
// its kind.
QString textFormOrNullText(const Json &map, std::string_view key)
{
    const Json *value = find(map, key);
    return value ? textForm(*value) : QStringLiteral("null");
}

} // namespace

ItemAttribute ItemAttribute::fromJson(const Json &map)
{
    requireMap(map, "itemAttributes");
    ItemAttribute attribute;
    attribute.id = textFormOrNullText(map, "id");
    attribute.name = textOr(map, "name");
    attribute.status = textFormOrNullText(map, "status");
    return attribute;
}
