// The rules that decide what the menu screens show, tested without a window: the service's
// names, the spice level, the seat timing codes, the filter chips, the menu's filter and
// search rules, the menu windows and the customisation sheet's prices.
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/service_names.h"
#include "corvantakiosk/view_models/menu_filters.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/menu_windows.h"
#include "corvantakiosk/views/menu/filter_chips.h"
#include "corvantakiosk/views/menu/menu_visuals.h"
#include "corvantakiosk/views/menu/sheet_pricing.h"
#include "corvantakiosk/views/order/seat_picker_sheet.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvanta;
using core::json::Json;

namespace {

// The text goes to the parser as UTF-8, so the rupee signs and accents of a fixture survive.
// kPizza and kBoxed are plain char pointers and turn into a QString on the way in.
Product productFrom(const QString &json)
{
    // Fixtures pass through the same JSON reader as service data would, so prices given as text
    // ("300") and as numbers (100) both get exercised by the tests below.
    return Product::fromJson(Json::parse(json.toStdString()));
}

// A product listed in category 3 with the given extra fields.
Product listedProduct(const QString &fields)
{
    // The %1 sits directly behind the 3 of category_id, which is why the comma is put in front of
    // the extra fields and left out when there are none. A field such as "status" or "item_type"
    // may repeat a key already in the text; the rows that do so count on the later value winning.
    const QString json = QStringLiteral(
        R"({"id": "7", "name": "Paneer Tikka", "description": "Smoked Cottage Cheese",
            "flat_price": "100", "status": "5", "item_type": "5", "category_id": 3%1})")
                             .arg(fields.isEmpty() ? QString() : QStringLiteral(", ") + fields);
    return productFrom(json);
}

// "veg", "gender:male", "age:kids", "brand:Acme", ... -> the filters in force.
menu_filters::Filters filtersOf(const QStringList &on)
{
    // Entries are applied in list order through the same setters and toggles the menu has, so
    // order and repetition matter: "veg" then "nonveg" ends as non-veg only, and the same brand
    // twice ends as no brand.
    menu_filters::Filters filters;
    for (const QString &entry : on) {
        // The kind is the text before the first colon and the value is everything after it. "veg"
        // has no colon, so its value is empty and unused. An entry of a kind not handled below is
        // passed over without a failure, so a misspelt kind in a row looks like a filter that is
        // off.
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString value = entry.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("veg"))
            filters.setVegOnly(true);
        else if (kind == QLatin1String("nonveg"))
            filters.setNonVegOnly(true);
        else if (kind == QLatin1String("gender"))
            filters.toggleGender(value);
        else if (kind == QLatin1String("nature"))
            filters.toggleNature(value);
        else if (kind == QLatin1String("age"))
            menu_filters::Filters::toggle(filters.ageGroups, value);
        else if (kind == QLatin1String("brand"))
            menu_filters::Filters::toggle(filters.brands, value);
        else if (kind == QLatin1String("color"))
            menu_filters::Filters::toggle(filters.colors, value);
    }
    return filters;
}

// Passing nullptr for a time leaves that field at its default. The window tests use this for a
// window free of times (4) and for one with a start but no end (5).
OutletMenuWindow window(qint64 id, const char *start, const char *end, QList<qint64> items = {})
{
    // The name is derived from the id, so two windows built with different ids differ in name too.
    // windowsCompared() therefore copies one window and changes a single field instead of calling
    // this twice.
    OutletMenuWindow w;
    w.id = id;
    w.name = QStringLiteral("Menu %1").arg(id);
    if (start)
        w.startTime = QString::fromLatin1(start);
    if (end)
        w.endTime = QString::fromLatin1(end);
    w.itemIds = std::move(items);
    return w;
}

// The pizza of the sheet tests: sizes, an optional crust, toppings, an extra and an add-on.
const char *kPizza = R"({"id": "301", "name": "Margherita", "flat_price": "300", "category_id": 3,
    "variations": {
      "Size": [{"id": 11, "name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
               {"id": 12, "name": "Large", "price": 100, "item_attribute": {"name": "Size"}}],
      "Crust": [{"id": 13, "name": "Thin", "price": 0, "item_attribute": {"name": "Crust"}},
                {"id": 14, "name": "Cheese burst", "price": "50", "item_attribute": {"name": "Crust"}}],
      "Toppings": [{"name": "Olives", "price": 40, "item_attribute": {"name": "Veg Toppings"}},
                   {"name": "Paneer", "price": 60, "item_attribute": {"name": "Veg Toppings"}}]},
    "extras": [{"name": "Dip", "convert_price": 20}],
    "addons": [{"addon_item_name": "Coke", "total_convert_price": 45},
               {"addon_item_name": "Fries", "addon_item_convert_price": "60"}]})";

// Product sold by box weight: the base is 1000 and each variant's price is added to it, so "Half
// kilo" gives 1000 + 500 = 1500. One price is a number and the other a text, so both forms are
// present in the fixture.
const char *kBoxed = R"({"id": "604", "name": "Roasted Cashews", "flat_price": "1000",
    "weight_config": {"has_fixed_variants": true, "variant_weights": [
      {"variation_id": 6041, "variation_name": "Quarter kilo", "price": 260, "weight_quantity": 0.25},
      {"variation_id": 6042, "variation_name": "Half kilo", "price": "500", "weight_quantity": 0.5}]}})";

} // namespace

// QtTest runs a slot once for each row that the slot of the same name ending in _data adds, and
// once if there is no such slot, so the two names must be changed together. QFETCH needs the
// column's name and exact type, and QTEST compares a value with the column named in its second
// argument. Text literals in a row become QString cells.
class TestMenuRules : public QObject
{
    Q_OBJECT

private slots:
    // ---- The service's names --------------------------------------------------------------

    void serviceNames_data()
    {
        QTest::addColumn<QString>("service"); // "-" for none chosen
        QTest::addColumn<bool>("seatService");
        QTest::addColumn<QString>("seatLabel");
        QTest::addColumn<QString>("seatText");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("notice");
        // With seat service the card and the bar speak of the counter, while the notice stays
        // "Takeaway": orderTypeLabel() is not given the seat service at all.
        QTest::newRow("take-away, seats") << "TAKEAWAY" << true << ""
                                          << ""
                                          << "Pickup at Counter"
                                          << "Pickup at Counter"
                                          << "Takeaway";
        QTest::newRow("take-away") << "TAKEAWAY" << false << ""
                                   << ""
                                   << "Take Away"
                                   << "Take Away"
                                   << "Takeaway";
        // No choice reads exactly like take-away, here and in the next row with seat service on.
        QTest::newRow("none chosen") << "-" << false << ""
                                     << ""
                                     << "Take Away"
                                     << "Take Away"
                                     << "Takeaway";
        QTest::newRow("none chosen, seats") << "-" << true << ""
                                            << ""
                                            << "Pickup at Counter"
                                            << "Pickup at Counter"
                                            << "Takeaway";
        // Without a seat the bar is just the card's text; no separator is left hanging at its end.
        QTest::newRow("dine-in, seats, no seat yet") << "DINEIN" << true << ""
                                                     << ""
                                                     << "Delivery to Seat"
                                                     << "Delivery to Seat"
                                                     << "Dine-In";
        QTest::newRow("dine-in") << "DINEIN" << false << ""
                                 << ""
                                 << "Dine In"
                                 << "Dine In"
                                 << "Dine-In";
        // The bar is the card's text, " · " and the seat text: "Delivery to Seat" and "2 · B12"
        // give "Delivery to Seat · 2 · B12". The dot inside "2 · B12" belongs to the seat text
        // itself.
        QTest::newRow("dine-in with a seat") << "DINEIN" << true << "B12"
                                             << "2 · B12"
                                             << "Delivery to Seat"
                                             << "Delivery to Seat · 2 · B12"
                                             << "Dine-In";
        // A seat kept from an earlier dine-in does not show on take-away.
        QTest::newRow("take-away with a stored seat") << "TAKEAWAY" << true << "B12"
                                                      << "2 · B12"
                                                      << "Pickup at Counter"
                                                      << "Pickup at Counter"
                                                      << "Takeaway";
        // Delivery and point of sale have no card text of their own and fall back to "Take Away",
        // but the notice names them.
        QTest::newRow("delivery") << "DELIVERY" << false << ""
                                  << ""
                                  << "Take Away"
                                  << "Take Away"
                                  << "Delivery";
        QTest::newRow("point of sale") << "POS" << false << ""
                                       << ""
                                       << "Take Away"
                                       << "Take Away"
                                       << "POS";
        // An unknown service falls back to take-away in the card, the bar and the notice alike, so
        // a new service code needs its own cases before it shows correctly.
        QTest::newRow("unknown") << "SHIP" << false << ""
                                 << ""
                                 << "Take Away"
                                 << "Take Away"
                                 << "Takeaway";
    }

    void serviceNames()
    {
        QFETCH(QString, service);
        QFETCH(bool, seatService);
        QFETCH(QString, seatLabel);
        QFETCH(QString, seatText);
        // "No service chosen" is an empty optional, not an empty text. A QString cell cannot hold
        // that, so the row writes "-" and it is turned into nullopt here.
        const std::optional<QString> chosen
            = service == QLatin1String("-") ? std::nullopt : std::optional(service);
        QTEST(ServiceNames::displayName(chosen, seatService), "card");
        QTEST(ServiceNames::barLabel(chosen, seatLabel, seatText, seatService), "bar");
        QTEST(ServiceNames::orderTypeLabel(chosen), "notice");
    }

    // ---- Spice level, "All Items", seat timing ---------------------------------------------

    void spiceLevel_data()
    {
        QTest::addColumn<int>("level");
        // The level after limiting it to the range 0 to 5, which the texts are built from as well.
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hover");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("none") << 0 << 0 << ""
                              << ""
                              << "";
        // A negative level behaves like 0: nothing is shown and the three texts stay empty, so
        // there is no "level 0 of 5" to hover over or read out.
        QTest::newRow("below 0") << -2 << 0 << ""
                                 << ""
                                 << "";
        // The hover text joins the level and the label with a dash, the accessible name with a
        // comma; apart from that they are the same sentence.
        QTest::newRow("mild") << 1 << 1 << "Mild"
                              << "Spice level 1 of 5 — Mild"
                              << "Spice level 1 of 5, Mild";
        QTest::newRow("medium") << 2 << 2 << "Medium"
                                << "Spice level 2 of 5 — Medium"
                                << "Spice level 2 of 5, Medium";
        QTest::newRow("hot") << 3 << 3 << "Hot"
                             << "Spice level 3 of 5 — Hot"
                             << "Spice level 3 of 5, Hot";
        QTest::newRow("very hot") << 4 << 4 << "Very hot"
                                  << "Spice level 4 of 5 — Very hot"
                                  << "Spice level 4 of 5, Very hot";
        QTest::newRow("extra hot") << 5 << 5 << "Extra hot"
                                   << "Spice level 5 of 5 — Extra hot"
                                   << "Spice level 5 of 5, Extra hot";
        // A level past the top is cut to 5 in the number and in the texts, so "level 9 of 5"
        // cannot appear.
        QTest::newRow("above 5 counts as 5") << 9 << 5 << "Extra hot"
                                             << "Spice level 5 of 5 — Extra hot"
                                             << "Spice level 5 of 5, Extra hot";
    }

    void spiceLevel()
    {
        QFETCH(int, level);
        const SpiceLevel spice = spiceLevelOf(level);
        QTEST(spice.shown, "shown");
        QTEST(spice.label, "label");
        QTEST(spice.hoverText, "hover");
        QTEST(spice.accessibleName, "accessible");
        // The map carries the same result under string keys. It is compared with the struct rather
        // than with the columns, so the two forms cannot drift apart without a failure here.
        const QVariantMap map = MenuVisuals::spiceLevel(level);
        QCOMPARE(map.value(QStringLiteral("shown")).toInt(), spice.shown);
        QCOMPARE(map.value(QStringLiteral("label")).toString(), spice.label);
    }

    // The id is reachable in three ways: from the visuals, from the view model's constant and from
    // the category the view model puts into a list. They must agree, or the "All Items" entry
    // would not be recognised as such.
    void allItemsIdIsTheMenusOwn()
    {
        QCOMPARE(MenuVisuals::allItemsId(), QStringLiteral("0"));
        QCOMPARE(MenuVisuals::allItemsId(), QString::fromLatin1(MenuViewModel::kAllItemsId));
        // An empty list is the edge case: the function has to add the entry itself, otherwise
        // first() would be called on an empty list.
        const QList<Category> list = MenuViewModel::_ensureAllItemsCategory({});
        QCOMPARE(list.first().id, MenuVisuals::allItemsId());
    }

    void seatTimings_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("text");
        QTest::newRow("as soon as possible") << SeatPickerSheet::asapTiming() << "ASAP";
        QTest::newRow("at the break") << SeatPickerSheet::breakTiming() << "Break time";
        QTest::newRow("none yet") << ""
                                  << "";
        // A code with no text of its own is shown unchanged instead of being hidden, so a new code
        // stays visible until it gets a text.
        QTest::newRow("another code, as it is") << "LATER"
                                                << "LATER";
    }

    void seatTimings()
    {
        QFETCH(QString, timing);
        QTEST(SeatPickerSheet::timingTextFor(timing), "text");
        // The rows take their codes from these two functions, so a changed code could still pass
        // them. The literal values are therefore pinned here, next to the check of the text.
        QCOMPARE(SeatPickerSheet::asapTiming(), QStringLiteral("ASAP"));
        QCOMPARE(SeatPickerSheet::breakTiming(), QStringLiteral("BREAK_TIME"));
    }

    // ---- Filter chips ----------------------------------------------------------------------

    void filterChips_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QString>("brandSearch");
        // "value=label" with "*" after the label when selected.
        QTest::addColumn<QStringList>("chips");
        // The veg section alone has an extra "all" chip. It has no filter behind it and counts as
        // selected while neither veg nor non-veg is on.
        QTest::newRow("veg, nothing on") << "veg" << QStringList {} << ""
                                         << QStringList {"all=All*", "veg=Veg", "nonveg=Non-Veg"};
        QTest::newRow("veg on") << "veg" << QStringList {"veg"} << ""
                                << QStringList {"all=All", "veg=Veg*", "nonveg=Non-Veg"};
        QTest::newRow("non-veg on") << "veg" << QStringList {"nonveg"} << ""
                                    << QStringList {"all=All", "veg=Veg", "nonveg=Non-Veg*"};
        // filterChips() offers the genders as unisex, female, male; the chips still come out as
        // male, female, unisex, so their order is the section's own and not the offer's.
        QTest::newRow("genders in their order")
            << "gender" << QStringList {"gender:female"} << ""
            << QStringList {"male=Male", "female=Female*", "unisex=Unisex"};
        QTest::newRow("nature") << "nature" << QStringList {"nature:service"} << ""
                                << QStringList {"product=Product", "service=Service*"};
        QTest::newRow("age groups with their capital")
            << "age" << QStringList {"age:kids"} << "" << QStringList {"kids=Kids*", "adult=Adult"};
        // Brands keep the order of the offer, which is sorted by character code: capitals come
        // before small letters, so "Zed" stands before "acorn". The label is the brand exactly as
        // written.
        QTest::newRow("brands") << "brand" << QStringList {"brand:Zed"} << ""
                                << QStringList {"Acme=Acme", "Zed=Zed*", "acorn=acorn"};
        // The search text is matched without regard to case, so "AC" keeps both "Acme" and "acorn"
        // and drops "Zed". The empty text in the row above narrows nothing.
        QTest::newRow("brands narrowed, case aside")
            << "brand" << QStringList {} << "AC" << QStringList {"Acme=Acme", "acorn=acorn"};
        QTest::newRow("no brand matches") << "brand" << QStringList {} << "q" << QStringList {};
        QTest::newRow("colours") << "color" << QStringList {"color:Red"} << ""
                                 << QStringList {"Blue=Blue", "Red=Red*"};
        // A section name that is not known gives an empty list, not an error.
        QTest::newRow("unknown section") << "size" << QStringList {} << "" << QStringList {};
    }

    void filterChips()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, on);
        QFETCH(QString, brandSearch);
        // One offer serves all rows; a row varies the section, the filters that are on and the
        // brand search. An offer has to be filled because sections with nothing to offer have no
        // chips, as the next test shows.
        FilterOffer offer;
        offer.veg = true;
        offer.genders
            = {QStringLiteral("unisex"), QStringLiteral("female"), QStringLiteral("male")};
        offer.nature = true;
        offer.ageGroups = {QStringLiteral("kids"), QStringLiteral("adult")};
        offer.brands = {QStringLiteral("Acme"), QStringLiteral("Zed"), QStringLiteral("acorn")};
        // QString's plain comparison goes by character code, so this sorting puts "Z" before "a".
        // The expected chips of the brand rows depend on it.
        std::sort(offer.brands.begin(), offer.brands.end());
        offer.colors = {QStringLiteral("Blue"), QStringLiteral("Red")};
        QStringList chips;
        for (const FilterChip &chip :
            filter_chips::chipsFor(section, offer, filtersOf(on), brandSearch)) {
            // Each chip is folded into one text, such as "veg=Veg*" for a selected one, so a
            // single list comparison checks values, labels, selection and order together.
            chips << chip.value + QLatin1Char('=') + chip.label
                    + (chip.selected ? QStringLiteral("*") : QString());
            // The colour is not written into the rows; it must be what chipColor() gives for the
            // same section and value, so both ways of asking agree.
            QCOMPARE(chip.color, filter_chips::chipColor(section, chip.value));
        }
        QTEST(chips, "chips");
    }

    void sectionsNotOfferedHaveNoChips()
    {
        // A default offer holds no choices. Looping over kSections brings a newly added section
        // under this check without a change here.
        const FilterOffer none;
        for (const char *section : filter_chips::kSections)
            QVERIFY(filter_chips::chipsFor(QLatin1String(section), none, {}).isEmpty());
        // One gender alone is no choice.
        FilterOffer oneGender;
        oneGender.genders = {QStringLiteral("male")};
        QVERIFY(filter_chips::chipsFor(QStringLiteral("gender"), oneGender, {}).isEmpty());
    }

    void aChipModelRewritesItsChipsInPlace()
    {
        FilterChipModel model;
        // The first chips are set before the spies exist, so the signals of filling the empty
        // model are not counted below.
        model.setChips({{QStringLiteral("veg"), QStringLiteral("Veg"), Qt::red, false}});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&model, &FilterChipModel::countChanged);
        // Same number of chips, with only the selection changed. That must arrive as one
        // dataChanged and no countChanged: a view can then update the chip it already has, where a
        // model reset would make it build its items anew.
        model.setChips({{QStringLiteral("veg"), QStringLiteral("Veg"), Qt::red, true}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(count.count(), 0);
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(FilterChipModel::SelectedRole).toBool(), true);
        QCOMPARE(first.data(FilterChipModel::LabelRole).toString(), QStringLiteral("Veg"));
        // Delegates address the roles by these names, so renaming one breaks the binding without a
        // compile error. This check catches it.
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(FilterChipModel::LabelRole), QByteArray("label"));
        QCOMPARE(roles.value(FilterChipModel::SelectedRole), QByteArray("selected"));
    }

    // ---- The menu's filter and search rules ------------------------------------------------

    void filtersInForce_data()
    {
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("vegOnly");
        QTest::addColumn<bool>("nonVegOnly");
        QTest::newRow("none") << QStringList {} << 0 << false << false;
        QTest::newRow("veg") << QStringList {"veg"} << 1 << true << false;
        // Veg-only and non-veg-only exclude each other: switching one on switches the other off,
        // so the last one set wins and the count stays 1. The next row proves the other direction.
        QTest::newRow("non-veg after veg") << QStringList {"veg", "nonveg"} << 1 << false << true;
        QTest::newRow("veg after non-veg") << QStringList {"nonveg", "veg"} << 1 << true << false;
        // Choosing the same value again takes it out, which brings the count from 1 back to 0.
        QTest::newRow("a gender twice is off")
            << QStringList {"gender:male", "gender:male"} << 0 << false << false;
        // A gender outside the known ones is not stored, so it can neither count as active nor
        // hide products.
        QTest::newRow("an unknown gender") << QStringList {"gender:robot"} << 0 << false << false;
        // One entry of each kind adds one to the count: veg, gender, nature, age, brand and colour
        // make 6.
        QTest::newRow("one of each") << QStringList {"veg", "gender:female", "nature:product",
            "age:kids", "brand:Acme", "color:Red"}
                                     << 6 << true << false;
        QTest::newRow("a brand twice is off")
            << QStringList {"brand:Acme", "brand:Acme"} << 0 << false << false;
    }

    void filtersInForce()
    {
        QFETCH(QStringList, on);
        const menu_filters::Filters filters = filtersOf(on);
        QTEST(filters.activeCount(), "active");
        QTEST(filters.vegOnly, "vegOnly");
        QTEST(filters.nonVegOnly, "nonVegOnly");
    }

    void whatTheGridLists_data()
    {
        // Extra JSON fields for the product of listedProduct(), which by itself has id 7, category
        // 3, an active status and the veg item type. A row names just what differs from that.
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("category"); // "0" for "All Items", "sg:1" a special group
        QTest::addColumn<QString>("subCategory");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QString>("allowed"); // "-" for no window in force
        QTest::addColumn<bool>("listed");
        const QStringList none;
        QTest::newRow("plain, its category") << ""
                                             << "3"
                                             << "" << none << "-" << true;
        QTest::newRow("another category") << ""
                                          << "4"
                                          << "" << none << "-" << false;
        QTest::newRow("all items") << ""
                                   << "0"
                                   << "" << none << "-" << true;
        // An empty category is treated like "All Items", so the grid is not blank before a
        // category has been picked.
        QTest::newRow("no category chosen") << ""
                                            << ""
                                            << "" << none << "-" << true;
        // The product belongs to category 3 and is listed under "sg:1" all the same: for a special
        // group the category comparison does not apply.
        QTest::newRow("a special group, whatever the category") << ""
                                                                << "sg:1"
                                                                << "" << none << "-" << true;
        QTest::newRow("inactive") << R"("status": "0")"
                                  << "3"
                                  << "" << none << "-" << false;
        QTest::newRow("an open item's placeholder") << R"("is_open_item_placeholder": 1)"
                                                    << "3"
                                                    << "" << none << "-" << false;
        // The product's id is 7, so the window "7,8" lets it through and the window "8" in the
        // next row hides it, although category and status are fine in both.
        QTest::newRow("in the window") << ""
                                       << "3"
                                       << "" << none << "7,8" << true;
        QTest::newRow("outside the window") << ""
                                            << "3"
                                            << "" << none << "8" << false;
        // A product sold by weight with no fixed variants is left out of the grid even with no
        // filter on.
        QTest::newRow("weighed without fixed variants")
            << R"("weight_config": {"is_weight_based": true})"
            << "3"
            << "" << none << "-" << false;
        QTest::newRow("veg only, veg") << ""
                                       << "3"
                                       << "" << QStringList {"veg"} << "-" << true;
        // Item type 10 is non-veg and the default 5 is veg. The value repeats a key of the base
        // text and replaces it.
        QTest::newRow("veg only, non-veg") << R"("item_type": "10")"
                                           << "3"
                                           << "" << QStringList {"veg"} << "-" << false;
        QTest::newRow("non-veg only, veg") << ""
                                           << "3"
                                           << "" << QStringList {"nonveg"} << "-" << false;
        QTest::newRow("female, for men") << R"("gender_compatibility": "Male")"
                                         << "3"
                                         << "" << QStringList {"gender:female"} << "-" << false;
        // Unisex passes the female filter, and its spelling in capitals makes no difference. A
        // product with no gender passes as well, as the next row shows; just a different gender
        // hides it.
        QTest::newRow("female, unisex") << R"("gender_compatibility": "UNISEX")"
                                        << "3"
                                        << "" << QStringList {"gender:female"} << "-" << true;
        QTest::newRow("female, no gender") << ""
                                           << "3"
                                           << "" << QStringList {"gender:female"} << "-" << true;
        QTest::newRow("services only, a product")
            << R"("item_nature": 1)"
            << "3"
            << "" << QStringList {"nature:service"} << "-" << false;
        QTest::newRow("services only, a service")
            << R"("item_nature": 2)"
            << "3"
            << "" << QStringList {"nature:service"} << "-" << true;
        QTest::newRow("kids, for adults") << R"("age_group": "Adult")"
                                          << "3"
                                          << "" << QStringList {"age:kids"} << "-" << false;
        // "All" fits any age filter, as unisex does for genders.
        QTest::newRow("kids, for all") << R"("age_group": "All")"
                                       << "3"
                                       << "" << QStringList {"age:kids"} << "-" << true;
        QTest::newRow("brand, another") << R"("brand": "Zed")"
                                        << "3"
                                        << "" << QStringList {"brand:Acme"} << "-" << false;
        // Brands are stricter than genders: a product without a brand is hidden as soon as a brand
        // is chosen. Treating an empty value the same way in both filters would break one of these
        // rows.
        QTest::newRow("brand, none") << ""
                                     << "3"
                                     << "" << QStringList {"brand:Acme"} << "-" << false;
        QTest::newRow("colour, the one") << R"("color": "Red")"
                                         << "3"
                                         << "" << QStringList {"color:Red"} << "-" << true;
        QTest::newRow("sub-category, the one") << R"("item_sub_category_id": 11)"
                                               << "3"
                                               << "11" << none << "-" << true;
        QTest::newRow("sub-category, another") << R"("item_sub_category_id": 12)"
                                               << "3"
                                               << "11" << none << "-" << false;
        // The chosen sub-category is 11 and the product's is 12, yet it is listed: under "All
        // Items" a sub-category left over from an earlier choice must not narrow the grid.
        QTest::newRow("a sub-category is not read under all items")
            << R"("item_sub_category_id": 12)"
            << "0"
            << "11" << none << "-" << true;
    }

    void whatTheGridLists()
    {
        QFETCH(QString, fields);
        QFETCH(QString, category);
        QFETCH(QString, subCategory);
        QFETCH(QStringList, on);
        QFETCH(QString, allowed);
        const Product product = listedProduct(fields);
        // The facts are worked out from the product once and handed to listed() beside it, so the
        // two have to come from the same product.
        const menu_filters::ProductFacts facts = menu_filters::factsOf(product);
        QSet<QString> ids;
        for (const QString &id : allowed.split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.insert(id);
        menu_filters::Selection selection;
        selection.categoryId = category;
        selection.subCategoryId = subCategory;
        // The caller decides what counts as "All Items" and as a special group; listed() receives
        // the flags beside the id, so they have to be set along with it.
        selection.allItems = category.isEmpty() || category == QLatin1String("0");
        selection.specialGroup = MenuViewModel::isSpecialGroupId(category);
        // A null pointer means that no window is in force and ids are not checked. For "-" the set
        // above holds a meaningless "-" entry, which is why the pointer is not set then. The
        // selection refers to the local set without owning it, so the set must outlive the call.
        selection.allowedIds = allowed == QLatin1String("-") ? nullptr : &ids;
        QTEST(menu_filters::listed(product, facts, selection, filtersOf(on)), "listed");
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("the name, any case") << "PANEER" << true;
        // The match is a plain piece of text, not whole words: "er ti" runs across the space in
        // "paneer tikka".
        QTest::newRow("inside the name") << "er ti" << true;
        QTest::newRow("the description") << "cottage" << true;
        QTest::newRow("neither") << "dosa" << false;
    }

    void search()
    {
        QFETCH(QString, query);
        const menu_filters::ProductFacts facts = menu_filters::factsOf(listedProduct({}));
        // The query is put in small letters by the caller, once, before it is compared with the
        // product's facts; "PANEER" is found because of this step.
        QTEST(menu_filters::found(facts, query.toLower()), "found");
    }

    void loweredTextMatchesQtLowering_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "paneer";
        QTest::newRow("capitals") << "Paneer TIKKA 2";
        // Letters outside ASCII need the full Unicode lowering; handling just A to Z would leave
        // "È" as it is.
        QTest::newRow("accents") << "CRÈME Brûlée";
        QTest::newRow("empty") << "";
    }

    void loweredTextMatchesQtLowering()
    {
        QFETCH(QString, text);
        // search() lowers its query with QString::toLower(). Text lowered with this function has
        // to come out identical, or a product could not be found by its own name.
        QCOMPARE(menu_filters::lowered(text), text.toLower());
    }

    // ---- Menu windows ----------------------------------------------------------------------

    void windowInForce_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<qint64>("expected"); // 0: none
        QTest::newRow("breakfast") << "08:00:00" << qint64(1);
        QTest::newRow("the start is in") << "07:00:00" << qint64(1);
        // The start belongs to a window and the end does not. At 11:00:00 breakfast (07:00 to
        // 11:00) is over and lunch (11:00 to 15:00) begins, so windows that touch never both hold.
        QTest::newRow("the end is out: lunch") << "11:00:00" << qint64(2);
        // Window 3 runs from 22:00 to 02:00. Its end is smaller than its start, so it holds from
        // the start on or before the end: 23:30 meets the first condition, 01:00 the second.
        QTest::newRow("past midnight, late") << "23:30:00" << qint64(3);
        QTest::newRow("past midnight, early") << "01:00:00" << qint64(3);
        // At 16:00 no timed window holds, so window 4, which has no times, steps in. Window 5 has
        // a start of 09:00 and no end; it counts neither as open-ended nor as free of times.
        QTest::newRow("between windows: the one without times") << "16:00:00" << qint64(4);
    }

    void windowInForce()
    {
        QFETCH(QString, time);
        QFETCH(qint64, expected);
        const QList<OutletMenuWindow> windows {window(1, "07:00:00", "11:00:00"),
            window(2, "11:00:00", "15:00:00"), window(3, "22:00:00", "02:00:00"),
            window(4, nullptr, nullptr), window(5, "09:00:00", nullptr)};
        const auto found = menu_windows::windowAt(windows, time);
        QVERIFY(found);
        QCOMPARE(found->id, expected);
        // Without a window free of times, a time outside every window finds none.
        QList<OutletMenuWindow> timed = windows;
        // Index 3 is window 4, the one without times. The incomplete window 5 stays in the list,
        // so at 16:00 this also shows that it is not taken as a fallback.
        timed.removeAt(3);
        const auto strict = menu_windows::windowAt(timed, time);
        // No window is written as 0. For the 16:00 row the expected 4 turns into 0; for the other
        // rows the timed window must be found just as before.
        QCOMPARE(strict ? strict->id : 0, expected == 4 ? 0 : expected);
    }

    void windowsCompared()
    {
        const auto a = window(1, "07:00:00", "11:00:00", {7, 8});
        auto b = a;
        b.name = QStringLiteral("Renamed");
        // The name does not count when windows are compared, while the item ids do, as c shows
        // below. A mere renaming is therefore no change of window.
        QVERIFY(menu_windows::sameWindow(a, b));
        QVERIFY(menu_windows::sameWindow(std::nullopt, std::nullopt));
        QVERIFY(!menu_windows::sameWindow(a, std::nullopt));
        auto c = a;
        c.itemIds = {7};
        QVERIFY(!menu_windows::sameWindow(a, c));
        QVERIFY(!menu_windows::listsDiffer({a}, {b}));
        QVERIFY(menu_windows::listsDiffer({a}, {c}));
        // Lists of different length differ even if the extra entry repeats one that is already
        // there.
        QVERIFY(menu_windows::listsDiffer({a}, {a, a}));
        // Window items are numbers while the ids in the grid's selection are texts, so 7 becomes
        // "7" here. Without that step the grid could not look a product up in the set.
        QCOMPARE(menu_windows::allowedIds(a), QSet<QString>({"7", "8"}));
    }

    void windowsAreStoredAndReadBack()
    {
        // One window with times and items and one without either, so the absent times must survive
        // the round trip as absent.
        const QList<OutletMenuWindow> windows {
            window(1, "07:00:00", "11:00:00", {7, 8}), window(4, nullptr, nullptr)};
        QCOMPARE(menu_windows::fromStoredText(menu_windows::storedText(windows)), windows);
        // Stored text can fail in two ways: this one is valid JSON but an object where a list is
        // expected, the next is cut off. Both must throw instead of passing for an empty list of
        // windows, so a caller has to catch.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, menu_windows::fromStoredText(QStringLiteral(R"({"id": 1})")));
        QVERIFY_THROWS_EXCEPTION(std::exception, menu_windows::fromStoredText(QStringLiteral("[")));
    }

    // ---- The customisation sheet's prices --------------------------------------------------

    void primaryPrice_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("selections");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("choice"); // "-" for none
        QTest::newRow("nothing chosen") << kPizza << "{}" << 300.0 << "-";
        // The size sets the base: 300 + 100 = 400. Its name is returned as the choice, which
        // halfBasePrice() takes to price a partner pizza in the same size.
        QTest::newRow("large") << kPizza << R"({"Size": "Large"})" << 400.0 << "Large";
        // The crust's 50 is not part of the base; withChoices() adds it later. Counting it here
        // too would charge it twice.
        QTest::newRow("a crust sets no base")
            << kPizza << R"({"Crust": "Cheese burst"})" << 300.0 << "-";
        QTest::newRow("an unknown size") << kPizza << R"({"Size": "Huge"})" << 300.0 << "-";
        // The box weight is added to the base, 1000 + 500 = 1500, but is not reported as a choice.
        // An unknown weight leaves the base at 1000.
        QTest::newRow("box weight") << kBoxed << R"({"box_weight": "Half kilo"})" << 1500.0 << "-";
        QTest::newRow("an unknown box weight")
            << kBoxed << R"({"box_weight": "Ton"})" << 1000.0 << "-";
    }

    void primaryPrice()
    {
        QFETCH(QString, product);
        QFETCH(QString, selections);
        QFETCH(double, amount);
        QFETCH(QString, choice);
        const Product p = productFrom(product);
        const auto price
            = sheet_pricing::primaryPrice(p, p.price(), Json::parse(selections.toStdString()));
        QCOMPARE(price.amount, amount);
        // An absent choice is read as "-" so that it can be compared with the text in the row.
        QCOMPARE(price.choice.value_or(QStringLiteral("-")), choice);
    }

    void halfAndHalf_data()
    {
        QTest::addColumn<QString>("primary"); // "-" for none
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("partner"); // -1: not offered in that choice
        QTest::addColumn<double>("pair");
        // Farmhouse costs 380 without a size; the higher of 300 and 380 is 380.
        QTest::newRow("no size, higher") << "-"
                                         << "highest" << 300.0 << 380.0 << 380.0;
        // The partner is priced in the size of the first half: 380 + 120 = 500, which is above 400
        // and so sets the pair's price.
        QTest::newRow("large, higher") << "Large"
                                       << "highest" << 400.0 << 500.0 << 500.0;
        QTest::newRow("large, average") << "Large"
                                        << "average" << 400.0 << 500.0 << 450.0;
        // (300.333 + 380) / 2 = 340.1665, rounded to 340.17. The other rows would pass without any
        // rounding.
        QTest::newRow("average to two decimals") << "-"
                                                 << "average" << 300.333 << 380.0 << 340.17;
        // Farmhouse comes in Small and Large, so "Medium" has no price at all and the pizza cannot
        // be the other half. The first and pair columns are not read in this row.
        QTest::newRow("a size the partner lacks") << "Medium"
                                                  << "highest" << 350.0 << -1.0 << 0.0;
    }

    void halfAndHalf()
    {
        QFETCH(QString, primary);
        QFETCH(QString, rule);
        QFETCH(double, first);
        QFETCH(double, partner);
        QFETCH(double, pair);
        const Product farmhouse = productFrom(QStringLiteral(
            R"({"id": "302", "name": "Farmhouse", "flat_price": "380", "variations": {"Size": [
                {"name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
                {"name": "Large", "price": 120, "item_attribute": {"name": "Size"}}]}})"));
        const std::optional<QString> choice
            = primary == QLatin1String("-") ? std::nullopt : std::optional(primary);
        const auto price = sheet_pricing::halfBasePrice(farmhouse, farmhouse.price(), choice);
        // No price is a result of its own and differs from a price of 0. The test must return
        // here, since the optional is empty and is dereferenced below.
        if (partner < 0) {
            QVERIFY(!price);
            return;
        }
        QVERIFY(price);
        QCOMPARE(*price, partner);
        QCOMPARE(sheet_pricing::halfPairPrice(first, *price, rule), pair);
    }

    void choicesAddToThePrice_data()
    {
        QTest::addColumn<QString>("selections");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QStringList>("addons");
        QTest::addColumn<double>("total");
        QTest::newRow("nothing") << "{}" << QStringList {} << QStringList {} << 400.0;
        // The 400 handed in already contains the size (300 + 100), so "Size" in the selections
        // must add nothing. The crust in the next row does add its 50.
        QTest::newRow("the size is not added again")
            << R"({"Size": "Large"})" << QStringList {} << QStringList {} << 400.0;
        QTest::newRow("a crust") << R"({"Crust": "Cheese burst"})" << QStringList {}
                                 << QStringList {} << 450.0;
        // Several choices of one group come as a list: 400 + 40 + 60 = 500. "Unknown" matches no
        // topping and adds nothing.
        QTest::newRow("toppings") << R"({"Toppings": ["Olives", "Paneer", "Unknown"]})"
                                  << QStringList {} << QStringList {} << 500.0;
        // The extra is looked up by the part after the colon, so "modifier_Dips:Dip" finds "Dip"
        // at 20. The plain "Dip" in the last row is found as well.
        QTest::newRow("an extra, by its last part")
            << "{}" << QStringList {"modifier_Dips:Dip"} << QStringList {} << 420.0;
        // Coke has a total price of 45. Fries has none, so its item price, the text "60", is used:
        // 400 + 45 + 60 = 505.
        QTest::newRow("add-ons by total, else by item price")
            << "{}" << QStringList {} << QStringList {"Coke", "Fries"} << 505.0;
        // 400 + 50 for the crust + 40 for olives + 20 for the dip + 45 for the Coke = 555; the
        // size again adds nothing.
        QTest::newRow("everything")
            << R"({"Size": "Large", "Crust": "Cheese burst", "Toppings": ["Olives"]})"
            << QStringList {"Dip"} << QStringList {"Coke"} << 555.0;
    }

    void choicesAddToThePrice()
    {
        QFETCH(QString, selections);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, addons);
        const Product pizza = productFrom(kPizza);
        // Made an array from the start, because a default Json is null and rows without add-ons
        // would then pass null instead of an empty list. The entries hold a name and no price, so
        // the price has to come from the pizza's own add-ons.
        Json chosenAddons = Json::array();
        for (const QString &name : addons)
            chosenAddons.push_back(Json {{"addon_item_name", name.toStdString()}});
        QTEST(sheet_pricing::withChoices(
                  400.0, pizza, false, Json::parse(selections.toStdString()), extras, chosenAddons),
            "total");
    }

    void optionPriceLabels_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("online"); // "-" for none
        QTest::addColumn<bool>("modifierRow");
        QTest::addColumn<bool>("choicePriced");
        QTest::addColumn<QString>("label");
        // A size is labelled with what the product then costs: 300 + 100 = 400.
        QTest::newRow("a size: the product's price plus the option's")
            << "100"
            << "-" << false << false << "₹400.00";
        // The online price is the full price. It replaces the 300 + 100 and is not added to the
        // 300.
        QTest::newRow("the online price wins") << "100"
                                               << "450" << false << false << "₹450.00";
        QTest::newRow("an online price of 0 does not") << "100"
                                                       << "0" << false << false << "₹400.00";
        // The cell is a JSON string with the word null in it, not a JSON null. It is no usable
        // price, so the label falls back to 300 + 100.
        QTest::newRow("a null text does not") << "100"
                                              << "\"null\"" << false << false << "₹400.00";
        // In a modifier row the pizza's 300 stays out, since the amount is what the choice adds.
        QTest::newRow("a modifier: its own price") << "20"
                                                   << "-" << true << false << "₹20.00";
        QTest::newRow("a free modifier") << "0"
                                         << "-" << true << false << "₹0.00";
        // A price of 0 gives an empty label just when the product is priced by choice; the row
        // above shows "₹0.00" for the same 0 without that flag. The next row shows that a price
        // above 0 is still labelled.
        QTest::newRow("a free choice of a product priced by choice") << "0"
                                                                     << "-" << true << true << "";
        QTest::newRow("a text price") << "\"25.5\""
                                      << "-" << true << true << "₹25.50";
    }

    void optionPriceLabels()
    {
        QFETCH(QString, price);
        QFETCH(QString, online);
        QFETCH(bool, modifierRow);
        QFETCH(bool, choicePriced);
        const Product pizza = productFrom(kPizza);
        // For "-" this stays a null Json that is not used, because the call below then passes a
        // null pointer. The value needs a name of its own so that its address stays valid during
        // the call.
        const Json onlinePrice
            = online == QLatin1String("-") ? Json() : Json::parse(online.toStdString());
        QTEST(sheet_pricing::priceLabel(pizza, choicePriced, QStringLiteral("₹"),
                  Json::parse(price.toStdString()),
                  online == QLatin1String("-") ? nullptr : &onlinePrice, modifierRow),
            "label");
    }
};

// Starts the tests with a QCoreApplication, so they run without a display. That works as long as
// the view classes are used through static functions and plain models; creating a window or widget
// here would need another main macro. The class is declared in a source file, so the moc output
// has to be included after it.
QTEST_GUILESS_MAIN(TestMenuRules)
#include "tst_menu_rules.moc"
