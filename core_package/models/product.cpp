/*
 * Converts a menu item between its record, its database row and its JSON form. The helpers at the
 * top fix how flags, missing values, maps and order types look in each form, and the three large
 * methods apply them key by key. The row writer and reader must agree on key names and encodings,
 * so a change to one usually needs the same change in the other. The JSON form has its own names
 * and is not read back here. Reading is strict for the main columns but lenient for order types,
 * tax group and price maps, where unusable content becomes none or, for a single order type, 0.
 */
#include "core_package/models/product.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"

#include "platform/clock/clock.h"

#include <QDebug>

namespace core {

using json::Json;

namespace {

Json flag(bool value)
{
    return value ? 1 : 0;
}

// Keeps three states apart: none becomes null, false becomes 0 and true becomes 1. Storing none as
// 0 would make an unknown stock flag read back as false.
Json optionalFlag(const std::optional<bool> &value)
{
    return value ? flag(*value) : Json();
}

Json textOrNull(const std::optional<QString> &text)
{
    return json::toJson(text);
}

// Stores the map as JSON text, unlike the choice maps, which toDatabase writes as maps. The
// matching readers are storedMapText and taxGroupFrom, which decode the text again.
Json jsonTextOrNull(const json::OptionalLazyJson &map)
{
    return map ? json::toJson(json::dump(*map)) : Json();
}

// Unwraps the "data" entry of a stored map: {"data": [1, 2]} gives [1, 2]. A missing map and a map
// without "data" both give null, so the wrapper never shows in the JSON form.
Json dataEntry(const json::OptionalLazyJson &map)
{
    if (!map)
        return Json();
    const Json *data = json::find(*map, "data");
    return data ? *data : Json();
}

// None becomes null while an empty list stays [], so a reader can tell "not given" from "given but
// empty".
Json integerList(const std::optional<QList<qint64>> &values)
{
    if (!values)
        return Json();
    Json list = Json::array();
    for (const qint64 value : *values)
        list.push_back(value);
    return list;
}

// Works for a record type with a const toJson method, here variations and add-ons. As in
// integerList, none is null and an empty list is [].
template<typename Record>
Json jsonForms(const std::optional<QList<Record>> &records)
{
    if (!records)
        return Json();
    Json list = Json::array();
    for (const Record &record : *records)
        list.push_back(record.toJson());
    return list;
}

// The stored flags are integers; only 1 counts as true, and a missing flag is false.
bool storedFlag(const Json &row, std::string_view key)
{
    // An empty optional never equals 1, so a missing flag needs no test of its own.
    return json::optionalInteger(row, key) == 1;
}

std::optional<bool> storedOptionalFlag(const Json &row, std::string_view key)
{
    const std::optional<qint64> value = json::optionalInteger(row, key);
    // Missing stays none; a present value is true for 1 and false for others, so 0 and 2 both read
    // as false.
    return value ? std::optional<bool>(*value == 1) : std::nullopt;
}

// Missing text gives none, but present text that is not a valid date-time throws. The key is
// passed on to name the column in the error.
std::optional<json::DateTimeValue> storedDateTime(const Json &row, std::string_view key)
{
    const std::optional<QString> text = json::optionalText(row, key);
    if (!text)
        return std::nullopt;
    // The length is passed along because a string_view need not end in a null character.
    return json::parseIsoDateTimeOrThrow(*text, QString::fromLatin1(key.data(), key.size()));
}

// Whole numbers written in decimal digits only: "0x10" is no order type.
qint64 decimalInteger(const QString &text)
{
    // Tested before parsing so that a hexadecimal text never reaches the parser. An x anywhere in
    // the text, in either case, gives 0.
    if (text.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return 0;
    return json::parseInteger(text).value_or(0);
}

// A missing or non-list value gives none. Within a list no element is dropped: one that cannot be
// read becomes 0, so [1, "0x10"] gives [1, 0] and the count stays the same.
std::optional<QList<qint64>> storedOrderTypes(const Json &row)
{
    const Json *value = json::find(row, "order_types");
    if (!value || !value->is_array())
        return std::nullopt;
    QList<qint64> codes;
    for (const Json &element : *value) {
        if (element.is_number_integer())
            codes.append(element.get<qint64>());
        else
            codes.append(decimalInteger(json::textForm(element)));
    }
    return codes;
}

// A map kept as JSON text (or, in older rows, as a map). Never fails the read.
std::optional<Json> storedMapText(const Json &row, std::string_view key)
{
    const Json *value = json::valueOf(row, key);
    if (!value)
        return std::nullopt;
    if (value->is_object())
        return *value;
    if (!value->is_string())
        return std::nullopt;
    std::optional<Json> decoded = json::tryParse(json::textOf(*value));
    // Parsing alone is not enough: the text "[1]" is valid JSON but no map, and callers count on
    // getting a map.
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    return decoded;
}

// As storedMapText, but a text that does not decode is reported on the console.
std::optional<Json> taxGroupFrom(const Json &row, std::string_view key, qint64 productId)
{
    const Json *value = json::valueOf(row, key);
    if (!value)
        return std::nullopt;
    if (value->is_object())
        return *value;
    if (!value->is_string())
        return std::nullopt;
    std::optional<Json> decoded = json::tryParse(json::textOf(*value));
    // Text that fails to parse and text that holds something other than a map are reported alike.
    // Missing values and other kinds return none without a message.
    if (!decoded || !decoded->is_object()) {
        qDebug().noquote() << QStringLiteral("Stored product %1: %2 is not a JSON map")
                                  .arg(productId)
                                  .arg(QString::fromLatin1(key.data(), key.size()));
        return std::nullopt;
    }
    return decoded;
}

// A map whose keys are distinct by construction, filled in order: the entries are moved in,
// where an initializer list would copy every value once more.
class MapBuilder
{
public:
    // The size should match the number of add calls, so the storage is reserved once. A wrong
    // number would cost time or memory but not change the result.
    explicit MapBuilder(std::size_t size) { entries().reserve(size); }

    MapBuilder &add(const char *key, Json value)
    {
        // Appends without looking for an equal key, so adding the same key twice would leave two
        // entries in the map.
        entries().emplace_back(key, std::move(value));
        return *this;
    }

    // Moves the map out and returns it by value, so it outlives the temporary builder. Call it
    // once, as the last step of the chain.
    Json take() { return std::move(m_map); }

private:
    // The map starts as an object, which this typed access requires; on a null value it would
    // throw.
    Json::object_t &entries() { return m_map.get_ref<Json::object_t &>(); }

    Json m_map = Json::object();
};

} // namespace

json::DateTimeValue Product::now()
{
    return json::DateTimeValue(platform::Clock::current().now());
}

// Flags are written as 1 and 0, and missing optional values as null rather than left out, so each
// row has the same keys in the same order. Variations and add-ons held as records are not written;
// the keys "variations_json" and "addons_json" come from separate fields.
Json Product::toDatabase() const
{
    // Raise this number along with the calls when a column is added, and read the new column in
    // fromDatabase, or its value is lost on the next load.
    return MapBuilder(48)
        .add("id", id)
        .add("category_id", categoryId)
        .add("name", json::toJson(name))
        .add("description", textOrNull(description))
        .add("base_price", basePrice)
        .add("image_url", textOrNull(imageUrl))
        .add("is_available", flag(isAvailable))
        .add("is_veg", flag(isVeg))
        .add("is_weight_based", flag(isWeightBased))
        .add("unit_type", unitType)
        .add("default_weight", json::toJson(defaultWeight))
        .add("weight_unit", textOrNull(weightUnit))
        .add("sort_order", sortOrder)
        .add("is_open_item_placeholder", flag(isOpenItemPlaceholder))
        .add("kitchen_id", json::toJson(kitchenId))
        .add("kitchen_name", textOrNull(kitchenName))
        .add("barcode", textOrNull(barcode))
        .add("hsn_sac_code", textOrNull(hsnSacCode))
        .add("short_code", textOrNull(shortCode))
        .add("plu_code", textOrNull(pluCode))
        .add("sku", textOrNull(sku))
        .add("last_synced_at", json::toJson(json::isoText(now())))
        .add("created_at", json::toJson(json::isoText(createdAt)))
        .add("item_nature", json::toJson(itemNature))
        .add("gender_compatibility", textOrNull(genderCompatibility))
        .add("age_group", textOrNull(ageGroup))
        .add("brand", textOrNull(brand))
        .add("color", textOrNull(color))
        .add("track_inventory", optionalFlag(trackInventory))
        .add("available_stock", json::toJson(availableStock))
        .add("is_low_stock", optionalFlag(isLowStock))
        .add("service_duration", json::toJson(serviceDuration))
        .add("item_sub_category_id", json::toJson(itemSubCategoryId))
        .add("caution", textOrNull(caution))
        .add("order_types", integerList(orderTypes))
        .add("extras_json", json::toJson(extrasJson.toOptional()))
        .add("modifier_groups_json", json::toJson(modifierGroupsJson.toOptional()))
        .add("item_attributes_json", json::toJson(itemAttributesJson.toOptional()))
        .add("variations_json", json::toJson(variationsJson.toOptional()))
        .add("addons_json", json::toJson(addonsJson.toOptional()))
        .add("tax_type", textOrNull(taxType))
        .add("tax_group_json", jsonTextOrNull(taxGroup))
        .add("online_price", json::toJson(onlinePrice))
        .add("section_prices_json", jsonTextOrNull(sectionPrices))
        .add("outlet_prices_json", jsonTextOrNull(outletPrices))
        .add("is_combo", flag(isCombo))
        .add("combo_groups_json", json::toJson(comboGroupsJson.toOptional()))
        .add("combo_components_json", json::toJson(comboComponentsJson.toOptional()))
        .take();
}

// Starts from a record with defaults and fills it column by column. A required value that is
// missing throws, and the unfinished record is dropped.
Product Product::fromDatabase(const Json &row)
{
    json::requireMap(row, "products row");
    Product product;
    product.id = json::requiredInteger(row, "id");
    product.categoryId = json::requiredInteger(row, "category_id");
    product.name = json::requiredText(row, "name");
    product.description = json::optionalText(row, "description");
    product.basePrice = json::requiredNumber(row, "base_price");
    product.imageUrl = json::optionalText(row, "image_url");
    product.isAvailable = storedFlag(row, "is_available");
    product.isVeg = storedFlag(row, "is_veg");
    product.isWeightBased = storedFlag(row, "is_weight_based");
    // The fallbacks, 1 here and 0 for the sort order, repeat the defaults of the record; keep them
    // equal so that a sparse row and a fresh record agree.
    product.unitType = json::integerOr(row, "unit_type", 1);
    product.defaultWeight = json::optionalNumber(row, "default_weight");
    product.weightUnit = json::optionalText(row, "weight_unit");
    product.sortOrder = json::integerOr(row, "sort_order", 0);
    product.lastSyncedAt = storedDateTime(row, "last_synced_at");
    // A missing creation time becomes the current time, so reading such a row twice can give
    // unequal products. Text that is present but malformed still throws.
    product.createdAt = storedDateTime(row, "created_at").value_or(now());
    product.isOpenItemPlaceholder = storedFlag(row, "is_open_item_placeholder");
    // The choice maps are handed over as stored, while the tax group and price maps below are
    // decoded during this read.
    product.extrasJson = json::optionalMap(row, "extras_json");
    product.modifierGroupsJson = json::optionalMap(row, "modifier_groups_json");
    product.itemAttributesJson = json::optionalMap(row, "item_attributes_json");
    product.variationsJson = json::optionalMap(row, "variations_json");
    product.addonsJson = json::optionalMap(row, "addons_json");
    product.kitchenId = json::optionalInteger(row, "kitchen_id");
    product.kitchenName = json::optionalText(row, "kitchen_name");
    product.barcode = json::optionalText(row, "barcode");
    product.hsnSacCode = json::optionalText(row, "hsn_sac_code");
    product.shortCode = json::optionalText(row, "short_code");
    product.pluCode = json::optionalText(row, "plu_code");
    product.sku = json::optionalText(row, "sku");
    product.taxType = json::optionalText(row, "tax_type");
    // Needs product.id to be set already, since the id appears in the console message.
    product.taxGroup = taxGroupFrom(row, "tax_group_json", product.id);
    // Falls back to "tax_group" when the first key is missing or unusable. Text that cannot be
    // decoded under the first key is thus reported even if the second one supplies the map.
    if (!product.taxGroup)
        product.taxGroup = taxGroupFrom(row, "tax_group", product.id);
    product.onlinePrice = json::optionalNumber(row, "online_price");
    product.itemNature = json::optionalInteger(row, "item_nature");
    product.genderCompatibility = json::optionalText(row, "gender_compatibility");
    product.ageGroup = json::optionalText(row, "age_group");
    product.brand = json::optionalText(row, "brand");
    product.color = json::optionalText(row, "color");
    product.trackInventory = storedOptionalFlag(row, "track_inventory");
    product.availableStock = json::optionalInteger(row, "available_stock");
    product.isLowStock = storedOptionalFlag(row, "is_low_stock");
    product.serviceDuration = json::optionalInteger(row, "service_duration");
    product.itemSubCategoryId = json::optionalInteger(row, "item_sub_category_id");
    product.caution = json::optionalText(row, "caution");
    product.orderTypes = storedOrderTypes(row);
    product.sectionPrices = storedMapText(row, "section_prices_json");
    product.outletPrices = storedMapText(row, "outlet_prices_json");
    product.isCombo = storedFlag(row, "is_combo");
    product.comboGroupsJson = json::optionalMap(row, "combo_groups_json");
    product.comboComponentsJson = json::optionalMap(row, "combo_components_json");
    return product;
}

// Differs from the row in more than key names: flags are real booleans, the tax group and prices
// are maps instead of text, and the combo maps are reduced to their "data" entry. Both times and
// the extras, modifier group and attribute maps are left out.
Json Product::toJson() const
{
    return MapBuilder(43)
        .add("id", id)
        .add("category_id", categoryId)
        .add("name", json::toJson(name))
        .add("description", textOrNull(description))
        .add("base_price", basePrice)
        .add("image_url", textOrNull(imageUrl))
        .add("is_available", isAvailable)
        .add("is_veg", isVeg)
        .add("is_weight_based", isWeightBased)
        .add("unit_type", unitType)
        .add("default_weight", json::toJson(defaultWeight))
        .add("weight_unit", textOrNull(weightUnit))
        .add("sort_order", sortOrder)
        .add("is_open_item_placeholder", isOpenItemPlaceholder)
        .add("kitchen_id", json::toJson(kitchenId))
        .add("kitchen_name", textOrNull(kitchenName))
        .add("barcode", textOrNull(barcode))
        .add("hsn_sac_code", textOrNull(hsnSacCode))
        .add("short_code", textOrNull(shortCode))
        .add("plu_code", textOrNull(pluCode))
        .add("sku", textOrNull(sku))
        .add("variations", jsonForms(variations))
        .add("addons", jsonForms(addons))
        .add("tax_type", textOrNull(taxType))
        .add("tax_group", json::toJson(taxGroup.toOptional()))
        .add("online_price", json::toJson(onlinePrice))
        .add("item_nature", json::toJson(itemNature))
        .add("gender_compatibility", textOrNull(genderCompatibility))
        .add("age_group", textOrNull(ageGroup))
        .add("brand", textOrNull(brand))
        .add("color", textOrNull(color))
        .add("track_inventory", json::toJson(trackInventory))
        .add("available_stock", json::toJson(availableStock))
        .add("is_low_stock", json::toJson(isLowStock))
        .add("service_duration", json::toJson(serviceDuration))
        .add("item_sub_category_id", json::toJson(itemSubCategoryId))
        .add("caution", textOrNull(caution))
        .add("order_types", integerList(orderTypes))
        .add("section_prices", json::toJson(sectionPrices.toOptional()))
        .add("outlet_prices", json::toJson(outletPrices.toOptional()))
        .add("is_combo", isCombo)
        .add("combo_groups", dataEntry(comboGroupsJson))
        .add("combo_components", dataEntry(comboComponentsJson))
        .take();
}

} // namespace core
