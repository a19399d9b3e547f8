/*
 * Turns one menu item's JSON into a Product and then answers price, size, weight and cache
 * questions from that value. Both fromJson overloads end in readItem, which checks kinds, reads
 * the simple members through shared loose readers and takes the nested lists and maps through
 * Subtrees, by copy or by move. The price methods start from flatPrice and look into the channel
 * maps or the variation entries on demand. cacheExtrasJson writes a small map whose flags the
 * FromCache methods read back.
 */
#include "corvantakiosk/models/product.h"

#include "corvantakiosk/models/order_type.h"
#include "corvantakiosk/models/product_fields.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace core::json;

namespace {

// The kind is tested first because get<double> raises on a text. Both 1 and 1.0 pass; the bool
// true does not.
bool isNumberOne(const Json &value)
{
    return value.is_number() && value.get<double>() == 1.0;
}

// A number cut to its whole part, kept inside the range of qint64.
qint64 wholePart(double value)
{
    // NaN passes through clamp unchanged, and casting it to an integer is undefined, so it is
    // settled here.
    if (std::isnan(value))
        return 0;
    // Slightly below the largest qint64 (about 9.223e18), so the cast below stays defined even for
    // infinity. 3.9 gives 3 and -3.9 gives -3.
    constexpr double limit = 9.2e18;
    return qint64(std::trunc(std::clamp(value, -limit, limit)));
}

using productfields::integerOrParsed;

// The subtrees the record keeps (lists, maps) are copied out of a borrowed item, and moved out
// of one that the caller handed over, so that a large menu reply is not copied a second time.
class Subtrees
{
public:
    Subtrees(const Json &item, bool handedOver)
        : m_item(item)
        , m_handedOver(handedOver)
    { }

    const Json &item() const { return m_item; }

    // Taking leaves a moved-from value behind in a handed-over item, so a key must not be read
    // again after it was taken. The const_cast is valid only while the caller's item is itself not
    // const.
    Json take(const Json &value) const
    {
        // `value` lies inside the item, which the caller gave up when it was handed over.
        return m_handedOver ? std::move(const_cast<Json &>(value)) : value;
    }

    // Strict about kind: an absent list becomes an empty one, but a value that is not a list
    // raises under its key.
    Json listOr(std::string_view key) const
    {
        const Json *value = valueOf(m_item, key);
        return value ? take(asList(*value, key)) : Json::array();
    }

    std::optional<Json> optionalMap(std::string_view key) const
    {
        const Json *value = valueOf(m_item, key);
        return value ? std::optional<Json>(take(asMap(*value, key))) : std::nullopt;
    }

    // Lenient, unlike optionalMap: a value of another kind counts as none and does not fail the
    // item.
    std::optional<Json> mapIfMap(std::string_view key) const
    {
        const Json *value = find(m_item, key);
        return value && value->is_object() ? std::optional<Json>(take(*value)) : std::nullopt;
    }

    Json listIfList(std::string_view key) const
    {
        const Json *value = find(m_item, key);
        return value && value->is_array() ? take(*value) : Json::array();
    }

    // Brings the accepted shapes to one map of group name to list. A bare list [a, b] becomes
    // {"default": [a, b]}, and a value that is neither list nor map becomes an empty map.
    Json variations() const
    {
        const Json *value = valueOf(m_item, "variations");
        if (!value)
            return Json::object();
        if (value->is_array())
            return Json::object({{"default", take(*value)}});
        if (!value->is_object())
            return Json::object();
        // Runs for its check alone, before anything is moved: a group that is not a list raises,
        // named for instance "variations.Size". The loops over variations rely on each group being
        // a list.
        for (const auto &[group, entries] : value->items())
            asList(entries, "variations." + group);
        return take(*value);
    }

private:
    // Borrowed, so the item must outlive this object.
    const Json &m_item;
    bool m_handedOver;
};

QList<ItemAttribute> readItemAttributes(const Json &map)
{
    QList<ItemAttribute> attributes;
    const Json *value = valueOf(map, "itemAttributes");
    if (!value)
        return attributes;
    for (const Json &element : asList(*value, "itemAttributes"))
        attributes.append(ItemAttribute::fromJson(element));
    return attributes;
}

// A price entry: a number as it is, else its text read as a number, else the fallback.
double priceFrom(const Json &value, double fallback)
{
    if (value.is_number())
        return value.get<double>();
    return parseDecimal(textForm(value)).value_or(fallback);
}

// Keys that the record does not keep but whose kind it still checks.
void checkUnkeptKeys(const Json &map)
{
    optionalText(map, "slug");
    optionalText(map, "caution");
    optionalList(map, "offer");
    optionalMap(map, "inventory_status");
}

// Stands in for an absent key where a parser takes a reference. Writing a temporary Json in the
// conditional instead would copy the present value too.
const Json &nullJson()
{
    static const Json null;
    return null;
}

} // namespace

Product Product::fromJson(const Json &map)
{
    return readItem(map, false);
}

// The named parameter binds to readItem's const reference, so the flag alone tells that the item
// may be emptied.
Product Product::fromJson(Json &&map)
{
    return readItem(map, true);
}

// The map check comes first because every later lookup expects a map. When a read raises, no
// product is returned, but a handed-over item may already have lost some of its lists.
Product Product::readItem(const Json &map, bool handedOver)
{
    requireMap(map, "product");
    checkUnkeptKeys(map);
    const Subtrees subtrees(map, handedOver);

    Product product;
    // textFormOr accepts a number as well as a text, so an id of 42 is kept as "42"; textOr
    // insists on a text.
    product.id = textFormOr(map, "id");
    product.name = textOr(map, "name");
    product.description = textOr(map, "description");
    product.cover = textOr(map, "cover");
    product.preview = textOr(map, "preview");
    product.thumb = textOr(map, "thumb");
    product.flatPrice = textFormOr(map, "flat_price");
    product.currencyPrice = textOr(map, "currency_price");
    product.status = textFormOr(map, "status");
    product.isAvailable = productfields::available(valueOf(map, "is_available"));
    product.itemType = textFormOr(map, "item_type");
    product.addons = subtrees.listOr("addons");
    product.extras = subtrees.listOr("extras");
    product.modifierGroups = subtrees.listOr("modifierGroups");
    product.variations = subtrees.variations();
    product.itemAttributes = readItemAttributes(map);
    product.orderTypes = productfields::orderTypes(find(map, "order_types"));
    product.shortCode = textFormOf(map, "short_code");
    product.unitTypeName = textOr(map, "unit_type_name");
    // Stays none when the key has no value, which keeps "not told" apart from "told false".
    if (const Json *track = valueOf(map, "track_inventory"))
        product.trackInventory = _asFlag(*track);
    product.isLowStock = productfields::lowStock(valueOf(map, "is_low_stock"));
    // Unreadable stock counts as 0, whereas an unreadable item_nature below stays none.
    if (const Json *stock = valueOf(map, "available_stock"))
        product.availableStock = integerOrParsed(*stock).value_or(0);
    product.weightConfig = subtrees.optionalMap("weight_config");
    product.isOpenItemPlaceholder
        = productfields::trueOrOne(valueOf(map, "is_open_item_placeholder"));
    if (const Json *category = firstValueOf(map, "category_id", "item_category_id"))
        product.categoryId = textForm(*category);
    product.itemSubCategoryId = textFormOf(map, "item_sub_category_id");
    product.taxType = textFormOf(map, "tax_type");
    product.unit = textFormOf(map, "unit");
    product.taxGroup = subtrees.optionalMap("tax_group");
    product.isCombo = productfields::trueOrOne(valueOf(map, "is_combo"));
    // From here the combo groups and channel prices are read leniently: a wrong kind gives an
    // empty list or none, not an error.
    product.comboGroups = subtrees.listIfList("combo_groups");
    product.sectionPrices = subtrees.mapIfMap("section_prices");
    product.outletPrices = subtrees.mapIfMap("outlet_prices");
    if (const Json *nature = valueOf(map, "item_nature"))
        product.itemNature = integerOrParsed(*nature);
    product.genderCompatibility = optionalText(map, "gender_compatibility");
    product.ageGroup = optionalText(map, "age_group");
    product.brand = optionalText(map, "brand");
    product.color = optionalText(map, "color");
    const Json *spice = valueOf(map, "spice_level");
    product.spiceLevel = parseSpice(spice ? *spice : nullJson());
    const Json *choice = valueOf(map, "price_by_choice");
    product.priceByChoice = parsePriceByChoiceFlag(choice ? *choice : nullJson());
    product.allowHalfHalf = productfields::halfHalf(valueOf(map, "allow_half_half"));
    return product;
}

double Product::price() const
{
    return parseDecimal(flatPrice).value_or(0.0);
}

// An order type without a channel gets the flat price. The first channel entry found decides: if
// it cannot be read as a number, the result is the flat price and the search does not go on. With
// flat price "100", a section entry of "90" and no outlet entry, the result is 90.
double Product::getEffectivePrice(std::optional<int> orderType) const
{
    const double base = price();
    const std::optional<QString> channel = OrderType::priceChannel(orderType);
    if (!channel)
        return base;

    if (outletPrices && !outletPrices->empty()) {
        // Outlet prices use a composite key; section prices below use the bare channel name.
        const std::string key = "0:" + toUtf8(*channel) + ":0";
        if (const Json *entry = valueOf(*outletPrices, key))
            return priceFrom(*entry, base);
    }
    if (sectionPrices) {
        if (const Json *entry = valueOf(*sectionPrices, toUtf8(*channel)))
            return priceFrom(*entry, base);
    }
    return base;
}

bool Product::isCustomizable() const
{
    if (!itemAttributes.isEmpty() || !modifierGroups.empty() || !addons.empty() || !extras.empty()
        || !comboGroups.empty() || allowHalfHalf)
        return true;
    // Having groups is not enough, since a group may hold an empty list: {"default": []} leaves
    // the product plain.
    for (const auto &entries : variations) {
        if (!entries.empty())
            return true;
    }
    return false;
}

// One name for each item attribute, in their order, with duplicates kept.
QStringList Product::availableSizes() const
{
    QStringList sizes;
    for (const ItemAttribute &attribute : itemAttributes)
        sizes.append(attribute.name);
    return sizes;
}

std::optional<double> Product::getSizePrice(const QString &sizeName) const
{
    // Converted once so that names compare as JSON values: the match is exact, including case and
    // spaces, and a name that is not a text never matches.
    const Json name = toJson(sizeName);
    for (const auto &entries : variations) {
        for (const Json &entry : entries) {
            const Json *entryName = find(entry, "name");
            if (!entryName || *entryName != name)
                continue;
            const Json *entryPrice = find(entry, "price");
            // The first match ends the search even when its price is unreadable; the flat price
            // then takes its place. None is returned only when no entry has the name.
            return parseDecimal(textForm(entryPrice ? *entryPrice : nullJson())).value_or(price());
        }
    }
    return std::nullopt;
}

bool Product::isVegetarian() const
{
    return itemType == QLatin1String("5");
}

Product::Json Product::variantWeights() const
{
    if (!weightConfig)
        return Json::array();
    const Json *value = valueOf(*weightConfig, "variant_weights");
    return value ? asList(*value, "weight_config.variant_weights") : Json::array();
}

namespace {

// A missing configuration or key reads as false. `key` is what is looked up, while `field` is the
// dotted name that an error carries.
bool weightFlag(const OptionalLazyJson &config, std::string_view key, std::string_view field)
{
    if (!config)
        return false;
    const Json *value = valueOf(*config, key);
    return value && asBool(*value, field);
}

} // namespace

bool Product::hasFixedWeightVariants() const
{
    return weightFlag(weightConfig, "has_fixed_variants", "weight_config.has_fixed_variants");
}

bool Product::isWeightBased() const
{
    return weightFlag(weightConfig, "is_weight_based", "weight_config.is_weight_based");
}

bool Product::requiresScale() const
{
    return weightFlag(weightConfig, "requires_scale", "weight_config.requires_scale");
}

std::optional<Product::Json> Product::cacheExtrasJson() const
{
    // A decoded copy: the product keeps its extras as they are (as text until read).
    return cacheExtrasJson(extras.decodedCopy());
}

// A product with no extras and spice level 2 gives {"data": [], "spice_level": 2} when `data` is
// an empty list. A priceByChoice of false is not written, so it comes back from the cache as none.
std::optional<Product::Json> Product::cacheExtrasJson(Json data) const
{
    const bool choicePriced = priceByChoice.value_or(false);
    // Must run before `data` is moved into the map below, since its emptiness could not be tested
    // afterwards.
    if (data.empty() && spiceLevel == 0 && !choicePriced && !allowHalfHalf)
        return std::nullopt;
    Json cache = Json::object({{"data", std::move(data)}});
    if (spiceLevel > 0)
        cache["spice_level"] = spiceLevel;
    if (choicePriced)
        cache["price_by_choice"] = 1;
    if (allowHalfHalf)
        cache["allow_half_half"] = 1;
    return cache;
}

// Accepts the number 1 that cacheExtrasJson writes, and also true; the text "1" is not accepted
// here.
bool Product::halfHalfFromCache(const std::optional<Json> &cache)
{
    if (!cache)
        return false;
    const Json *value = valueOf(*cache, "allow_half_half");
    return value && ((value->is_boolean() && value->get<bool>()) || isNumberOne(*value));
}

std::optional<bool> Product::priceByChoiceFromCache(const std::optional<Json> &cache)
{
    if (!cache)
        return std::nullopt;
    const Json *value = find(*cache, "price_by_choice");
    // Comparing the optional with true holds only for a present true, so both a false and an
    // unreadable flag end as none.
    if (value && parsePriceByChoiceFlag(*value) == true)
        return true;
    return std::nullopt;
}

int Product::spiceFromCache(const std::optional<Json> &cache)
{
    if (!cache)
        return 0;
    const Json *value = find(*cache, "spice_level");
    return parseSpice(value ? *value : nullJson());
}

// Decimals are cut, not rounded, and the result is held within 0 to 5: 3.7 gives 3, 9 gives 5 and
// -2 gives 0. Text that is not an integer gives 0.
int Product::parseSpice(const Json &value)
{
    std::optional<qint64> level;
    if (value.is_number_float())
        level = wholePart(value.get<double>());
    else if (value.is_number())
        level = integerOrParsed(value);
    else
        level = parseInteger(value.is_null() ? QString() : textForm(value));
    return int(std::clamp<qint64>(level.value_or(0), 0, 5));
}

// Three-way result: 2 gives true, 0 gives false, " TRUE " gives true, and a text such as "yes"
// gives none, where _asFlag would say false.
std::optional<bool> Product::parsePriceByChoiceFlag(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    const QString text = textForm(value).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool Product::_asFlag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    const QString text = textForm(value).trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}
