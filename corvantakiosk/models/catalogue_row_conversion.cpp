#include "corvantakiosk/models/catalogue_row_conversion.h"

#include "core_package/json/json_cast.h"
#include "core_package/json/number_parse.h"
#include "core_package/json/text_form.h"
#include "core_package/services/cbor_cursor.h"
#include "kioskjson/json_text.h"

using core::json::Json;

namespace {

using core::json::LazyShape;

// A stored map in the shape the menu reads (the list under "data", or its groups of lists).
// A map the row still keeps as stored is passed on undecoded, to be read when the menu first
// needs it.
core::json::LazyJson keptAs(const core::json::OptionalLazyJson &map, LazyShape shape)
{
    if (std::optional<QByteArray> cbor = map.keptCbor())
        return core::json::LazyJson::fromCbor(std::move(*cbor), shape);
    return core::json::shapedAs(map.decodedCopy().value_or(Json()), shape);
}

// A stored extras map read for the menu: the map's own members (the flags, the weight
// configuration, the unit name) decoded, and the extras list under "data" apart from them.
struct StoredExtras
{
    std::optional<Json> members; // none when the row has no extras map
    core::json::LazyJson list = core::json::LazyJson::emptyList();
};

// The list stays in its stored CBOR, undecoded, until the menu first reads it (a sheet, the
// cart); only the map's small members are decoded here.
StoredExtras extrasOf(const core::json::OptionalLazyJson &stored)
{
    StoredExtras extras;
    if (const std::optional<QByteArray> cbor = stored.keptCbor()) {
        const auto *begin = reinterpret_cast<const std::uint8_t *>(cbor->constData());
        cbor::Cursor cursor(begin, begin + cbor->size());
        cbor::Token map;
        bool whole = cursor.next(map) && map.kind == cbor::Kind::map;
        Json members = Json::object();
        bool hasList = false;
        for (quint64 i = 0; whole && i < map.count; ++i) {
            cbor::Token key;
            cbor::Token value;
            if (!cursor.next(key) || key.kind != cbor::Kind::text || !cursor.next(value)
                || !cursor.skipInside(value)) {
                whole = false;
                break;
            }
            if (key.text == "data") {
                hasList = value.kind == cbor::Kind::list && value.count > 0;
                continue;
            }
            Json member = Json::from_cbor(value.start, cursor.position(), true, false);
            if (member.is_discarded()) {
                whole = false;
                break;
            }
            members[std::string(key.text)] = std::move(member);
        }
        if (whole) {
            extras.members = std::move(members);
            if (hasList)
                extras.list = core::json::LazyJson::fromCbor(*cbor, LazyShape::DataList);
            return extras;
        }
    }
    // A map the row holds decoded (or one the reader above does not take): decoded whole.
    extras.members = stored.decodedCopy();
    if (extras.members && extras.members->is_object()) {
        const auto data = extras.members->find("data");
        if (data != extras.members->end()) {
            if (data->is_array())
                extras.list = core::json::LazyJson(std::move(*data));
            extras.members->erase(data);
        }
    }
    return extras;
}

// The attributes listed under "data" in a stored attributes map. The map is read in place: a
// map that many products share (the sizes most of a menu offers) is decoded once for all.
QList<ItemAttribute> attributesIn(const core::json::OptionalLazyJson &map)
{
    QList<ItemAttribute> attributes;
    if (!map)
        return attributes;
    const Json *list = core::json::find(*map, "data");
    if (!list || !list->is_array())
        return attributes;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        ItemAttribute attribute;
        attribute.id = core::json::textFormOr(element, "id");
        attribute.name = core::json::textFormOr(element, "name");
        attribute.status = core::json::textFormOr(element, "status");
        attributes.append(attribute);
    }
    return attributes;
}

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<Json> dataUnlessEmpty(Json value)
{
    if (value.empty())
        return std::nullopt;
    return Json::object({{"data", std::move(value)}});
}

// The parts of the menu that a row keeps as maps are made in CBOR, the row's own form, straight
// from the parts' texts in the reply: the row is written without decoding them (the bytes are
// those the row's writer would make from the decoded maps).

core::json::OptionalLazyJson keptCbor(const std::string &cbor)
{
    return core::json::LazyJson::fromCbor(QByteArray(cbor.data(), qsizetype(cbor.size())));
}

// A part as the row keeps it, the map {"data": part}; none when the part is empty.
core::json::OptionalLazyJson dataUnlessEmpty(const core::json::LazyJson &part)
{
    std::string cbor(1, char(0xa1));
    core::json::appendCborText(cbor, "data");
    bool empty = false;
    part.appendCbor(cbor, empty);
    if (empty)
        return std::nullopt;
    return keptCbor(cbor);
}

qint64 integerOrZero(const QString &text)
{
    return core::json::parseInteger(text).value_or(0);
}

// What the product keeps beside its columns that the row has no column for: the weight
// configuration and the unit name travel in the extras map next to the extras themselves.
constexpr const char *kWeightConfigKey = "weight_config";
constexpr const char *kUnitTypeNameKey = "unit_type_name";

// The product's extras map (Product::cacheExtrasJson) with the weight configuration and the unit
// name after its own keys. The map is made by the product's rules around stand-ins for its two
// kept parts, then written with the parts' own CBOR in their places.
core::json::OptionalLazyJson extrasWithWeight(const Product &product)
{
    std::string extras;
    bool noExtras = false;
    product.extras.appendCbor(extras, noExtras);
    // A stand-in as empty as the extras.
    std::optional<Json> cache = product.cacheExtrasJson(noExtras ? Json() : Json(true));
    const bool keepsUnitName
        = !product.unitTypeName.isEmpty() && product.unitTypeName != QLatin1String("Pcs");
    const std::optional<core::json::LazyJson> weight = product.weightConfig.lazy();
    if (!cache) {
        if (!weight && !keepsUnitName)
            return std::nullopt;
        cache = Json::object();
    }
    if (weight)
        (*cache)[kWeightConfigKey] = nullptr;
    if (keepsUnitName)
        (*cache)[kUnitTypeNameKey] = core::json::toJson(product.unitTypeName);

    std::string cbor;
    core::json::appendCborHead(cbor, 5, cache->size());
    for (const auto &[key, value] : cache->items()) {
        core::json::appendCborText(cbor, key);
        if (key == "data") {
            cbor += extras;
        } else if (key == kWeightConfigKey) {
            bool empty = false;
            weight->appendCbor(cbor, empty);
        } else {
            Json::to_cbor(value, cbor);
        }
    }
    return keptCbor(cbor);
}

bool weightBased(const Product &product)
{
    try {
        return product.isWeightBased();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

Product CatalogueRowConversion::toMenuProduct(const core::Product &row)
{
    return toMenuProduct(core::Product(row));
}

Product CatalogueRowConversion::toMenuProduct(core::Product &&row)
{
    Product product;
    product.id = QString::number(row.id);
    product.name = std::move(row.name);
    product.description = std::move(row.description).value_or(QString());
    product.cover = std::move(row.imageUrl).value_or(QString());
    product.preview = product.cover;
    product.thumb = product.cover;
    product.flatPrice = core::json::decimalText(row.basePrice);
    product.currencyPrice = product.flatPrice;
    product.status = row.isAvailable ? QStringLiteral("5") : QStringLiteral("0");
    product.isAvailable = true;
    product.itemType = row.isVeg ? QStringLiteral("5") : QStringLiteral("10");
    StoredExtras stored = extrasOf(row.extrasJson);
    row.extrasJson.reset();
    std::optional<Json> &extrasMap = stored.members;
    product.spiceLevel = Product::spiceFromCache(extrasMap);
    product.priceByChoice = Product::priceByChoiceFromCache(extrasMap);
    product.allowHalfHalf = Product::halfHalfFromCache(extrasMap);
    product.unitTypeName = QStringLiteral("Pcs");
    if (extrasMap && extrasMap->is_object()) {
        Json &extras = *extrasMap;
        if (const auto config = extras.find(kWeightConfigKey);
            config != extras.end() && config->is_object())
            product.weightConfig = std::move(*config);
        if (const Json *unitName = core::json::valueOf(extras, kUnitTypeNameKey);
            unitName && unitName->is_string())
            product.unitTypeName = core::json::textFormOr(extras, kUnitTypeNameKey);
    }
    product.extras = std::move(stored.list);
    product.addons = keptAs(row.addonsJson, LazyShape::DataList);
    product.modifierGroups = keptAs(row.modifierGroupsJson, LazyShape::DataList);
    product.variations = keptAs(row.variationsJson, LazyShape::DataGroups);
    product.itemAttributes = attributesIn(row.itemAttributesJson);
    product.comboGroups = keptAs(row.comboGroupsJson, LazyShape::DataList);
    product.isCombo = row.isCombo;
    product.isOpenItemPlaceholder = row.isOpenItemPlaceholder;
    product.trackInventory = row.trackInventory;
    product.availableStock = row.availableStock.value_or(0);
    product.isLowStock = row.isLowStock.value_or(false);
    product.taxType = std::move(row.taxType);
    product.taxGroup = std::move(row.taxGroup);
    product.sectionPrices = std::move(row.sectionPrices);
    product.outletPrices = std::move(row.outletPrices);
    product.itemNature = row.itemNature;
    product.genderCompatibility = std::move(row.genderCompatibility);
    product.ageGroup = std::move(row.ageGroup);
    product.brand = std::move(row.brand);
    product.color = std::move(row.color);
    product.categoryId = QString::number(row.categoryId);
    if (row.itemSubCategoryId)
        product.itemSubCategoryId = QString::number(*row.itemSubCategoryId);
    product.unit = std::move(row.weightUnit);
    product.shortCode = std::move(row.shortCode);
    if (row.orderTypes) {
        product.orderTypes.reserve(row.orderTypes->size());
        for (qint64 type : std::as_const(*row.orderTypes))
            product.orderTypes.append(int(type));
    }
    return product;
}

Category CatalogueRowConversion::toMenuCategory(const core::Category &row)
{
    Category category;
    category.id = QString::number(row.id);
    category.name = row.name;
    category.description = row.description.value_or(QString());
    category.cover = row.imageUrl.value_or(QString());
    category.thumb = category.cover;
    category.status = row.isActive ? QStringLiteral("1") : QStringLiteral("0");
    category.displayOrder = int(row.sortOrder);
    return category;
}

core::Category CatalogueRowConversion::toStoredCategory(const Category &category)
{
    core::Category row;
    row.id = integerOrZero(category.id);
    row.name = category.name;
    row.description = unlessEmpty(category.description);
    row.imageUrl = unlessEmpty(category.cover.isEmpty() ? category.thumb : category.cover);
    row.isActive = category.status == QLatin1String("1");
    row.sortOrder = category.displayOrder;
    return row;
}

core::Product CatalogueRowConversion::toStoredProduct(
    const Product &product, const QHash<QString, Category> &categoriesById)
{
    const auto category = categoriesById.constFind(product.categoryId.value_or(QString()));
    const Category *owner = category == categoriesById.constEnd() ? nullptr : &*category;

    core::Product row;
    row.id = integerOrZero(product.id);
    row.categoryId = integerOrZero(product.categoryId.value_or(QStringLiteral("0")));
    row.name = product.name;
    row.description = unlessEmpty(product.description);
    row.basePrice = product.price();
    row.onlinePrice = row.basePrice;
    row.imageUrl = unlessEmpty(product.thumb);
    row.isAvailable = product.status == QLatin1String("5") && product.isAvailable;
    row.isVeg = product.itemType == QLatin1String("5");
    row.isOpenItemPlaceholder = product.isOpenItemPlaceholder;
    row.extrasJson = extrasWithWeight(product);
    row.isWeightBased = weightBased(product);
    row.weightUnit = product.unit;
    row.shortCode = product.shortCode;
    if (!product.orderTypes.isEmpty()) {
        QList<qint64> types;
        for (int type : product.orderTypes)
            types.append(type);
        row.orderTypes = types;
    }
    if (product.itemSubCategoryId)
        row.itemSubCategoryId = core::json::parseInteger(*product.itemSubCategoryId);
    // The menu's JSON parts are made into the row's CBOR: the product, which the menu keeps,
    // keeps them as text.
    row.modifierGroupsJson = dataUnlessEmpty(product.modifierGroups);
    Json attributes = Json::array();
    for (const ItemAttribute &attribute : product.itemAttributes) {
        attributes.push_back(Json::object(
            {{"id", core::json::toJson(attribute.id)}, {"name", core::json::toJson(attribute.name)},
                {"status", core::json::toJson(attribute.status)}}));
    }
    row.itemAttributesJson = dataUnlessEmpty(std::move(attributes));
    row.variationsJson = dataUnlessEmpty(product.variations);
    row.addonsJson = dataUnlessEmpty(product.addons);
    row.comboGroupsJson = dataUnlessEmpty(product.comboGroups);
    row.isCombo = product.isCombo;
    row.taxType = product.taxType ? product.taxType
        : owner && owner->taxType ? owner->taxType
                                  : std::optional<QString>(QStringLiteral("inclusive"));
    // The row keeps the product's own values, shared rather than copied: a tax group is the
    // same value in the many products that name it.
    row.taxGroup = product.taxGroup ? product.taxGroup
        : owner                     ? owner->taxGroup
                                    : core::json::OptionalLazyJson();
    row.sectionPrices = product.sectionPrices;
    row.outletPrices = product.outletPrices;
    row.itemNature = product.itemNature;
    row.genderCompatibility = product.genderCompatibility;
    row.ageGroup = product.ageGroup;
    row.brand = product.brand;
    row.color = product.color;
    row.trackInventory = product.trackInventory;
    row.availableStock = product.availableStock;
    row.isLowStock = product.isLowStock;
    row.sortOrder = 0;
    return row;
}
