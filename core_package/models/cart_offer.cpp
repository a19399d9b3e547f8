/*
 * Turns a cart analysis reply into records while checking the kind of each value it looks at.
 * Small readers fetch one key from a JSON map, return a default when it is missing and throw
 * through one shared function when the kind is wrong. The fromJson methods are nested: the
 * response reads its data, which reads offers, which read free items, so a wrong kind deep inside
 * ends the whole read. Many reader calls drop their result: they are there for the check, and
 * removing one would let a malformed reply through.
 */
#include "core_package/models/cart_offer.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/json_errors.h"
#include "core_package/json/number_parse.h"

using core::json::Json;

namespace {

// Marked noreturn because the readers below use the value straight after their kind test, with no
// else branch. The exception carries the key, the expected kind and the kind that was found.
[[noreturn]] void wrongKind(std::string_view key, const char *expected, const Json &value)
{
    throw core::json::JsonTypeError(core::json::toQString(std::string(key)),
        QString::fromLatin1(expected), core::json::kindName(value));
}

const Json *present(const Json &map, std::string_view key)
{
    return core::json::valueOf(map, key);
}

// The fallback covers a missing key and nothing else: a 0 or "true" sent in place of a boolean
// throws and does not become the fallback.
bool boolOf(const Json &map, std::string_view key, bool fallback)
{
    const Json *value = present(map, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongKind(key, "bool", *value);
    return value->get<bool>();
}

// Stricter than numberOf: 3 is accepted, while 3.0 throws. A missing key reads as 0, so callers
// cannot tell it from a sent 0.
qint64 wholeOf(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return 0;
    if (!core::json::isInteger(*value))
        wrongKind(key, "integer", *value);
    return value->get<qint64>();
}

double numberOf(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return 0.0;
    if (!value->is_number())
        wrongKind(key, "number", *value);
    return value->get<double>();
}

QString textOf(const Json &map, std::string_view key, const QString &fallback = {})
{
    const Json *value = present(map, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        wrongKind(key, "text", *value);
    return core::json::textOf(*value);
}

// Returns a reference into the given map, so the result must not outlive that map. For a missing
// key it refers to a static empty object, which lets callers read nested keys without a test and
// get defaults for them.
const Json &objectOf(const Json &map, std::string_view key)
{
    static const Json empty = Json::object();
    const Json *value = present(map, key);
    if (!value)
        return empty;
    if (!value->is_object())
        wrongKind(key, "map", *value);
    return *value;
}

const Json &listOf(const Json &map, std::string_view key)
{
    // Static because a reference to it is returned; a local array would be gone by the time the
    // caller loops over it.
    static const Json empty = Json::array();
    const Json *value = present(map, key);
    if (!value)
        return empty;
    if (!value->is_array())
        wrongKind(key, "list", *value);
    return *value;
}

// Checks a value already in hand, such as a list element. The key serves the error text alone and
// is not looked up.
const Json &objectElement(const Json &element, std::string_view key)
{
    if (!element.is_object())
        wrongKind(key, "map", element);
    return element;
}

// Accepts a number or a text that parseDecimal can read, and throws for other kinds and for
// unreadable text. Nothing is returned, so callers learn just that the value is acceptable.
void numberOrNumericText(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value || value->is_number())
        return;
    if (value->is_string() && core::json::parseDecimal(core::json::textOf(*value)))
        return;
    wrongKind(key, "number", *value);
}

// Checks an offer inside the universal response without building a record. Free item quantities
// must be whole here, so 2.0 throws, although CartOfferFreeItem::fromJson takes it.
void checkOfferItem(const Json &map)
{
    wholeOf(map, "id");
    textOf(map, "name");
    textOf(map, "type");
    numberOf(map, "savings_amount");
    for (const Json &item : listOf(map, "free_items")) {
        const Json &free = objectElement(item, "free_items");
        wholeOf(free, "item_id");
        textOf(free, "name");
        wholeOf(free, "quantity");
        numberOf(free, "value");
        numberOf(free, "savings");
    }
    numberOf(map, "total_benefit");
    textOf(map, "status");
    textOf(map, "display_text");
    textOf(map, "user_message");
    textOf(map, "urgency_level");
    numberOrNumericText(map, "discount_value");
}

// Walks the nested response for its kinds and keeps nothing. Missing sections become empty
// objects, so an absent "universal_response" passes.
void checkUniversalResponse(const Json &map)
{
    const Json &status = objectOf(map, "cart_status");
    boolOf(status, "is_valid", false);
    boolOf(status, "can_proceed_to_checkout", false);
    wholeOf(status, "total_items");
    numberOf(status, "subtotal");
    textOf(status, "currency");
    // Just the list itself is checked; its elements may be of any kind.
    listOf(status, "validation_issues");
    textOf(status, "last_updated");

    const Json &automatic = objectOf(map, "automatic_offers");
    for (const Json &item : listOf(automatic, "active"))
        checkOfferItem(objectElement(item, "active"));
    numberOf(automatic, "total_savings");
    if (const Json *primary = present(automatic, "primary_offer"))
        checkOfferItem(objectElement(*primary, "primary_offer"));
    wholeOf(automatic, "count");

    const Json &display = objectOf(map, "display");
    boolOf(display, "show_savings_banner", false);
    boolOf(display, "show_offer_suggestions", false);
    boolOf(display, "show_coupon_input", false);
    numberOf(display, "total_potential_savings");
    textOf(display, "primary_message");
    textOf(display, "secondary_message");
    textOf(display, "savings_summary");
}

// Keeps the order of the list and gives an empty list for a missing key. One element that is not
// an object throws, so a partial list is never returned.
QList<CartOffer> offersIn(const Json &map, std::string_view key)
{
    QList<CartOffer> offers;
    for (const Json &item : listOf(map, key))
        offers.append(CartOffer::fromJson(objectElement(item, key)));
    return offers;
}

// Compares whole names, ignoring case: "BOGO" matches "bogo", but "bogo_plus" does not.
bool isOneOf(const QString &type, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

CartOfferFreeItem CartOfferFreeItem::fromJson(const Json &map)
{
    CartOfferFreeItem item;
    item.itemId = wholeOf(map, "item_id");
    item.name = textOf(map, "name");
    // Read as a number and then cut, so 2.9 gives 2. Using wholeOf here would refuse replies that
    // send 2.0.
    item.quantity = int(numberOf(map, "quantity"));
    numberOf(map, "value");
    numberOf(map, "savings");
    return item;
}

CartOffer CartOffer::fromJson(const Json &map)
{
    objectElement(map, "offer");
    CartOffer offer;
    offer.id = wholeOf(map, "id");
    offer.name = textOf(map, "name");
    offer.type = textOf(map, "type");
    offer.savingsAmount = numberOf(map, "savings_amount");
    for (const Json &item : listOf(map, "free_items"))
        offer.freeItems.append(CartOfferFreeItem::fromJson(objectElement(item, "free_items")));
    offer.totalBenefit = numberOf(map, "total_benefit");
    offer.displayText = textOf(map, "display_text");
    offer.userMessage = textOf(map, "user_message");
    // A missing "stackable" means true, the same default as in the record.
    offer.stackable = boolOf(map, "stackable", true);
    textOf(map, "status");
    textOf(map, "urgency_level");
    numberOrNumericText(map, "discount_value");
    return offer;
}

bool CartOffer::isDiscountOffer() const
{
    return isOneOf(type,
        {"percentage", "fixed_amount", "minimum_order", "first_order", "category_discount",
            "tiered", "combo"});
}

// "combo" is also in the list of isDiscountOffer, so the two answers are not exclusive: a combo
// offer is both. An unknown type is neither.
bool CartOffer::givesFreeItems() const
{
    return isOneOf(type, {"bogo", "buy_x_get_y", "free_item", "combo"});
}

Recommendation Recommendation::fromJson(const Json &map)
{
    Recommendation recommendation;
    recommendation.type = textOf(map, "type");
    recommendation.message = textOf(map, "message");
    recommendation.potentialSavings = numberOf(map, "potential_savings");
    numberOf(map, "shortfall");
    textOf(map, "action");
    return recommendation;
}

CartAnalysisData CartAnalysisData::fromJson(const Json &map)
{
    CartAnalysisData data;
    data.offers = offersIn(map, "offers");
    data.autoApplyOffers = offersIn(map, "auto_apply_offers");
    // Tested with present because an empty object differs from a missing one: {} gives an offer
    // full of defaults, while a missing key leaves bestOffer unset.
    if (const Json *best = present(map, "best_offer"))
        data.bestOffer = CartOffer::fromJson(objectElement(*best, "best_offer"));
    for (const Json &item : listOf(map, "recommendations"))
        data.recommendations.append(
            Recommendation::fromJson(objectElement(item, "recommendations")));
    boolOf(map, "cart_valid", false);
    wholeOf(map, "total_items");
    numberOf(map, "subtotal");
    for (const char *key :
        {"inventory_issues", "variation_issues", "reward_opportunities", "warnings"})
        listOf(map, key);
    const Json &summary = objectOf(map, "offer_summary");
    wholeOf(summary, "total_offers");
    numberOf(summary, "potential_savings");
    wholeOf(summary, "auto_apply_count");
    checkUniversalResponse(objectOf(map, "universal_response"));
    return data;
}

CartAnalysisResponse CartAnalysisResponse::fromJson(const Json &reply)
{
    objectElement(reply, "reply");
    CartAnalysisResponse response;
    response.status = boolOf(reply, "status", false);
    textOf(reply, "message");
    // Without "data" this reads an empty object, giving empty lists and no best offer instead of
    // an error.
    response.data = CartAnalysisData::fromJson(objectOf(reply, "data"));
    return response;
}
