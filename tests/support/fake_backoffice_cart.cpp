// The cart routes of the fake back-office: the cart analysis and the coupon check, answered
// from the outlet's offer rules (offers.json):
//   {"offers": [rule...], "coupons": [coupon...]}
// A rule: {"id", "name", "type", "stackable", "auto_apply", "display_text", "user_message", and
// by type: "percentage" {"percent", "min_subtotal"}, "fixed_amount" {"amount",
// "trigger_item_ids"}, "free_item" {"trigger_item_ids", "free_item_id", "free_quantity"}}.
// A coupon: {"code", "id", "name", "type", "discount_amount", "min_subtotal", "display_text"}.
// The subtotal is the sum of the entries' "total_price"; free lines (price 0) trigger nothing.
#include "support/fake_backoffice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace kiosktest {

namespace {

using Json = FakeBackoffice::Json;

ScriptedReply reply(int status, const Json &body)
{
    return FakeBackoffice::json(status, body);
}

// Rounds to two decimals, so 33.333 becomes 33.33. Applied to the amounts that go into a reply,
// while the subtotal in CartSeen is summed unrounded.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}

std::string upper(std::string text)
{
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::string moneyText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// What the offer rules need to know of a cart. readCart fills it; triggered and analyse only read
// it. paidItems is a set, so an item on several lines counts once as a trigger.
struct CartSeen
{
    double subtotal = 0.0;
    int quantity = 0;
    std::set<long long> paidItems;
};

// Null when the body is not a cart: no "items" list, or an entry without its numbers.
std::optional<CartSeen> readCart(const Json &body)
{
    // A body that failed to parse arrives here as a discarded value, which is not an object, so it
    // is turned down like any other non-cart.
    if (!body.is_object() || !body.contains("items") || !body["items"].is_array())
        return std::nullopt;
    CartSeen cart;
    for (const Json &entry : body["items"]) {
        // One bad entry rejects the whole cart instead of being skipped, so a subtotal is never
        // worked out from part of the lines.
        if (!entry.is_object() || !entry.contains("item_id")
            || !entry["item_id"].is_number_integer() || !entry.contains("total_price")
            || !entry["total_price"].is_number() || !entry.contains("quantity")
            || !entry["quantity"].is_number_integer())
            return std::nullopt;
        // The price already covers the whole line and is not multiplied by the quantity: two
        // pieces with a total_price of 80 add 80 to the subtotal and 2 to the quantity.
        const double total = entry["total_price"].get<double>();
        cart.subtotal += total;
        cart.quantity += entry["quantity"].get<int>();
        // Free lines count towards the quantity but not as triggers, so a free item already in the
        // cart cannot set off another offer.
        if (total > 0)
            cart.paidItems.insert(entry["item_id"].get<long long>());
    }
    return cart;
}

// One paid item from the rule's list is enough. A rule without the list never triggers.
bool triggered(const Json &rule, const CartSeen &cart)
{
    for (const Json &id : rule.value("trigger_item_ids", Json::array())) {
        if (cart.paidItems.count(id.get<long long>()))
            return true;
    }
    return false;
}

std::string productName(const Json &products, long long id)
{
    for (const Json &product : products) {
        // value() returns a temporary, and binding it to a const reference keeps it alive for the
        // rest of the loop body. The id may be text or a number in the products file, so both "12"
        // and 12 match 12.
        const Json &value = product.value("id", Json());
        if ((value.is_string() && value.get<std::string>() == std::to_string(id))
            || (value.is_number_integer() && value.get<long long>() == id))
            return product.value("name", "");
    }
    return "";
}

double productPrice(const Json &products, long long id)
{
    for (const Json &product : products) {
        const Json &value = product.value("id", Json());
        if ((value.is_string() && value.get<std::string>() == std::to_string(id))
            || (value.is_number_integer() && value.get<long long>() == id)) {
            // The price is read as text, such as "120.50". A price that is not a string makes
            // value() throw, text that is not a number makes stod throw, and both count as 0.
            try {
                return std::stod(product.value("flat_price", "0"));
            } catch (...) {
                return 0.0;
            }
        }
    }
    return 0.0;
}

// Builds the offer entry shared by all rule types. The savings are rounded once for each of the
// two amount fields, which therefore agree, and a rule that does not say otherwise is stackable.
Json offerOf(const Json &rule, double savings, Json freeItems)
{
    return {{"id", rule.value("id", 0)}, {"name", rule.value("name", "")},
        {"type", rule.value("type", "")}, {"savings_amount", money(savings)},
        {"free_items", std::move(freeItems)}, {"total_benefit", money(savings)},
        {"display_text", rule.value("display_text", "")},
        {"user_message", rule.value("user_message", "")},
        {"stackable", rule.value("stackable", true)}, {"status", "eligible"},
        {"urgency_level", "normal"}};
}

// Goes through the rules in file order and turns each into an offer, a recommendation or nothing.
// Each offer is worked out against the full subtotal on its own; savings from one do not lower the
// base of the next.
Json analyse(const Json &rules, const Json &products, const CartSeen &cart)
{
    Json offers = Json::array();
    Json automatic = Json::array();
    Json recommendations = Json::array();
    Json best;
    // Starts below zero so that an offer saving 0 can still become the best one. With no offer at
    // all, best stays null in the reply.
    double bestSavings = -1.0;
    for (const Json &rule : rules.value("offers", Json::array())) {
        const std::string type = rule.value("type", "");
        std::optional<Json> offer;
        if (type == "percentage") {
            const double minimum = rule.value("min_subtotal", 0.0);
            const double percent = rule.value("percent", 0.0);
            // A subtotal equal to the minimum qualifies. With 10 percent from 500, a cart of 600
            // saves 60. A cart of 420 gets a recommendation instead: shortfall 80, and potential
            // savings of 50, worked out on the minimum rather than on the present cart.
            if (cart.subtotal >= minimum) {
                offer = offerOf(rule, cart.subtotal * percent / 100.0, Json::array());
            } else {
                const double shortfall = money(minimum - cart.subtotal);
                recommendations.push_back({{"type", "add_more"},
                    {"message",
                        "Add items worth " + moneyText(shortfall) + " more to get "
                            + rule.value("name", "")},
                    {"potential_savings", money(minimum * percent / 100.0)},
                    {"shortfall", shortfall}, {"action", "add_items"}});
            }
        } else if (type == "fixed_amount" && triggered(rule, cart)) {
            // Capped at the subtotal, so an amount of 100 on a cart of 60 saves 60 and cannot push
            // the price below zero.
            offer
                = offerOf(rule, std::min(rule.value("amount", 0.0), cart.subtotal), Json::array());
        } else if (type == "free_item" && triggered(rule, cart)) {
            // The value comes from the menu price: two free pieces at 40.00 are worth 80. An id
            // that is not on the menu still yields an offer, with an empty name and a value of 0.
            const long long freeId = rule.value("free_item_id", 0LL);
            const int quantity = rule.value("free_quantity", 1);
            const double value = money(productPrice(products, freeId) * quantity);
            offer = offerOf(rule, value,
                Json::array({{{"item_id", freeId}, {"name", productName(products, freeId)},
                    {"quantity", quantity}, {"value", value}, {"savings", value}}}));
        }
        // Reached without an offer when the rule did not trigger, its minimum was not met, or its
        // type is none of the three.
        if (!offer)
            continue;
        offers.push_back(*offer);
        if (rule.value("auto_apply", false))
            automatic.push_back(*offer);
        // Strictly greater, so of two offers with equal savings the one listed first stays the
        // best.
        if ((*offer)["savings_amount"].get<double>() > bestSavings) {
            bestSavings = (*offer)["savings_amount"].get<double>();
            best = *offer;
        }
    }
    // The summary reports the savings of the best single offer, not the sum of all offers, and 0
    // when there is none.
    const double potential = bestSavings > 0 ? bestSavings : 0.0;
    return {{"status", true}, {"message", "Cart analysed"},
        {"data",
            {{"cart_valid", true}, {"total_items", cart.quantity},
                {"subtotal", money(cart.subtotal)}, {"offers", offers},
                {"auto_apply_offers", automatic}, {"best_offer", best},
                {"recommendations", recommendations}, {"inventory_issues", Json::array()},
                {"variation_issues", Json::array()}, {"reward_opportunities", Json::array()},
                {"warnings", Json::array()},
                {"offer_summary",
                    {{"total_offers", int(offers.size())}, {"potential_savings", potential},
                        {"auto_apply_count", int(automatic.size())}}}}}};
}

ScriptedReply checkCoupon(const Json &rules, const Json &body)
{
    const auto cart = readCart(body);
    // The order of the tests matters: a cart that was read proves the body is an object, so its
    // members can be looked up after that.
    if (!cart || !body.contains("coupon_code") || !body["coupon_code"].is_string())
        return reply(422, {{"status", false}, {"message", "coupon_code and items are required"}});
    // Both codes are put in upper case, so "save10" finds "SAVE10". The first coupon with the code
    // decides, even when its minimum is not met.
    const std::string code = upper(body["coupon_code"].get<std::string>());
    for (const Json &coupon : rules.value("coupons", Json::array())) {
        if (upper(coupon.value("code", "")) != code)
            continue;
        const double minimum = coupon.value("min_subtotal", 0.0);
        // A subtotal sent in the body takes precedence over the sum of the lines. With a minimum
        // of 300 and a subtotal of 250, the reply asks for 50.00 more.
        const double subtotal = body.value("subtotal", cart->subtotal);
        if (subtotal < minimum)
            return reply(422,
                {{"status", false},
                    {"message",
                        "Add items worth " + moneyText(minimum - subtotal)
                            + " more to use this coupon"}});
        return reply(200,
            {{"status", true}, {"message", "Coupon is valid"},
                {"data",
                    {{"id", coupon.value("id", 0)}, {"name", coupon.value("name", "")},
                        {"type", coupon.value("type", "fixed_amount")},
                        {"discount_amount", coupon.value("discount_amount", 0.0)},
                        {"display_text", coupon.value("display_text", "")}}}});
    }
    return reply(404, {{"status", false}, {"message", "Invalid coupon code"}});
}

} // namespace

std::optional<ScriptedReply> FakeBackoffice::answerCart(
    const std::string &method, const std::string &path, const RecordedRequest &request)
{
    if (method != "POST" || (path != "/cart/analyze" && path != "/cart/offers/validate-coupon"))
        return std::nullopt;
    const auto rules = m_outlet.find("offers");
    // Must outlive offerRules, which refers to it when the outlet has no offers file.
    const Json noRules = {{"offers", Json::array()}, {"coupons", Json::array()}};
    const Json &offerRules = rules != m_outlet.end() ? rules->second : noRules;
    // A body that is not JSON does not throw here; it ends as a 422 from whichever check reads it.
    const Json body = Json::parse(request.body, nullptr, false);
    if (path == "/cart/offers/validate-coupon")
        return checkCoupon(offerRules, body);
    const auto cart = readCart(body);
    if (!cart)
        return reply(422, {{"status", false}, {"message", "items are required"}});
    return reply(200, analyse(offerRules, *m_products, *cart));
}

} // namespace kiosktest
