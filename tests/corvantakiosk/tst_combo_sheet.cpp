/*
 * Shows the combo selection sheet in QML on top of a ComboSheetState, taps its rows, and checks
 * the outcome in two places: the texts on screen and the price and JSON result held by the state
 * object. The product is parsed from JSON, and the state is built from it before the sheet is
 * shown. One case sets selection limits and stops short of confirming; the other sets none and
 * goes on to the confirm signal.
 */
#include "sheet_fixture.h"

// The combo sheet: its groups, picks and price.
class TestComboSheet : public SheetFixture
{
    Q_OBJECT

private slots:
    // The combo picker: count lines, toggling at the limits, the result and its price.
    void comboPicksAndPrice()
    {
        const Product meal
            = productFrom(R"({"id": "502", "name": "Family Feast", "flat_price": "899",
            "is_combo": true, "combo_groups": [
              {"id": 1, "name": "Mains", "is_required": true, "min_select": 2, "max_select": 2,
               "options": [{"item_id": 201, "item_name": "Butter Chicken"}, {"item_id": 202, "item_name": "Dal"},
                           {"item_id": 203, "item_name": "Paneer"}]},
              {"id": 2, "name": "Starters", "min_select": 1, "max_select": 3,
               "options": [{"item_id": 101, "item_name": "Tikka", "display_label": "Paneer Tikka",
                            "variation_name": "Half", "extra_price": "20", "quantity": 2},
                           {"item_id": 102, "item_name": "Fries", "display_label": ""}]},
              {"id": 3, "name": "Drinks"}]})");
        ComboSheetState sheet(meal, 899.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Complete Your Selection"));
        // Looks up the row first and then the label inside it, because every group row has a label
        // of the same name. The text is read anew at each call, so a call after a tap sees the
        // updated count.
        auto countLine = [&](const char *key) {
            return m_fx.item(m_fx.item(QString::fromLatin1(key)), QStringLiteral("countLine"))
                ->property("text")
                .toString();
        };
        QCOMPARE(countLine("row_group:0"), QStringLiteral("Select 2"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (0 selected)"));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        tap(QStringLiteral("row_group:0:2")); // the group is full
        tap(QStringLiteral("row_group:1:0"));
        QCOMPARE(countLine("row_group:1"), QStringLiteral("Select 1–3  (1 selected)"));
        QVERIFY(!sheet.allValid()); // drinks has no options and needs one
        // The flat price plus each pick's extra price times its quantity: 899 + 20 × 2 = 939. The
        // two mains add nothing.
        QCOMPARE(sheet.unitPrice(), 939.0);
        const Json result = sheet.result();
        QCOMPARE(result[0]["selections"].size(), std::size_t(2));
        // The display label takes the place of the item name, and the absent variation id is
        // written as null.
        COMPARE_JSON(result[1]["selections"][0],
            Json::parse(R"({"item_id":101,"item_name":"Paneer Tikka","variation_id":null,)"
                        R"("variation_name":"Half","quantity":2.0,"extra_price":20.0})"));
        // A group without picks keeps its entry, so result indexes match the group order.
        COMPARE_JSON(result[2]["selections"], Json::array());
        QCOMPARE(m_fx.item(m_fx.item(QStringLiteral("row_group:1:0")), QStringLiteral("extraPill"))
                     ->isVisible(),
            true);
    }

    void comboWithoutLimitsMovesTheChoice()
    {
        const Product meal
            = productFrom(R"({"id": "501", "name": "Burger Meal", "flat_price": "329",
            "is_combo": true, "combo_groups": [{"id": 51, "name": "Burger", "options": [
               {"item_id": 401, "item_name": "Veg"}, {"item_id": 402, "item_name": "Zinger", "extra_price": 40}]}]})");
        ComboSheetState sheet(meal, 329.0);
        QVERIFY(show(QStringLiteral("views/menu/ComboGroupSelectionSheet.qml"), &sheet));
        tap(QStringLiteral("row_group:0:0"));
        tap(QStringLiteral("row_group:0:1"));
        // The second tap replaced the first pick, so the price is 329 + 40 = 369 and the sheet is
        // complete.
        QCOMPARE(textOf("comboConfirm"), QStringLiteral("Add to Cart  •  ₹369.00"));
        QSignalSpy confirmed(&sheet, &ComboSheetState::confirmed);
        tap(QStringLiteral("comboConfirm"));
        QCOMPARE(confirmed.size(), 1);
        COMPARE_JSON(sheet.result()[0]["selections"][0]["item_id"], Json(402));
    }
};

QTEST_MAIN(TestComboSheet)
#include "tst_combo_sheet.moc"
