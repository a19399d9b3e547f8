/*
 * Gathers kitchen notes under one key each, whichever of several names they came in under. ensure
 * runs fill on the map itself and then on a copy of each item that is a map; fill judges values by
 * their trimmed text, so a blank note counts as missing.
 */
#include "thermal_printing/utils/kot_notes.h"

#include "thermal_printing/receipt/receipt_values.h"

namespace thermal_printing {

using Json = KotNotes::Json;

Json &KotNotes::ensure(Json &map)
{
    if (!map.is_object())
        return map;
    fill(map, "order_note", {"order_note", "customer_note", "customerNote", "order_notes"});
    fill(map, "cooking_instruction",
        {"cooking_instruction", "cooking_instructions", "cookingInstruction"});
    for (const char *listKey : {"items", "order_items"}) {
        const auto list = map.find(listKey);
        if (list == map.end() || !list->is_array())
            continue;
        Json completed = Json::array();
        for (const Json &item : *list) {
            Json copy = item;
            // An item that is no map is passed on unchanged, so the new list keeps the length and
            // order of the old one.
            if (copy.is_object()) {
                fill(copy, "instruction",
                    {"instruction", "special_instructions", "special_instruction",
                        "cooking_instruction", "cooking_instructions", "item_note", "item_notes",
                        "note"});
            }
            completed.push_back(std::move(copy));
        }
        *list = std::move(completed);
    }
    return map;
}

void KotNotes::fill(
    Json &map, const std::string &target, std::initializer_list<const char *> candidates)
{
    if (!map.is_object() || !text(receipt_values::find(map, target)).isEmpty())
        return;
    // The order is the priority: with "order_note" blank, "customer_note" holding " No salt " and
    // "order_notes" holding "Rush", the target becomes "No salt" and "Rush" is not looked at.
    for (const char *candidate : candidates) {
        const QString value = text(receipt_values::find(map, candidate));
        if (!value.isEmpty()) {
            map[target] = receipt_values::toJson(value);
            return;
        }
    }
}

QString KotNotes::text(const Json *value)
{
    return value ? receipt_values::textOf(*value).trimmed() : QString();
}

} // namespace thermal_printing
