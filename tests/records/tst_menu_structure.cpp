/*
 * Pins down how JSON from the server becomes categories, sub-categories and menu windows, and how
 * the latter two are written back. The tests parse a short text, hand it to fromJson and look at
 * the fields. Two outcomes are kept apart: values that fall back to a default, such as an
 * unreadable display order, and wrong kinds that throw JsonTypeError. The tests share no state, so
 * they do not depend on their order.
 */
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/outlet_menu_window.h"
#include "corvantakiosk/models/sub_category_info.h"

#include "core_package/json/json.h"

#include <QtTest>

using core::json::Json;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

} // namespace

class TestMenuStructure : public QObject
{
    Q_OBJECT

private slots:
    void categoryReadsTheServerForm()
    {
        const Category category = Category::fromJson(parsed(QStringLiteral(R"({
            "id": 12, "name": "Starters", "description": "Small plates", "cover": "c.png",
            "thumb": "t.png", "status": 1, "tax_type": "exclusive", "tax_group": {"id": 3},
            "tax_group_id": 3, "display_order": "7",
            "sub_categories": [{"id": 1, "name": "Veg", "order": 2}, "junk", 5,
                               {"id": "2", "name": "Non-veg"}]
        })")));
        // id and status are held as text, so the numbers 12 and 1 come out as "12" and "1".
        QCOMPARE(category.id, QStringLiteral("12"));
        QCOMPARE(category.status, QStringLiteral("1"));
        QCOMPARE(category.taxType, QStringLiteral("exclusive"));
        QVERIFY(category.taxGroup.has_value());
        QCOMPARE(category.displayOrder, 7);
        // "junk" and 5 are dropped without an error, so two of the four entries remain, in their
        // order.
        QCOMPARE(category.subCategories.size(), 2);
        QCOMPARE(category.subCategories[0], (SubCategoryInfo {"1", "Veg", 2}));
        QCOMPARE(category.subCategories[1], (SubCategoryInfo {"2", "Non-veg", 1}));
    }

    void categoryDefaults()
    {
        const Category category = Category::fromJson(Json::object());
        QCOMPARE(category, Category {});
        // A map in place of the sub-category list counts as an empty list, while a list in place
        // of tax_group throws, as categoryWrongKinds shows.
        QVERIFY(Category::fromJson(parsed(QStringLiteral(R"({"sub_categories": {}})")))
                    .subCategories.isEmpty());
    }

    void displayOrder_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("text 7") << R"("7")" << 7;
        QTest::newRow("number 7") << "7" << 7;
        // A decimal gives 0 even when it is whole, like the 3.0 of the next row; it is neither
        // rounded nor cut.
        QTest::newRow("decimal 2.5") << "2.5" << 0;
        QTest::newRow("decimal 3.0") << "3.0" << 0;
        QTest::newRow("text x") << R"("x")" << 0;
        QTest::newRow("null") << "null" << 0;
        // Above the 32-bit limit of 2147483647 the result is 0, not a clipped or wrapped number.
        QTest::newRow("beyond int") << "99999999999" << 0;
    }

    void displayOrder()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // The value is pasted in as raw JSON, so a row has to bring its own quotes to mean a text.
        const Json map = parsed(QStringLiteral(R"({"display_order": %1})").arg(value));
        QCOMPARE(Category::fromJson(map).displayOrder, expected);
    }

    void categoryWrongKinds_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("name number") << R"({"name": 1})";
        QTest::newRow("description list") << R"({"description": []})";
        QTest::newRow("cover bool") << R"({"cover": false})";
        QTest::newRow("thumb map") << R"({"thumb": {}})";
        QTest::newRow("tax group list") << R"({"tax_group": []})";
        // tax_group_id takes neither text nor decimals, although display_order accepts the text
        // "7".
        QTest::newRow("tax group id text") << R"({"tax_group_id": "3"})";
        QTest::newRow("tax group id decimal") << R"({"tax_group_id": 3.0})";
    }

    void categoryWrongKinds()
    {
        QFETCH(QString, item);
        QVERIFY_THROWS_EXCEPTION(core::json::JsonTypeError, Category::fromJson(parsed(item)));
    }

    void subCategoryOrder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("order");
        // 1 stands in for a missing or unreadable order. A readable "0" stays 0, so zero must not
        // be treated as absent.
        QTest::newRow("absent") << R"({"id": 1})" << 1;
        QTest::newRow("text abc") << R"({"order": "abc"})" << 1;
        QTest::newRow("number 3") << R"({"order": 3})" << 3;
        QTest::newRow("text 0") << R"({"order": "0"})" << 0;
    }

    void subCategoryOrder()
    {
        QFETCH(QString, item);
        QFETCH(int, order);
        QCOMPARE(SubCategoryInfo::fromJson(parsed(item)).order, order);
    }

    void subCategoryRoundTrip()
    {
        const SubCategoryInfo info {QStringLiteral("5"), QStringLiteral("Süßes"), 4};
        // The exact text is compared: ü and ß stay unescaped, and the keys come as id, name,
        // order.
        QCOMPARE(core::json::dump(info.toJson()),
            QStringLiteral(R"({"id":"5","name":"Süßes","order":4})"));
        QCOMPARE(SubCategoryInfo::fromJson(info.toJson()), info);
    }

    void menuWindowReadsNumbers()
    {
        // Windows read numbers more loosely than categories do: the id 4.0 is taken as 4, and item
        // ids lose their fraction, so 3.9 becomes 3.
        const OutletMenuWindow window = OutletMenuWindow::fromJson(parsed(
            QStringLiteral(R"({"id": 4.0, "name": "Breakfast", "item_ids": [1, 2.0, 3.9]})")));
        QCOMPARE(window.id, 4);
        QCOMPARE(window.itemIds, (QList<qint64> {1, 2, 3}));
        QVERIFY(!window.startTime && !window.endTime);

        const OutletMenuWindow bare
            = OutletMenuWindow::fromJson(parsed(QStringLiteral(R"({"id": 9})")));
        QVERIFY(bare.itemIds.isEmpty());
        QVERIFY(bare.name.isEmpty());
    }

    void menuWindowWrongKinds_data()
    {
        QTest::addColumn<QString>("item");
        // A window needs a numeric id and throws without one, whereas {"id": 9} alone was enough
        // above.
        QTest::newRow("no id") << R"({"name": "Lunch"})";
        QTest::newRow("null id") << R"({"id": null})";
        QTest::newRow("text id") << R"({"id": "4"})";
        QTest::newRow("item ids map") << R"({"id": 1, "item_ids": {}})";
        QTest::newRow("item id text") << R"({"id": 1, "item_ids": ["2"]})";
    }

    void menuWindowWrongKinds()
    {
        QFETCH(QString, item);
        QVERIFY_THROWS_EXCEPTION(
            core::json::JsonTypeError, OutletMenuWindow::fromJson(parsed(item)));
    }

    void menuWindowRoundTrip()
    {
        // The missing end time is written as null, not left out, and has to read back as absent
        // for the round trip to hold.
        const OutletMenuWindow window {
            7, QStringLiteral("Late night"), QStringLiteral("22:00:00"), std::nullopt, {11, 12}};
        const Json json = window.toJson();
        QCOMPARE(core::json::dump(json),
            QStringLiteral(
                R"({"id":7,"name":"Late night","start_time":"22:00:00","end_time":null,"item_ids":[11,12]})"));
        QCOMPARE(OutletMenuWindow::fromJson(json), window);
    }

    void timeOfDay_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << QTime(7, 5, 9) << "07:05:09";
        // The 999 milliseconds are dropped; rounding them up would turn the last second into
        // midnight.
        QTest::newRow("last second") << QTime(23, 59, 59, 999) << "23:59:59";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00:00";
    }

    void timeOfDay()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(OutletMenuWindow::_timeOfDay(QDateTime(QDate(2024, 5, 1), time)), expected);
    }
};

QTEST_GUILESS_MAIN(TestMenuStructure)
#include "tst_menu_structure.moc"
