#pragma once

#include "corvantakiosk/models/item_attribute.h"

#include "core_package/json/json_value.h"
#include "core_package/json/lazy_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The menu item as the back-office's menu API sends it and as the screens, the cart, the
// offers and the order use it. A value: nothing in it changes after construction.
//
// Lists of maps are JSON lists (always a list, never null); `variations` is always a JSON map
// whose every value is a list; optional maps hold JSON maps. Prices stay in the text the server
// wrote (`flatPrice`) and are read as numbers where they are used.
//
// The nested data that the menu grid does not show (variations, modifier groups, add-ons,
// extras, weight configuration, combo groups, tax group, channel prices) is kept as its JSON
// text when the record comes from a reply and decoded once, on first read, when the product is
// opened or priced; the texts that repeat across a menu (tax groups, category ids, units, tax
// types) are shared between records.
struct Product
{
    using Json = core::json::Json;

    QString id;
    QString name;
    QString description;
    QString cover;
    QString preview;
    QString thumb;
    QString flatPrice;
    QString currencyPrice;
    QString status; // "5": active
    bool isAvailable = true;
    QString itemType; // "5": vegetarian
    core::json::LazyJson addons = core::json::LazyJson::emptyList();
    core::json::LazyJson extras = core::json::LazyJson::emptyList();
    core::json::LazyJson modifierGroups = core::json::LazyJson::emptyList();
    core::json::LazyJson variations
        = core::json::LazyJson::emptyMap(); // group name -> list of variation entries
    QList<ItemAttribute> itemAttributes;
    QList<int> orderTypes; // empty: offered for every order type
    std::optional<QString> shortCode;
    QString unitTypeName;
    std::optional<bool> trackInventory;
    bool isLowStock = false;
    qint64 availableStock = 0;
    core::json::OptionalLazyJson weightConfig;
    bool isOpenItemPlaceholder = false;
    std::optional<QString> categoryId;
    std::optional<QString> itemSubCategoryId;
    std::optional<QString> taxType;
    std::optional<QString> unit;
    core::json::OptionalLazyJson taxGroup;
    bool isCombo = false;
    core::json::LazyJson comboGroups = core::json::LazyJson::emptyList();
    core::json::OptionalLazyJson sectionPrices; // keyed by price channel
    core::json::OptionalLazyJson outletPrices; // keyed by "0:" + price channel + ":0"
    std::optional<qint64> itemNature;
    std::optional<QString> genderCompatibility;
    std::optional<QString> ageGroup;
    std::optional<QString> brand;
    std::optional<QString> color;
    int spiceLevel = 0; // 0 to 5
    std::optional<bool> priceByChoice;
    bool allowHalfHalf = false;

    // Builds the record from one item of the menu reply. Lenient about absence, strict about
    // kind: raises core::json::JsonTypeError when a value the record keeps unchanged has the
    // wrong kind.
    static Product fromJson(const Json &map);
    // The same from an item the caller hands over: its lists and maps are moved, not copied.
    static Product fromJson(Json &&map);

    // `flatPrice` read as a number; 0 when it is not one.
    double price() const;

    // The unit price for an order-type code: the outlet price of its channel, else the section
    // price of its channel, else the flat price. Never raises.
    double getEffectivePrice(std::optional<int> orderType) const;

    bool isCustomizable() const;
    QStringList availableSizes() const;
    // The price of the first variation entry named `sizeName`, over the groups in order.
    std::optional<double> getSizePrice(const QString &sizeName) const;
    bool isVegetarian() const;

    // Weight configuration. Raise core::json::JsonTypeError when the configuration holds a
    // value of the wrong kind under the key they read.
    Json variantWeights() const;
    bool hasFixedWeightVariants() const;
    bool isWeightBased() const;
    bool requiresScale() const;

    // What the local store keeps beside the product's columns: {"data": extras,
    // "spice_level", "price_by_choice": 1, "allow_half_half": 1}, the last three only when
    // set. None when there is nothing to keep.
    std::optional<Json> cacheExtrasJson() const;
    // The same map around the given value under "data" (whose emptiness stands for the
    // extras'), by the same rules.
    std::optional<Json> cacheExtrasJson(Json data) const;
    static bool halfHalfFromCache(const std::optional<Json> &cache);
    static std::optional<bool> priceByChoiceFromCache(const std::optional<Json> &cache);
    static int spiceFromCache(const std::optional<Json> &cache);

    // Loose readers of server flags; a JSON null stands for none.
    static int parseSpice(const Json &value);
    static std::optional<bool> parsePriceByChoiceFlag(const Json &value);
    // A loosely typed flag: a bool as it is, a number when not 0, a text when it reads "true"
    // or "1" (trimmed, any case). Anything else is false.
    static bool _asFlag(const Json &value);

    friend bool operator==(const Product &, const Product &) = default;

private:
    static Product readItem(const Json &map, bool handedOver);
};
