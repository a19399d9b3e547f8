/*
 * Checks the figures the kiosk cart shows and charges, from the tax of one item up to the rounded
 * payable total. Products are built from JSON, and their tax is read either straight from the tax
 * service or through a cart controller in the registry, which a catalogue reader, a selected
 * service and the branch settings feed. Table-driven cases pair a _data function, which fills the
 * columns, with the function of the same name, which runs once per row. The registry and the
 * branch settings are shared between tests, so both are cleared before a test runs.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/services/cart_money.h"
#include "corvantakiosk/services/tax_calculator_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/money_rounding.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "support/registry_test.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;
using Json = core::json::Json;
using kiosktest::prefs;
using kiosktest::registry;

namespace {

// The two tax keys are left out, not set to null, when there is nothing to put in them. A null
// taxType or a null Json thus gives a product record without tax_type or without tax_group, which
// is a different input from an empty text or an empty list.
Product productWithTax(const char *id, const char *price, const char *taxType, const Json &taxes)
{
    Json map = {{"id", id}, {"name", std::string("Item ") + id}, {"flat_price", price}};
    if (taxType)
        map["tax_type"] = taxType;
    if (!taxes.is_null())
        map["tax_group"] = {{"id", 1}, {"taxes", taxes}};
    return Product::fromJson(map);
}

// The amounts keep the order of the breakdown, so comparing the list also checks which tax got
// which share.
QList<double> amountsOf(const Json &result)
{
    QList<double> amounts;
    for (const Json &entry : result["tax_breakdown"])
        amounts.append(entry["tax_amount"].get<double>());
    return amounts;
}

} // namespace

// The money of the cart: tax, rounding, packaging and the one payable total.
class TestCartMoney : public ControllerFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row. The branch
    // settings outlive a cart, so without the second line the packaging charge set by one test
    // would still be in force in the tests that run after it.
    void init()
    {
        resetRegistry();
        StoreInfoManager::setCachedBranchSettings(std::nullopt);
    }

    // In these rows a tax of type 1 or 10 is a percentage and one of type 5 a fixed amount.
    // Inclusive tax is taken out of the price and exclusive tax comes on top: 105 at an inclusive
    // 5 % holds 105 - 105 / 1.05 = 5, while 100 at an exclusive 18 % gets 18 added.
    void itemTax_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("expected");

        QTest::newRow("inclusive GST 5 on 105")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(R"([{"name":"GST","tax_rate":5,"type":1}])") << 105.0
            << QList<double> {5.0};
        // The rates are added up before the tax is taken out: 2.5 + 2.5 = 5 % gives 5.00, split in
        // halves. Taking each rate out of 105 on its own would give 2.56 twice.
        QTest::newRow("inclusive CGST+SGST on 105")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(
                   R"([{"name":"CGST","tax_rate":2.5,"type":1},{"name":"SGST","tax_rate":2.5,"type":1}])")
            << 105.0 << QList<double> {2.5, 2.5};
        // The rates make 6 %, and 100 - 100 / 1.06 is 5.66 when rounded. A and B get 5.66 * 2.5 /
        // 6 = 2.36 each, and C takes what is left, 5.66 - 4.72 = 0.94, so the parts add up to the
        // whole.
        QTest::newRow("inclusive remainder to the last")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(
                   R"([{"name":"A","tax_rate":2.5,"type":1},{"name":"B","tax_rate":2.5,"type":1},{"name":"C","tax_rate":1,"type":1}])")
            << 100.0 << QList<double> {2.36, 2.36, 0.94};
        QTest::newRow("exclusive 18 on 100")
            << QString::fromUtf8("exclusive")
            << QString::fromUtf8(R"([{"name":"GST","tax_rate":18,"type":10}])") << 100.0
            << QList<double> {18.0};
        QTest::newRow("exclusive fixed 10 whatever the amount")
            << QString::fromUtf8("exclusive")
            << QString::fromUtf8(R"([{"name":"Cess","tax_rate":10,"type":5}])") << 300.0
            << QList<double> {10.0};
        // The tax type none wins over a tax group that is present: the breakdown is empty and the
        // total 0.
        QTest::newRow("none") << QString::fromUtf8("none")
                              << QString::fromUtf8(R"([{"name":"GST","tax_rate":5,"type":1}])")
                              << 100.0 << QList<double> {};
        // itemTax() turns the empty text into a null pointer, so this product has no tax_type key.
        QTest::newRow("no type given counts as inclusive")
            << QString::fromUtf8("")
            << QString::fromUtf8(R"([{"name":"GST","tax_rate":5,"type":1}])") << 105.0
            << QList<double> {5.0};
        // A tax without its type is a percentage in both computations.
        QTest::newRow("missing type, exclusive")
            << QString::fromUtf8("exclusive")
            << QString::fromUtf8(R"([{"name":"GST","tax_rate":5}])") << 100.0
            << QList<double> {5.0};
        QTest::newRow("missing type, inclusive")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(R"([{"name":"GST","tax_rate":5}])") << 105.0
            << QList<double> {5.0};
        // Inclusive fixed taxes come out first; the rest is shared by the percentages, and the
        // remainder never lands on a fixed tax.
        QTest::newRow("inclusive fixed first")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(
                   R"([{"name":"GST","tax_rate":5,"type":1},{"name":"Cess","tax_rate":10,"type":5}])")
            << 115.0 << QList<double> {5.0, 10.0};
        // In the row above, 115 - 10 leaves 105, which holds 5 of GST. Here the fixed 50 is cut
        // down to the price of 20, which leaves nothing to take GST from, so its share is 0 and
        // not a negative amount.
        QTest::newRow("inclusive fixed above the price is never negative")
            << QString::fromUtf8("inclusive")
            << QString::fromUtf8(
                   R"([{"name":"Cess","tax_rate":50,"type":5},{"name":"GST","tax_rate":5,"type":1}])")
            << 20.0 << QList<double> {20.0, 0.0};
    }

    void itemTax()
    {
        QFETCH(QString, taxType);
        QFETCH(QString, taxes);
        QFETCH(double, amount);
        QFETCH(QList<double>, expected);
        // qPrintable points into a temporary that lives until the end of this statement. That is
        // long enough, because productWithTax copies the text into its JSON before it returns.
        const Product product = productWithTax("1", "1",
            taxType.isEmpty() ? nullptr : qPrintable(taxType), Json::parse(taxes.toStdString()));
        const Json result = TaxCalculatorService::calculateItemTax(product, amount);
        QCOMPARE(amountsOf(result), expected);
        // The total is summed from the expected parts, so total_tax has to match the sum of the
        // shown shares and not a total rounded on its own.
        double total = 0;
        for (double part : expected)
            total += part;
        QCOMPARE(result["total_tax"].get<double>(), total);
    }

    void theCartTaxesByTheCatalogueElseByTheLineAndMergesEqualTaxes()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        const Json gst = Json::parse(R"([{"name":"GST","tax_rate":5,"type":1}])");
        const Product first = productWithTax("1", "105.00", "inclusive", gst);
        const Product second = productWithTax("2", "210.00", "inclusive", gst);
        const Product extra = productWithTax(
            "3", "100.00", "exclusive", Json::parse(R"([{"name":"VAT","tax_rate":18,"type":10}])"));
        cart->setItems({CartItem::fromProduct(first), CartItem::fromProduct(second),
            CartItem::fromProduct(extra)});
        // No catalogue: each line is taxed by what it kept when it was added.
        QCOMPARE(cart->totalTax(), 5.0 + 10.0 + 18.0);
        // The prices add up to 105 + 210 + 100 = 415. The 18 of VAT comes on top and gives 433,
        // while the 15 of GST is already inside the prices. The subtotal leaves out both kinds:
        // 433 - 33 = 400.
        QCOMPARE(cart->exclusiveTaxTotal(), 18.0);
        QCOMPARE(cart->grandTotal(), 415.0 + 18.0);
        QCOMPARE(cart->subtotal(), 415.0 + 18.0 - 33.0);
        // The GST of the first two lines becomes one entry of 5 + 10 = 15, and VAT makes the
        // second.
        const Json breakdown = cart->taxBreakdown();
        QCOMPARE(breakdown.size(), std::size_t(2));
        QCOMPARE(breakdown[0]["tax_amount"].get<double>(), 15.0);
        QCOMPARE(cart->formattedTotalTax(), QStringLiteral("₹33.00"));
        // The catalogue's product wins when it holds the line's product.
        const Product untaxed = productWithTax("3", "100.00", "none", Json());
        cart->setCatalogueReader([untaxed] { return std::optional(QList<Product> {untaxed}); });
        QCOMPARE(cart->totalTax(), 15.0);
        QCOMPARE(cart->exclusiveTaxTotal(), 0.0);
    }

    // Nothing tells the cart that the menu has changed, so a figure kept from an earlier read
    // would show up here as a stale tax.
    void everyReadFollowsTheLinesAndTheCatalogueInForce()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        const Json vat = Json::parse(R"([{"name":"VAT","tax_rate":10,"type":10}])");
        const Product taxed = productWithTax("1", "100.00", "exclusive", vat);
        // The reader gives whatever list the menu holds at the time, with no notice of a change.
        auto menu = std::make_shared<QList<Product>>(QList<Product> {taxed});
        // The lambda holds its own reference to the shared list and copies the list as it is at
        // the time of the call. Writing through menu is therefore enough to change what the next
        // read sees.
        cart->setCatalogueReader([menu] { return std::optional(*menu); });
        cart->setItems({CartItem::fromProduct(taxed)});
        QCOMPARE(cart->totalTax(), 10.0);
        QCOMPARE(cart->grandTotal(), 110.0);
        cart->addToCart(taxed);
        QCOMPARE(cart->totalAmount(), 200.0);
        QCOMPARE(cart->totalTax(), 20.0);
        // Removing by product id takes away one unit, not the whole product: one of the two stays,
        // with its tax of 10.
        cart->removeFromCart(QStringLiteral("1"));
        QCOMPARE(cart->totalTax(), 10.0);
        // The menu's list replaced.
        *menu = {productWithTax("1", "100.00", "none", Json())};
        QCOMPARE(cart->totalTax(), 0.0);
        QCOMPARE(cart->grandTotal(), 100.0);
        // The menu's list changed in place.
        (*menu)[0] = productWithTax(
            "1", "100.00", "exclusive", Json::parse(R"([{"name":"VAT","tax_rate":5,"type":10}])"));
        QCOMPARE(cart->totalTax(), 5.0);
        QCOMPARE(cart->taxBreakdown()[0]["tax_rate"].get<int>(), 5);
        // No menu at all: the line's own tax.
        menu.reset();
        // nullopt means there is no menu. The cart then falls back on the tax the line was added
        // with, 10 % of 100, and not on the 5 % it last read from the menu.
        cart->setCatalogueReader([] { return std::optional<QList<Product>>(); });
        QCOMPARE(cart->totalTax(), 10.0);
        kiosktest::waitFor(cart->clearCart());
        QCOMPARE(cart->totalTax(), 0.0);
        QCOMPARE(cart->totalAmount(), 0.0);
    }

    // A missing type is not among these rows, since itemTax() shows it is read as a percentage. A
    // missing rate, or a rate given as text, has no such default.
    void aMalformedTaxGroupGivesNoTaxAtAll_data()
    {
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<QString>("taxes");
        QTest::newRow("inclusive rate missing")
            << QString::fromUtf8("inclusive") << QString::fromUtf8(R"([{"name":"GST","type":1}])");
        QTest::newRow("inclusive rate text") << QString::fromUtf8(
            "inclusive") << QString::fromUtf8(R"([{"name":"GST","tax_rate":"5","type":1}])");
        QTest::newRow("type not whole") << QString::fromUtf8(
            "exclusive") << QString::fromUtf8(R"([{"name":"GST","tax_rate":5,"type":"x"}])");
        QTest::newRow("taxes not a list")
            << QString::fromUtf8("exclusive") << QString::fromUtf8(R"({"name":"GST"})");
    }

    void aMalformedTaxGroupGivesNoTaxAtAll()
    {
        QFETCH(QString, taxType);
        QFETCH(QString, taxes);
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        // The first line is well formed and would bring 5 of tax by itself. The 0 expected below
        // means that one malformed group drops the tax of the whole cart, not just of its own
        // line, and leaves the plain prices, 100 + 100.
        const Json good = Json::parse(R"([{"name":"GST","tax_rate":5,"type":10}])");
        cart->setItems({CartItem::fromProduct(productWithTax("1", "100", "exclusive", good)),
            CartItem::fromProduct(productWithTax(
                "2", "100", qPrintable(taxType), Json::parse(taxes.toStdString())))});
        QCOMPARE(cart->totalTax(), 0.0);
        QVERIFY(cart->taxBreakdown() == Json::array());
        QCOMPARE(cart->grandTotal(), 200.0);
    }

    // The amount goes to a multiple of the step in the method's name: 101.26 / 0.50 = 202.52
    // rounds to 203 steps, or 101.50, and 101.26 / 0.05 = 2025.2 rounds to 2025 steps, or 101.25.
    void rounding_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        QTest::newRow("nearest half") << QString::fromUtf8("nearest_0.50") << 101.26 << 101.5;
        QTest::newRow("nearest 0.05") << QString::fromUtf8("nearest_0.05") << 101.26 << 101.25;
        QTest::newRow("up") << QString::fromUtf8("round_up_1") << 101.01 << 102.0;
        QTest::newRow("down") << QString::fromUtf8("round_down_1") << 101.99 << 101.0;
        QTest::newRow("nearest 1, half away from zero")
            << QString::fromUtf8("nearest_1") << 100.5 << 101.0;
        // Even none rounds to two decimals.
        QTest::newRow("none") << QString::fromUtf8("none") << 101.256 << 101.26;
        // An unknown method falls back on two decimals. The double nearest to 2.675 lies just
        // below it, so the result is 2.67 and not 2.68.
        QTest::newRow("unknown method") << QString::fromUtf8("banker") << 2.675 << 2.67;
    }

    void rounding()
    {
        QFETCH(QString, method);
        QFETCH(double, amount);
        QFETCH(double, expected);
        QCOMPARE(MoneyRounding::roundForMethod(method, amount), expected);
    }

    // A value is zero when a number can be read from it, with or without a currency sign, and that
    // number is 0. An unset value or a text without a number is not zero, so a missing amount is
    // not mistaken for an amount of 0.
    void zeroTaxAmounts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("zero");
        QTest::newRow("0") << QVariant(0) << true;
        QTest::newRow("0.0") << QVariant(0.0) << true;
        QTest::newRow("₹0.00") << QVariant(QStringLiteral("₹0.00")) << true;
        QTest::newRow("none") << QVariant() << false;
        QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << false;
        QTest::newRow("0.01") << QVariant(0.01) << false;
    }

    void zeroTaxAmounts()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, zero);
        QCOMPARE(isZeroTaxAmount(value), zero);
    }

    void packagingFollowsTheServiceAndTheLines()
    {
        // These settings name no services. The charge then applies to takeaway and not to dine-in,
        // as the reads below show.
        StoreInfoManager::setCachedBranchSettings(
            Json {{"packaging_charge_type", "fixed_per_item"}, {"packaging_charge_value", 5}});
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        auto *selection
            = registry().put(std::make_unique<ServiceSelectionController>(nullptr), true);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        cart->addToCart(productWithTax("1", "10", "none", Json()));
        cart->addToCart(productWithTax("1", "10", "none", Json()));
        cart->addToCart(productWithTax("2", "10", "none", Json()));
        // Product 1 was added twice and product 2 once, so 3 units at 5 give 15: units count, not
        // products. The items cost 30, which makes 45 to pay.
        QCOMPARE(cart->packagingCharge(), 15.0);
        QCOMPARE(cart->payableTotal(), 45.0);
        selection->selectService(QStringLiteral("DINEIN"));
        QCOMPARE(cart->packagingCharge(), 0.0);
        // Per order the charge is 20 whatever the number of units, and naming dine_in brings it to
        // the service that went without it above.
        StoreInfoManager::setCachedBranchSettings(
            Json {{"packaging_charge_type", "fixed_per_order"}, {"packaging_charge_value", 20},
                {"packaging_charge_applicable_to", {"dine_in"}}});
        selection->selectService(QStringLiteral("DINEIN"));
        QCOMPARE(cart->packagingCharge(), 20.0);
    }

    // The cart's money from its lines and charges alone, as the cart, checkout and the order
    // body read it.
    void theMoneyOfLinesAndCharges_data()
    {
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<double>("packaging");
        QTest::addColumn<double>("offer");
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QList<double>>("expected"); // G, subtotal, T, R, round-off
        // Cake 100.40 with an exclusive 5 % and a fixed 2 per unit.
        QTest::newRow("one line of two") << QList<int> {2} << 0.0 << 0.0 << QString("none")
                                         << QList<double> {214.84, 200.8, 214.84, 214.84, 0.0};
        // Splitting the units over two lines must not change the money. One cake carries 5.02 + 2
        // = 7.02 of tax, so two carry 14.04 on top of 200.80.
        QTest::newRow("two lines of one") << QList<int> {1, 1} << 0.0 << 0.0 << QString("none")
                                          << QList<double> {214.84, 200.8, 214.84, 214.84, 0.0};
        // 107.42 + 10 - 5 = 112.42, which rounds to 112. The round-off is what rounding added, 112
        // - 112.42 = -0.42. Packaging and offer leave the first two figures alone.
        QTest::newRow("packaging, offer, nearest rupee")
            << QList<int> {1} << 10.0 << 5.0 << QString("nearest_1")
            << QList<double> {107.42, 100.4, 112.42, 112.0, -0.42};
        QTest::newRow("offer above the total")
            << QList<int> {1} << 0.0 << 500.0 << QString("round_up_1")
            << QList<double> {107.42, 100.4, 0.0, 0.0, 0.0};
    }
    void theMoneyOfLinesAndCharges()
    {
        QFETCH(QList<int>, quantities);
        QFETCH(double, packaging);
        QFETCH(double, offer);
        QFETCH(QString, rounding);
        QFETCH(QList<double>, expected);
        const Product cake = productWithTax("1", "100.40", "exclusive",
            Json::parse(
                R"([{"name":"GST","tax_rate":5,"type":10},{"name":"Cess","tax_rate":2,"type":5}])"));
        QList<CartItem> lines;
        for (const int quantity : quantities) {
            CartItem line = CartItem::fromProduct(cake);
            line.quantity = quantity;
            lines.append(line);
        }
        // The map holds a plain pointer to the product, so cake has to live until cartMoney
        // returns.
        const CartMoney money
            = cartMoney(lines, {{cake.id, &cake}}, CartCharges {packaging, 0.0, offer, rounding});
        // The tolerance is absolute because some expected figures are 0, where a relative
        // comparison of doubles breaks down: a leftover of 1e-14 would not pass as 0.
        const auto close = [](double a, double b) {
            return qAbs(a - b) < 1e-9;
        };
        // The order has to match the expected column, since the figures are compared by index.
        const QList<double> actual {
            money.grandTotal, money.subtotal, money.payable, money.rounded, money.roundOff};
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(close(actual[i], expected[i]),
                qPrintable(QStringLiteral("figure %1: %2 != %3")
                               .arg(i)
                               .arg(actual[i], 0, 'g', 17)
                               .arg(expected[i], 0, 'g', 17)));
        // Both taxes of the cake are exclusive, so the two totals must agree.
        QCOMPARE(money.exclusiveTaxTotal, money.totalTax);
    }

    void thePayableTotalDeductsOfferDiscountsAndIsNeverNegative()
    {
        auto *cart = registry().put(std::make_unique<CartController>(nullptr), true);
        cart->setItems({CartItem::fromProduct(productWithTax("1", "100.40", "exclusive",
            Json::parse(R"([{"name":"GST","tax_rate":5,"type":1}])")))});
        QCOMPARE(cart->payableTotal(), 100.40 + 5.02);
        cart->applyOfferDiscount(7, QStringLiteral("Seven"), 50.0);
        // The second call for offer 7 replaces the first, so 30 is deducted and not 80: 105.42 -
        // 30 = 75.42. No rounding method is set here, so the rounded total is the same.
        cart->applyOfferDiscount(7, QStringLiteral("Seven"), 30.0);
        QCOMPARE(cart->offerDiscounts().size(), 1);
        QCOMPARE(cart->totalOfferDiscount(), 30.0);
        QCOMPARE(cart->payableTotal(), 100.40 + 5.02 - 30.0);
        QCOMPARE(cart->roundedPayableTotal(), 75.42);
        QVERIFY(qAbs(cart->roundOff()) < 1e-9);
        // Together the offers take off 530, more than the 105.42 due, so the total stops at 0.
        cart->applyOfferDiscount(8, QStringLiteral("Eight"), 500.0);
        QCOMPARE(cart->payableTotal(), 0.0);
        QCOMPARE(cart->roundedPayableTotal(), 0.0);
        cart->removeOfferDiscount(8);
        cart->clearOfferDiscounts();
        QCOMPARE(cart->totalOfferDiscount(), 0.0);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCartMoney)
#include "tst_cart_money.moc"
