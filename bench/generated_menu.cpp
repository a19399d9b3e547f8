/*
 * Builds one menu product as JSON from its index and a random engine shared across calls. The
 * index fixes ids, texts and the fields that repeat at regular intervals, while the engine decides
 * most prices and which optional parts appear. Each optional part is prepared first, stays empty
 * when its draw fails, and is then moved into the final object. Because every draw advances the
 * engine, an item also depends on those generated before it: the same menu needs the same seed and
 * the same order of calls, and an added draw shifts the values that follow.
 */
#include "generated_menu.h"

#include <string>

namespace generatedmenu {

namespace {

// The two prices are separate draws, one stored as a number and one as text, so a single option
// may carry 45 and "80.00".
Json option(std::mt19937 &random, int id, const std::string &name, int groupId)
{
    std::uniform_int_distribution<int> price(0, 120);
    return Json::object(
        {{"id", id}, {"name", name}, {"status", 5}, {"convert_price", price(random)},
            {"flat_price", std::to_string(price(random)) + ".00"}, {"modifier_group_id", groupId}});
}

// Draws from 0 to 99, so 35 succeeds for 0 to 34; 0 never succeeds and 100 always does. A number
// is drawn whatever the outcome.
bool chance(std::mt19937 &random, int percent)
{
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

// Both ends are included, and `low` must not exceed `high`.
int between(std::mt19937 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

} // namespace

Json menuItem(std::mt19937 &random, int index)
{
    const std::string id = std::to_string(100000 + index);
    const int basePrice = between(random, 40, 900);

    // Stays an empty array for a product without sizes and becomes an object keyed by group name
    // otherwise, so readers of the menu meet both shapes.
    Json variations = Json::array();
    Json attributes = Json::array();
    if (chance(random, 35)) {
        Json sizes = Json::array();
        const char *names[] = {"Regular", "Medium", "Large"};
        // A count of 2 leaves out "Large". The upper bound must not pass the three entries of
        // `names`.
        const int count = between(random, 2, 3);
        for (int v = 0; v < count; ++v) {
            // Size ids take the last digits 0 to 2 and crust ids 5 to 7: item 12 has sizes from
            // 120 and crusts from 125. The attribute id `v + 1` is the one repeated in
            // `attributes` below.
            sizes.push_back(Json::object({{"id", index * 10 + v}, {"name", names[v]},
                {"price", std::to_string(between(random, 0, 90))}, {"item_variation_id", index},
                {"item_attribute", Json::object({{"id", v + 1}, {"name", "Size"}})}}));
            attributes.push_back(Json::object({{"id", v + 1}, {"name", names[v]}, {"status", 1}}));
        }
        variations = Json::object({{"Size", std::move(sizes)}});
        // Nested in the size branch, so crusts never appear without sizes: 10 % of 35 % is about
        // 3.5 % of items.
        if (chance(random, 10)) {
            Json crusts = Json::array();
            for (const char *crust : {"Thin", "Pan", "Stuffed"})
                crusts.push_back(Json::object({{"id", index * 10 + 5 + int(crusts.size())},
                    {"name", crust}, {"price", between(random, 0, 60)}}));
            variations["Crust"] = std::move(crusts);
        }
    }

    Json extras = Json::array();
    if (chance(random, 25)) {
        // The count is drawn once and then counted down, so the highest number comes first: "Extra
        // 3" has the price "25" and the online price 27.
        for (int e = between(random, 2, 4); e > 0; --e)
            extras.push_back(
                Json::object({{"id", index * 100 + e}, {"name", "Extra " + std::to_string(e)},
                    {"convert_price", std::to_string(10 + e * 5)}, {"online_price", 12 + e * 5},
                    {"modifier_group_id", nullptr}}));
    }

    Json groups = Json::array();
    if (chance(random, 20)) {
        // Counts down to 0, so the required "Sauce" group is present whenever there are groups and
        // comes last, after the optional "Toppings". Its limit is the text "1" while the minimum
        // is a number.
        for (int g = between(random, 1, 2) - 1; g >= 0; --g) {
            // Choice ids extend the group's id by one digit: item 12's second group is 121 and its
            // choices start at 1211. More than nine choices would run into the next group's ids.
            const int groupId = index * 10 + g;
            Json modifiers = Json::array();
            for (int m = between(random, 3, 5); m > 0; --m)
                modifiers.push_back(
                    option(random, groupId * 10 + m, "Choice " + std::to_string(m), groupId));
            groups.push_back(Json::object({{"id", groupId}, {"name", g == 0 ? "Sauce" : "Toppings"},
                {"status", 5}, {"is_required", g == 0}, {"min_selections", g == 0 ? 1 : 0},
                {"max_selections", g == 0 ? "1" : "3"}, {"modifiers", std::move(modifiers)}}));
        }
    }

    Json addons = Json::array();
    if (chance(random, 15)) {
        for (int a = between(random, 1, 3); a > 0; --a)
            addons.push_back(Json::object({{"addon_item_name", "Side " + std::to_string(a)},
                {"total_convert_price", 30 + a}, {"addon_item_convert_price", "30.00"},
                {"variation_names", Json::array({"Regular"})}}));
    }

    // Drawn ahead of the object because several fields must agree: `channelPrices` fills both
    // price tables or neither, and `weighed` sets the unit name, the unit and the weight settings
    // together.
    const bool channelPrices = chance(random, 30);
    const bool weighed = chance(random, 4);
    // Braced lists are evaluated from left to right, so the draws for `item_type` and
    // `category_id` happen in the order written; swapping those two fields changes the generated
    // values.
    return Json::object({
        {"id", index % 3 == 0 ? Json(100000 + index) : Json(id)},
        {"name", "Menu item " + id},
        {"slug", "menu-item-" + id},
        {"description", "A generous plate of house favourite number " + id + ", made to order."},
        {"cover", "https://cdn.kiosk.test/items/" + id + "/cover.jpg"},
        {"preview", "https://cdn.kiosk.test/items/" + id + "/preview.jpg"},
        {"thumb", "https://cdn.kiosk.test/items/" + id + "/thumb.jpg"},
        {"flat_price", std::to_string(basePrice) + ".00"},
        {"currency_price", "₹" + std::to_string(basePrice) + ".00"},
        {"convert_price", basePrice},
        {"status", "5"},
        {"is_available", 1},
        {"item_type", chance(random, 50) ? 5 : 10},
        {"addons", std::move(addons)},
        {"extras", std::move(extras)},
        {"modifierGroups", std::move(groups)},
        {"variations", std::move(variations)},
        {"itemAttributes", std::move(attributes)},
        {"order_types", Json::array({10, 20, "5"})},
        {"short_code", "S" + std::to_string(index)},
        {"barcode", "890" + id},
        {"plu_code", id},
        {"sku", "SKU-" + id},
        {"unit_type_name", weighed ? "Weight" : "Pcs"},
        {"unit", weighed ? Json("kg") : Json(nullptr)},
        {"track_inventory", index % 4 == 0},
        {"is_low_stock", false},
        {"available_stock", index % 50},
        {"inventory_status", Json::object({{"state", "ok"}, {"quantity", index % 50}})},
        {"weight_config",
            weighed ? Json::object({{"is_weight_based", true}, {"requires_scale", true},
                {"has_fixed_variants", false}, {"variant_weights", Json::array()}})
                    : Json()},
        {"category_id", between(random, 1, 60)},
        {"item_sub_category_id", index % 7},
        {"tax_type", index % 2 ? "inclusive" : "exclusive"},
        {"tax_group",
            Json::object({{"id", 3}, {"name", "GST 5%"},
                {"taxes",
                    Json::array({Json::object({{"name", "CGST"}, {"rate", 2.5}}),
                        Json::object({{"name", "SGST"}, {"rate", 2.5}})})}})},
        {"is_combo", 0},
        {"combo_groups", Json::array()},
        {"section_prices",
            channelPrices ? Json::object({{"dine_in", basePrice + 10}, {"takeaway", basePrice}})
                          : Json()},
        {"outlet_prices",
            channelPrices ? Json::object({{"0:dine_in:0", std::to_string(basePrice + 5)}})
                          : Json()},
        {"offer", Json::array()},
        {"spice_level", index % 6},
        {"price_by_choice", index % 40 == 0 ? Json("1") : Json(nullptr)},
        {"allow_half_half", index % 30 == 0 ? 1 : 0},
    });
}

} // namespace generatedmenu
