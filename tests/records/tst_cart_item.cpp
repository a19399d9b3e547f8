/*
 * Checks how cart lines are built from products and from stored JSON, how their prices and weights
 * are worked out, and how they are written back. Inputs are short JSON texts: productFrom() turns
 * one into a Product for the CartItem factories, and storedLine() lays a small change over a
 * complete stored line for CartItem::fromJson(). Results are often compared as dumped JSON, so key
 * order and the difference between 2 and 2.0 count. The tests share only constant texts and the
 * default configuration, and do not depend on each other's order.
 */
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/cart_item.h"
#include "corvantakiosk/models/weight_variant.h"

#include "core_package/json/json.h"

#include <QtTest>

using core::json::Json;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

// Some rows give products without an id or a name, so Product::fromJson() has to cope with absent
// fields.
Product productFrom(const QString &text)
{
    return Product::fromJson(parsed(text));
}

// A stored line with every required text, changed by `changes`.
Json storedLine(const QString &changes = QStringLiteral("{}"))
{
    // Quantity, addons, variations and the other optional fields are left out on purpose, so a
    // test that does not set them sees the defaults used in reading.
    Json line
        = parsed(QStringLiteral(R"({"id": "7", "name": "Tea", "description": "", "coverImage": "",
        "previewImage": "", "thumbImage": "", "flatPrice": "20.00", "currencyPrice": "₹20.00"})"));
    const Json overrides = parsed(changes);
    for (const auto &[key, value] : overrides.items()) {
        // A null alone cannot mean removal, since some rows need a stored null. {"id": null}
        // stores null under id, while {"drop:name": null} erases name: rfind at position 0 tests
        // the prefix and substr(5) cuts it off.
        if (value.is_null() && key.rfind("drop:", 0) == 0)
            line.erase(key.substr(5));
        else
            line[key] = value;
    }
    return line;
}

// The currency symbol the caller hands in.
const QString kRupee = QStringLiteral("₹");

// No unit is given, so the weighed line shows the defaults "Weight" and "kg". The variations are a
// plain list, which the cart line has to put into a group.
const QString weighedProduct = QStringLiteral(R"({"id": "9", "name": "Cashews", "flat_price": "200",
    "currency_price": "₹200", "cover": "c.png", "preview": "p.png", "thumb": "t.png",
    "short_code": "CSH", "spice_level": 1, "addons": [{"addon_item_name": "Salt"}],
    "extras": [{"name": "Roasted"}], "variations": [{"name": "Large", "price": 10}]})");

} // namespace

class TestCartItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase() { AppConfig::restoreDefaults(); }

    void plainLineFromProduct()
    {
        const Product product = productFrom(weighedProduct);
        // The given price replaces only flatPrice and is written with two decimals. The currency
        // text is still the product's own "₹200" and does not follow the 12.50.
        const CartItem priced = CartItem::fromProduct(product, 12.5);
        QCOMPARE(priced.flatPrice, QStringLiteral("12.50"));
        QCOMPARE(priced.currencyPrice, QStringLiteral("₹200"));
        QCOMPARE(priced.quantity, 1);
        QCOMPARE(priced.coverImage, QStringLiteral("c.png"));
        QCOMPARE(priced.thumbImage, QStringLiteral("t.png"));
        QCOMPARE(priced.shortCode, QStringLiteral("CSH"));
        QCOMPARE(priced.spiceLevel, 1);
        QCOMPARE(priced.addons, product.addons);
        // A plain list of variations is stored as a single group named "default".
        QCOMPARE(core::json::dump(priced.variations),
            QStringLiteral(R"({"default":[{"name":"Large","price":10}]})"));
        QVERIFY(priced.customizations.is_object() && priced.customizations.empty());
        QVERIFY(!priced.weightedPrice);

        // Without a given price the product's text is kept as it stands: "12.5" does not become
        // "12.50".
        Product decimal = product;
        decimal.flatPrice = QStringLiteral("12.5");
        QCOMPARE(CartItem::fromProduct(decimal).flatPrice, QStringLiteral("12.5"));
    }

    void weighedLine()
    {
        const CartItem line
            = CartItem::fromProductWithWeight(productFrom(weighedProduct), 0.75, kRupee);
        // 200 per unit times 0.75 gives 150.00, and the currency text is rebuilt from that with
        // the symbol handed in.
        QCOMPARE(line.flatPrice, QStringLiteral("150.00"));
        QCOMPARE(line.currencyPrice, QStringLiteral("₹150.00"));
        QCOMPARE(line.weightedPrice, 150.0);
        QCOMPARE(core::json::dump(line.customizations),
            QStringLiteral(R"({"weight":0.75,"unitType":"Weight","unit":"kg"})"));
        QVERIFY(line.isWeightedProduct());
        QCOMPARE(line.weight(), 0.75);

        // The weight is already part of the unit price, so the total multiplies by quantity alone:
        // 150 times 2 is 300. Applying the weight again would give 225.
        CartItem two = line;
        two.quantity = 2;
        QCOMPARE(two.numericPrice(), 150.0);
        QCOMPARE(two.totalPrice(), 300.0);
        QCOMPARE(two.formattedTotalPrice(kRupee), QStringLiteral("₹300.00"));

        Product litres = productFrom(weighedProduct);
        litres.unitTypeName = QStringLiteral("Volume");
        litres.unit = QStringLiteral("l");
        // A product price that cannot be read counts as zero, so 2.0 litres cost 0.00 and nothing
        // is thrown.
        litres.flatPrice = QStringLiteral("n/a");
        const CartItem free = CartItem::fromProductWithWeight(litres, 2.0, kRupee);
        QCOMPARE(core::json::dump(free.customizations),
            QStringLiteral(R"({"weight":2.0,"unitType":"Volume","unit":"l"})"));
        QCOMPARE(free.flatPrice, QStringLiteral("0.00"));
    }

    void customisedLine()
    {
        const Product product = productFrom(weighedProduct);
        Json choices = parsed(QStringLiteral(R"({"size": "Large", "extras": ["Roasted"]})"));
        // The price is the finished total from the caller. It replaces the product's 200 and is
        // only brought to two decimals.
        const CartItem line = CartItem::fromProductWithCustomizations(
            product, choices, QStringLiteral("215.5"), kRupee);
        QCOMPARE(line.flatPrice, QStringLiteral("215.50"));
        QCOMPARE(line.currencyPrice, QStringLiteral("₹215.50"));
        QCOMPARE(line.customizations, choices);
        QVERIFY(!line.isWeightedProduct());
        // Unlike an unreadable price in the product, an unreadable total from the caller throws.
        QVERIFY_THROWS_EXCEPTION(core::json::JsonFormatError,
            CartItem::fromProductWithCustomizations(
                product, choices, QStringLiteral("12,50"), kRupee));
    }

    // Each row looks up a variant by the customer's choices. The variant price is the product's
    // flat price plus the variant's own. The line price stays at the given 99 in every row,
    // because adding the variant again would charge it twice.
    void fixedWeightVariants_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("choices");
        QTest::addColumn<bool>("isVariant");
        QTest::addColumn<QString>("variantPrice");
        QTest::addColumn<QString>("linePrice"); // given 99: the sheet's total, variant included

        // "500g" is listed twice, with 20 as text and 1 as number: the first one wins and its text
        // is read as a number, so 100 plus 20 gives 120. "1kg" counts as a weight because its
        // attribute name contains that word; "Family" belongs to Size and does not.
        const QString boxes
            = QStringLiteral(R"({"flat_price": "100", "weight_config": {"has_fixed_variants": true,
            "variant_weights": [{"variation_name": "500g", "price": "20"}, {"variation_name": "500g", "price": 1}]},
            "variations": {"Weight": [{"name": "1kg", "price": 80, "item_attribute": {"name": "Box Weight"}},
                                      {"name": "Family", "price": 5, "item_attribute": {"name": "Size"}}]}})");
        QTest::newRow("variant weight") << boxes << R"({"boxWeight": "500g"})" << true << "120"
                                        << "99.00";
        // The key is matched without regard to case, and the price comes from the variations: 100
        // plus 80.
        QTest::newRow("weight variation") << boxes << R"({"WEIGHT": "1kg"})" << true << "180"
                                          << "99.00";
        QTest::newRow("variation that is no weight")
            << boxes << R"({"weight": "Family"})" << false << "none"
            << "99.00";
        QTest::newRow("key without weight") << boxes << R"({"size": "500g"})" << false << "none"
                                            << "99.00";
        QTest::newRow("number under the key") << boxes << R"({"weight": 0.5})" << false << "none"
                                              << "99.00";
        // Both keys name a valid weight. Only the first is used, giving 180 and not 120.
        QTest::newRow("first key in order wins")
            << boxes << R"({"weight_a": "1kg", "weight_b": "500g"})" << true << "180"
            << "99.00";
        // Without the flag this is not a fixed variant, yet a price is still found. The unreadable
        // "x" adds nothing to the 100.
        QTest::newRow("no fixed variants: priced but kept as given")
            << R"({"flat_price": "100", "weight_config": {"variant_weights": [{"variation_name": "500g", "price": "x"}]}})"
            << R"({"boxWeight": "500g"})" << false << "100"
            << "99.00";
        // The flag has to be a real boolean, and a number in place of the list is passed over
        // without an exception.
        QTest::newRow("malformed configuration")
            << R"({"weight_config": {"has_fixed_variants": "true", "variant_weights": 3}})"
            << R"({"boxWeight": "500g"})" << false << "none"
            << "99.00";
    }

    void fixedWeightVariants()
    {
        QFETCH(QString, item);
        QFETCH(QString, choices);
        QFETCH(bool, isVariant);
        QFETCH(QString, variantPrice);
        QFETCH(QString, linePrice);
        const Product product = productFrom(item);
        const Json map = parsed(choices);
        QCOMPARE(WeightVariant::isWeightVariantFromCustomizations(product, map), isVariant);
        const std::optional<double> price = WeightVariant::getWeightVariantPrice(product, map);
        // QString::number drops the trailing zeros, so 120.0 matches "120", and "none" stands for
        // no price.
        QCOMPARE(price ? QString::number(*price) : QStringLiteral("none"), variantPrice);
        QCOMPARE(CartItem::fromProductWithCustomizations(product, map, QStringLiteral("99"), kRupee)
                     .flatPrice,
            linePrice);
    }

    void storedFormRoundTrip()
    {
        // Half of 200 is 100, and a quantity of 3 makes the total_price of 300 checked below.
        CartItem line = CartItem::fromProductWithWeight(productFrom(weighedProduct), 0.5, kRupee);
        line.quantity = 3;
        line.customizations["instruction"] = "less salt";
        const Json stored = line.toJson();
        QStringList keys;
        for (const auto &[key, value] : stored.items())
            keys.append(QString::fromStdString(key));
        // Pins both the names and the order of the stored keys; renaming or moving one changes the
        // saved form.
        QCOMPARE(keys.join(QLatin1Char(',')),
            QStringLiteral(
                "id,name,description,coverImage,previewImage,thumbImage,flatPrice,currencyPrice,"
                "addons,extras,variations,customizations,quantity,weightedPrice,total_price,"
                "shortCode,spiceLevel"));
        QCOMPARE(stored["total_price"], Json(300.0));
        QCOMPARE(CartItem::fromJson(stored), line);

        // Values that are not set are written as null and not left out, and reading them back has
        // to give an equal line.
        const CartItem plain = CartItem::fromProduct(Product {});
        QVERIFY(plain.toJson()["weightedPrice"].is_null());
        QVERIFY(plain.toJson()["shortCode"].is_null());
        QCOMPARE(CartItem::fromJson(plain.toJson()), plain);
    }

    void readingStoredLines()
    {
        // The stored total of 999 is ignored and worked out again as 20.00 times the default
        // quantity of 1. A spice level given as the text "9" is read as a number and capped at 5,
        // and null addons become an empty list.
        const CartItem line = CartItem::fromJson(storedLine(QStringLiteral(
            R"({"total_price": 999, "variations": [{"name": "S"}], "spiceLevel": "9", "addons": null})")));
        QCOMPARE(line.quantity, 1);
        QCOMPARE(line.totalPrice(), 20.0);
        QCOMPARE(
            core::json::dump(line.variations), QStringLiteral(R"({"default":[{"name":"S"}]})"));
        QCOMPARE(line.spiceLevel, 5);
        QVERIFY(line.addons.empty() && line.extras.empty() && line.customizations.empty());
        // A number in place of the variations is dropped silently, whereas a map whose group is
        // not a list is refused in the next test.
        QVERIFY(CartItem::fromJson(storedLine(QStringLiteral(R"({"variations": 5})")))
                    .variations.empty());
    }

    // Each row breaks one field of an otherwise valid line. Number types are strict in both
    // directions: weightedPrice refuses the integer 150, and quantity refuses the decimal 2.0.
    void storedLinesThatDoNotFit_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::newRow("missing name") << R"({"drop:name": null})";
        QTest::newRow("null id") << R"({"id": null})";
        QTest::newRow("numeric flat price") << R"({"flatPrice": 20})";
        QTest::newRow("addons map") << R"({"addons": {}})";
        QTest::newRow("extras text") << R"({"extras": "x"})";
        QTest::newRow("customizations list") << R"({"customizations": []})";
        QTest::newRow("variation group not a list") << R"({"variations": {"Size": "L"}})";
        QTest::newRow("integer weighted price") << R"({"weightedPrice": 150})";
        QTest::newRow("numeric short code") << R"({"shortCode": 12})";
        QTest::newRow("decimal quantity") << R"({"quantity": 2.0})";
        QTest::newRow("text quantity") << R"({"quantity": "2"})";
    }

    void storedLinesThatDoNotFit()
    {
        QFETCH(QString, changes);
        QVERIFY_THROWS_EXCEPTION(
            core::json::JsonTypeError, CartItem::fromJson(storedLine(changes)));
    }

    // Being weighed and being priced by weight are separate. Any readable weight makes the line
    // weighed, but the stored 50.0 is used only in the row that has a numeric weight, a unit type
    // and a weighted price together. The other rows fall back to the flat price of 20.
    void weightCustomisation_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<double>("unitPrice");

        QTest::newRow("variant name")
            << R"({"customizations": {"weight": "Family", "unitType": "Weight"},
                                            "weightedPrice": 50.0})"
            << false << "none" << 20.0;
        // The text "0.5" is read as a weight, yet the price stays at 20 because the stored value
        // is not a number.
        QTest::newRow("weight as text")
            << R"({"customizations": {"weight": "0.5", "unitType": "Weight"},
                                             "weightedPrice": 50.0})"
            << true << "0.5" << 20.0;
        QTest::newRow("weight as number")
            << R"({"customizations": {"weight": 2, "unitType": "Weight"},
                                               "weightedPrice": 50.0})"
            << true << "2" << 50.0;
        QTest::newRow("no unit type")
            << R"({"customizations": {"weight": 2}, "weightedPrice": 50.0})" << true << "2" << 20.0;
        QTest::newRow("no weighted price")
            << R"({"customizations": {"weight": 2, "unitType": "kg"}})" << true << "2" << 20.0;
        QTest::newRow("unreadable text")
            << R"({"customizations": {"weight": "heavy"}})" << false << "none" << 20.0;
        // A boolean is not taken for the number 1.
        QTest::newRow("bool") << R"({"customizations": {"weight": true}})" << false << "none"
                              << 20.0;
        QTest::newRow("JUMBO size")
            << R"({"customizations": {"weight": "Jumbo 2"}})" << false << "none" << 20.0;
        QTest::newRow("unreadable flat price")
            << R"({"flatPrice": "abc"})" << false << "none" << 0.0;
    }

    void weightCustomisation()
    {
        QFETCH(QString, changes);
        QFETCH(bool, weighed);
        QFETCH(QString, weight);
        QFETCH(double, unitPrice);
        const CartItem line = CartItem::fromJson(storedLine(changes));
        QCOMPARE(line.isWeightedProduct(), weighed);
        const std::optional<double> measured = line.weight();
        // Turning the optional weight into text lets one column cover both a value and "none".
        QCOMPARE(measured ? QString::number(*measured) : QStringLiteral("none"), weight);
        QCOMPARE(line.numericPrice(), unitPrice);
    }

    // An unreadable price counts as zero before the quantity is applied, so four pieces still show
    // ₹0.00.
    void unreadablePriceFormatsAsZero()
    {
        CartItem line = CartItem::fromJson(
            storedLine(QStringLiteral(R"({"flatPrice": "abc", "quantity": 4})")));
        QCOMPARE(line.formattedTotalPrice(kRupee), QStringLiteral("₹0.00"));
    }

    // Names match regardless of case and also inside longer text, as "family pack" shows. Amounts
    // such as "500g" and the empty text are not size names. The name is passed as the failure
    // message because the loop alone would not tell which one failed.
    void weightVariantNames()
    {
        for (const char *name :
            {"Regular", "family pack", "JUMBO", "Small", "medium", "Extra Large"})
            QVERIFY2(CartItem::_isWeightVariantName(QString::fromUtf8(name)), name);
        for (const char *name : {"0.5", "500g", "Half", ""})
            QVERIFY2(!CartItem::_isWeightVariantName(QString::fromUtf8(name)), name);
    }
};

QTEST_GUILESS_MAIN(TestCartItem)
#include "tst_cart_item.moc"
