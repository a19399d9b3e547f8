/*
 * Drives the weighed-product panel through its QML view by tapping items and reading their texts,
 * then checks the cart and the requests recorded by m_office. A tapped tile sets the weight and
 * the price on the add button. Adding waits for an availability check before the line reaches the
 * cart and finished fires, while the finish button adds directly. Refusals surface through the
 * shared platform::Notices instance, as a short notice or as a dialog. Signal spies are set up
 * before the tap they watch, since they record only later emissions.
 */
#include "sheet_fixture.h"

// The weighed-product panel: weights, variants and the add.
class TestWeightPanel : public SheetFixture
{
    Q_OBJECT

private slots:
    // The weighed panel: tiles by weight, its two buttons, the check and the line.
    void weightPanelAddsTheChosenVariant()
    {
        CartController cart(nullptr);
        // The pizza takes index 0, so the cashews must land at index 1 as a line of their own.
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
        // Price and weight come as numbers in some variants and as quoted text in "Half kilo";
        // both forms must read alike. Only "Three kilo" exceeds the stock of 2.
        const Product cashews = productFrom(R"({"id": "604", "name": "Roasted Cashews",
            "flat_price": "1000", "unit_type_name": "kg", "track_inventory": true, "available_stock": 2,
            "weight_config": {"requires_scale": true, "has_fixed_variants": true, "variant_weights": [
              {"variation_id": 6041, "variation_name": "Quarter kilo", "weight_display": "250 g", "price": 260, "weight_quantity": 0.25},
              {"variation_id": 6042, "variation_name": "Half kilo", "weight_display": "500 g", "price": "500", "weight_quantity": "0.5"},
              {"variation_id": 6043, "variation_name": "Three kilo", "price": 2900, "weight_quantity": 3}]}})");
        WeightPanelState panel(cashews, SheetCart::over(&cart));
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        QCOMPARE(textOf("unitPrice"), QStringLiteral("₹1000.00 per kg"));
        QCOMPARE(panel.unitPrice(), QStringLiteral("₹1000.00"));
        QCOMPARE(textOf("weightValue"), QStringLiteral("0.0 kg"));
        // With no tile tapped the weight is still 0, so even the button that skips the stock check
        // must refuse.
        tap(QStringLiteral("panelFinish"));
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please enter a valid weight"));
        tap(QStringLiteral("tile_1"));
        QCOMPARE(textOf("weightValue"), QStringLiteral("0.5 kg"));
        QCOMPARE(textOf("panelAdd"), QStringLiteral("Add to Cart - ₹500.00"));
        QSignalSpy finished(&panel, &WeightPanelState::finished);
        tap(QStringLiteral("panelAdd"));
        // The check is answered through the event loop, so the cart can be inspected only after
        // finished arrives.
        QVERIFY(finished.wait(3000));
        // The check carries a whole quantity: 0.5 kg is rounded up to 1, while the cart line keeps
        // the exact 0.5.
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(0).body)["quantity"], Json(1));
        QCOMPARE(cart.items().size(), 2);
        QCOMPARE(cart.items().at(1).numericPrice(), 500.0);
        COMPARE_JSON(cart.items().at(1).customizations["weight"], Json(0.5));
        COMPARE_JSON(cart.items().at(1).customizations["variation_id"], Json(6042));

        // Three kilos are beyond the stock of 2: the dialog, and the panel stays open.
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        tap(QStringLiteral("tile_2"));
        tap(QStringLiteral("panelAdd"));
        QVERIFY(opened.wait(3000));
        // The 0.5 kg already in the cart counts too: 0.5 + 3 = 3.5, rounded up to 4. The new
        // weight alone would give 3.
        COMPARE_JSON(
            Json::parse(m_office->requestsTo("/cart/check-item").at(1).body)["quantity"], Json(4));
        // The signal's third argument is a map of dialog options; this dialog must offer no action
        // button.
        QCOMPARE(opened.at(0).at(2).toMap().value("hasAction").toBool(), false);
        notices.closeTop();
        QCOMPARE(cart.items().size(), 2);
        // "Finish" adds without a check.
        tap(QStringLiteral("panelFinish"));
        // The three-kilo tile is still selected, so the weight just refused for stock goes in
        // here, and the request count stays at 2.
        QCOMPARE(cart.items().size(), 3);
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(2));
    }

    void weightPanelWithoutVariantsSendsToTheCounter()
    {
        // Without has_fixed_variants there are no tiles to pick from, so the panel shows the
        // counter message instead.
        WeightPanelState panel(
            productFrom(R"({"id": "603", "name": "Fresh Paneer", "flat_price": "480",
            "unit_type_name": "KG", "weight_config": {"requires_scale": true}})"),
            std::make_shared<RecordingCart>());
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        QVERIFY(m_fx.item(QStringLiteral("counterMessage"), true));
        QCOMPARE(
            textOf("unitPrice"), QStringLiteral("₹480.00 per unit")); // the label is case-sensitive
        QVERIFY(panel.pictureUrl().endsWith(QLatin1String("images/placeholder.png")));
    }

    // Fixed weight variants whose weight or price is not a number: a weight that does not read
    // is 0 and nothing is added; a price that does not read shows and charges 0.00.
    void weightVariantsThatDoNotRead_data()
    {
        // Rows must stream their values in this column order. An outcome other than "dialog" or
        // "notice" falls through to the checks for an added line.
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("outcome"); // "added", "notice" or "dialog"
        QTest::newRow("weight as words")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": "half a kilo"})"
            << "0.0 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        QTest::newRow("weight missing") << R"({"variation_name": "Half", "price": 500})"
                                        << "0.0 kg"
                                        << "Add to Cart - ₹500.00"
                                        << "notice";
        QTest::newRow("weight a map")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": {"kg": 0.5}})"
            << "0.0 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        // A negative weight is displayed as it reads, yet refused just like 0.
        QTest::newRow("weight below nothing")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": "-0.5"})"
            << "-0.5 kg"
            << "Add to Cart - ₹500.00"
            << "notice";
        // Spaces around the number are tolerated: " 0.5 " reads as 0.5.
        QTest::newRow("weight as text")
            << R"({"variation_name": "Half", "price": 500, "weight_quantity": " 0.5 "})"
            << "0.5 kg"
            << "Add to Cart - ₹500.00"
            << "added";
        // 1e30 is above zero, so it passes the weight check, but it is stopped before a request is
        // made.
        QTest::newRow("weight beyond any quantity")
            << R"({"variation_name": "Lots", "price": 500, "weight_quantity": 1e30})"
            << "1e+30 kg"
            << "Add to Cart - ₹500.00"
            << "dialog";
        // The variant's own price is what counts: the unit price would give 1000 x 0.5 = 500, but
        // the button shows 0.00.
        QTest::newRow("price as words")
            << R"({"variation_name": "Half", "price": "five hundred", "weight_quantity": 0.5})"
            << "0.5 kg"
            << "Add to Cart - ₹0.00"
            << "added";
    }

    void weightVariantsThatDoNotRead()
    {
        QFETCH(QString, variant);
        QFETCH(QString, weightText);
        QFETCH(QString, button);
        QFETCH(QString, outcome);
        Json item = Json::parse(R"({"id": "604", "name": "Roasted Cashews", "flat_price": "1000",
            "unit_type_name": "kg", "weight_config": {"requires_scale": true,
            "has_fixed_variants": true}})");
        // The row's variant is the only one in the list, hence tile_0 below.
        item["weight_config"]["variant_weights"]
            = Json::array({Json::parse(variant.toStdString())});
        CartController cart(nullptr);
        WeightPanelState panel(Product::fromJson(item), SheetCart::over(&cart));
        QVERIFY(
            show(QStringLiteral("views/menu/WeightProductPanel.qml"), &panel, QSize(1600, 1400)));
        tap(QStringLiteral("tile_0"));
        QCOMPARE(textOf("weightValue"), weightText);
        QCOMPARE(textOf("panelAdd"), button);
        QSignalSpy finished(&panel, &WeightPanelState::finished);
        QSignalSpy opened(&platform::Notices::instance(), &platform::Notices::dialogRequested);
        tap(QStringLiteral("panelAdd"));
        if (outcome == QLatin1String("dialog")) {
            // The dialog may open during the tap itself. Then wait() would see no further emission
            // and time out, so the count is tested first.
            QVERIFY(opened.size() == 1 || opened.wait(3000));
            InventoryErrorView view;
            // The view turns the dialog's data map into the title, which tells a failed check
            // apart from a lack of stock.
            view.setData(opened.at(0).at(2).toMap().value("data").toMap());
            QCOMPARE(view.title(), QStringLiteral("Could not check availability"));
            QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(0));
            QCOMPARE(cart.items().size(), 0);
            return;
        }
        if (outcome == QLatin1String("notice")) {
            QCOMPARE(platform::Notices::instance().noticeMessage(),
                QStringLiteral("Please enter a valid weight"));
            tap(QStringLiteral("panelFinish"));
            // Gives a wrongly sent request or a late finished signal time to show up; without the
            // pause the zero counts below could pass too early.
            QTest::qWait(50);
            QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(0));
            QCOMPARE(cart.items().size(), 0);
            QCOMPARE(finished.size(), 0);
            return;
        }
        QVERIFY(finished.wait(3000));
        QCOMPARE(cart.items().size(), 1);
        // flatPrice holds the bare amount, such as "500.00", so prefixing the label proves that
        // the price charged is the price shown.
        QCOMPARE(QStringLiteral("Add to Cart - ₹") + cart.items().at(0).flatPrice, button);
        // Both "added" rows weigh 0.5; a row with another weight would need its own expected value
        // here.
        COMPARE_JSON(cart.items().at(0).customizations["weight"], Json(0.5));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it for
// the meta-object code to be compiled.
QTEST_MAIN(TestWeightPanel)
#include "tst_weight_panel.moc"
