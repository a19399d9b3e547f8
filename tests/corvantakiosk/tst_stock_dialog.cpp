#include "sheet_fixture.h"

// The stock check before an add and the dialog that shows a refusal.
class TestStockDialog : public SheetFixture
{
    Q_OBJECT

private slots:
    // A refused check opens the dialog; "Add Available" adds only what the server allows
    // beyond the cart, and a check that cannot be made adds nothing.
    void refusedCheckOpensTheDialog_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("inCart");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("requests");
        // Stock 2 with 2 in the cart: the refusal reports 2, nothing more can be added.
        QTest::newRow("nothing beyond the cart") << "604" << 2 << "Limited Stock" << 1;
        QTest::newRow("system error") << "105" << 0 << "Could not check availability" << 1;
        QTest::newRow("not a whole id") << "x1" << 0 << "Could not check availability" << 0;
    }

    void refusedCheckOpensTheDialog()
    {
        QFETCH(QString, id);
        QFETCH(int, inCart);
        QFETCH(QString, title);
        QFETCH(int, requests);
        auto cart = std::make_shared<RecordingCart>();
        cart->inCart = inCart;
        Product product = productFrom(kPizza);
        product.id = id;
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        CustomizationSheetState sheet(product, context(cart));
        sheet.addToCart();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
        QCOMPARE(m_office->requestsTo("/cart/check-item").size(), std::size_t(requests));
        const QVariantMap properties = opened.at(0).at(2).toMap();
        InventoryErrorView view;
        view.setData(properties.value("data").toMap());
        view.setProductName(properties.value("productName").toString());
        view.setHasAction(properties.value("hasAction").toBool());
        view.setActionAllowed(properties.value("actionAllowed").toBool());
        QCOMPARE(view.title(), title);
        QCOMPARE(opened.at(0).at(3).toBool(), false); // a tap outside does not close it
        QVERIFY(!view.addAvailableVisible());
        notices.closeTop(QStringLiteral("addAvailable"));
        QCoreApplication::processEvents();
        QVERIFY(cart->customised.empty());
    }

    // "Add Available" from the sheet adds the configured unit when the server allows more
    // than the cart holds.
    void addAvailableAddsWhatIsAllowed()
    {
        m_office->setJson("POST", "/cart/check-item", 400,
            {{"status", false},
                {"data",
                    {{"can_add", false}, {"reason", "Only 3 left"}, {"available_quantity", 3}}}});
        auto cart = std::make_shared<RecordingCart>();
        cart->inCart = 2;
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        CustomizationSheetState sheet(productFrom(kPizza), context(cart));
        QSignalSpy finished(&sheet, &CustomizationSheetState::finished);
        sheet.addToCart();
        QVERIFY(opened.wait(3000));
        QVERIFY(opened.at(0).at(2).toMap().value("actionAllowed").toBool());
        notices.closeTop(QStringLiteral("addAvailable"));
        QTRY_COMPARE(cart->customised.size(), std::size_t(1));
        QCOMPARE(cart->customised.at(0).second, QStringLiteral("300.00"));
        QCOMPARE(finished.size(), 1);
    }

    // The dialog's four cases, its hint and buttons, drawn by its page.
    void inventoryDialogCases_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint"); // empty: none
        QTest::addColumn<bool>("addAvailable");
        QTest::newRow("failed check")
            << R"({"can_add": false, "reason": "timeout", "inventory_available": false, "check_failed": true, "available_quantity": 0})"
            << false << "Could not check availability"
            << "Please try again in a moment, or ask the staff for help."
            << "" << false;
        QTest::newRow("cannot add with a reason")
            << R"({"can_add": false, "inventory_available": true, "reason": "Kitchen closed", "available_quantity": 4})"
            << false << "Cannot Add Item"
            << "Kitchen closed"
            << "" << false;
        QTest::newRow("cannot add without a reason")
            << R"({"inventory_available": true})" << false << "Cannot Add Item"
            << "Item cannot be added"
            << "" << false;
        QTest::newRow("limited, one")
            << R"({"can_add": false, "available_quantity": 1})" << false << "Limited Stock"
            << "Only 1 item available for Kaju Katli"
            << "You can add up to 1 item" << true;
        QTest::newRow("limited, the opener may not add")
            << R"({"can_add": false, "available_quantity": 3})" << true << "Limited Stock"
            << "Only 3 items available for Kaju Katli"
            << "You can add up to 3 items" << false;
        QTest::newRow("out of stock")
            << R"({"can_add": false, "available_quantity": 0})" << false << "Out of Stock"
            << "Kaju Katli is currently out of stock"
            << "" << false;
    }

    void inventoryDialogCases()
    {
        QFETCH(QString, data);
        QFETCH(bool, hasAction);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        QFETCH(bool, addAvailable);
        QQuickItem *root = m_fx.load(QStringLiteral("views/cart/InventoryErrorDialog.qml"));
        QVERIFY(root);
        root->setProperty("productName", QStringLiteral("Kaju Katli"));
        root->setProperty("hasAction", hasAction);
        root->setProperty("actionAllowed", false);
        root->setProperty("data", QJsonDocument::fromJson(data.toUtf8()).toVariant());
        QCoreApplication::processEvents();
        QCOMPARE(textOf("inventoryTitle"), title);
        QCOMPARE(textOf("inventoryMessage"), message);
        QCOMPARE(m_fx.item(QStringLiteral("inventoryHint"), true) != nullptr, !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(textOf("inventoryHintText"), hint);
        QVERIFY(m_fx.item(QStringLiteral("inventoryCancel"), true));
        QCOMPARE(m_fx.item(QStringLiteral("inventoryAddAvailable"), true) != nullptr, addAvailable);
        // Every button stands inside the dialog's padding, whole.
        const qreal inset = root->property("padding").toReal() * root->property("fit").toReal();
        for (const char *name : {"inventoryCancel", "inventoryAddAvailable"}) {
            QQuickItem *button = m_fx.item(QString::fromLatin1(name), true);
            if (!button)
                continue;
            const QRectF box = button->mapRectToItem(root, button->boundingRect());
            QVERIFY2(
                box.left() >= inset - 0.5 && box.right() <= root->implicitWidth() - inset + 0.5,
                name);
        }
    }

    // A check that gives no usable answer, or one that does not say yes, adds nothing: the
    // sheet and the panel show the dialog and stay open with their choices, ready to try again.
    void checkWithoutAYesAddsNothing_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("status"); // 0: no answer before the deadline
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id"); // empty: the product's own, a whole number
        const struct
        {
            const char *name;
            int status;
            const char *body;
            const char *title;
            const char *id = "";
        } replies[] = {
            {"500 saying yes", 500, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability"},
            {"500 page", 500, "<html><body>Internal Server Error</body></html>",
                "Could not check availability"},
            {"200 not JSON", 200, "can_add=true", "Could not check availability"},
            {"200 without data", 200, R"({"status": true, "message": "ok"})",
                "Could not check availability"},
            {"400 without data", 400, R"({"status": false, "message": "Bad request"})",
                "Could not check availability"},
            {"400 data not a map", 400, R"({"status": false, "data": [false]})",
                "Could not check availability"},
            {"yes as text", 200, R"({"status": true, "data": {"can_add": "true"}})",
                "Out of Stock"},
            {"quantity as text", 200,
                R"({"status": true, "data": {"can_add": false, "available_quantity": "lots"}})",
                "Out of Stock"},
            {"no answer before the deadline", 0, "", "Could not check availability"},
            {"id not a whole number", 200, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability", "60.4"},
            {"id with letters", 200, R"({"status": true, "data": {"can_add": true}})",
                "Could not check availability", "604a"},
        };
        for (const bool panel : {false, true}) {
            for (const auto &reply : replies) {
                QTest::addRow("%s, %s", panel ? "panel" : "sheet", reply.name)
                    << panel << reply.status << QString::fromUtf8(reply.body)
                    << QString::fromUtf8(reply.title) << QString::fromUtf8(reply.id);
            }
        }
    }

    void checkWithoutAYesAddsNothing()
    {
        QFETCH(bool, panel);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, id);
        kiosktest::ScriptedReply reply;
        reply.status = status == 0 ? 200 : status;
        reply.body = body.toStdString();
        reply.hang = status == 0;
        m_office->setReply("POST", "/cart/check-item", reply);
        auto cart = std::make_shared<RecordingCart>();
        auto &notices = platform::Notices::instance();
        QSignalSpy opened(&notices, &platform::Notices::dialogRequested);
        std::unique_ptr<QObject> state;
        if (panel) {
            Product cashews = productFrom(R"({"id": "604",
                "name": "Roasted Cashews", "flat_price": "1000", "unit_type_name": "kg",
                "weight_config": {"requires_scale": true, "has_fixed_variants": true,
                  "variant_weights": [{"variation_id": 6042, "variation_name": "Half kilo",
                                       "price": 500, "weight_quantity": 0.5}]}})");
            if (!id.isEmpty())
                cashews.id = id;
            auto weighed = std::make_unique<WeightPanelState>(cashews, cart);
            weighed->tap(0);
            weighed->addToCart();
            state = std::move(weighed);
        } else {
            Product pizza = productFrom(kPizza);
            if (!id.isEmpty())
                pizza.id = id;
            auto sheet = std::make_unique<CustomizationSheetState>(pizza, context(cart));
            sheet->tap(sheet->rows()->indexOf(QStringLiteral("attr:Size:Large")));
            sheet->addToCart();
            QCOMPARE(sheet->busy(), id.isEmpty());
            state = std::move(sheet);
        }
        QSignalSpy finished(state.get(), SIGNAL(finished()));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 4000);
        QCOMPARE(
            m_office->requestsTo("/cart/check-item").size(), std::size_t(id.isEmpty() ? 1 : 0));
        InventoryErrorView view;
        view.setData(opened.at(0).at(2).toMap().value("data").toMap());
        QCOMPARE(view.title(), title);
        QVERIFY(!view.addAvailableVisible());
        notices.closeTop(QStringLiteral("addAvailable"));
        QCoreApplication::processEvents();
        QVERIFY(cart->customised.empty());
        QVERIFY(cart->weighed.empty());
        QCOMPARE(finished.size(), 0);
        if (auto *sheet = qobject_cast<CustomizationSheetState *>(state.get())) {
            QVERIFY(!sheet->busy());
            COMPARE_JSON(sheet->selections()["Size"], Json("Large"));
            QCOMPARE(sheet->totalPrice(), 400.0);
        } else {
            QCOMPARE(static_cast<WeightPanelState *>(state.get())->selectedWeight(), 0.5);
        }
    }
};

QTEST_MAIN(TestStockDialog)
#include "tst_stock_dialog.moc"
