/*
 * Follows catalogue products and categories between three forms: the menu's records, the store's
 * core records, and the rows written from those as JSON maps or as CBOR bytes. The tests check
 * what a row holds, how strictly it is read, and that a trip through the store gives the menu the
 * same product again. The later ones look at reuse and laziness: one writer making many rows, and
 * parts that stay undecoded until someone reads them. The tests share one manual clock, installed
 * for the whole run, and expected texts contain its time, so a test that moves it has to set it
 * back.
 */
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/models/menu_reply_reader.h"

#include "core_package/json/json.h"
#include "core_package/models/category.h"
#include "core_package/models/product.h"
#include "core_package/services/product_rows.h"

#include "platform/clock/clock.h"

#include <QtTest>

using core::json::Json;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

// Lists the keys in the order the map holds them, so comparing the joined list checks order,
// presence and absence at once.
QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (const auto &[key, value] : map.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// Gives each test its own copy to change. Several members are left unset, among them the low-stock
// flag and the time of the last sync, so that rows also show how absent values are written.
core::Product sampleProduct()
{
    core::Product product;
    product.id = 42;
    product.categoryId = 7;
    product.name = QStringLiteral("Masala Dosa");
    product.description = QStringLiteral("Crisp");
    product.basePrice = 120.0;
    product.imageUrl = QStringLiteral("https://img.example/d.png");
    product.isAvailable = true;
    product.isVeg = true;
    // The map holds more than the list of extras: the spice level travels beside "data" and is
    // read from here when the product goes back to the menu.
    product.extrasJson = parsed(QStringLiteral(R"({"data": [], "spice_level": 2})"));
    product.taxType = QStringLiteral("inclusive");
    product.taxGroup = parsed(QStringLiteral(R"({"id": 3, "taxes": [{"rate": 5}]})"));
    product.isCombo = false;
    product.comboGroupsJson = std::nullopt;
    // The codes are not in ascending order, so a step that sorted them would show up in the
    // comparisons.
    product.orderTypes = QList<qint64> {20, 10};
    // Three prices compete for this product: 120 as the base, 95 for the takeaway section and 90
    // for the outlet entry below. The test of the effective price relies on them being different.
    product.sectionPrices = parsed(QStringLiteral(R"({"takeaway": 95})"));
    product.outletPrices = parsed(QStringLiteral(R"({"0:takeaway:0": "90"})"));
    product.kitchenId = 2;
    product.trackInventory = false;
    product.availableStock = 5;
    product.createdAt
        = core::json::DateTimeValue(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 125)));
    return product;
}

} // namespace

// Holds the clock as a member, so it lives as long as the tests that read it. Its start,
// 18:45:10.005 on 2 June 2024, appears literally in expected texts.
class TestStoredCatalogueRows : public QObject
{
    Q_OBJECT

    platform::ManualClock clock {QDateTime(QDate(2024, 6, 2), QTime(18, 45, 10, 5))};

private slots:
    // Code that asks the platform clock for the time now gets the manual one, which stands still
    // until a test moves it. That makes times of writing and reading predictable.
    void initTestCase() { platform::Clock::install(&clock); }
    // The installed pointer refers to a member of this object, so it is withdrawn before the
    // object goes away.
    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void productRowHasItsEntriesInOrder()
    {
        const Json row = sampleProduct().toDatabase();
        // The count and the joined key list together pin down the row's layout. A column added to
        // toDatabase has to be added in both places here, at the position where it is written.
        QCOMPARE(row.size(), 48u);
        QCOMPARE(keysOf(row).join(QLatin1Char(',')),
            QStringLiteral(
                "id,category_id,name,description,base_price,image_url,is_available,is_veg,"
                "is_weight_based,unit_type,default_weight,weight_unit,sort_order,"
                "is_open_item_placeholder,kitchen_id,kitchen_name,barcode,hsn_sac_code,"
                "short_code,plu_code,sku,last_synced_at,created_at,item_nature,"
                "gender_compatibility,age_group,brand,color,track_inventory,available_stock,"
                "is_low_stock,service_duration,item_sub_category_id,caution,order_types,"
                "extras_json,modifier_groups_json,item_attributes_json,variations_json,"
                "addons_json,tax_type,tax_group_json,online_price,section_prices_json,"
                "outlet_prices_json,is_combo,combo_groups_json,combo_components_json"));
        // Flags are stored as the integers 1 and 0, not as JSON booleans; the reader insists on
        // that as well. An optional flag that is unset becomes null, which stays distinct from 0.
        QCOMPARE(row["is_available"], Json(1));
        QCOMPARE(row["is_combo"], Json(0));
        QCOMPARE(row["track_inventory"], Json(0));
        QVERIFY(row["is_low_stock"].is_null());
        // The text is compared because 120 and 120.0 are equal as numbers, and the price has to be
        // written as a decimal.
        QCOMPARE(row["base_price"].dump(), std::string("120.0"));
        // The expected value is a JSON text and not a map: nested maps go into their column as
        // compact text. The same holds for the section prices.
        QCOMPARE(row["tax_group_json"], Json(R"({"id":3,"taxes":[{"rate":5}]})"));
        QCOMPARE(row["section_prices_json"], Json(R"({"takeaway":95})"));
        QCOMPARE(row["created_at"], Json("2024-05-01T09:30:00.125"));
        // The sample has no sync time, so this value can only come from the clock.
        QCOMPARE(row["last_synced_at"], Json("2024-06-02T18:45:10.005"));
    }

    void rowRoundTrip()
    {
        core::Product product = sampleProduct();
        // Cleared so that a time found after reading is known to come from the write and not from
        // the sample.
        product.lastSyncedAt = std::nullopt;
        core::Product read = core::Product::fromDatabase(product.toDatabase());
        QVERIFY(read.lastSyncedAt.has_value()); // the time of writing
        QCOMPARE(read.lastSyncedAt->dateTime, clock.now());
        // The stamp is the one expected difference between the two products. With it removed, the
        // remaining members can be compared in one go.
        read.lastSyncedAt = std::nullopt;
        QCOMPARE(read, product);
    }

    void lastSyncedAtIsTheTimeOfEachWrite()
    {
        core::Product product = sampleProduct();
        // A sync time far in the past is set on purpose: toDatabase must pass over it and stamp
        // the row with the present time. Two writes of the same product, five minutes apart,
        // therefore give 18:45:10.005 and 18:50:10.005.
        product.lastSyncedAt = core::json::DateTimeValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        const Json first = product.toDatabase();
        clock.advance(std::chrono::minutes(5));
        const Json second = product.toDatabase();
        QCOMPARE(first["last_synced_at"], Json("2024-06-02T18:45:10.005"));
        QCOMPARE(second["last_synced_at"], Json("2024-06-02T18:50:10.005"));
        // Puts the shared clock back to its start. The later row that expects a missing creation
        // time to read as 18:45:10.005 depends on it.
        clock.setNow(QDateTime(QDate(2024, 6, 2), QTime(18, 45, 10, 5)));
    }

    void trackInventoryNoneStaysNone()
    {
        core::Product product = sampleProduct();
        // The flag has three states. None has to be stored as null and come back as none, because
        // reading it as false would turn "not stated" into "not tracked".
        product.trackInventory = std::nullopt;
        const Json row = product.toDatabase();
        QVERIFY(row["track_inventory"].is_null());
        QCOMPARE(core::Product::fromDatabase(row).trackInventory, std::nullopt);
    }

    void rowReading_data()
    {
        // Each row names the change made to a minimal valid row, the member to look at and that
        // member's text form, with "none" for an empty optional. A new name in the check column
        // needs a matching branch in the test below.
        QTest::addColumn<QString>("changes"); // JSON map merged into a minimal row
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");

        QTest::newRow("missing flags are false") << "{}"
                                                 << "isAvailable"
                                                 << "false";
        // Not every non-zero number counts as true: 1 does, as the round trip shows, but 2 does
        // not.
        QTest::newRow("flag 2 is false") << R"({"is_available": 2})"
                                         << "isAvailable"
                                         << "false";
        QTest::newRow("defaults") << "{}"
                                  << "unitType,sortOrder"
                                  << "1,0";
        // A null in the row gets the same default as a missing key, here 1 for the unit type and 0
        // for the sort order.
        QTest::newRow("null defaults") << R"({"unit_type": null, "sort_order": null})"
                                       << "unitType,sortOrder"
                                       << "1,0";
        // Entries that cannot be read as whole numbers become 0 and are not dropped, so four
        // entries stay four: 20, 10 from the text "10", then 0 for "x" and 0 for 2.5.
        QTest::newRow("order types") << R"({"order_types": [20, "10", "x", 2.5]})"
                                     << "orderTypes"
                                     << "20,10,0,0";
        QTest::newRow("order types not a list") << R"({"order_types": "20"})"
                                                << "orderTypes"
                                                << "none";
        // The column holds a text that breaks off in the middle of a map. Such a text costs only
        // the tax group and does not make the product unreadable.
        QTest::newRow("tax group text not JSON") << "{\"tax_group_json\": \"{oops\"}"
                                                 << "taxGroup"
                                                 << "none";
        // Rows that have the group under tax_group are still understood: its text is decoded when
        // tax_group_json is missing.
        QTest::newRow("tax group from the older key") << "{\"tax_group\": \"{\\\"id\\\":4}\"}"
                                                      << "taxGroup"
                                                      << R"({"id":4})";
        // The newer key wins when both are there, and a value that is already a map is taken as it
        // is, without the step of decoding text.
        QTest::newRow("tax group map under the new key")
            << R"({"tax_group_json": {"id": 5}, "tax_group": {"id": 6}})"
            << "taxGroup"
            << R"({"id":5})";
        // The text is valid JSON but decodes to a list. Only a map can be a tax group, so the
        // result is none.
        QTest::newRow("tax group list decoded") << R"({"tax_group_json": "[1]"})"
                                                << "taxGroup"
                                                << "none";
        QTest::newRow("section prices not JSON") << "{\"section_prices_json\": \"{x\"}"
                                                 << "sectionPrices"
                                                 << "none";
        // A number in this column gives none without an exception. This is milder than
        // extras_json, where a list makes the whole row fail.
        QTest::newRow("section prices number") << R"({"section_prices_json": 4})"
                                               << "sectionPrices"
                                               << "none";
        QTest::newRow("outlet prices map") << R"({"outlet_prices_json": {"a": 1}})"
                                           << "outletPrices"
                                           << R"({"a":1})";
        QTest::newRow("low stock 0") << R"({"is_low_stock": 0})"
                                     << "isLowStock"
                                     << "false";
        // All six fraction digits come back, so the creation time keeps its microseconds and is
        // not cut to milliseconds.
        QTest::newRow("created at read") << R"({"created_at": "2024-05-01T10:00:00.000123"})"
                                         << "createdAt"
                                         << "2024-05-01T10:00:00.000123";
        // A product without a creation time takes the moment of reading from the clock. A category
        // in the same situation raises instead.
        QTest::newRow("created at missing: time of reading") << "{}"
                                                             << "createdAt"
                                                             << "2024-06-02T18:45:10.005";
        QTest::newRow("online price integer") << R"({"online_price": 90})"
                                              << "onlinePrice"
                                              << "90";
    }

    void rowReading()
    {
        QFETCH(QString, changes);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // The four members given here are enough for a product to be read. The changes are laid
        // over them, so a change can add a column or replace one of these four.
        Json row = parsed(
            QStringLiteral(R"({"id": 1, "category_id": 2, "name": "Tea", "base_price": 10})"));
        // The changes are kept in a named variable because items() refers to the map it was called
        // on; calling it on a temporary inside the loop header would leave the loop with a dead
        // map.
        const Json overrides = parsed(changes);
        for (const auto &[key, value] : overrides.items())
            row[key] = value;
        const core::Product product = core::Product::fromDatabase(row);

        QString actual;
        // The chain turns members of different types into one comparable text. A check name that
        // matches no branch leaves the text empty, and since no row expects an empty text, a
        // misspelt name fails and does not pass unnoticed.
        if (check == QLatin1String("isAvailable")) {
            actual = product.isAvailable ? QStringLiteral("true") : QStringLiteral("false");
        } else if (check == QLatin1String("unitType,sortOrder")) {
            actual = QStringLiteral("%1,%2").arg(product.unitType).arg(product.sortOrder);
        } else if (check == QLatin1String("orderTypes")) {
            if (product.orderTypes) {
                QStringList codes;
                for (qint64 code : *product.orderTypes)
                    codes.append(QString::number(code));
                actual = codes.join(QLatin1Char(','));
            } else {
                actual = QStringLiteral("none");
            }
        } else if (check == QLatin1String("taxGroup")) {
            actual
                = product.taxGroup ? core::json::dump(*product.taxGroup) : QStringLiteral("none");
        } else if (check == QLatin1String("sectionPrices")) {
            actual = product.sectionPrices ? core::json::dump(*product.sectionPrices)
                                           : QStringLiteral("none");
        } else if (check == QLatin1String("outletPrices")) {
            actual = product.outletPrices ? core::json::dump(*product.outletPrices)
                                          : QStringLiteral("none");
        } else if (check == QLatin1String("isLowStock")) {
            actual = product.isLowStock
                ? (*product.isLowStock ? QStringLiteral("true") : QStringLiteral("false"))
                : QStringLiteral("none");
        } else if (check == QLatin1String("createdAt")) {
            actual = core::json::isoText(product.createdAt);
        } else if (check == QLatin1String("onlinePrice")) {
            // QString::number writes 90.0 as "90", so this row shows that an integer price is
            // accepted but not which kind it is held as.
            actual = product.onlinePrice ? QString::number(*product.onlinePrice)
                                         : QStringLiteral("none");
        }
        QCOMPARE(actual, expected);
    }

    void rowsThatDoNotFit_data()
    {
        QTest::addColumn<QString>("changes");
        // A JSON true is not accepted in a stored row, although the product's own JSON form uses
        // real booleans. Rows use 1 and 0.
        QTest::newRow("is_available a bool") << R"({"is_available": true})";
        QTest::newRow("id text") << R"({"id": "1"})";
        // For a required member a null is as bad as a missing key.
        QTest::newRow("id missing") << R"({"id": null})";
        // 2.0 has a whole value but is a decimal, and ids are not converted.
        QTest::newRow("category id decimal") << R"({"category_id": 2.0})";
        QTest::newRow("name number") << R"({"name": 3})";
        QTest::newRow("base price text") << R"({"base_price": "10"})";
        QTest::newRow("description number") << R"({"description": 3})";
        QTest::newRow("kitchen id text") << R"({"kitchen_id": "2"})";
        QTest::newRow("default weight text") << R"({"default_weight": "1.5"})";
        QTest::newRow("track inventory bool") << R"({"track_inventory": false})";
        QTest::newRow("extras json list") << R"({"extras_json": []})";
        QTest::newRow("created at unreadable") << R"({"created_at": "yesterday"})";
        // The text is shaped like a date but names month 13, so looking at the pattern alone would
        // not be enough. For the product this is a failure; the time is not quietly replaced by
        // the present one.
        QTest::newRow("last synced unreadable") << R"({"last_synced_at": "2024-13-01"})";
        QTest::newRow("created at number") << R"({"created_at": 5})";
    }

    void rowsThatDoNotFit()
    {
        QFETCH(QString, changes);
        Json row = parsed(
            QStringLiteral(R"({"id": 1, "category_id": 2, "name": "Tea", "base_price": 10})"));
        const Json overrides = parsed(changes);
        for (const auto &[key, value] : overrides.items())
            row[key] = value;
        // Wrong kinds and unreadable dates raise different exceptions. Both count as a refusal
        // here, and which one came is not checked. Another exception type would leave the test
        // through neither handler.
        bool raised = false;
        try {
            core::Product::fromDatabase(row);
        } catch (const core::json::JsonTypeError &) {
            raised = true;
        } catch (const core::json::JsonFormatError &) {
            raised = true;
        }
        QVERIFY(raised);
    }

    void productJsonForm()
    {
        core::Product product = sampleProduct();
        product.variations
            = QList<core::ProductVariation> {{1, 42, QStringLiteral("Large"), 20.0, true}};
        // The two combo members differ in one point: the groups map has no "data" entry and the
        // components map has one. Below, the first is written as null and the second as the list
        // found under "data".
        product.comboGroupsJson = parsed(QStringLiteral(R"({"groups": []})"));
        product.comboComponentsJson = parsed(QStringLiteral(R"({"data": [{"id": 9}]})"));
        const Json json = product.toJson();
        // Five fewer than the 48 entries of the stored row: the two times, the extras, the
        // modifier groups and the item attributes are not part of this form. The remaining nested
        // parts appear without the _json ending.
        QCOMPARE(json.size(), 43u);
        QCOMPARE(keysOf(json).join(QLatin1Char(',')),
            QStringLiteral(
                "id,category_id,name,description,base_price,image_url,is_available,is_veg,"
                "is_weight_based,unit_type,default_weight,weight_unit,sort_order,"
                "is_open_item_placeholder,kitchen_id,kitchen_name,barcode,hsn_sac_code,"
                "short_code,plu_code,sku,variations,addons,tax_type,tax_group,online_price,"
                "item_nature,gender_compatibility,age_group,brand,color,track_inventory,"
                "available_stock,is_low_stock,service_duration,item_sub_category_id,caution,"
                "order_types,section_prices,outlet_prices,is_combo,combo_groups,combo_components"));
        // Flags are real booleans in this form, where the stored row has 1 and 0.
        QCOMPARE(json["is_available"], Json(true));
        QCOMPARE(json["track_inventory"], Json(false));
        QCOMPARE(core::json::dump(json["variations"]),
            QStringLiteral(
                R"([{"id":1,"product_id":42,"name":"Large","price_modifier":20.0,"is_default":true}])"));
        QVERIFY(json["addons"].is_null());
        QVERIFY(json["combo_groups"].is_null()); // the map has no "data"
        QCOMPARE(core::json::dump(json["combo_components"]), QStringLiteral(R"([{"id":9}])"));
        // The tax group is written as a nested map here and not as a text inside the JSON, as the
        // row does it.
        QCOMPARE(core::json::dump(json["tax_group"]),
            QStringLiteral(R"({"id":3,"taxes":[{"rate":5}]})"));
    }

    void variationAndAddonRows()
    {
        // A negative modifier is valid: a half portion costs 10.5 less than the base. The default
        // flag is written as 0, as in product rows.
        const core::ProductVariation variation {3, 42, QStringLiteral("Half"), -10.5, false};
        QCOMPARE(core::json::dump(variation.toDatabase()),
            QStringLiteral(
                R"({"id":3,"product_id":42,"name":"Half","price_modifier":-10.5,"is_default":0})"));
        QCOMPARE(core::ProductVariation::fromDatabase(variation.toDatabase()), variation);
        // A null price modifier means no change of price and reads as 0.0. The row further down,
        // which also lacks is_default, raises.
        const core::ProductVariation noModifier
            = core::ProductVariation::fromDatabase(parsed(QStringLiteral(
                R"({"id": 1, "product_id": 2, "name": "A", "price_modifier": null, "is_default": 1})")));
        QCOMPARE(noModifier.priceModifier, 0.0);
        QVERIFY(noModifier.isDefault);
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError,
            core::ProductVariation::fromDatabase(
                parsed(QStringLiteral(R"({"id": 1, "product_id": 2, "name": "A"})"))));

        const core::ProductAddon addon {5, 42, QStringLiteral("Chutney"), 15.0, true};
        QCOMPARE(core::json::dump(addon.toJson()),
            QStringLiteral(
                R"({"id":5,"product_id":42,"name":"Chutney","price":15.0,"is_available":true})"));
        QCOMPARE(core::ProductAddon::fromDatabase(addon.toDatabase()), addon);
        // The add-on row without a price raises, so a missing price cannot turn into an add-on
        // that costs nothing.
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError,
            core::ProductAddon::fromDatabase(parsed(QStringLiteral(
                R"({"id": 5, "product_id": 42, "name": "Chutney", "is_available": 1})"))));
    }

    void categoryRows()
    {
        core::Category category;
        category.id = 7;
        category.name = QStringLiteral("Breakfast");
        category.imageUrl = QStringLiteral("b.png");
        category.sortOrder = 3;
        category.isActive = true;
        category.createdAt
            = core::json::DateTimeValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        // The row carries two times, while the JSON form below leaves both out and has an empty
        // sub_categories list that the row does not store.
        const Json row = category.toDatabase();
        QCOMPARE(keysOf(row).join(QLatin1Char(',')),
            QStringLiteral(
                "id,name,description,image_url,sort_order,is_active,kitchen_id,kitchen_name,"
                "last_synced_at,created_at"));
        QCOMPARE(core::Category::fromDatabase(row), category);
        QCOMPARE(core::json::dump(category.toJson()),
            QStringLiteral(
                R"({"id":7,"name":"Breakfast","description":null,"image_url":"b.png","sort_order":3,"is_active":true,"kitchen_id":null,"kitchen_name":null,"sub_categories":[]})"));

        // Each variant changes a copy, so the full row stays intact for the next one. A missing
        // creation time raises here, while a missing sort order falls back to 0.
        Json withoutCreated = row;
        withoutCreated.erase("created_at");
        QVERIFY_THROWS_EXCEPTION(
            core::json::JsonTypeError, core::Category::fromDatabase(withoutCreated));
        Json withoutSort = row;
        withoutSort.erase("sort_order");
        QCOMPARE(core::Category::fromDatabase(withoutSort).sortOrder, 0);
        // Category rows follow the same rule as product rows: a boolean in place of 1 or 0 is
        // refused.
        Json activeBool = row;
        activeBool["is_active"] = true;
        QVERIFY_THROWS_EXCEPTION(
            core::json::JsonTypeError, core::Category::fromDatabase(activeBool));
    }

    void storedProductBackToTheMenu()
    {
        core::Product row = sampleProduct();
        // The sample is turned round in the points where the menu form needs a decision: no image,
        // not vegetarian, not available. Odd entries are then put into its lists.
        row.imageUrl = std::nullopt;
        row.isVeg = false;
        row.isAvailable = false;
        // The bare number 4 is not an attribute and is skipped, which leaves one entry. The menu
        // holds the id as a text, "1", and the missing status as an empty text.
        row.itemAttributesJson
            = parsed(QStringLiteral(R"({"data": [{"id": 1, "name": "Large"}, 4]})"));
        // Variations are groups of lists by name. "Size" holds a list and stays; "Bad" holds a
        // number and is dropped without harming its neighbour.
        row.variationsJson
            = parsed(QStringLiteral(R"({"data": {"Size": [{"name": "L"}], "Bad": 3}})"));
        row.modifierGroupsJson = parsed(QStringLiteral(R"({"data": {"not": "a list"}})"));
        const Product product = CatalogueRowConversion::toMenuProduct(row);
        QCOMPARE(product.id, QStringLiteral("42"));
        QVERIFY(product.cover.isEmpty() && product.preview.isEmpty() && product.thumb.isEmpty());
        // Prices are texts in the menu's record. The base price 120.0 keeps its decimal and fills
        // both price members.
        QCOMPARE(product.flatPrice, QStringLiteral("120.0"));
        QCOMPARE(product.currencyPrice, QStringLiteral("120.0"));
        // A product that is not available in the store shows this as status "0". The separate
        // isAvailable member stays true, so whoever wants the stored state has to look at the
        // status.
        QCOMPARE(product.status, QStringLiteral("0"));
        QVERIFY(product.isAvailable);
        // "10" stands for a product that is not vegetarian; the opposite test reads item type "5"
        // as vegetarian.
        QCOMPARE(product.itemType, QStringLiteral("10"));
        QCOMPARE(product.unitTypeName, QStringLiteral("Pcs"));
        QCOMPARE(product.spiceLevel, 2);
        QCOMPARE(product.itemAttributes.size(), 1);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE(product.itemAttributes[0],
            (ItemAttribute {QStringLiteral("1"), QStringLiteral("Large"), QString()}));
        QCOMPARE(
            core::json::dump(product.variations), QStringLiteral(R"({"Size":[{"name":"L"}]})"));
        // The value under "data" is a map where a list belongs. The menu gets an empty list, so
        // code that walks the groups has nothing special to handle.
        QVERIFY(product.modifierGroups.is_array() && product.modifierGroups.empty());
        // The order types come back; a row without weight data gives none.
        QCOMPARE(product.orderTypes, QList<int>({20, 10}));
        QVERIFY(!product.weightConfig && !product.unit && !product.shortCode);
        // For order type 10 the outlet price 90 wins over the takeaway section's 95 and the base
        // price of 120. It is stored as the text "90" and still has to act as a number.
        QCOMPARE(product.getEffectivePrice(10), 90.0);
    }

    void menuProductToTheStore()
    {
        // Ids, price and status come as texts here, and the store needs numbers and flags. The
        // empty thumb and the empty variations map test that nothing is stored for them, and the
        // product brings no tax of its own.
        const Product product = Product::fromJson(parsed(QStringLiteral(R"({
            "id": "15", "name": "Idli", "flat_price": "40", "thumb": "", "status": "5",
            "item_type": "5", "category_id": "7", "extras": [{"name": "Ghee"}], "spice_level": 1,
            "itemAttributes": [{"id": 2, "name": "Two", "status": 1}], "variations": {},
            "modifierGroups": [{"id": 1}], "track_inventory": true, "available_stock": 3,
            "item_sub_category_id": 99
        })")));
        // Categories are looked up by their text id, so the key "7" has to match the product's
        // category_id as the menu holds it.
        QHash<QString, Category> categories;
        Category breakfast;
        breakfast.id = QStringLiteral("7");
        breakfast.taxType = QStringLiteral("exclusive");
        breakfast.taxGroup = parsed(QStringLiteral(R"({"id": 8})"));
        categories.insert(breakfast.id, breakfast);

        const core::Product row = CatalogueRowConversion::toStoredProduct(product, categories);
        QCOMPARE(row.id, 15);
        QCOMPARE(row.categoryId, 7);
        QCOMPARE(row.basePrice, 40.0);
        // The menu knows a single price, and the text "40" fills both the base price and the
        // online price.
        QCOMPARE(row.onlinePrice, 40.0);
        QVERIFY(!row.imageUrl && !row.description);
        QVERIFY(row.isAvailable && row.isVeg);
        // Extras are wrapped under "data" with the spice level beside them, the same layout that
        // the way back to the menu expects.
        QCOMPARE(core::json::dump(*row.extrasJson),
            QStringLiteral(R"({"data":[{"name":"Ghee"}],"spice_level":1})"));
        QCOMPARE(core::json::dump(*row.itemAttributesJson),
            QStringLiteral(R"({"data":[{"id":"2","name":"Two","status":"1"}]})"));
        // Empty or absent parts are stored as none and not as a map around an empty list.
        QVERIFY(!row.variationsJson && !row.addonsJson && !row.comboGroupsJson);
        QCOMPARE(
            core::json::dump(*row.modifierGroupsJson), QStringLiteral(R"({"data":[{"id":1}]})"));
        // The product has no tax data, so both the type and the group come from its category.
        QCOMPARE(row.taxType, QStringLiteral("exclusive"));
        QCOMPARE(core::json::dump(*row.taxGroup), QStringLiteral(R"({"id":8})"));
        QCOMPARE(row.itemSubCategoryId, 99);
        QCOMPARE(row.trackInventory, true);

        // Without a category nothing can be looked up: the category id becomes 0, the tax type
        // "inclusive", and there is no tax group. The id "x" is not a number and also becomes 0,
        // without an exception.
        Product orphan = product;
        orphan.categoryId = std::nullopt;
        orphan.id = QStringLiteral("x");
        const core::Product orphanRow = CatalogueRowConversion::toStoredProduct(orphan, categories);
        QCOMPARE(orphanRow.id, 0);
        QCOMPARE(orphanRow.categoryId, 0);
        QCOMPARE(orphanRow.taxType, QStringLiteral("inclusive"));
        QVERIFY(!orphanRow.taxGroup);

        // Through the row and back, the menu sees the same product where the store keeps it.
        const Product back
            = CatalogueRowConversion::toMenuProduct(core::Product::fromDatabase(row.toDatabase()));
        QCOMPARE(back.name, product.name);
        QCOMPARE(back.extras, product.extras);
        QCOMPARE(back.spiceLevel, 1);
        QCOMPARE(back.modifierGroups, product.modifierGroups);
        QCOMPARE(back.status, QStringLiteral("5"));
        QCOMPARE(back.itemSubCategoryId, QStringLiteral("99"));
    }

    // Products read from a reply's text make the same row bytes as the same products made from
    // the decoded reply: the parts the row keeps as maps are written from the text straight
    // into the row's CBOR, and give what the writer makes of the decoded maps.
    void rowsFromTheReplyTextAreTheRowsOfItsValues()
    {
        // The values are chosen where two ways of encoding could part. 65536 and 4294967296 are
        // the first integers that need four and eight bytes in CBOR, and 18446744073709551615 is
        // the largest unsigned 64-bit value. There are also very small and very large decimals, an
        // escaped character outside the basic plane, and a map that names "a" twice, where both
        // ways must settle on the same value.
        const QByteArray page = R"({"success": true, "meta": {"last_page": 1}, "data": [
            {"id": 1, "name": "Pizza \u00e9\ud83d\ude00", "flat_price": "250.00", "status": "5",
             "category_id": 3, "spice_level": 2, "price_by_choice": "1", "allow_half_half": 1,
             "extras": [{"name": "Cheese", "price": 20.5, "tiny": 1e-5, "big": 1e300}],
             "variations": {"Size": [{"id": 10, "name": "Large", "price": "90",
                 "item_attribute": {"id": 1, "name": "Size"}}], "Crust": []},
             "addons": [{"addon_item_name": "Side", "total_convert_price": -31,
                 "variation_names": ["Regular"], "wide": 18446744073709551615}],
             "modifierGroups": [{"id": 4, "modifiers": [{"id": 40, "price": 0.1}],
                 "max_selections": "3", "is_required": true, "note": null}],
             "combo_groups": [{"id": 9, "items": [{"id": 2, "qty": 65536}]}],
             "unit_type_name": "Weight", "unit": "kg",
             "weight_config": {"is_weight_based": true, "variant_weights": [250, 4294967296]}},
            {"id": "2", "name": "Tea", "flat_price": "20", "status": "5", "category_id": "3",
             "extras": [], "variations": [{"id": 1, "name": "Cup"}], "addons": [],
             "modifierGroups": [], "combo_groups": []},
            {"id": 3, "name": "Water", "flat_price": "10", "status": "5",
             "extras": [{"a": 1, "b": 2, "a": 3}], "variations": {}}
        ]})";
        MenuReplyReader reader;
        const std::optional<MenuReplyReader::ProductPage> read = reader.readProductPage(page);
        QVERIFY(read);
        const Json decoded = parsed(QString::fromUtf8(page));
        // Equal counts make sure that the loop covers the whole page and that index i means the
        // same product on both sides.
        QCOMPARE(read->items.size(), decoded["data"].size());
        QHash<QString, Category> categories;
        // A single writer makes the rows of both kinds in turn, so a leftover from the previous
        // row would also show as a difference.
        product_rows::Writer writer;
        for (std::size_t i = 0; i < read->items.size(); ++i) {
            const Product fromText = read->items[i].product;
            std::string textRow;
            // Conversion and writing come before the check on isDecoded, so that check covers them
            // as well: neither may decode the parts on the way.
            writer.product(CatalogueRowConversion::toStoredProduct(fromText, categories), textRow);
            // Made without decoding: the product keeps its parts as text.
            if (i == 0)
                QVERIFY(!fromText.variations.isDecoded() && !fromText.extras.isDecoded()
                    && !fromText.addons.isDecoded() && !fromText.modifierGroups.isDecoded());

            const Product fromValue = Product::fromJson(decoded["data"][i]);
            // Comes after the check on isDecoded, because comparing with a decoded product may
            // need the text decoded.
            QCOMPARE(fromText, fromValue);
            std::string valueRow;
            writer.product(
                CatalogueRowConversion::toStoredProduct(fromValue, categories), valueRow);
            // The rows are compared byte for byte, which is stricter than comparing their decoded
            // maps: a number written in a wider form would already fail. The installed clock does
            // not move between the two writes, so times taken from it are the same in both.
            QVERIFY2(textRow == valueRow, qPrintable(QStringLiteral("product %1").arg(i)));
        }
    }

    // Products share their maps (a category's tax group): one writer writes each row with the
    // map of its own product, whether the last row had the same value, an equal one or another.
    void sharedMapsAreWrittenForEachRow()
    {
        // first and equal have the same content but were parsed separately. A writer that
        // recognises a repeated map by identity and one that compares values would both have to
        // give the right row.
        const core::json::OptionalLazyJson first = parsed(QStringLiteral(R"({"id": 3})"));
        const core::json::OptionalLazyJson equal = parsed(QStringLiteral(R"({"id": 3})"));
        const core::json::OptionalLazyJson other = parsed(QStringLiteral(R"({"id": 4, "r": 5})"));
        // The order makes the changes that matter follow each other: the same map twice, another
        // one, none at all, the first again, an equal one, then a different one. The fourth row
        // must not carry on with the map written for the third.
        const std::vector<core::json::OptionalLazyJson> taxGroups {
            first, first, other, {}, first, equal, other};
        product_rows::Writer writer;
        for (std::size_t i = 0; i < taxGroups.size(); ++i) {
            core::Product product = sampleProduct();
            product.taxGroup = taxGroups[i];
            // The three columns change in different rhythms: section prices alternate from row to
            // row, and outlet prices run through the list backwards. In row 0 the tax group is
            // first while both price columns hold other, so mixing up columns shows as well as
            // mixing up rows.
            product.sectionPrices = i % 2 ? first : other;
            product.outletPrices = taxGroups[taxGroups.size() - 1 - i];
            std::string row;
            writer.product(product, row);
            // The row is followed by its date-times: the map is the first item.
            const Json written = Json::from_cbor(row, false);
            // toDatabase builds its map afresh for this product and serves as the reference for
            // what the reused writer should have written.
            const Json expected = product.toDatabase();
            for (const char *key : {"tax_group_json", "section_prices_json", "outlet_prices_json"})
                QVERIFY2(written[key] == expected[key],
                    qPrintable(QStringLiteral("row %1, %2").arg(i).arg(QLatin1String(key))));
        }
    }

    // One writer makes many rows: each row reads back with its own product's creation time,
    // whether the row before had the same one or another, in local time or in UTC.
    void creationTimesAreWrittenForEachRow()
    {
        using core::json::DateTimeValue;
        // The 450 are microseconds on top of the 120 milliseconds, so this time reads .120450 and
        // needs both parts to come back.
        const DateTimeValue morning(QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0, 120)), 450);
        const DateTimeValue evening(QDateTime(QDate(2024, 6, 1), QTime(21, 5, 7)));
        const DateTimeValue utc(QDateTime(QDate(2024, 6, 2), QTime(3, 0), Qt::UTC));
        // The first two rows share a time, the next two change it, and the last returns to the
        // first time after a UTC one. A zone or a fraction carried over from the row before would
        // show in row 2, 3 or 4.
        const std::vector<DateTimeValue> times {morning, morning, evening, utc, morning};
        product_rows::Writer writer;
        for (std::size_t i = 0; i < times.size(); ++i) {
            core::Product product = sampleProduct();
            product.createdAt = times[i];
            std::string row;
            writer.product(product, row);
            // The row is read back through the store's own reader and not as a plain map, because
            // the date-times lie behind the map. A row that cannot be read gives an empty
            // optional, so that is checked before it is used.
            const std::optional<core::Product> read = product_rows::readProduct(row);
            QVERIFY2(read.has_value(), qPrintable(QStringLiteral("row %1").arg(i)));
            QVERIFY2(read->createdAt == times[i],
                qPrintable(
                    QStringLiteral("row %1: %2").arg(i).arg(core::json::isoText(read->createdAt))));
        }
    }

    // A weighed product sold by the kilogram keeps its weight configuration, unit, unit name,
    // short code and order types through the store: offline it is weighed as online.
    void weighedProductThroughTheStore()
    {
        const Product product = Product::fromJson(parsed(QStringLiteral(R"({
            "id": 601, "name": "Kaju Katli", "flat_price": "1200.00", "status": 5,
            "item_type": 5, "category_id": 6, "order_types": [10, 20], "unit": "kg",
            "unit_type_name": "kg", "short_code": "KK",
            "weight_config": {"is_weight_based": true, "requires_scale": true,
                "has_fixed_variants": false, "variant_weights": []}
        })")));
        QVERIFY(product.isWeightBased());
        // No categories are passed; the data that matters here belongs to the product itself.
        const core::Product row = CatalogueRowConversion::toStoredProduct(product, {});
        // The flag and the unit have columns of their own (is_weight_based and weight_unit), so
        // the row can be recognised as weighed without opening the configuration.
        QVERIFY(row.isWeightBased);
        QCOMPARE(row.weightUnit, QStringLiteral("kg"));
        // Goes through toDatabase and fromDatabase and not straight from the record, so that a
        // part missing from the row's columns would be lost here and noticed.
        const Product back
            = CatalogueRowConversion::toMenuProduct(core::Product::fromDatabase(row.toDatabase()));
        QVERIFY(back.isWeightBased());
        QVERIFY(back.requiresScale());
        QCOMPARE(back.weightConfig, product.weightConfig);
        QCOMPARE(back.unit, std::optional<QString>(QStringLiteral("kg")));
        QCOMPARE(back.unitTypeName, QStringLiteral("kg"));
        QCOMPARE(back.shortCode, std::optional<QString>(QStringLiteral("KK")));
        QCOMPARE(back.orderTypes, QList<int>({10, 20}));
        // No section or outlet price exists for this product, so order type 10 gets the base
        // price, unlike the sample product with its outlet price.
        QCOMPARE(back.getEffectivePrice(10), 1200.0);
    }

    // A row handed over gives the product a row lent gives; lending leaves the row as it was.
    void handedOverRowGivesTheSameProduct()
    {
        core::Product row = sampleProduct();
        // Fills the members that the extras map carries besides the extras themselves: spice
        // level, the choice flags, the unit name and the weight configuration. If the move emptied
        // the map before these were read, the product would lose them.
        row.extrasJson = parsed(QStringLiteral(R"({"data": [{"name": "Ghee"}], "spice_level": 3,
            "price_by_choice": 1, "allow_half_half": 1, "unit_type_name": "kg",
            "weight_config": {"is_weight_based": true, "requires_scale": false,
                "has_fixed_variants": true, "variant_weights": [250, 500]}})"));
        row.variationsJson
            = parsed(QStringLiteral(R"({"data": {"Size": [{"name": "L"}], "Bad": 3}})"));
        row.addonsJson = parsed(QStringLiteral(R"({"data": [{"addon_item_name": "Side"}]})"));
        row.modifierGroupsJson = parsed(QStringLiteral(R"({"data": [{"id": 1}]})"));
        row.comboGroupsJson = parsed(QStringLiteral(R"({"data": [{"id": 9}]})"));
        row.itemAttributesJson = parsed(QStringLiteral(R"({"data": [{"id": 1, "name": "L"}]})"));
        row.genderCompatibility = QStringLiteral("unisex");
        row.itemSubCategoryId = 4;
        // A copy taken before lending is the only way to see afterwards whether the row was
        // touched.
        const core::Product kept = row;

        // Lending has to come first: the move below may take the row's contents, and the row is
        // not read again after it.
        const Product lent = CatalogueRowConversion::toMenuProduct(row);
        QCOMPARE(row, kept);
        const Product handed = CatalogueRowConversion::toMenuProduct(std::move(row));
        QCOMPARE(handed, lent);
        // Two products that had both lost a part would still be equal, so the parts are also
        // compared with their literal content.
        QCOMPARE(core::json::dump(handed.extras), QStringLiteral(R"([{"name":"Ghee"}])"));
        QCOMPARE(core::json::dump(*handed.weightConfig),
            QStringLiteral(R"({"is_weight_based":true,"requires_scale":false,)"
                           R"("has_fixed_variants":true,"variant_weights":[250,500]})"));
        QCOMPARE(handed.unitTypeName, QStringLiteral("kg"));
        QCOMPARE(handed.spiceLevel, 3);
        // The flag arrives as the number 1 and becomes true inside an optional.
        QCOMPARE(handed.priceByChoice, std::optional<bool>(true));
        QVERIFY(handed.allowHalfHalf);
        QCOMPARE(core::json::dump(handed.variations), QStringLiteral(R"({"Size":[{"name":"L"}]})"));
        QCOMPARE(
            core::json::dump(handed.addons), QStringLiteral(R"([{"addon_item_name":"Side"}])"));
        QCOMPARE(core::json::dump(handed.modifierGroups), QStringLiteral(R"([{"id":1}])"));
        QCOMPARE(core::json::dump(handed.comboGroups), QStringLiteral(R"([{"id":9}])"));
        QCOMPARE(
            core::json::dump(*handed.taxGroup), QStringLiteral(R"({"id":3,"taxes":[{"rate":5}]})"));
        QCOMPARE(handed.itemSubCategoryId, QStringLiteral("4"));
    }

    // A row read back from the store keeps its choices (add-ons, modifier groups, variations,
    // combo groups) as stored until the menu first reads them; they then read as the row's
    // own maps do, odd shapes included, and the record is written back unchanged.
    void storedChoicesAreReadWhenFirstUsed_data()
    {
        QTest::addColumn<QString>("addons");
        QTest::addColumn<QString>("variations");
        QTest::addColumn<QString>("modifierGroups");
        QTest::addColumn<QString>("comboGroups");
        // An ordinary record, apart from "Bad", which holds a number where a list of choices
        // belongs and has to be left out on the late read as well.
        QTest::newRow("lists and groups")
            << R"({"data": [{"addon_item_name": "Side", "price": 1.5}]})"
            << R"({"data": {"Size": [{"name": "L"}], "Bad": 3}})"
            << R"({"data": [{"id": 1, "modifiers": [{"id": 2, "name": "Ghee"}]}]})"
            << R"({"data": [{"id": 9}]})";
        // None of the four columns has what the menu expects under "data": a map for a list, a
        // list for groups, a null, and no "data" at all. Reading them late must give what reading
        // them from memory gives.
        QTest::newRow("no lists under data") << R"({"data": {"not": "a list"}})"
                                             << R"({"data": [1, 2]})"
                                             << R"({"data": null})"
                                             << R"({"other": [1]})";
        // Empty containers are tested apart from wrong ones, with one column that is an empty map
        // without "data".
        QTest::newRow("empty") << R"({"data": []})"
                               << R"({"data": {}})"
                               << R"({})"
                               << R"({"data": []})";
    }

    void storedChoicesAreReadWhenFirstUsed()
    {
        QFETCH(QString, addons);
        QFETCH(QString, variations);
        QFETCH(QString, modifierGroups);
        QFETCH(QString, comboGroups);
        core::Product row = sampleProduct();
        row.addonsJson = parsed(addons);
        row.variationsJson = parsed(variations);
        row.modifierGroupsJson = parsed(modifierGroups);
        row.comboGroupsJson = parsed(comboGroups);
        row.itemAttributesJson = parsed(QStringLiteral(R"({"data": [{"id": 1, "name": "L"}]})"));
        // The reference: the same row converted while its maps are in memory, without passing
        // through the store.
        const Product fromMemory = CatalogueRowConversion::toMenuProduct(row);

        product_rows::Writer writer;
        std::string stored;
        writer.product(row, stored);
        // The views do not own their bytes, so stored is left alone until they have been compared.
        // The comparison covers the parts that lastingParts returns and not the whole row.
        const std::array<std::string_view, 3> lasting = writer.lastingParts(stored);
        product_rows::Reader reader;
        // The reader supplies the product it then fills. A false from product() means that the
        // bytes could not be read, so nothing is looked at before that check.
        core::Product read = reader.blank();
        QVERIFY(reader.product(stored, read));
        // Reading the row has only kept the bytes of these four parts; the maps do not exist yet.
        QVERIFY(read.addonsJson.keptCbor() && read.variationsJson.keptCbor());
        QVERIFY(read.modifierGroupsJson.keptCbor() && read.comboGroupsJson.keptCbor());

        // Written back as it was read, before anything decodes it.
        std::string again;
        writer.product(read, again);
        QVERIFY(writer.lastingParts(again) == lasting);

        // Handing the row over lets the kept bytes pass to the menu's product. The second write
        // has to happen earlier, since read is given away here.
        const Product fromStore = CatalogueRowConversion::toMenuProduct(std::move(read));
        // These checks must stand before the dumps, which need the values and so cause the
        // decoding. The conversion itself may not look inside the four parts, not even to drop odd
        // entries; that happens on the first read.
        QVERIFY(!fromStore.addons.isDecoded() && !fromStore.variations.isDecoded());
        QVERIFY(!fromStore.modifierGroups.isDecoded() && !fromStore.comboGroups.isDecoded());
        // Now the parts are decoded for the first time. Their text has to match the reference,
        // including the places where a wrong shape was replaced or an entry left out.
        QCOMPARE(core::json::dump(fromStore.addons), core::json::dump(fromMemory.addons));
        QCOMPARE(core::json::dump(fromStore.variations), core::json::dump(fromMemory.variations));
        QCOMPARE(core::json::dump(fromStore.modifierGroups),
            core::json::dump(fromMemory.modifierGroups));
        QCOMPARE(core::json::dump(fromStore.comboGroups), core::json::dump(fromMemory.comboGroups));
        QCOMPARE(fromStore, fromMemory);
    }

    void categoriesBothWays()
    {
        // Only the thumb is given, not the cover, to show which image the store takes.
        Category category;
        category.id = QStringLiteral("12");
        category.name = QStringLiteral("Drinks");
        category.thumb = QStringLiteral("t.png");
        category.status = QStringLiteral("1");
        category.displayOrder = 4;
        const core::Category row = CatalogueRowConversion::toStoredCategory(category);
        QCOMPARE(row.id, 12);
        QCOMPARE(row.imageUrl, QStringLiteral("t.png"));
        QVERIFY(!row.description);
        // A category is active with status "1", whereas an available product has "5"; the two must
        // not share one conversion.
        QVERIFY(row.isActive);
        QCOMPARE(row.sortOrder, 4);

        const Category back = CatalogueRowConversion::toMenuCategory(row);
        // The store has one image column, so on the way back the same address fills both cover and
        // thumb.
        QCOMPARE(back.id, QStringLiteral("12"));
        QCOMPARE(back.cover, QStringLiteral("t.png"));
        QCOMPARE(back.thumb, QStringLiteral("t.png"));
        QCOMPARE(back.status, QStringLiteral("1"));
        QCOMPARE(back.displayOrder, 4);
        // The stored category has no tax columns, so tax data has to come from the menu's own
        // category and cannot be recovered from the row.
        QVERIFY(!back.taxType);
    }
};

// As no test needs a window, a QCoreApplication is enough. The moc output is included below
// because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestStoredCatalogueRows)
#include "tst_stored_catalogue_rows.moc"
