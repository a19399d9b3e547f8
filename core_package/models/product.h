#pragma once

#include "core_package/models/product_addon.h"
#include "core_package/models/product_variation.h"

#include "core_package/json/iso_date_time.h"
#include "core_package/json/json_value.h"
#include "core_package/json/lazy_json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace core {

// A menu item as the local store keeps it for the menu shown while the server cannot be
// reached. Distinct from the menu record the screens use; the catalogue loader converts
// between the two.
//
// Three forms: the record; its row (snake-case keys, booleans as 1 and 0, date-times as local
// ISO 8601 text, some maps as JSON text); and its JSON form. Variations and add-ons are not in
// the row: the local store keeps them in rows of their own. The maps of the menu item's
// choices (extras, modifier groups, attributes, variations, add-ons, combos) are decoded when
// first read: a record read from the store keeps them as stored until then.
struct Product
{
    using Json = core::json::Json;

    // Given by every maker of the record.
    qint64 id = 0;
    qint64 categoryId = 0;
    QString name;
    std::optional<QString> description;
    double basePrice = 0.0;
    std::optional<QString> imageUrl;
    bool isAvailable = false;
    bool isVeg = false;
    // Optional, with their defaults.
    bool isWeightBased = false;
    qint64 unitType = 1;
    std::optional<double> defaultWeight;
    std::optional<QString> weightUnit;
    qint64 sortOrder = 0;
    std::optional<QList<ProductVariation>> variations;
    std::optional<QList<ProductAddon>> addons;
    std::optional<core::json::DateTimeValue> lastSyncedAt;
    core::json::DateTimeValue createdAt = now();
    bool isOpenItemPlaceholder = false;
    core::json::OptionalLazyJson extrasJson; // given
    core::json::OptionalLazyJson modifierGroupsJson;
    core::json::OptionalLazyJson itemAttributesJson;
    core::json::OptionalLazyJson variationsJson;
    core::json::OptionalLazyJson addonsJson;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<QString> barcode;
    std::optional<QString> hsnSacCode;
    std::optional<QString> shortCode;
    std::optional<QString> pluCode;
    std::optional<QString> sku;
    std::optional<QString> taxType; // given
    core::json::OptionalLazyJson taxGroup; // given
    std::optional<double> onlinePrice;
    std::optional<qint64> itemNature;
    std::optional<QString> genderCompatibility;
    std::optional<QString> ageGroup;
    std::optional<QString> brand;
    std::optional<QString> color;
    std::optional<bool> trackInventory;
    std::optional<qint64> availableStock;
    std::optional<bool> isLowStock;
    std::optional<qint64> serviceDuration;
    std::optional<qint64> itemSubCategoryId;
    std::optional<QString> caution;
    std::optional<QList<qint64>> orderTypes;
    core::json::OptionalLazyJson sectionPrices;
    core::json::OptionalLazyJson outletPrices;
    bool isCombo = false; // given
    core::json::OptionalLazyJson comboGroupsJson; // given
    core::json::OptionalLazyJson comboComponentsJson;

    // The 48-entry row. "last_synced_at" is the time of writing, whatever `lastSyncedAt` holds.
    Json toDatabase() const;
    // Raises core::json::JsonTypeError or core::json::JsonFormatError when the row does not fit;
    // `variations` and `addons` stay none (the local store attaches them).
    static Product fromDatabase(const Json &row);
    // The 43-entry JSON form.
    Json toJson() const;

    friend bool operator==(const Product &, const Product &) = default;

private:
    static core::json::DateTimeValue now();
};

} // namespace core
