/*
 * Drives a product's customisation sheet, partly through its state object alone and partly through
 * its QML page, and checks prices, limits, notices and what reaches the cart. A test builds a
 * product from JSON, wraps it in a CustomizationSheetState with a context, shows the page where
 * needed, taps rows by key, then reads the button, the state or the recorded line. A function
 * ending in _data fills the rows that the test of the same name fetches, so column names and types
 * must agree between the two. The notices object is one shared instance, so its message outlives
 * the sheet that raised it.
 */
#include "corvantakiosk/config/api_http_overrides.h"
#include "sheet_fixture.h"

#include <QNetworkAccessManager>

#include <algorithm>
#include <functional>

// The customisation sheet of a product: its rows, limits, running price and the add.
class TestCustomisationSheet : public SheetFixture
{
    Q_OBJECT

private slots:
    // The running price of the sheet's state over a series of choices.
    void pricing_data()
    {
        // The product travels as JSON text and is parsed again for each row, so no choice made in
        // one row can carry over into the next.
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("taps"); // row keys
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("total");

        // No taps at all: the sheet picks the first size by itself, and since that size adds
        // nothing the total stays at the flat price of 300.
        QTest::newRow("opens on the first size at the base")
            << kPizza << QStringList {} << "highest" << 300.0;
        // The size and the crust each add their own amount to the base: 300 + 100 + 50 = 450.
        QTest::newRow("large and cheese burst")
            << kPizza << QStringList {"attr:Size:Large", "attr:Crust:Cheese burst"} << "highest"
            << 450.0;
        // Toppings add up, where a second size would replace the first: 300 + 40 for olives + 60
        // for paneer + 20 for the dip + 45 for the Coke = 465.
        QTest::newRow("toppings, extra and add-on")
            << kPizza
            << QStringList {"attr:Toppings:Olives", "attr:Toppings:Paneer", "extra:Dip",
                   "addon:0:Coke"}
            << "highest" << 465.0;
        // Under "highest" the pair costs as much as its dearer half: the large pizza is 400, the
        // partner in that size 500, so the total is 500 and not the sum.
        QTest::newRow("half with the dearer partner, highest")
            << kPizza << QStringList {"attr:Size:Large", "half:302"} << "highest" << 500.0;
        // The average covers only the two sized halves, and the crust is added afterwards: (400 +
        // 500) / 2 = 450, then + 50 = 500. Taking the crust into the average would give 475, so
        // this row fixes the order of the two steps.
        QTest::newRow("half with the dearer partner, average, then a crust")
            << kPizza << QStringList {"attr:Size:Large", "half:302", "attr:Crust:Cheese burst"}
            << "average" << 500.0;
        // A product priced by its choices has no base to show, so the total is zero until
        // something is picked.
        QTest::newRow("choice-priced bowl starts at nothing")
            << kBowl << QStringList {} << "highest" << 0.0;
        // The total is the plain sum of the picked options, across the required group and the
        // optional one.
        QTest::newRow("choice-priced bowl sums its choices")
            << kBowl
            << QStringList {"group:Base:Quinoa", "group:Toppings:Corn", "group:Toppings:Egg"}
            << "highest" << 200.0;
    }

    void pricing()
    {
        QFETCH(QString, product);
        QFETCH(QStringList, taps);
        QFETCH(QString, rule);
        QFETCH(double, total);
        CustomizationSheetState sheet(Product::fromJson(Json::parse(product.toStdString())),
            context({}, {productFrom(kFarmhouse), productFrom(kSmallOnly)}, rule));
        for (const QString &key : std::as_const(taps)) {
            // Rows with a "half:" key are listed only in half-and-half mode, so the mode has to be
            // on before the key is looked up.
            if (key.startsWith(QLatin1String("half:")))
                sheet.setHalfHalfMode(true);
            // The index is looked up again for each key, because an earlier tap may have added or
            // removed rows and shifted the ones below. A key that is not listed gives a negative
            // index, which the next check turns into a failure naming the key.
            const int row = static_cast<SheetRowModel *>(sheet.rows())->indexOf(key);
            QVERIFY2(row >= 0, qPrintable(key));
            sheet.tap(row);
        }
        QCOMPARE(sheet.totalPrice(), total);
    }

    // The sheet's page: defaults, price labels, the running price on the button, "Clear".
    void sheetShowsChoicesAndRunningPrice()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹300.00"));
        QCOMPARE(price("attr:Size:Large"), QStringLiteral("₹400.00"));
        // The label of an attribute option is the flat price with the option on top, 300 + 60,
        // while the add-on below is labelled with its own price alone.
        QCOMPARE(price("attr:Toppings:Paneer"), QStringLiteral("₹360.00"));
        QCOMPARE(price("addon:0:Coke"), QStringLiteral("₹45.00"));
        // The crust is optional and starts without a choice, so there is nothing to clear and its
        // link is not there yet.
        QVERIFY(!m_fx.item(QStringLiteral("clear_attr:Crust"), true));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Cheese burst"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹450.00"));
        // Clearing takes back the 50 of the cheese burst but leaves the size: 450 - 50 = 400.
        tapClear(QStringLiteral("attr:Crust"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
        // A cleared attribute stays in the selections with an empty text, so a reader of the map
        // must treat empty as "not chosen".
        COMPARE_JSON(sheet.selections()["Crust"], Json(""));
    }

    // The round "more" arrow over the bottom of the list takes the tap: the list scrolls on, and
    // the option drawn under the arrow stays as it was.
    void moreArrowLeavesTheOptionsAsTheyWere()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context());
        // A short sheet: the choices go on below it, so the arrow stands over an option.
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet, QSize(900, 900)));
        QQuickItem *more = m_fx.item(QStringLiteral("sheetScrollMore"), true);
        QVERIFY(more);
        // The centre of the arrow in scene coordinates, the one system in which it can be compared
        // with rows nested at other depths.
        const QPointF arrow = more->mapToScene(QPointF(more->width() / 2, more->height() / 2));
        // Walks the item tree until a visible attribute row covers the arrow's centre. It is held
        // as a std::function because the lambda has to call itself by name.
        const std::function<bool(QQuickItem *)> optionUnder = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QStringLiteral("row_attr:")) && item->isVisible()
                && item->mapRectToScene(item->boundingRect()).contains(arrow))
                return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), optionUnder);
        };
        // Guards the setup: without an option under the arrow, the unchanged rows checked at the
        // end would prove nothing.
        QVERIFY(optionUnder(m_fx.window()->contentItem()));
        // Taken before the first click, so that any choice changed by a tap falling through the
        // arrow shows as a difference in the rows or in the price.
        const auto rows = sheet.rows()->rows();
        const double price = sheet.totalPrice();
        QQuickItem *scroll = m_fx.item(QStringLiteral("sheetScroll"));
        QVERIFY(scroll);
        // At most two clicks, and fewer if the arrow disappears because the list has reached its
        // end.
        for (int tapCount = 0; tapCount < 2 && more->isVisible(); ++tapCount) {
            const qreal from = scroll->property("contentY").toReal();
            m_fx.click(more);
            // The scroll may take several frames, so the position is polled until it has grown
            // instead of being read once.
            QTRY_VERIFY(scroll->property("contentY").toReal() > from);
        }
        QCOMPARE(sheet.rows()->rows(), rows);
        QCOMPARE(sheet.totalPrice(), price);
    }

    // A group at its maximum disables its other rows; the unmet choice keeps the add disabled.
    void modifierGroupsHoldTheirLimits()
    {
        CustomizationSheetState sheet(productFrom(kBowl), context());
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        QCOMPARE(textOf("unmetMessage"), QStringLiteral("Please choose: Base"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Select an option"));
        QVERIFY(!m_fx.item(QStringLiteral("sheetAdd"))->isEnabled());
        QQuickItem *rule
            = m_fx.item(m_fx.item(QStringLiteral("row_group:Base")), QStringLiteral("ruleLine"));
        QCOMPARE(
            rule->property("text").toString(), QStringLiteral("* Required - Choose one option"));
        tap(QStringLiteral("row_group:Base:Rice"));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹120.00"));
        tap(QStringLiteral("row_group:Toppings:Corn"));
        tap(QStringLiteral("row_group:Toppings:Beans"));
        // The toppings group allows two and now holds corn and beans, so the egg row is drawn at
        // half opacity.
        QQuickItem *egg = m_fx.item(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(egg->opacity(), 0.5);
        // A tap on the disabled row must change nothing: three extras remain, rice, corn and
        // beans, and the price stays at 120 + 20 + 25 = 165.
        tap(QStringLiteral("row_group:Toppings:Egg"));
        QCOMPARE(sheet.extras().size(), 3);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹165.00"));
        // Dropping one topping makes room again, so the same egg row that refused the tap a moment
        // ago now takes it.
        tap(QStringLiteral("row_group:Toppings:Beans"));
        tap(QStringLiteral("row_group:Toppings:Egg"));
        // Each entry is the group name and the option name behind "modifier_", which keeps options
        // of the same name in different groups apart.
        QCOMPARE(sheet.extras(),
            QStringList({"modifier_Base:Rice", "modifier_Toppings:Corn", "modifier_Toppings:Egg"}));
    }

    // Half and half: the second half is chosen from the candidates in the size, and dropped
    // when the size changes to one it has no price in.
    void halfAndHalfPartnerFollowsTheSize()
    {
        CustomizationSheetState sheet(productFrom(kPizza),
            context({}, {productFrom(kSmallOnly), productFrom(kFarmhouse), productFrom(kPizza)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("tileHalf"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: choose one below"));
        QVERIFY(m_fx.item(QStringLiteral("row_half:302"), true));
        tap(QStringLiteral("row_half:303"));
        QCOMPARE(sheet.secondHalf()->id, QStringLiteral("303"));
        QCOMPARE(lineOf("half:second"), QStringLiteral("Second half: Mini Tikka"));
        // Mini Tikka has no large size, so this tap must both forget it as the second half and
        // take its row off the list.
        tap(QStringLiteral("row_attr:Size:Large"));
        QVERIFY(!sheet.secondHalf());
        QVERIFY(!m_fx.item(QStringLiteral("row_half:303"), true));
        // A candidate's label is the whole price of the pair in the current size, here the 500 of
        // the dearer partner, not a surcharge.
        QCOMPARE(price("half:302"), QStringLiteral("₹500.00"));
        // Half mode is still on with no partner chosen, so the add stops at the notice. The button
        // goes on showing the price of the large pizza alone.
        sheet.addToCart();
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Please select the pizza for the other half."));
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹400.00"));
    }

    // Prices given as text, missing or not numbers: the row shows what the choice adds to the
    // running price, and the line goes to the cart at the price on the button.
    void pricesThatDoNotRead_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("price"); // JSON; empty: no price at all
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("total");
        // One entry per way a price can arrive. The same bad price is tried on a topping, an extra
        // and an add-on, whose labels differ because only the topping's includes the flat price.
        const struct
        {
            const char *name;
            const char *price;
            const char *topping; // flat price + the topping
            const char *loose; // extras and add-ons
            const char *added;
        } prices[] = {
            {"text", R"(" 45 ")", "₹345.00", "₹45.00", "45"},
            {"words", R"("forty")", "₹300.00", "₹0.00", "0"},
            {"missing", "", "₹300.00", "₹0.00", "0"},
            {"null", "null", "₹300.00", "₹0.00", "0"},
            {"true", "true", "₹300.00", "₹0.00", "0"},
            {"a list", "[45]", "₹300.00", "₹0.00", "0"},
            {"not finite", R"("1e999")", "₹300.00", "₹0.00", "0"},
        };
        for (const auto &price : prices) {
            for (const char *row : {"attr:Toppings:Olives", "extra:Dip", "addon:0:Coke"}) {
                const bool topping = QByteArray(row).startsWith("attr");
                // The expected total is worked out from the flat price: 300 + 45 gives "345.00"
                // for the padded text, and 300 + 0 gives "300.00" for the unreadable ones.
                QTest::addRow("%s, %s", row, price.name)
                    << row << price.price << (topping ? price.topping : price.loose)
                    << QString::number(300 + QByteArray(price.added).toInt()) + ".00";
            }
        }
    }

    void pricesThatDoNotRead()
    {
        QFETCH(QString, row);
        QFETCH(QString, price);
        QFETCH(QString, label);
        QFETCH(QString, total);
        Json item = Json::parse(R"({"id": "320", "name": "Odd Pizza", "flat_price": "300",
            "track_inventory": false,
            "variations": {"Toppings": [{"name": "Olives", "item_attribute": {"name": "Veg Toppings"}}]},
            "extras": [{"name": "Dip"}], "addons": [{"addon_item_name": "Coke"}]})");
        // A reference into the item, so that writing the price below changes the product itself.
        // The three kinds of row keep their price under three different keys.
        Json &priced = row.startsWith(QLatin1String("attr")) ? item["variations"]["Toppings"][0]
            : row.startsWith(QLatin1String("extra"))         ? item["extras"][0]
                                                             : item["addons"][0];
        const char *key = row.startsWith(QLatin1String("attr")) ? "price"
            : row.startsWith(QLatin1String("extra"))            ? "convert_price"
                                                                : "total_convert_price";
        // An empty column leaves the key out altogether, which is a different input from a price
        // sent as null.
        if (!price.isEmpty())
            priced[key] = Json::parse(price.toStdString());
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(Product::fromJson(item), context(cart));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // The local variable hides the helper of the same name, hence the explicit this.
        QCOMPARE(this->price(row), label);
        tap(QStringLiteral("row_") + row);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹") + total);
        tap(QStringLiteral("sheetAdd"));
        QCOMPARE(cart->customised.size(), std::size_t(1));
        // The price handed to the cart and the "totalPrice" inside the map must both be the text
        // shown on the button.
        QCOMPARE(cart->customised.at(0).second, total);
        COMPARE_JSON(cart->customised.at(0).first["totalPrice"], Json(total.toStdString()));
    }

    // Groups that cannot be met as sent (no options, a minimum above the maximum): the sheet
    // refuses the add with its notice and adds nothing. A product priced by its choices with a
    // required group without options is not priced by its choices at all.
    void groupsThatCannotBeMet_data()
    {
        QTest::addColumn<bool>("byChoice"); // "price_by_choice" as sent
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<bool>("choicePriced");
        QTest::addColumn<QString>("notice");
        QTest::newRow("required, no options")
            << false
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 1, "modifiers": []})"
            << QStringList {} << false << "Please select at least 1 Sauce.";
        QTest::newRow("required, options missing")
            << false << R"({"name": "Sauce", "is_required": 1, "min_selections": 2})"
            << QStringList {} << false << "Please select at least 2 from Sauce.";
        // There are three options but room for two, so the third tap cannot bring the count to the
        // three that are asked for.
        QTest::newRow("minimum above the maximum")
            << false << R"({"name": "Sauce", "min_selections": 3, "max_selections": 2, "modifiers":
                   [{"name": "Mint"}, {"name": "Chilli"}, {"name": "Garlic"}]})"
            << QStringList {"group:Sauce:Mint", "group:Sauce:Chilli", "group:Sauce:Garlic"} << false
            << "Please select at least 3 from Sauce.";
        QTest::newRow("priced by choice, minimum above the maximum")
            << true
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 3, "max_selections": "2",
                   "modifiers": [{"name": "Mint", "convert_price": 10}, {"name": "Chilli", "convert_price": 10},
                                 {"name": "Garlic", "convert_price": 10}]})"
            << QStringList {"group:Sauce:Mint", "group:Sauce:Chilli", "group:Sauce:Garlic"} << true
            << "Please select at least 3 from Sauce.";
        // Differs from the row above in the flag's effect: the product asks to be priced by
        // choice, yet the empty required group makes choicePriced() false.
        QTest::newRow("priced by choice, a required group without options")
            << true
            << R"({"name": "Sauce", "is_required": 1, "min_selections": 1, "modifiers": []})"
            << QStringList {} << false << "Please select at least 1 Sauce.";
    }

    void groupsThatCannotBeMet()
    {
        QFETCH(bool, byChoice);
        QFETCH(QString, group);
        QFETCH(QStringList, taps);
        QFETCH(bool, choicePriced);
        QFETCH(QString, notice);
        Json item = Json::parse(R"({"id": "330", "name": "Odd Bowl", "flat_price": "0",
            "track_inventory": false, "modifierGroups": [
              {"id": 1, "name": "Base", "is_required": 1, "min_selections": 1, "max_selections": 1,
               "modifiers": [{"name": "Rice", "convert_price": 120}]}]})");
        item["price_by_choice"] = byChoice;
        // A product not priced by its choices gets a real flat price, so that a zero price is not
        // what stops the add.
        if (!byChoice)
            item["flat_price"] = "200";
        item["modifierGroups"].push_back(Json::parse(group.toStdString()));
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(Product::fromJson(item), context(cart));
        QCOMPARE(sheet.choicePriced(), choicePriced);
        // Meets the Base group first, so that the notice can only be about the group under test.
        sheet.tap(sheet.rows()->indexOf(QStringLiteral("group:Base:Rice")));
        for (const QString &key : std::as_const(taps)) {
            const int row = sheet.rows()->indexOf(key);
            QVERIFY2(row >= 0, qPrintable(key));
            sheet.tap(row);
        }
        sheet.addToCart();
        QCOMPARE(platform::Notices::instance().noticeMessage(), notice);
        QVERIFY(cart->customised.empty());
    }

    // A change that adds or drops rows in the middle of the sheet leaves the rows after it
    // working: each still taps its own choice, and the model reports every change in order.
    void rowsAfterAChangedSectionKeepTheirTaps()
    {
        CustomizationSheetState sheet(productFrom(kPizza), context({}, {productFrom(kFarmhouse)}));
        // Watches the model from before the first change and fails the test when the reported
        // insertions or removals do not match the rows.
        QAbstractItemModelTester tester(
            sheet.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // Half mode puts extra rows into the list. The taps that follow must still reach the Coke
        // and the dip at their new positions.
        tap(QStringLiteral("tileHalf"));
        tap(QStringLiteral("row_addon:0:Coke"));
        COMPARE_JSON(sheet.addons()[0]["addon_item_name"], Json("Coke"));
        tap(QStringLiteral("row_half:302"));
        tap(QStringLiteral("row_extra:Dip"));
        QCOMPARE(sheet.extras(), QStringList {QStringLiteral("Dip")});
        QCOMPARE(textOf("halfSummary"),
            QStringLiteral("1/2 Margherita + 1/2 Farmhouse\nYou pay the price of the more "
                           "expensive half."));
        tap(QStringLiteral("tileWhole"));
        tap(QStringLiteral("row_attr:Toppings:Olives"));
        tap(QStringLiteral("row_extra:Dip"));
        QVERIFY(sheet.extras().isEmpty());
        // Leaving half mode drops the partner but keeps the add-on chosen meanwhile: 300 + 40 for
        // olives + 45 for the Coke = 385.
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹385.00"));
        // A second sheet reaches the same choices without ever entering half mode. Equal rows at
        // the end show that the round trip left nothing behind.
        CustomizationSheetState fresh(productFrom(kPizza), context({}, {productFrom(kFarmhouse)}));
        fresh.tap(fresh.rows()->indexOf(QStringLiteral("attr:Toppings:Olives")));
        fresh.tap(fresh.rows()->indexOf(QStringLiteral("addon:0:Coke")));
        QCOMPARE(sheet.rows()->rows(), fresh.rows()->rows());
    }

    // The add: the map in the table's order, the stock check the back-office saw, the line.
    void customisedAddChecksStockAndAddsTheLine()
    {
        CartController cart(nullptr);
        // One pizza is already in the cart, so the stock check has to ask for two: the one held
        // and the one being added.
        cart.setItems({CartItem::fromProduct(productFrom(kPizza))});
        CustomizationSheetState sheet(
            productFrom(kPizza), context(SheetCart::over(&cart), {productFrom(kFarmhouse)}));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        tap(QStringLiteral("row_attr:Size:Large"));
        tap(QStringLiteral("row_attr:Crust:Thin"));
        tap(QStringLiteral("row_attr:Toppings:Paneer"));
        tap(QStringLiteral("row_attr:Toppings:Olives"));
        tap(QStringLiteral("tileHalf"));
        tap(QStringLiteral("row_half:302"));
        // Made before the tap, since a spy records only what is emitted after it exists.
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        tap(QStringLiteral("sheetAdd"));
        QVERIFY(finished.wait(3000));
        const auto sent = m_office->requestsTo("/cart/check-item");
        QCOMPARE(sent.size(), std::size_t(1));
        COMPARE_JSON(Json::parse(sent.at(0).body),
            Json::parse(
                R"({"item_id":301,"quantity":2,"branch_id":1,"variation_id":12,"customer_id":2})"));
        QCOMPARE(cart.items().size(), 2);
        const CartItem &line = cart.items().at(1);
        // Large 400 paired with the dearer Farmhouse (500), thin crust, paneer 60, olives 40.
        QCOMPARE(line.flatPrice, QStringLiteral("600.00"));
        // Compared as dumped text, so the order of the keys counts too. The toppings stand in the
        // order they were tapped, paneer before olives.
        QCOMPARE(core::json::dump(line.customizations),
            QStringLiteral(
                R"({"size":"Large","crust":"Thin","vegToppings":["Paneer","Olives"],)"
                R"("variation_id":12,"halfAndHalf":"1/2 Margherita + 1/2 Farmhouse",)"
                R"("halfHalf":{"product_id":"302","name":"Farmhouse"},"totalPrice":"600.00"})"));
    }

    // A sheet closed while its check is on the way adds nothing when the answer comes.
    void sheetClosedDuringTheCheckAddsNothing()
    {
        // The server would allow the add, so an empty cart at the end can only come from the sheet
        // having been closed.
        kiosktest::ScriptedReply yes = kiosktest::FakeBackoffice::json(
            200, {{"status", true}, {"data", {{"can_add", true}}}});
        yes.delay = 300ms;
        m_office->setReply("POST", "/cart/check-item", yes);
        auto cart = std::make_shared<RecordingCart>();
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        auto sheet = std::make_unique<CustomizationSheetState>(productFrom(kPizza), context(cart));
        sheet->addToCart();
        QSignalSpy answered(ApiHttpOverrides::sharedClient(), &QNetworkAccessManager::finished);
        // The sheet is destroyed only after the request has reached the server, while the 300 ms
        // delay still holds the answer back.
        QVERIFY(m_office->server().waitForRequests(1, 2s));
        sheet.reset();
        // The answer has come and been read (the wait returns once its handling is over).
        QVERIFY(answered.wait(3000));
        QVERIFY(cart->customised.empty());
        QCOMPARE(opened.size(), 0);
    }

    // Variations in shapes other than a map of option lists: a plain list is the one group
    // "default"; entries that are not option maps are not offered (a text first in the list
    // leaves the attribute without its type, so it is a plain "Option").
    void variationsOfOtherShapes_data()
    {
        QTest::addColumn<QString>("variations");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("price");
        QTest::newRow("plain list of sizes")
            << R"([{"id": 21, "name": "Regular", "price": 0, "item_attribute": {"name": "Size"}},
                   {"id": 22, "name": "Large", "price": "80", "item_attribute": {"name": "Size"}}])"
            << QStringList {"attr:default:Large"}
            << R"({"size":"Large","variation_id":22,"totalPrice":"380.00"})"
            << "380.00";
        QTest::newRow("plain list, first size kept")
            << R"([{"id": 21, "name": "Regular", "price": 0, "item_attribute": {"name": "Size"}}])"
            << QStringList {} << R"({"size":"Regular","variation_id":21,"totalPrice":"300.00"})"
            << "300.00";
        QTest::newRow("plain list of texts")
            << R"(["Regular", "Large"])" << QStringList {} << R"({"totalPrice":"300.00"})"
            << "300.00";
        // The text "Huge" is skipped and the map beside it still works: 300 + 80 = 380.
        QTest::newRow("texts among the options")
            << R"({"Size": ["Huge", {"id": 22, "name": "Large", "price": 80, "item_attribute": {"name": "Size"}}]})"
            << QStringList {"attr:Size:Large"}
            << R"({"option":"Large","variation_id":22,"totalPrice":"380.00"})"
            << "380.00";
        // An empty map is the mark for a product that cannot be read at all, so this row expects
        // the exception.
        QTest::newRow("a group that is not a list")
            << R"({"Size": {"name": "Large"}})" << QStringList {} << ""
            << "";
    }

    void variationsOfOtherShapes()
    {
        QFETCH(QString, variations);
        QFETCH(QStringList, taps);
        QFETCH(QString, map);
        QFETCH(QString, price);
        Json item = Json::parse(R"({"id": "310", "name": "Plain Pizza", "flat_price": "300",
            "track_inventory": false})");
        item["variations"] = Json::parse(variations.toStdString());
        Product product;
        try {
            product = Product::fromJson(item);
        } catch (const std::exception &) {
            // A variation group of the wrong kind: the product is refused with the menu reply
            // (the catalogue's concern), never opened.
            QVERIFY(map.isEmpty());
            return;
        }
        // The counterpart of the check in the handler: a row that expects a refusal fails if the
        // product is read after all.
        QVERIFY(!map.isEmpty());
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(product, context(cart));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        // An entry that was wrongly offered would show as a row without a title, headers aside.
        for (const SheetRow &row : sheet.rows()->rows())
            QVERIFY2(
                row.kind == QLatin1String("header") || !row.title.isEmpty(), qPrintable(row.key));
        for (const QString &key : std::as_const(taps))
            tap(QStringLiteral("row_") + key);
        QCOMPARE(textOf("sheetAdd"), QStringLiteral("Add to Cart - ₹") + price);
        sheet.addToCart();
        QCOMPARE(cart->customised.size(), std::size_t(1));
        QCOMPARE(core::json::dump(cart->customised.at(0).first), map);
        QCOMPARE(cart->customised.at(0).second, price);
    }

    // The line's variation is its primary choice's, the size, else the weight, whatever
    // attributes follow it; the stock check asks for the same variation.
    void theLineVariationIsThePrimaryChoice_data()
    {
        QTest::addColumn<QString>("variations");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("map");
        QTest::addColumn<qint64>("checked");
        // Every option has an id and a price of 0, so the total says nothing about the variation
        // and only the id in the map shows which choice won.
        QTest::newRow("four attribute groups")
            << R"({"Size": [{"id": 11, "name": "Small", "price": 0, "item_attribute": {"name": "Size"}},
                            {"id": 12, "name": "Large", "price": 0, "item_attribute": {"name": "Size"}}],
                   "Crust": [{"id": 21, "name": "Thin", "price": 0, "item_attribute": {"name": "Crust"}}],
                   "Spice Level": [{"id": 31, "name": "Hot", "price": 0, "item_attribute": {"name": "Spice Level"}}],
                   "Milk": [{"id": 41, "name": "Oat", "price": 0, "item_attribute": {"name": "Milk"}}]})"
            << QStringList {"attr:Size:Large", "attr:Crust:Thin", "attr:Spice Level:Hot",
                   "attr:Milk:Oat"}
            << R"({"size":"Large","crust":"Thin","spiceLevel":"Hot","milk":"Oat","variation_id":12,"totalPrice":"300.00"})"
            << qint64(12);
        // The weight stands between two other attributes, so neither the first choice (31) nor the
        // last (41) may supply the id.
        QTest::newRow("a weight among other choices")
            << R"({"Spice Level": [{"id": 31, "name": "Hot", "price": 0, "item_attribute": {"name": "Spice Level"}}],
                   "Weight": [{"id": 51, "name": "500 g", "price": 0, "item_attribute": {"name": "Weight"}},
                              {"id": 52, "name": "1 kg", "price": 0, "item_attribute": {"name": "Weight"}}],
                   "Milk": [{"id": 41, "name": "Oat", "price": 0, "item_attribute": {"name": "Milk"}}]})"
            << QStringList {"attr:Spice Level:Hot", "attr:Weight:1 kg", "attr:Milk:Oat"}
            << R"({"spiceLevel":"Hot","weight":"1 kg","milk":"Oat","variation_id":52,"totalPrice":"300.00"})"
            << qint64(52);
    }
    void theLineVariationIsThePrimaryChoice()
    {
        QFETCH(QString, variations);
        QFETCH(QStringList, taps);
        QFETCH(QString, map);
        QFETCH(qint64, checked);
        Json item = Json::parse(R"({"id": "320", "name": "Chai Pizza", "flat_price": "300",
            "track_inventory": false})");
        item["variations"] = Json::parse(variations.toStdString());
        auto cart = std::make_shared<RecordingCart>();
        CustomizationSheetState sheet(Product::fromJson(item), context(cart));
        QVERIFY(show(QStringLiteral("views/menu/CustomizationSheet.qml"), &sheet));
        for (const QString &key : std::as_const(taps))
            tap(QStringLiteral("row_") + key);
        sheet.addToCart();
        QCOMPARE(cart->customised.size(), std::size_t(1));
        const Json added = cart->customised.at(0).first;
        QCOMPARE(core::json::dump(added), map);
        // Asks the sheet for the variation of the very map that went to the cart, so the line and
        // the stock check cannot name different ones.
        QCOMPARE(sheet._getVariantIdFromCustomizations(added), std::optional<qint64>(checked));
    }
};

// The class with Q_OBJECT lives in this source file, so its generated code is included by name
// after the class; renaming the file means renaming that include.
QTEST_MAIN(TestCustomisationSheet)
#include "tst_customisation_sheet.moc"
