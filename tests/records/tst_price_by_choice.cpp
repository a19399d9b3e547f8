/*
 * Checks the rules by which an item takes its price from required modifier groups, how a chosen
 * option is found again by name, and the unit names and factors for weights and volumes. The
 * pricing rules build on one another: inactive options are left out, group rules say how many
 * options are needed, option prices are added up, and isChoicePriced, choiceListUnavailable and
 * fromPrice answer for the whole product. The tests go from single values to whole products in
 * that order, mostly as tables of JSON texts with their expected results.
 */
#include "corvantakiosk/models/price_by_choice.h"
#include "corvantakiosk/models/unit_converter.h"

#include "core_package/json/json.h"

#include <QtTest>

using core::json::Json;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

Product productFrom(const QString &text)
{
    return Product::fromJson(parsed(text));
}

// Gives a missing number a text of its own, so one QString column can tell "none" from "0".
// QString::number writes a whole double without decimals, which is why the rows say "15" and not
// "15.0".
QString optionalNumberText(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

QString optionalNumberText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

} // namespace

class TestPriceByChoice : public QObject
{
    Q_OBJECT

private slots:
    // A status of 10 means inactive, whether given as 10, "10" or 10.0, and so does false. Other
    // values, a missing status and even the text "inactive" leave the entry active, while
    // something that is no map is never active.
    void activity_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("active");
        QTest::newRow("no status") << "{}" << true;
        QTest::newRow("null status") << R"({"status": null})" << true;
        QTest::newRow("10") << R"({"status": 10})" << false;
        QTest::newRow("text 10") << R"({"status": "10"})" << false;
        QTest::newRow("10.0") << R"({"status": 10.0})" << false;
        QTest::newRow("5") << R"({"status": 5})" << true;
        QTest::newRow("0") << R"({"status": 0})" << true;
        QTest::newRow("text inactive") << R"({"status": "inactive"})" << true;
        QTest::newRow("false") << R"({"status": false})" << false;
        QTest::newRow("true") << R"({"status": true})" << true;
        QTest::newRow("not a map") << "[1]" << false;
    }

    void activity()
    {
        QFETCH(QString, value);
        QFETCH(bool, active);
        QCOMPARE(PriceByChoice::isActive(parsed(value)), active);
    }

    void groupRules_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("required");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<QString>("maximum");

        // A required group without limits asks for one option and allows one.
        QTest::newRow("required true, no limits")
            << R"({"is_required": true})" << true << qint64(1) << "1";
        QTest::newRow("required 1") << R"({"is_required": 1})" << true << qint64(1) << "1";
        QTest::newRow("required text 1") << R"({"is_required": "1"})" << true << qint64(1) << "1";
        // The text "true" does not make a group required, though "1" does. The price_by_choice
        // flag of a product is read differently: there "true" counts, as a row of
        // choicePricing_data shows.
        QTest::newRow("required text true")
            << R"({"is_required": "true"})" << false << qint64(0) << "none";
        // The group is required through its minimum, not through the flag: "1.5" is cut to 1, and
        // a minimum of 1 without a maximum allows one option.
        QTest::newRow("min text 1.5")
            << R"({"is_required": "true", "min_selections": "1.5"})" << true << qint64(1) << "1";
        // With a minimum of 3 and no maximum the upper limit stays open, unlike the minimum of 1
        // above.
        QTest::newRow("min 3, no max") << R"({"min_selections": 3})" << true << qint64(3) << "none";
        // A maximum of 0 is passed on as given, even though the minimum is 1; it is not taken to
        // mean "no limit".
        QTest::newRow("max text 0")
            << R"({"is_required": true, "max_selections": "0"})" << true << qint64(1) << "0";
        QTest::newRow("optional group")
            << R"({"min_selections": 0, "max_selections": 4})" << false << qint64(0) << "4";
        QTest::newRow("optional, no max") << R"({})" << false << qint64(0) << "none";
        // isGroupRequired does not look at the status, so the answer is still true. The effective
        // limits do: for an inactive group the minimum drops to 0 and no maximum is given.
        QTest::newRow("inactive required")
            << R"({"is_required": true, "status": 10})" << true << qint64(0) << "none";
        // 0.9 is cut to 0 and not rounded up, so the group stays optional.
        QTest::newRow("min 0.9") << R"({"min_selections": 0.9})" << false << qint64(0) << "none";
    }

    void groupRules()
    {
        QFETCH(QString, group);
        QFETCH(bool, required);
        QFETCH(qint64, minimum);
        QFETCH(QString, maximum);
        const Json json = parsed(group);
        QCOMPARE(PriceByChoice::isGroupRequired(json), required);
        QCOMPARE(PriceByChoice::effectiveMinSelections(json), minimum);
        QCOMPARE(optionalNumberText(PriceByChoice::effectiveMaxSelections(json)), maximum);
    }

    // The price is the first readable one of convert_price, flat_price and price, in that order.
    // Null, a bool or a text that is no number is passed over, so {"convert_price": "abc",
    // "price": 25} gives 25. Without a readable price, or for something that is no map, the result
    // is 0.
    void optionPrices_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<double>("price");
        QTest::newRow("convert price unreadable")
            << R"({"convert_price": "abc", "price": 25})" << 25.0;
        QTest::newRow("text only") << R"({"price": "12.5"})" << 12.5;
        QTest::newRow("none") << R"({"name": "x"})" << 0.0;
        QTest::newRow("convert first")
            << R"({"convert_price": 3, "flat_price": 4, "price": 5})" << 3.0;
        QTest::newRow("flat over price")
            << R"({"convert_price": null, "flat_price": "4", "price": 5})" << 4.0;
        QTest::newRow("bool skipped") << R"({"convert_price": true, "price": 5})" << 5.0;
        QTest::newRow("not a map") << "7" << 0.0;
    }

    void optionPrices()
    {
        QFETCH(QString, option);
        QFETCH(double, price);
        QCOMPARE(PriceByChoice::optionPrice(parsed(option)), price);
    }

    void choicePricing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("choicePriced");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("fromPrice");

        // With both options inactive the required group has nothing to choose from, so the list is
        // unavailable. The flag alone does not make the item choice-priced.
        QTest::newRow("flagged, all options inactive")
            << R"({"price_by_choice": true, "modifierGroups": [{"is_required": true,
                   "modifiers": [{"name": "A", "status": 10}, {"name": "B", "status": "10"}]}]})"
            << false << true << "none";
        QTest::newRow("zero price, no groups")
            << R"({"flat_price": "0"})" << false << false << "none";
        // Free options give an unflagged item no price by choice. With the flag set, as in the
        // next row, the same item is choice-priced from 0, which is a price and not "none".
        QTest::newRow("zero price, free options")
            << R"({"flat_price": "0", "modifierGroups": [{"is_required": 1,
                   "modifiers": [{"name": "A", "price": 0}]}]})"
            << false << false << "none";
        QTest::newRow("zero price, free options, flagged")
            << R"({"flat_price": "0", "price_by_choice": 1, "modifierGroups": [{"is_required": 1,
                   "modifiers": [{"name": "A", "price": 0}]}]})"
            << true << false << "0";
        // The from-price is that of the cheapest required option, 15, and not 50 + 15 = 65.
        QTest::newRow("priced 50 and flagged: from-price leaves 50 out")
            << R"({"flat_price": "50", "price_by_choice": "true", "modifierGroups": [{"is_required": 1,
                   "modifiers": [{"name": "A", "price": 20}, {"name": "B", "price": 15}]}]})"
            << true << false << "15";
        // An item with a price of its own needs the flag to be priced by choice; its required
        // group alone is not enough.
        QTest::newRow("priced 50, not flagged")
            << R"({"flat_price": "50", "modifierGroups": [{"is_required": 1,
                   "modifiers": [{"name": "A", "price": 20}]}]})"
            << false << false << "none";
        // The two cheapest options make up the minimum: 10 + 20 = 30. Taking the first two as
        // listed would give 40.
        QTest::newRow("minimum 2 of 30, 10, 20") << R"({"modifierGroups": [{"min_selections": 2,
                   "modifiers": [{"price": 30}, {"price": 10}, {"price": 20}]}]})"
                                                 << true << false << "30";
        // A minimum above the number of options takes those there are: 3 + 4 = 7. The second group
        // adds 1, since its 9 is inactive; the optional group with 100 and the "junk" entry add
        // nothing, so the total is 8.
        QTest::newRow("minimum above the options")
            << R"({"modifierGroups": [{"min_selections": 5, "modifiers": [{"price": 3}, {"price": 4}]},
                                      {"is_required": true, "modifiers": [{"price": 1}, {"price": 9, "status": 10}]},
                                      {"modifiers": [{"price": 100}]}, "junk"]})"
            << true << false << "8";
        // One required group without options makes the whole list unavailable, even though the
        // other group could be filled.
        QTest::newRow("one required group empty")
            << R"({"modifierGroups": [{"is_required": true, "modifiers": [{"price": 3}]},
                                      {"is_required": true, "modifiers": []}]})"
            << false << true << "none";
        // An item with variations is no candidate at all, so its empty required group does not
        // make it unavailable either. The combo, scale and fixed-weight rows below are ruled out
        // in the same way, the first two despite their flag.
        QTest::newRow("variations make it no candidate")
            << R"({"variations": [{"name": "S"}], "modifierGroups": [{"is_required": true,
                   "modifiers": []}]})"
            << false << false << "none";
        QTest::newRow("combo") << R"({"is_combo": 1, "price_by_choice": true, "modifierGroups": [
                                   {"is_required": true, "modifiers": [{"price": 3}]}]})"
                               << false << false << "none";
        QTest::newRow("scale product")
            << R"({"price_by_choice": true, "weight_config": {"requires_scale": true},
                                         "modifierGroups": [{"is_required": true, "modifiers": [{"price": 3}]}]})"
            << false << false << "none";
        QTest::newRow("fixed weight variants") << R"({"weight_config": {"has_fixed_variants": true},
                                         "modifierGroups": [{"is_required": true, "modifiers": [{"price": 3}]}]})"
                                               << false << false << "none";
        // "yes" is no bool, so the weight config is dropped as a whole and the item is judged like
        // one without it: its single option gives 3.
        QTest::newRow("malformed weight config counts as absent")
            << R"({"weight_config": {"requires_scale": "yes"},
                   "modifierGroups": [{"is_required": true, "modifiers": [{"price": 3}]}]})"
            << true << false << "3";
        // A map in place of the options counts as no options, not as an error, so the required
        // group cannot be filled.
        QTest::newRow("modifiers not a list")
            << R"({"modifierGroups": [{"is_required": true, "modifiers": {}}]})" << false << true
            << "none";
    }

    void choicePricing()
    {
        QFETCH(QString, item);
        QFETCH(bool, choicePriced);
        QFETCH(bool, unavailable);
        QFETCH(QString, fromPrice);
        const Product product = productFrom(item);
        QCOMPARE(PriceByChoice::isChoicePriced(product), choicePriced);
        QCOMPARE(PriceByChoice::choiceListUnavailable(product), unavailable);
        QCOMPARE(optionalNumberText(PriceByChoice::fromPrice(product)), fromPrice);
    }

    // The second argument takes the place of the product's own price in the decision. Here
    // flat_price is 0, so the item is choice-priced by itself and with 0.0, but not with 40.0,
    // since it has no flag to carry it past a price.
    void effectiveBasePriceDecidesCandidacy()
    {
        const Product product = productFrom(QStringLiteral(
            R"({"flat_price": "0", "modifierGroups": [{"is_required": 1, "modifiers": [{"price": 5}]}]})"));
        QVERIFY(PriceByChoice::isChoicePriced(product));
        QVERIFY(!PriceByChoice::isChoicePriced(product, 40.0));
        QVERIFY(PriceByChoice::isChoicePriced(product, 0.0));
    }

    void requiredGroupsKeepOrder()
    {
        const Product product = productFrom(QStringLiteral(R"({"modifierGroups": [
            {"id": 1, "is_required": true}, {"id": 2}, 7, {"id": 3, "min_selections": "2"},
            {"id": 4, "is_required": true, "status": false}]})"));
        // Group 2 is optional, 7 is no map and group 4 is inactive through false, so 1 and 3
        // remain, in list order. They are passed on unchanged: the minimum of group 3 is still the
        // text "2".
        QCOMPARE(core::json::dump(PriceByChoice::requiredGroups(product)),
            QStringLiteral(R"([{"id":1,"is_required":true},{"id":3,"min_selections":"2"}])"));
        // A text in place of the options gives an empty list and does not throw.
        QVERIFY(
            PriceByChoice::activeOptions(parsed(QStringLiteral(R"({"modifiers": "x"})"))).empty());
    }

    void resolvesChosenOptions_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("details");

        // Spaces around the names do not matter for the match: "Large " finds " Large". The result
        // keeps the name as the menu wrote it, takes 40.0 from convert_price and puts it into both
        // price fields, along with the id of the group.
        QTest::newRow("group and option")
            << "modifier_Size:Large "
            << R"({"id":11,"name":" Large","price":40.0,"extra_price":40.0,"modifier_group_id":1})";
        // Unlike in pricing, an inactive option is still found, here with the price 0.0 because it
        // carries none.
        QTest::newRow("inactive option still resolves")
            << "modifier_Size:Gone"
            << R"({"id":12,"name":"Gone","price":0.0,"extra_price":0.0,"modifier_group_id":1})";
        // A name without the modifier_ prefix is looked up among the extras, and the group id 9
        // comes from the extra itself.
        QTest::newRow("bare name, one extra")
            << "Cheese"
            << R"({"id":21,"name":"Cheese ","price":15.0,"extra_price":15.0,"modifier_group_id":9})";
        // Two extras are called Large, so the bare name is ambiguous and resolves to nothing. The
        // Large of the Size group is not used in their place.
        QTest::newRow("bare name, two extras") << "Large"
                                               << "none";
        QTest::newRow("unknown group falls back to the extras")
            << "modifier_Crust:Cheese"
            << R"({"id":21,"name":"Cheese ","price":15.0,"extra_price":15.0,"modifier_group_id":9})";
        // Size exists but has no Cheese. The search goes on among the extras, just as it does for
        // the unknown group Crust, and finds the one extra of that name.
        QTest::newRow("option missing in its group falls back")
            << "modifier_Size:Cheese"
            << R"({"id":21,"name":"Cheese ","price":15.0,"extra_price":15.0,"modifier_group_id":9})";
        QTest::newRow("nothing") << "modifier_Size:Tiny"
                                 << "none";
        // The empty group name matches the group that has no name, whose null id is handed on as
        // null.
        QTest::newRow("group without name")
            << "modifier_:Solo"
            << R"({"id":31,"name":"Solo","price":2.0,"extra_price":2.0,"modifier_group_id":null})";
    }

    void resolvesChosenOptions()
    {
        QFETCH(QString, selected);
        QFETCH(QString, details);
        // The stray entries "junk" here and 4 among the extras are part of the test: the search
        // has to step over them.
        const Json groups = parsed(QStringLiteral(R"([
            "junk",
            {"id": 1, "name": "Size", "modifiers": [{"id": 10, "name": "Small", "price": 20},
                {"id": 11, "name": " Large", "convert_price": "40"}, {"id": 12, "name": "Gone", "status": 10}]},
            {"id": null, "modifiers": [{"id": 31, "name": "Solo", "price": 2}]}
        ])"));
        const Json extras = parsed(QStringLiteral(R"([
            {"id": 21, "name": "Cheese ", "price": 15, "modifier_group_id": 9},
            {"id": 22, "name": "Large"}, {"id": 23, "name": "Large"}, 4
        ])"));
        const std::optional<Json> resolved
            = PriceByChoice::resolveSelectedOption(selected, extras, groups);
        QCOMPARE(resolved ? core::json::dump(*resolved) : QStringLiteral("none"), details);
    }

    // The factor leads from the storage unit to the display unit, so kilograms to grams is 1000.
    // An empty unit leaves the type name as the sole source, which the rows with "" rely on.
    void unitConversion_data()
    {
        QTest::addColumn<QString>("unitTypeName");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("display");
        QTest::addColumn<double>("factor");

        QTest::newRow("weight kg") << "Weight"
                                   << "kg"
                                   << "kilograms"
                                   << "grams" << 1000.0;
        QTest::newRow("KG capitals") << "Weight"
                                     << "KG"
                                     << "kilograms"
                                     << "grams" << 1000.0;
        QTest::newRow("kg in the type name") << "Loose (kg)"
                                             << ""
                                             << "kilograms"
                                             << "grams" << 1000.0;
        QTest::newRow("lt in the type name") << "Volume (lt)"
                                             << ""
                                             << "liters"
                                             << "milliliters" << 1000.0;
        QTest::newRow("unit l") << "Drink"
                                << "L"
                                << "liters"
                                << "milliliters" << 1000.0;
        // The type name fits both kilograms and liters; kilograms win.
        QTest::newRow("both: kilograms") << "kg lt"
                                         << ""
                                         << "kilograms"
                                         << "grams" << 1000.0;
        QTest::newRow("pieces") << "Count"
                                << "pc"
                                << "pieces"
                                << "pieces" << 1.0;
        // A unit that is not known is used as written for storage and display, with its capital
        // letter and the factor 1.
        QTest::newRow("unknown unit as written") << "Count"
                                                 << "Box"
                                                 << "Box"
                                                 << "Box" << 1.0;
        QTest::newRow("liter without lt") << "Milk liter"
                                          << ""
                                          << ""
                                          << "milliliters" << 1.0;
        // With nothing to go by, the storage unit is empty while the display falls back to the
        // word "unit".
        QTest::newRow("nothing known") << "Count"
                                       << ""
                                       << ""
                                       << "unit" << 1.0;
        QTest::newRow("ounces") << "Count"
                                << "OZ"
                                << "ounces"
                                << "ounces" << 1.0;
    }

    void unitConversion()
    {
        QFETCH(QString, unitTypeName);
        QFETCH(QString, unit);
        QFETCH(QString, storage);
        QFETCH(QString, display);
        QFETCH(double, factor);
        QCOMPARE(UnitConverter::getStorageUnit(unitTypeName, unit), storage);
        QCOMPARE(UnitConverter::getDisplayUnit(unitTypeName, unit), display);
        // With the factor 1000, 0.25 becomes 250 and, on the next line, 750 becomes 0.75. QCOMPARE
        // compares doubles with a small tolerance, so rounding in the conversion does no harm.
        QCOMPARE(UnitConverter::convertStorageToDisplay(unitTypeName, unit, 0.25), 0.25 * factor);
        QCOMPARE(UnitConverter::convertDisplayToStorage(unitTypeName, unit, 750.0), 750.0 / factor);
    }

    void fullUnitNames()
    {
        QCOMPARE(UnitConverter::_getFullUnitName(QStringLiteral("Gal")), QStringLiteral("gallons"));
        QCOMPARE(UnitConverter::_getFullUnitName(QStringLiteral("ft")), QStringLiteral("feet"));
        // A known short form is matched whatever its case, as "Gal" shows, while an unknown one
        // comes back unchanged.
        QCOMPARE(UnitConverter::_getFullUnitName(QStringLiteral("Crate")), QStringLiteral("Crate"));
        // Both questions get a yes for "kg lt". The preference for kilograms seen in the table
        // therefore lies in the order in which the units are tried, and swapping that order would
        // change the result.
        QVERIFY(UnitConverter::isKilogramUnit(QStringLiteral("kg lt"), QString()));
        QVERIFY(UnitConverter::isLiterUnit(QStringLiteral("kg lt"), QString()));
    }
};

QTEST_GUILESS_MAIN(TestPriceByChoice)
#include "tst_price_by_choice.moc"
