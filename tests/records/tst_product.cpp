/*
 * Checks how an item given as JSON becomes a Product record, and what that record then answers
 * about price, options, weight and flags. Cases written as JSON text go through parsed and
 * productFrom into Product::fromJson, after which the tests look at fields, computed answers or
 * the error thrown. Strict members fail the whole item when their kind is wrong, while loose ones
 * fall back to a default or to none. A slot ending in _data fills a table that QtTest feeds row by
 * row to the slot of the same name without the suffix, so column names and types must match the
 * QFETCH calls. The tests share no state, so their order doesn't matter.
 */
#include "corvantakiosk/models/order_type.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json.h"

#include <QtTest>

using core::json::Json;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

// The parsed value is a temporary, so cases built here give fromJson an rvalue.
// handedOverItemGivesTheSameRecord compares that path with a call on a named, unmoved item.
Product productFrom(const QString &text)
{
    return Product::fromJson(parsed(text));
}

} // namespace

class TestProduct : public QObject
{
    Q_OBJECT

private slots:
    void emptyMapGivesTheDefaults()
    {
        // An item without members must equal a default-constructed Product, so the defaults in the
        // type and those applied while reading have to change together. Availability is the flag
        // that defaults to true: an item that doesn't mention it can be sold.
        const Product product = Product::fromJson(Json::object());
        QCOMPARE(product, Product {});
        QVERIFY(product.id.isEmpty());
        QVERIFY(product.isAvailable);
        QVERIFY(!product.isLowStock);
        QCOMPARE(product.availableStock, 0);
        QCOMPARE(product.spiceLevel, 0);
        QVERIFY(!product.priceByChoice.has_value());
        QVERIFY(!product.trackInventory.has_value());
        QVERIFY(!product.weightConfig.has_value());
        QVERIFY(!product.categoryId.has_value());
        // Without input, variations is an empty map and addons an empty list, not JSON null, so
        // code that walks them needs no null check first.
        QVERIFY(product.variations.is_object() && product.variations.empty());
        QVERIFY(product.addons.is_array() && product.addons.empty());
    }

    void readsAFullItem()
    {
        // Mixes kinds on purpose: ids, status and short code come as numbers but are kept as text,
        // while stock and item nature come as text but are kept as integers.
        const Product product = productFrom(QStringLiteral(R"({
            "id": 42, "name": "Paneer Tikka", "description": "Smoky", "cover": "c.png",
            "preview": "p.png", "thumb": "t.png", "flat_price": 120.0, "currency_price": "₹120",
            "status": 5, "is_available": 1, "item_type": 5, "addons": [{"addon_item_name": "Dip"}],
            "extras": [{"name": "Cheese"}], "modifierGroups": [{"id": 1}],
            "variations": {"Size": [{"name": "Large", "price": "30"}]},
            "itemAttributes": [{"id": 7, "name": "Large", "status": 1}],
            "order_types": [20, 10], "short_code": 55, "unit_type_name": "Pcs",
            "track_inventory": "TRUE", "is_low_stock": true, "available_stock": "12",
            "weight_config": {"requires_scale": false}, "is_open_item_placeholder": true,
            "item_category_id": 9, "item_sub_category_id": 3, "tax_type": "inclusive",
            "unit": "kg", "tax_group": {"taxes": []}, "is_combo": 1, "combo_groups": [{"id": 2}],
            "section_prices": {"takeaway": 95}, "outlet_prices": {"0:takeaway:0": "90"},
            "item_nature": "2", "gender_compatibility": "unisex", "age_group": "adult",
            "brand": "House", "color": "red", "spice_level": 3, "price_by_choice": "0",
            "allow_half_half": true, "slug": "paneer", "caution": "hot", "offer": [],
            "inventory_status": {}
        })"));
        QCOMPARE(product.id, QStringLiteral("42"));
        // The text keeps the decimal place of the JSON number 120.0; a conversion that shortened
        // it to "120" would fail here.
        QCOMPARE(product.flatPrice, QStringLiteral("120.0"));
        QCOMPARE(product.currencyPrice, QStringLiteral("₹120"));
        QCOMPARE(product.status, QStringLiteral("5"));
        QVERIFY(product.isVegetarian());
        QCOMPARE(product.variations.size(), 1u);
        QCOMPARE(product.itemAttributes.size(), 1);
        QCOMPARE(product.itemAttributes[0].id, QStringLiteral("7"));
        // "Large" stands both in the Size group and in itemAttributes, yet the list holds it once.
        QCOMPARE(product.availableSizes(), QStringList {QStringLiteral("Large")});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(product.orderTypes, (QList<int> {20, 10}));
        QCOMPARE(product.shortCode, QStringLiteral("55"));
        QCOMPARE(product.trackInventory, true);
        QVERIFY(product.isLowStock);
        QCOMPARE(product.availableStock, 12);
        QVERIFY(product.isOpenItemPlaceholder);
        // The item has no category_id, so the value comes from item_category_id.
        QCOMPARE(product.categoryId, QStringLiteral("9"));
        QCOMPARE(product.itemSubCategoryId, QStringLiteral("3"));
        QCOMPARE(product.unit, QStringLiteral("kg"));
        QVERIFY(product.isCombo);
        QCOMPARE(product.comboGroups.size(), 1u);
        QCOMPARE(product.itemNature, 2);
        QCOMPARE(product.spiceLevel, 3);
        // The text "0" gives a present false, which differs from an empty optional; the flag has
        // three states.
        QCOMPARE(product.priceByChoice, false);
        QVERIFY(product.allowHalfHalf);
        QVERIFY(product.isCustomizable());
    }

    void handedOverItemGivesTheSameRecord()
    {
        const Json item
            = parsed(QStringLiteral(R"({"id": 1, "addons": [{"a": 1}], "extras": [{"name": "x"}],
            "modifierGroups": [{"id": 2}], "variations": [{"name": "S"}], "weight_config": {"requires_scale": true},
            "tax_group": {"id": 3}, "combo_groups": [{"id": 4}], "section_prices": {"takeaway": 5},
            "outlet_prices": {"0:takeaway:0": 6}})"));
        // Moves from a copy, because item is read again in the same comparison and a moved-from
        // value can't be relied on. The item holds nested lists and maps, where a difference
        // between moving and copying would show.
        Json handedOver = item;
        QCOMPARE(Product::fromJson(std::move(handedOver)), Product::fromJson(item));

        // The rvalue path must check kinds as well: addons is a proper list, but the Size group is
        // a number, so the call has to throw.
        Json wrong = parsed(QStringLiteral(R"({"addons": [], "variations": {"Size": 1}})"));
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError, Product::fromJson(std::move(wrong)));
    }

    void variationsAsListOrMap()
    {
        // A bare list of variations is wrapped in a single group named "default", so later code
        // deals with one shape, a map from group name to list.
        const Product fromList = productFrom(QStringLiteral(R"({"variations": [{"name": "S"}]})"));
        QCOMPARE(
            core::json::dump(fromList.variations), QStringLiteral(R"({"default":[{"name":"S"}]})"));

        // Comparing dumped text also pins the order of groups: Size stays ahead of Crust as in the
        // input, where sorting by key would swap them. The empty Size group is kept.
        const Product fromMap = productFrom(
            QStringLiteral(R"({"variations": {"Size": [], "Crust": [{"name": "Thin"}]}})"));
        QCOMPARE(core::json::dump(fromMap.variations),
            QStringLiteral(R"({"Size":[],"Crust":[{"name":"Thin"}]})"));

        // A scalar or null in place of variations counts as having none. That is milder than a
        // group inside the map that isn't a list, which wrongKindFailsTheWholeItem expects to
        // throw.
        QVERIFY(productFrom(QStringLiteral(R"({"variations": "x"})")).variations.empty());
        QVERIFY(productFrom(QStringLiteral(R"({"variations": null})")).variations.empty());
    }

    // Expected values are text so that one column can serve flags, numbers, lists and optionals;
    // "none" means an empty optional. These members take a wrong kind without throwing, and each
    // has its own conversion rule, so they can't be folded into one shared helper without changing
    // results.
    void looseMembers_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("expected");

        // 20 and the text "10" are kept in input order; "x" isn't a number, and 0 and -5 aren't
        // positive, so those three entries are dropped while the rest of the list survives.
        QTest::newRow("order types keep positive integers")
            << R"({"order_types": [20, "10", "x", 0, -5]})"
            << "orderTypes"
            << "20,10";
        QTest::newRow("order types not a list") << R"({"order_types": "20"})"
                                                << "orderTypes"
                                                << "";
        // Text isn't accepted for is_available, so even "true" makes the item unavailable. Null
        // counts as missing and gives the default true, as a later row shows.
        QTest::newRow("available as text true") << R"({"is_available": "true"})"
                                                << "isAvailable"
                                                << "false";
        QTest::newRow("available 0") << R"({"is_available": 0})"
                                     << "isAvailable"
                                     << "false";
        QTest::newRow("available null") << R"({"is_available": null})"
                                        << "isAvailable"
                                        << "true";
        QTest::newRow("half-half text 1") << R"({"allow_half_half": "1"})"
                                          << "allowHalfHalf"
                                          << "true";
        // 2 doesn't switch this member on, although flagParsers expects Product::_asFlag to give
        // true for 2. The two rules differ and must stay apart.
        QTest::newRow("half-half 2") << R"({"allow_half_half": 2})"
                                     << "allowHalfHalf"
                                     << "false";
        // For low stock the number 1 isn't enough, while the text "TRUE" is, whatever its case;
        // the reverse of what holds for is_available.
        QTest::newRow("low stock 1") << R"({"is_low_stock": 1})"
                                     << "isLowStock"
                                     << "false";
        QTest::newRow("low stock TRUE text") << R"({"is_low_stock": "TRUE"})"
                                             << "isLowStock"
                                             << "true";
        // A number written with a decimal point isn't taken as a stock count, even when it is
        // whole, so 4.0 gives 0. Text is trimmed before it is read, so " 7 " gives 7.
        QTest::newRow("stock decimal") << R"({"available_stock": 4.0})"
                                       << "availableStock"
                                       << "0";
        QTest::newRow("stock text") << R"({"available_stock": " 7 "})"
                                    << "availableStock"
                                    << "7";
        // Spice is held to the range 0 to 5: 7 comes down to 5 and -1 goes up to 0.
        QTest::newRow("spice 7") << R"({"spice_level": 7})"
                                 << "spiceLevel"
                                 << "5";
        QTest::newRow("spice -1 text") << R"({"spice_level": "-1"})"
                                       << "spiceLevel"
                                       << "0";
        // A JSON number loses its fraction, so 2.9 becomes 2, but the same digits as text aren't a
        // whole number and give 0 in the next row.
        QTest::newRow("spice 2.9") << R"({"spice_level": 2.9})"
                                   << "spiceLevel"
                                   << "2";
        QTest::newRow("spice 2.9 text") << R"({"spice_level": "2.9"})"
                                        << "spiceLevel"
                                        << "0";
        // Null in category_id counts as missing, so item_category_id is used; when both carry a
        // value, category_id wins.
        QTest::newRow("category from item_category_id")
            << R"({"category_id": null, "item_category_id": 4})"
            << "categoryId"
            << "4";
        QTest::newRow("category_id first") << R"({"category_id": "3", "item_category_id": 4})"
                                           << "categoryId"
                                           << "3";
        QTest::newRow("item nature unreadable") << R"({"item_nature": "x"})"
                                                << "itemNature"
                                                << "none";
        QTest::newRow("track inventory 0") << R"({"track_inventory": 0})"
                                           << "trackInventory"
                                           << "false";
        // Text that isn't understood means false here, whereas the same "yes" in price_by_choice
        // gives none. Only null leaves trackInventory empty among these rows.
        QTest::newRow("track inventory yes") << R"({"track_inventory": "yes"})"
                                             << "trackInventory"
                                             << "false";
        QTest::newRow("track inventory null") << R"({"track_inventory": null})"
                                              << "trackInventory"
                                              << "none";
        // A map where a list belongs leaves combo groups empty, unlike addons or modifierGroups,
        // where the same mistake throws.
        QTest::newRow("combo groups map") << R"({"combo_groups": {}})"
                                          << "comboGroups"
                                          << "0";
        QTest::newRow("section prices list") << R"({"section_prices": []})"
                                             << "sectionPrices"
                                             << "none";
        QTest::newRow("price by choice yes") << R"({"price_by_choice": "yes"})"
                                             << "priceByChoice"
                                             << "none";
        QTest::newRow("price by choice 2") << R"({"price_by_choice": 2})"
                                           << "priceByChoice"
                                           << "true";
    }

    void looseMembers()
    {
        QFETCH(QString, item);
        QFETCH(QString, member);
        QFETCH(QString, expected);
        const Product product = productFrom(item);

        // Turns an optional of bool, int or QString into the text used in the table. The if
        // constexpr picks the branch by the held type, and every return must yield a QString,
        // since the lambda's return type is deduced from all of them.
        const auto optionalText = [](const auto &value) {
            if (!value)
                return QStringLiteral("none");
            if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, bool>)
                return *value ? QStringLiteral("true") : QStringLiteral("false");
            else
                return QVariant::fromValue(*value).toString();
        };
        // Stays empty when no branch matches the member name, and an empty text equals an expected
        // "". A new member in the table therefore needs its own branch here.
        QString actual;
        if (member == QLatin1String("orderTypes")) {
            QStringList codes;
            for (int code : product.orderTypes)
                codes.append(QString::number(code));
            actual = codes.join(QLatin1Char(','));
        } else if (member == QLatin1String("isAvailable")) {
            actual = product.isAvailable ? QStringLiteral("true") : QStringLiteral("false");
        } else if (member == QLatin1String("allowHalfHalf")) {
            actual = product.allowHalfHalf ? QStringLiteral("true") : QStringLiteral("false");
        } else if (member == QLatin1String("isLowStock")) {
            actual = product.isLowStock ? QStringLiteral("true") : QStringLiteral("false");
        } else if (member == QLatin1String("availableStock")) {
            actual = QString::number(product.availableStock);
        } else if (member == QLatin1String("spiceLevel")) {
            actual = QString::number(product.spiceLevel);
        } else if (member == QLatin1String("categoryId")) {
            actual = optionalText(product.categoryId);
        } else if (member == QLatin1String("itemNature")) {
            actual = optionalText(product.itemNature);
        } else if (member == QLatin1String("trackInventory")) {
            actual = optionalText(product.trackInventory);
        } else if (member == QLatin1String("comboGroups")) {
            actual = QString::number(product.comboGroups.size());
        } else if (member == QLatin1String("sectionPrices")) {
            actual = product.sectionPrices ? core::json::dump(*product.sectionPrices)
                                           : QStringLiteral("none");
        } else if (member == QLatin1String("priceByChoice")) {
            actual = optionalText(product.priceByChoice);
        }
        QCOMPARE(actual, expected);
    }

    // The field column is the name the error must report, which is the JSON key, not the C++
    // member name.
    void wrongKindFailsTheWholeItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");

        QTest::newRow("name number") << R"({"name": 5})"
                                     << "name";
        QTest::newRow("description list") << R"({"description": []})"
                                          << "description";
        QTest::newRow("thumb bool") << R"({"thumb": true})"
                                    << "thumb";
        QTest::newRow("currency price number") << R"({"currency_price": 120})"
                                               << "currency_price";
        QTest::newRow("unit type name number") << R"({"unit_type_name": 1})"
                                               << "unit_type_name";
        QTest::newRow("slug number") << R"({"slug": 1})"
                                     << "slug";
        QTest::newRow("caution map") << R"({"caution": {}})"
                                     << "caution";
        QTest::newRow("brand number") << R"({"brand": 2})"
                                      << "brand";
        QTest::newRow("addons map") << R"({"addons": {}})"
                                    << "addons";
        QTest::newRow("extras text") << R"({"extras": "x"})"
                                     << "extras";
        QTest::newRow("modifier groups map") << R"({"modifierGroups": {}})"
                                             << "modifierGroups";
        QTest::newRow("offer map") << R"({"offer": {}})"
                                   << "offer";
        QTest::newRow("weight config list") << R"({"weight_config": []})"
                                            << "weight_config";
        QTest::newRow("tax group text") << R"({"tax_group": "gst"})"
                                        << "tax_group";
        QTest::newRow("inventory status list") << R"({"inventory_status": []})"
                                               << "inventory_status";
        // A bad group is reported with its path, "variations.Size", so the error tells which group
        // was wrong.
        QTest::newRow("variation group not a list") << R"({"variations": {"Size": {"name": "L"}}})"
                                                    << "variations.Size";
        QTest::newRow("attributes map") << R"({"itemAttributes": {}})"
                                        << "itemAttributes";
        // An entry of the wrong kind is reported under the list's name, but a wrong member inside
        // an entry, as in the next row, under the member's bare name without a path.
        QTest::newRow("attribute not a map") << R"({"itemAttributes": [1]})"
                                             << "itemAttributes";
        QTest::newRow("attribute name number") << R"({"itemAttributes": [{"name": 1}]})"
                                               << "name";
    }

    void wrongKindFailsTheWholeItem()
    {
        QFETCH(QString, item);
        QFETCH(QString, field);
        // Written out as try and catch because the error's field has to be compared, which
        // QVERIFY_THROWS_EXCEPTION doesn't allow. QFAIL leaves the function when nothing was
        // thrown.
        try {
            productFrom(item);
            QFAIL("no type error");
        } catch (const core::json::JsonTypeError &error) {
            QCOMPARE(error.field(), field);
        }
    }

    void nullIsAbsence()
    {
        // Strict members accept null: it reads as missing and doesn't raise the type error that a
        // number or map would. For slug the check is simply that reading succeeds.
        const Product product = productFrom(QStringLiteral(
            R"({"name": null, "addons": null, "weight_config": null, "brand": null, "slug": null})"));
        QVERIFY(product.name.isEmpty());
        QVERIFY(product.addons.empty());
        QVERIFY(!product.weightConfig && !product.brand);
    }

    void itemAttributeDefaults()
    {
        const ItemAttribute attribute = ItemAttribute::fromJson(Json::object());
        // A missing id or status becomes the text "null", not an empty string, so isEmpty() can't
        // be used to detect that they are absent. A missing name is empty.
        QCOMPARE(attribute.id, QStringLiteral("null"));
        QCOMPARE(attribute.status, QStringLiteral("null"));
        QVERIFY(attribute.name.isEmpty());
    }

    // The price is looked up first in outlet_prices under "0:channel:0", then in section_prices
    // under the channel, then in flat_price. The channel follows from the order type: 10 is
    // takeaway, 20 and 15 are dine_in, 5 is delivery.
    void effectivePrice_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("orderType"); // 0: none
        QTest::addColumn<double>("expected");

        const QString both = QStringLiteral(
            R"({"flat_price": "100", "outlet_prices": {"0:takeaway:0": "90", "0:dine_in:0": 80},
                "section_prices": {"takeaway": 95, "dine_in": "85", "delivery": "x"}})");
        QTest::newRow("outlet price wins") << both << 10 << 90.0;
        QTest::newRow("dine-in 20") << both << 20 << 80.0;
        QTest::newRow("point of sale reads dine-in") << both << 15 << 80.0;
        // Delivery has no outlet key, and its section price "x" can't be read, so the flat price
        // of 100 remains.
        QTest::newRow("outlet lacks delivery, section unreadable") << both << 5 << 100.0;
        QTest::newRow("no order type") << both << 0 << 100.0;
        // 7 maps to no channel, so neither price map is consulted, just as with no order type.
        QTest::newRow("unknown code") << both << 7 << 100.0;
        QTest::newRow("outlet lacks the key")
            << R"({"flat_price": "100", "outlet_prices": {"0:dine_in:0": 80}, "section_prices": {"takeaway": 95}})"
            << 10 << 95.0;
        // A null entry counts as a missing key, so the search goes on to the section price of 95.
        QTest::newRow("outlet null entry passes on")
            << R"({"flat_price": "100", "outlet_prices": {"0:takeaway:0": null}, "section_prices": {"takeaway": 95}})"
            << 10 << 95.0;
        // An entry that is present but unreadable ends the search: the result is the flat 100, not
        // the section's 95. Treating it like null would change the price charged.
        QTest::newRow("outlet unreadable entry stops")
            << R"({"flat_price": "100", "outlet_prices": {"0:takeaway:0": "n/a"}, "section_prices": {"takeaway": 95}})"
            << 10 << 100.0;
        QTest::newRow("empty outlet map skipped")
            << R"({"flat_price": "100", "outlet_prices": {}, "section_prices": {"takeaway": "95.5"}})"
            << 10 << 95.5;
        // The last step never fails: a flat price that isn't a number gives 0.0.
        QTest::newRow("flat price unreadable") << R"({"flat_price": "abc"})" << 10 << 0.0;
        QTest::newRow("flat price number") << R"({"flat_price": 12.5})" << 0 << 12.5;
    }

    void effectivePrice()
    {
        QFETCH(QString, item);
        QFETCH(int, orderType);
        QFETCH(double, expected);
        const Product product = productFrom(item);
        // Table value 0 stands for no order type and becomes nullopt. The explicit optional is
        // needed because int and nullopt have no common type for the conditional operator.
        QCOMPARE(
            product.getEffectivePrice(orderType ? std::optional<int>(orderType) : std::nullopt),
            expected);
    }

    void sizePrice()
    {
        // The search covers every group, not just Size, and the first entry with the name decides.
        // "Thin" is found in Crust at 10, so the 1 in Other isn't reached. The first "Large" has
        // an unreadable price, which gives the flat 50 and doesn't move on to the second entry at
        // 99.
        const Product product = productFrom(QStringLiteral(R"({"flat_price": "50", "variations": {
            "Crust": [{"name": "Thin", "price": 10}],
            "Size": [{"name": "Large", "price": "x"}, {"name": "Large", "price": 99}],
            "Other": ["junk", {"name": "Thin", "price": 1}]}})"));
        QCOMPARE(product.getSizePrice(QStringLiteral("Thin")), 10.0);
        QCOMPARE(product.getSizePrice(QStringLiteral("Large")), 50.0); // unreadable: the flat price
        // "Small" matches nothing, so the search passes through all groups, including the entry
        // "junk", which must be skipped without throwing. No match gives none, not the flat price.
        QVERIFY(!product.getSizePrice(QStringLiteral("Small")));
        QVERIFY(!Product {}.getSizePrice(QStringLiteral("Thin")));
    }

    void customizable_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "{}" << false;
        // A group counts only if it has entries; the map itself isn't empty here, so testing the
        // map alone would give the wrong answer.
        QTest::newRow("empty variation group") << R"({"variations": {"Size": []}})" << false;
        QTest::newRow("variation") << R"({"variations": [{"name": "S"}]})" << true;
        QTest::newRow("half and half") << R"({"allow_half_half": 1})" << true;
        QTest::newRow("combo groups") << R"({"combo_groups": [{}]})" << true;
        // Price by choice doesn't make an item customizable by itself, whereas a single empty
        // attribute or combo group does.
        QTest::newRow("price by choice alone") << R"({"price_by_choice": true})" << false;
        QTest::newRow("attribute") << R"({"itemAttributes": [{}]})" << true;
    }

    void customizable()
    {
        QFETCH(QString, item);
        QFETCH(bool, expected);
        QCOMPARE(productFrom(item).isCustomizable(), expected);
    }

    void weightConfiguration()
    {
        const Product weighed = productFrom(QStringLiteral(R"({"weight_config": {
            "is_weight_based": true, "requires_scale": true, "has_fixed_variants": false,
            "variant_weights": [{"variation_name": "500g", "price": "10"}]}})"));
        QVERIFY(weighed.isWeightBased());
        QVERIFY(weighed.requiresScale());
        QVERIFY(!weighed.hasFixedWeightVariants());
        QCOMPARE(weighed.variantWeights().size(), 1u);

        const Product plain;
        QVERIFY(
            !plain.isWeightBased() && !plain.requiresScale() && !plain.hasFixedWeightVariants());
        QVERIFY(plain.variantWeights().empty());

        // Reading the item checks only that weight_config is a map. Its members are checked when a
        // getter asks for them, so productFrom succeeds and the getters throw. isWeightBased stays
        // false because its key is missing, which isn't an error.
        const Product wrong = productFrom(QStringLiteral(
            R"({"weight_config": {"requires_scale": "yes", "variant_weights": {}}})"));
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError, wrong.requiresScale());
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError, wrong.variantWeights());
        QVERIFY(!wrong.isWeightBased());
    }

    void extrasCache()
    {
        // With no extras, spice or flags there is nothing to store, so the result is an empty
        // optional and must be tested before it is dereferenced.
        QVERIFY(!Product {}.cacheExtrasJson());

        Product spicy;
        spicy.spiceLevel = 3;
        // The data list is present even without extras, while members at their default are left
        // out: no flags appear here, and the next cache has no spice_level. The dump comparison
        // fixes the key order too.
        QCOMPARE(core::json::dump(*spicy.cacheExtrasJson()),
            QStringLiteral(R"({"data":[],"spice_level":3})"));

        Product full = productFrom(QStringLiteral(
            R"({"extras": [{"name": "Cheese"}], "price_by_choice": 1, "allow_half_half": true})"));
        const std::optional<Json> cache = full.cacheExtrasJson();
        // Flags are written as the number 1, not as true. The FromCache readers then have to
        // recover the same values from this form, which the following lines check as a round trip.
        QCOMPARE(core::json::dump(*cache),
            QStringLiteral(
                R"({"data":[{"name":"Cheese"}],"price_by_choice":1,"allow_half_half":1})"));
        QCOMPARE(Product::priceByChoiceFromCache(cache), true);
        QVERIFY(Product::halfHalfFromCache(cache));
        QCOMPARE(Product::spiceFromCache(cache), 0);
        QCOMPARE(Product::spiceFromCache(spicy.cacheExtrasJson()), 3);

        // Never false: a cleared flag reads as none.
        QVERIFY(
            !Product::priceByChoiceFromCache(parsed(QStringLiteral(R"({"price_by_choice": 0})"))));
        QVERIFY(!Product::priceByChoiceFromCache(std::nullopt));
        QVERIFY(Product::halfHalfFromCache(parsed(QStringLiteral(R"({"allow_half_half": true})"))));
        // From the cache the text "1" doesn't count as half-half, although the same text in an
        // item's allow_half_half does. Spice still accepts text and is limited as usual, so "9"
        // gives 5.
        QVERIFY(!Product::halfHalfFromCache(parsed(QStringLiteral(R"({"allow_half_half": "1"})"))));
        QCOMPARE(Product::spiceFromCache(parsed(QStringLiteral(R"({"spice_level": "9"})"))), 5);
    }

    // The value column is JSON source, so text cases carry their own quotes inside the raw string.
    // Each value goes through three parsers, which shows where they disagree; flag is true exactly
    // in the rows where priceByChoice is "true".
    void flagParsers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("priceByChoice");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("spice");

        QTest::newRow("null") << "null"
                              << "none" << false << 0;
        QTest::newRow("true") << "true"
                              << "true" << true << 0;
        QTest::newRow("false") << "false"
                               << "false" << false << 0;
        QTest::newRow("0") << "0"
                           << "false" << false << 0;
        QTest::newRow("2") << "2"
                           << "true" << true << 2;
        // Any number other than zero is true for the flags, even a fraction, while spice drops the
        // fraction and gets 0. In the next row -3.7 becomes 0 through the lower limit.
        QTest::newRow("0.5") << "0.5"
                             << "true" << true << 0;
        QTest::newRow("-3.7") << "-3.7"
                              << "true" << true << 0;
        QTest::newRow("text 1 padded") << R"(" 1 ")"
                                       << "true" << true << 1;
        QTest::newRow("text TRUE") << R"("TRUE")"
                                   << "true" << true << 0;
        QTest::newRow("text False") << R"("False")"
                                    << "false" << false << 0;
        QTest::newRow("text 0") << R"("0")"
                                << "false" << false << 0;
        QTest::newRow("text yes") << R"("yes")"
                                  << "none" << false << 0;
        // As a flag the text "4" isn't understood and gives none, though the number 2 gives true;
        // as spice the same text reads as 4.
        QTest::newRow("text 4") << R"("4")"
                                << "none" << false << 4;
        QTest::newRow("list") << "[1]"
                              << "none" << false << 0;
        // Far beyond the range of int, where a direct cast from double is undefined in C++. The
        // value has to be limited before it is converted, and the result is the top of the range,
        // 5.
        QTest::newRow("huge") << "1e300"
                              << "true" << true << 5;
    }

    void flagParsers()
    {
        QFETCH(QString, value);
        QFETCH(QString, priceByChoice);
        QFETCH(bool, flag);
        QFETCH(int, spice);
        const Json json = parsed(value);
        const std::optional<bool> choice = Product::parsePriceByChoiceFlag(json);
        QCOMPARE(choice ? (*choice ? QStringLiteral("true") : QStringLiteral("false"))
                        : QStringLiteral("none"),
            priceByChoice);
        QCOMPARE(Product::_asFlag(json), flag);
        QCOMPARE(Product::parseSpice(json), spice);
    }

    void orderTypes()
    {
        // A missing service type means takeaway, 10, but an unknown one gives no code. Matching is
        // case-sensitive, so "dinein" isn't recognised.
        QCOMPARE(OrderType::fromServiceType(std::nullopt), 10);
        QCOMPARE(OrderType::fromServiceType(QStringLiteral("DINEIN")), 20);
        QCOMPARE(OrderType::fromServiceType(QStringLiteral("DELIVERY")), 5);
        QCOMPARE(OrderType::fromServiceType(QStringLiteral("POS")), 15);
        QVERIFY(!OrderType::fromServiceType(QStringLiteral("dinein")));
        // Point of sale has no prices of its own and shares the dine_in channel, which is why
        // effectivePrice expects 80 for code 15.
        QCOMPARE(OrderType::priceChannel(15), QStringLiteral("dine_in"));
        QCOMPARE(OrderType::priceChannel(5), QStringLiteral("delivery"));
        QVERIFY(!OrderType::priceChannel(7));
        QVERIFY(!OrderType::priceChannel(std::nullopt));
        QCOMPARE(OrderType::label(20), QStringLiteral("Dine In"));
        QCOMPARE(OrderType::serviceType(10), QStringLiteral("TAKEAWAY"));
    }
};

// Runs with a QCoreApplication, since nothing here needs a display. The moc include below is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
