/*
 * Checks the texts, flags and row lists behind the cart page, its weight dialog, the checkout line
 * and the offers panel, by calling the rule functions directly with lines and offers made in the
 * test. Small helpers turn result rows into short strings, so a table can state a whole list of
 * rows, with its order and prices, as one literal. Tables are filled by a _data function and
 * checked by the function of the same name, which runs once per row. The weight dialog and offer
 * card tests first put AppConfig back to its defaults, because that state is shared. The last test
 * watches a list model's signals to see how it changes, not just what it ends up holding.
 */
#include "core_package/json/json_value.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/utils/money_text.h"
#include "corvantakiosk/views/cart/cart_line_rules.h"
#include "corvantakiosk/views/cart/cart_page_controller.h"
#include "corvantakiosk/views/cart/cart_pricing.h"
#include "corvantakiosk/views/cart/row_model.h"
#include "corvantakiosk/views/cart/weight_edit_state.h"
#include "corvantakiosk/views/offers/offer_rules.h"
#include "corvantakiosk/views/offers/offers_panel_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace corvanta;
using Json = core::json::Json;

namespace {

// Builds a line without going through a Product, so that customizations can hold shapes a real
// product would not give. The price stays a text, as the line stores it, which lets lineFlags pass
// one that is not a number.
CartItem lineWith(const char *customizations, const QString &name = QStringLiteral("Dish"),
    const QString &flatPrice = QStringLiteral("100.00"))
{
    CartItem line;
    line.id = QStringLiteral("7");
    line.name = name;
    line.flatPrice = flatPrice;
    line.customizations = core::json::parse(QByteArray(customizations));
    return line;
}

// A row as the tables write it: "W:" for the weight row, "B:" for a bullet row, and "|" with
// the price when one above 0 is shown.
QStringList written(const QList<CartLineRules::Row> &rows)
{
    QStringList texts;
    for (const auto &row : rows) {
        QString text = (row.kind == CartLineRules::Row::Kind::Weight ? QStringLiteral("W:")
                                                                     : QStringLiteral("B:"))
            + row.text;
        // A price of 0 and no price at all are written the same way, so the tables cannot tell
        // them apart. QString::number drops trailing zeros, which is why 60.0 reads as 60 in the
        // expected rows.
        if (row.price && *row.price > 0)
            text += QLatin1Char('|') + QString::number(*row.price);
        texts << text;
    }
    return texts;
}

// An empty text means the product's extras are not known, which is handed on as nullopt. It is not
// the same input as an empty list, which would be written as "[]".
std::optional<Json> extrasOf(const char *text)
{
    if (QByteArray(text).isEmpty())
        return std::nullopt;
    return core::json::parse(QByteArray(text));
}

// Writes a pricing row as label, "=" with the value and "~" with the struck-out value, each part
// left out when empty. The dividing line has no texts of its own, so it becomes "---" and its
// position in the list can be checked too.
QStringList pricingWritten(const QList<CartPricing::Row> &rows)
{
    QStringList texts;
    for (const auto &row : rows) {
        if (row.kind == CartPricing::Row::Kind::Rule) {
            texts << QStringLiteral("---");
            continue;
        }
        QString text = row.label;
        if (!row.value.isEmpty())
            text += QLatin1Char('=') + row.value;
        if (!row.struckValue.isEmpty())
            text += QLatin1Char('~') + row.struckValue;
        texts << text;
    }
    return texts;
}

// The id decides which offer is which and the type which group or look it gets. The name is made
// from the id, so a test that needs a different name for the same offer sets it afterwards.
CartOffer offer(qint64 id, const char *type, double savings = 0)
{
    CartOffer made;
    made.id = id;
    made.name = QStringLiteral("Offer %1").arg(id);
    made.type = QString::fromLatin1(type);
    made.savingsAmount = savings;
    return made;
}

} // namespace

// What the cart page, its lines, dialogs, the checkout line and the offers panel show, worked
// out without a window.
class TestCartRules : public QObject
{
    Q_OBJECT

private slots:
    void summaryRows_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QByteArray>("productExtras");
        QTest::addColumn<QStringList>("rows");

        const QString dish = QStringLiteral("Dish");
        QTest::newRow("empty map")
            << QByteArray("{}") << dish << 1 << QByteArray() << QStringList();
        // The weight row joins the number with unitType, not with unit, so it reads "0.5 Weight".
        // The unit follows as a bullet row of its own.
        QTest::newRow("weighed line")
            << QByteArray(R"({"weight": 0.5, "unitType": "Weight", "unit": "kg"})") << dish << 1
            << QByteArray() << QStringList {"W:0.5 Weight", "B:Unit: kg"};
        QTest::newRow("size") << QByteArray(R"({"size": "Large"})") << dish << 1 << QByteArray()
                              << QStringList {"B:Size: Large"};
        // A size that names a weight is shown twice, once as the weight row and once as the plain
        // size row.
        QTest::newRow("size naming a weight")
            << QByteArray(R"({"size": "500g"})") << dish << 1 << QByteArray()
            << QStringList {"W:500g", "B:Size: 500g"};
        // The part before the colon is dropped and "Extra Cheese" is looked up by name in the
        // product's extras. Its price of 30 is then multiplied by the quantity: 30 * 2 = 60.
        QTest::newRow("extra priced by the catalogue, for the quantity")
            << QByteArray(R"({"extras": ["modifier_Toppings:Extra Cheese"]})") << dish << 2
            << QByteArray(R"([{"name": "Extra Cheese", "convert_price": 30}])")
            << QStringList {"B:Extra Cheese|60"};
        // Without the product's extras there is nowhere to take a price from, so the row stays but
        // shows no price.
        QTest::newRow("extra the catalogue lacks")
            << QByteArray(R"({"extras": ["modifier_Toppings:Extra Cheese"]})") << dish << 2
            << QByteArray() << QStringList {"B:Extra Cheese"};
        // An add-on carries its own price, so no catalogue is needed: 40 * 3 = 120. The empty
        // variation name is skipped and leaves no dangling separator behind "Large".
        QTest::newRow("add-on with variations") << QByteArray(
            R"({"addons": [{"addon_item_name": "Fries", "variation_names": ["Large", ""], "total_convert_price": 40}]})")
                                                << dish << 3 << QByteArray()
                                                << QStringList {"B:Fries - Large|120"};
        // Unlike extras and add-ons, a combo surcharge is not multiplied: it stays 10 for a
        // quantity of 3. The price is a text here and is still read as a number.
        QTest::newRow("combo selection priced once") << QByteArray(
            R"({"combo_groups": [{"selections": [{"item_name": "Coke", "variation_name": "500 ml", "extra_price": "10"}]}]})")
                                                     << dish << 3 << QByteArray()
                                                     << QStringList {"B:Coke (500 ml)|10"};
        QTest::newRow("combo selection without surcharge") << QByteArray(
            R"({"combo_groups": [{"selections": [{"item_name": "Coke", "extra_price": 0}]}]})")
                                                           << dish << 1 << QByteArray()
                                                           << QStringList {"B:Coke"};
        // The word null stored as a text is treated like a missing value, for size as well as for
        // a free attribute key.
        QTest::newRow("the text null") << QByteArray(R"({"size": "null", "milk": "null"})") << dish
                                       << 1 << QByteArray() << QStringList();
        // Keys without a rule of their own become "Label: value" rows. They follow the order in
        // which the map was written; sorting by key would put milk first.
        QTest::newRow("attribute key")
            << QByteArray(R"({"spiceLevel": 2, "milk": "Oat"})") << dish << 1 << QByteArray()
            << QStringList {"B:Spice Level: 2", "B:Milk: Oat"};
        // A variation with a variation_name is shown as "name: value" and one without it as the
        // bare name. The entry "bad" is not an object and is skipped without losing its
        // neighbours.
        QTest::newRow("variations, half and half, toppings") << QByteArray(
            R"({"variations": [{"variation_name": "Size", "name": "Regular"}, {"name": "Thin"}, "bad"], "halfAndHalf": "Veg / Paneer", "vegToppings": ["Olive", "Corn"]})")
                                                             << dish << 1 << QByteArray()
                                                             << QStringList {"B:Size: Regular",
                                                                    "B:Thin",
                                                                    "B:Half & Half: Veg / Paneer",
                                                                    "B:Toppings: Olive, Corn"};
        // One bad value must not hide the good ones. The empty key, the texts where lists belong,
        // the number among the extras and the null name give no row, while crust still does.
        QTest::newRow("bad shapes leave the rest") << QByteArray(
            R"({"": "x", "crust": "Thin", "addons": "oops", "extras": [42, {"name": null}], "combo_groups": "none"})")
                                                   << dish << 1 << QByteArray()
                                                   << QStringList {"B:Crust: Thin"};
        // The price of an add-on has to be a number: the text "40" shows no price, in contrast to
        // the combo surcharge above, which may be a text.
        QTest::newRow("add-on price given as text counts as none")
            << QByteArray(R"({"addons": [{"name": "Dip", "total_convert_price": "40"}]})") << dish
            << 2 << QByteArray() << QStringList {"B:Dip"};
        // The reward marks are bookkeeping and not choices of the customer, so they give no rows.
        // isRewardItem reads them, as lineFlags checks.
        QTest::newRow("reward line") << QByteArray(R"({"offerName": "BOGO", "isRewardItem": true})")
                                     << dish << 1 << QByteArray() << QStringList();
        // A weight in the product's name alone gives no weight row: "Cashews 250g" yields just the
        // milk row.
        QTest::newRow("a name naming a weight, no weight key")
            << QByteArray(R"({"milk": "Oat"})") << QStringLiteral("Cashews 250g") << 1
            << QByteArray() << QStringList {"B:Milk: Oat"};
    }

    void summaryRows()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(QString, name);
        QFETCH(int, quantity);
        QFETCH(QByteArray, productExtras);
        QFETCH(QStringList, rows);
        const CartItem line = lineWith(customizations.constData(), name);
        QCOMPARE(
            written(CartLineRules::summaryRows(line, quantity, extrasOf(productExtras))), rows);
    }

    // A map that is not a map (a text where a map belongs) shows nothing.
    void summaryOfATextMap()
    {
        CartItem line = lineWith("{}");
        line.customizations = "size: Large";
        QVERIFY(CartLineRules::summaryRows(line, 1, std::nullopt).isEmpty());
        QVERIFY(CartLineRules::checkoutRows(line, std::nullopt).isEmpty());
    }

    void checkoutRows_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<QByteArray>("productExtras");
        QTest::addColumn<QStringList>("rows");

        // Checkout takes no quantity, so the extra shows the price of one unit, 20.
        QTest::newRow("extra priced once")
            << QByteArray(R"({"extras": ["modifier_12:Large"]})")
            << QByteArray(R"([{"name": "Large", "convert_price": 20}])")
            << QStringList {"B:Large|20"};
        QTest::newRow("extra priced 0")
            << QByteArray(R"({"extras": ["modifier_12:Large"]})")
            << QByteArray(R"([{"name": "Large", "convert_price": 0}])") << QStringList {"B:Large"};
        QTest::newRow("extra without a menu") << QByteArray(R"({"extras": ["modifier_12:Large"]})")
                                              << QByteArray() << QStringList {"B:Large"};
        QTest::newRow("add-on") << QByteArray(
            R"({"addons": [{"name": "Cheese", "variation_names": ["Extra", ""], "total_convert_price": 15}]})")
                                << QByteArray() << QStringList {"B:Cheese - Extra|15"};
        // Checkout has no separate weight row: the weight comes as a bullet, where the summary
        // would use the weight kind.
        QTest::newRow("weighed line")
            << QByteArray(R"({"weight": 1.5, "unitType": "Weight", "unit": "kg"})") << QByteArray()
            << QStringList {"B:1.5 Weight", "B:Unit: kg"};
        // When boxWeightDisplay is present its text replaces the weight, so the 1.5 does not
        // appear anywhere.
        QTest::newRow("box weight shown instead")
            << QByteArray(R"({"weight": 1.5, "boxWeightDisplay": "1 kg box"})") << QByteArray()
            << QStringList {"B:1 kg box"};
        QTest::newRow("attribute key") << QByteArray(R"({"spiceLevel": 3})") << QByteArray()
                                       << QStringList {"B:Spice Level: 3"};
        QTest::newRow("the text null")
            << QByteArray(R"({"spiceLevel": "null"})") << QByteArray() << QStringList();
        QTest::newRow("reward line") << QByteArray(R"({"offerName": "BOGO", "isRewardItem": true})")
                                     << QByteArray() << QStringList();
        // The surcharge of 10 is left out here, while the summary shows it on the same kind of
        // row.
        QTest::newRow("combo selection") << QByteArray(
            R"({"combo_groups": [{"selections": [{"item_name": "Fries", "variation_name": "Large", "extra_price": 10}]}]})")
                                         << QByteArray() << QStringList {"B:Fries (Large)"};
        // The instruction is written first in the map but comes last in the rows, under the label
        // "Note".
        QTest::newRow("instruction last")
            << QByteArray(R"({"instruction": "No onions", "size": "Large"})") << QByteArray()
            << QStringList {"B:Size: Large", "B:Note: No onions"};
        // box_weight gets no special treatment in this list. It goes through the general key
        // label, which changes just the first letter and leaves the underscore in place.
        QTest::newRow("keys with underscores stay one word") << QByteArray(
            R"({"box_weight": "1kg"})") << QByteArray() << QStringList {"B:Box_weight: 1kg"};
    }

    void checkoutRows()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(QByteArray, productExtras);
        QFETCH(QStringList, rows);
        const CartItem line = lineWith(customizations.constData());
        QCOMPARE(written(CartLineRules::checkoutRows(line, extrasOf(productExtras))), rows);
    }

    // The two label rules differ on purpose.
    void keyLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("checkout");
        QTest::newRow("camel case") << "spiceLevel"
                                    << "Spice Level"
                                    << "Spice Level";
        QTest::newRow("plain") << "milk"
                               << "Milk"
                               << "Milk";
        // The summary rule puts a space before a capital even at the start, so the leading space
        // is part of the expected text. The checkout rule leaves a capital at the start alone.
        QTest::newRow("leading capital") << "SpiceLevel"
                                         << " Spice Level"
                                         << "Spice Level";
        // The summary rule splits a run of capitals letter by letter, while the checkout rule
        // keeps the run together as one word.
        QTest::newRow("capitals in a row") << "cookingABC"
                                           << "Cooking A B C"
                                           << "Cooking ABC";
        QTest::newRow("underscore") << "box_weight"
                                    << "Box_weight"
                                    << "Box_weight";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void keyLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, summary);
        QFETCH(QString, checkout);
        QCOMPARE(CartLineRules::formatKeyForDisplay(key), summary);
        QCOMPARE(CartLineRules::checkoutKeyLabel(key), checkout);
    }

    // A line is free when it carries a reward mark, a non-null offer name or a price of 0. The
    // repeat dialog is for lines with choices worth repeating, and a weighed line does not get it.
    void lineFlags_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<QString>("flatPrice");
        QTest::addColumn<bool>("free");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<bool>("repeatDialog");

        QTest::newRow("plain") << QByteArray("{}") << "120.00" << false << false << false;
        QTest::newRow("reward mark")
            << QByteArray(R"({"isRewardItem": true})") << "120.00" << true << false << false;
        QTest::newRow("offer name")
            << QByteArray(R"({"offerName": "BOGO"})") << "120.00" << true << false << false;
        QTest::newRow("null offer name")
            << QByteArray(R"({"offerName": null})") << "120.00" << false << false << false;
        QTest::newRow("priced 0") << QByteArray("{}") << "0.00" << true << false << false;
        // With price_by_choice the base price is 0 because the choices carry the price, so the
        // line does not count as free.
        QTest::newRow("priced 0 by choice")
            << QByteArray(R"({"price_by_choice": true})") << "0.00" << false << false << false;
        // A price that is not a number must not be taken for 0, or the line would be shown as
        // free.
        QTest::newRow("price that does not read")
            << QByteArray("{}") << "free" << false << false << false;
        QTest::newRow("extras") << QByteArray(R"({"extras": ["Cheese"]})") << "120.00" << false
                                << false << true;
        // An empty list is no choice, so the dialog stays away just as it does for a line without
        // the key.
        QTest::newRow("empty extras")
            << QByteArray(R"({"extras": []})") << "120.00" << false << false << false;
        // A size alone does not bring up the repeat dialog, but the box weight below does.
        QTest::newRow("size only")
            << QByteArray(R"({"size": "Large"})") << "120.00" << false << false << false;
        QTest::newRow("box weight")
            << QByteArray(R"({"box_weight": "1kg"})") << "120.00" << false << false << true;
        // The extras alone would ask for the dialog, as in the "extras" row. Being sold by weight
        // overrides that.
        QTest::newRow("weighed with extras")
            << QByteArray(R"({"weight": 0.5, "unitType": "Weight", "extras": ["Salt"]})")
            << "120.00" << false << true << false;
        // Both weight and unitType are needed for a weighed line; a weight alone is not enough.
        QTest::newRow("weight without unit type")
            << QByteArray(R"({"weight": 0.5})") << "120.00" << false << false << false;
    }

    void lineFlags()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(QString, flatPrice);
        QFETCH(bool, free);
        QFETCH(bool, weighed);
        QFETCH(bool, repeatDialog);
        const CartItem line
            = lineWith(customizations.constData(), QStringLiteral("Dish"), flatPrice);
        QCOMPARE(CartLineRules::isRewardItem(line), free);
        QCOMPARE(CartLineRules::isWeightBasedProduct(line), weighed);
        QCOMPARE(CartLineRules::hasCustomizationsForRepeatDialog(line), repeatDialog);
    }

    // The chip shows the weight of the whole line, so the stored weight is multiplied by the
    // quantity before a unit is picked. Below one kilogram or litre the small unit is used: 0.25
    // kg * 2 = 0.5 kg reads "500 g", while 0.75 kg * 2 reads "1.5 kg".
    void weightChip_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("grams below a kilogram")
            << QByteArray(R"({"weight": 0.25, "unit": "kg", "unitType": "Weight"})") << 2
            << "500 g";
        QTest::newRow("kilograms with a decimal")
            << QByteArray(R"({"weight": 0.75, "unit": "kg", "unitType": "Weight"})") << 2
            << "1.5 kg";
        // 2.5 * 4 = 10, which is written without decimals.
        QTest::newRow("whole kilograms from 10")
            << QByteArray(R"({"weight": 2.5, "unit": "kg", "unitType": "Weight"})") << 4 << "10 kg";
        // A line stored in grams moves up to kilograms as well: 400 * 3 = 1200 g, or "1.2 kg".
        QTest::newRow("gram line over a kilogram")
            << QByteArray(R"({"weight": 400, "unit": "g", "unitType": "Weight"})") << 3 << "1.2 kg";
        QTest::newRow("volume") << QByteArray(
            R"({"weight": 0.5, "unit": "L", "unitType": "Volume"})")
                                << 1 << "500 ml";
        // The weight may be a text. With neither unit nor unitType present the line is read as
        // kilograms by weight.
        QTest::newRow("defaults: kilograms by weight")
            << QByteArray(R"({"weight": "2"})") << 1 << "2 kg";
        // A unit that is neither weight nor volume is not converted: 3 * 2 = 6, followed by the
        // unit as stored.
        QTest::newRow("other unit")
            << QByteArray(R"({"weight": 3, "unit": "pcs", "unitType": "Piece"})") << 2 << "6 pcs";
        // A weight that cannot be read counts as 0, and 0 kg falls below one kilogram, so the text
        // is "0 g".
        QTest::newRow("weight that does not read")
            << QByteArray(R"({"weight": "heavy", "unit": "kg", "unitType": "Weight"})") << 1
            << "0 g";
    }

    void weightChip()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(int, quantity);
        QFETCH(QString, text);
        QCOMPARE(
            CartLineRules::totalWeightDisplay(core::json::parse(customizations), quantity), text);
    }

    // The pattern is a number followed by g, gram or kg, in either case and anywhere in the text,
    // with or without a space. The unit has to end there, which is why "500 grams" and "2 kilos"
    // do not match, and millilitres are not a weight.
    void weightPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("500g") << "500g" << true;
        QTest::newRow("1.5 kg") << "Bag 1.5 kg" << true;
        QTest::newRow("250 gram") << "250 gram" << true;
        QTest::newRow("upper case") << "2KG" << true;
        QTest::newRow("500 grams") << "500 grams" << false;
        QTest::newRow("2 kilos") << "2 kilos" << false;
        QTest::newRow("500 ml") << "500 ml" << false;
    }

    void weightPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(CartLineRules::containsWeightPattern(text), matches);
    }

    // Amounts have two decimals and no thousands separators: 1234567.891 becomes 1234567.89. The
    // sign goes before the currency, with a space after the minus but none after the plus.
    void moneyTexts()
    {
        const QString rupee = QStringLiteral("\u20B9");
        QCOMPARE(MoneyText::amount(12.5, rupee), rupee + QStringLiteral("12.50"));
        QCOMPARE(MoneyText::amount(1234567.891, rupee), rupee + QStringLiteral("1234567.89"));
        QCOMPARE(
            MoneyText::surcharge(30, rupee), QStringLiteral("+") + rupee + QStringLiteral("30.00"));
        QCOMPARE(MoneyText::deduction(40, rupee),
            QStringLiteral("- ") + rupee + QStringLiteral("40.00"));
    }

    // The item total is fixed at 105 by pricingRows, so the first row reads R105.00 throughout.
    // The other figures are handed in as they are and not worked out from each other, so a table
    // row has to give totals that fit together.
    void pricingRows_data()
    {
        QTest::addColumn<QByteArray>("breakdown");
        QTest::addColumn<double>("totalTax");
        QTest::addColumn<double>("exclusiveTax");
        QTest::addColumn<double>("packaging");
        QTest::addColumn<double>("offerDiscount");
        QTest::addColumn<double>("payable");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<QStringList>("rows");

        // With a single tax the "Total Tax" row would repeat the same figure, so it is left out.
        // It appears from two taxes on, as in the next case.
        QTest::newRow("one tax, no total tax row")
            << QByteArray(
                   R"([{"tax_name": "GST", "tax_rate": 5, "tax_type": 10, "tax_amount": 5.0}])")
            << 5.0 << 0.0 << 0.0 << 0.0 << 105.0 << 105.0
            << QStringList {"Subtotal=R105.00", "GST (5%)=R5.00", "---", "Total=R105.00"};
        QTest::newRow("two taxes and their total") << QByteArray(
            R"([{"tax_name": "CGST", "tax_rate": 2.5, "tax_type": 1, "tax_amount": 2.5}, {"tax_name": "SGST", "tax_rate": 2.5, "tax_type": 1, "tax_amount": 2.5}])")
                                                   << 5.0 << 0.0 << 0.0 << 0.0 << 105.0 << 105.0
                                                   << QStringList {"Subtotal=R105.00",
                                                          "CGST (2.5%)=R2.50", "SGST (2.5%)=R2.50",
                                                          "Total Tax=R5.00", "---",
                                                          "Total=R105.00"};
        // An amount counts as zero as a number and as a text with its currency sign, so neither
        // entry gives a row.
        QTest::newRow("zero amounts give no tax rows") << QByteArray(
            R"([{"tax_name": "GST", "tax_rate": 5, "tax_type": 10, "tax_amount": 0}, {"tax_name": "VAT", "tax_rate": 5, "tax_type": 10, "tax_amount": "R0.00"}])")
                                                       << 0.0 << 0.0 << 0.0 << 0.0 << 105.0 << 105.0
                                                       << QStringList {"Subtotal=R105.00", "---",
                                                              "Total=R105.00"};
        // The breakdown holds a tax of 5, but the total tax is 0, and the total decides: the tax
        // rows are dropped altogether.
        QTest::newRow("no total tax, no tax rows")
            << QByteArray(
                   R"([{"tax_name": "GST", "tax_rate": 5, "tax_type": 10, "tax_amount": 5}])")
            << 0.0 << 0.0 << 0.0 << 0.0 << 105.0 << 105.0
            << QStringList {"Subtotal=R105.00", "---", "Total=R105.00"};
        // The kind of tax decides how the rate is written: for this tax_type as an amount, "(R5)",
        // for the others in this table as a percentage, "(5%)". A tax without a name is called
        // "Tax". The taxes add up to 5 + 5.25 = 10.25, and 105 + 10.25 = 115.25.
        QTest::newRow("fixed tax and a nameless one") << QByteArray(
            R"([{"tax_name": "GST", "tax_rate": 5, "tax_type": 2, "tax_amount": 5}, {"tax_rate": 5, "tax_type": 10, "tax_amount": 5.25}])")
                                                      << 10.25 << 10.25 << 0.0 << 0.0 << 115.25
                                                      << 115.25
                                                      << QStringList {"Subtotal=R105.00",
                                                             "GST (R5)=R5.00", "Tax (5%)=R5.25",
                                                             "Total Tax=R10.25", "---",
                                                             "Total=R115.25"};
        // The total stops at R0.00, with the R105.00 from before the offer struck out beside it.
        // The saving is still given as the full R150.00, not cut down to the R105.00 that was due.
        QTest::newRow("discount beyond the amount")
            << QByteArray("[]") << 0.0 << 0.0 << 0.0 << 150.0 << 0.0 << 0.0
            << QStringList {"Subtotal=R105.00", "Offer 1=- R150.00", "---", "Total=R0.00~R105.00",
                   "You saved R150.00"};
        // The rounded total is an extra row after the payable one, so the customer sees both 99.60
        // and 100.00.
        QTest::newRow("rounded total")
            << QByteArray("[]") << 0.0 << 0.0 << 0.0 << 0.0 << 99.6 << 100.0
            << QStringList {"Subtotal=R105.00", "---", "Total=R99.60", "Rounded Total=R100.00"};
        // The two totals differ by 0.0005, which is below the limit of 0.001. Without such a
        // limit, tiny differences between doubles would bring up a second total that reads the
        // same as the first.
        QTest::newRow("rounding within 0.001 shows no row")
            << QByteArray("[]") << 0.0 << 0.0 << 0.0 << 0.0 << 105.0 << 105.0005
            << QStringList {"Subtotal=R105.00", "---", "Total=R105.00"};
        QTest::newRow("packaging is part of the total")
            << QByteArray("[]") << 0.0 << 0.0 << 15.0 << 0.0 << 120.0 << 120.0
            << QStringList {"Subtotal=R105.00", "Packaging Charge=R15.00", "---", "Total=R120.00"};
    }

    void pricingRows()
    {
        QFETCH(QByteArray, breakdown);
        QFETCH(double, totalTax);
        QFETCH(double, exclusiveTax);
        QFETCH(double, packaging);
        QFETCH(double, offerDiscount);
        QFETCH(double, payable);
        QFETCH(double, rounded);
        QFETCH(QStringList, rows);
        CartPricing::Inputs in;
        in.totalAmount = 105.0;
        in.exclusiveTaxTotal = exclusiveTax;
        in.totalTax = totalTax;
        in.formattedTotalTax = QStringLiteral("R") + QString::number(totalTax, 'f', 2);
        in.taxBreakdown = core::json::parse(breakdown);
        in.packagingCharge = packaging;
        in.offerDiscount = offerDiscount;
        in.payableTotal = payable;
        in.roundedPayableTotal = rounded;
        in.currency = QStringLiteral("R");
        // The applied offer carries the whole discount, so that the offer rows and the deducted
        // sum agree. With no discount the list stays empty and no offer row is expected.
        if (offerDiscount > 0)
            in.appliedOffers << CartPricing::AppliedOffer {
                QStringLiteral("Offer 1"), offerDiscount};
        QCOMPARE(pricingWritten(CartPricing::rows(in)), rows);
    }

    // The weighted price belongs to the stored weight, not to one unit. In the first case 180 for
    // 1.5 kg makes 120 per kilogram, so 250 typed grams cost 0.25 * 120 = 30. Kilogram lines are
    // edited in grams but handed back in kilograms: 1.5 fills the field with "1500", and a typed
    // "250" is stored as 0.25.
    void weightDialog_data()
    {
        QTest::addColumn<QByteArray>("customizations");
        QTest::addColumn<double>("weightedPrice");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("priceLabel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("weightText");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<double>("handedBack");

        QTest::newRow("kilogram line")
            << QByteArray(R"({"weight": 1.5, "unitType": "Weight", "unit": "kg"})") << 180.0
            << "1500"
            << "Price per kilograms"
            << "250"
            << "250 grams"
            << "30" << true << 0.25;
        QTest::newRow("no unit: kilograms")
            << QByteArray(R"({"weight": 0.5, "unitType": "Weight"})") << 60.0 << "500"
            << "Price per kilograms"
            << "750"
            << "750 grams"
            << "90" << true << 0.75;
        // 99.99 * 0.333 = 33.29667, which is shown as 33.3: rounded to two decimals, with the
        // trailing zero dropped.
        QTest::newRow("smart amount")
            << QByteArray(R"({"weight": 1, "unitType": "Weight", "unit": "kg"})") << 99.99 << "1000"
            << "Price per kilograms"
            << "333"
            << "333 grams"
            << "33.3" << true << 0.333;
        // Units other than weight keep their number, so 2 pieces fill the field with "2". 40 for 2
        // pieces is 20 each, and 3 pieces make 60.
        QTest::newRow("pieces are not converted")
            << QByteArray(R"({"weight": 2, "unitType": "Piece", "unit": "pc"})") << 40.0 << "2"
            << "Price per pieces"
            << "3"
            << "3 pieces"
            << "60" << true << 3.0;
        // With no stored weight there is nothing to divide the price by, so the total has to come
        // out as 0. An empty field counts as 0 and blocks the update.
        QTest::newRow("no stored weight")
            << QByteArray(R"({"unitType": "Weight", "unit": "kg"})") << 120.0 << "0"
            << "Price per kilograms"
            << ""
            << "0 grams"
            << "0" << false << 0.0;
        // A lone point can be typed on the way to a number. It counts as 0, so the update stays
        // blocked although the line itself has a valid weight.
        QTest::newRow("only a point")
            << QByteArray(R"({"weight": 0.25, "unitType": "Weight", "unit": "kg"})") << 30.0
            << "250"
            << "Price per kilograms"
            << "."
            << "0 grams"
            << "0" << false << 0.0;
        // A stored weight may be a text. 0.125 kg fills the field with "125", and typing the same
        // weight gives back the line's own price of 30.
        QTest::newRow("a weight given as text")
            << QByteArray(R"({"weight": "0.125", "unitType": "Weight", "unit": "kg"})") << 30.0
            << "125"
            << "Price per kilograms"
            << "125"
            << "125 grams"
            << "30" << true << 0.125;
    }

    void weightDialog()
    {
        QFETCH(QByteArray, customizations);
        QFETCH(double, weightedPrice);
        QFETCH(QString, field);
        QFETCH(QString, priceLabel);
        QFETCH(QString, typed);
        QFETCH(QString, weightText);
        QFETCH(QString, total);
        QFETCH(bool, canUpdate);
        QFETCH(double, handedBack);
        CartItem line = lineWith(customizations.constData());
        line.weightedPrice = weightedPrice;
        // The defaults are restored before the state is loaded, so nothing set elsewhere can
        // change the texts compared below. The initial text is read before setText, because it has
        // to come from the line and not from what was typed.
        AppConfig::restoreDefaults();
        WeightEditState state;
        state.load(line);
        QCOMPARE(state.initialText(), field);
        QCOMPARE(state.priceLabel(), priceLabel);
        state.setText(typed);
        QCOMPARE(state.weightText(), weightText);
        QCOMPARE(state.totalText(), QStringLiteral("\u20B9") + total);
        QCOMPARE(state.canUpdate(), canUpdate);
        // Grams are divided back into kilograms, which need not be exact in a double, so the
        // weight is compared with a small tolerance.
        QVERIFY(qAbs(state.storageWeight() - handedBack) < 1e-9);
    }

    // Neither function leaves trailing zeros. The field text also gives large numbers fewer
    // decimals: 0.25 keeps two, while 100.25 keeps one and becomes "100.3".
    void fieldAndSmartTexts()
    {
        QCOMPARE(WeightEditState::fieldText(1500), QStringLiteral("1500"));
        QCOMPARE(WeightEditState::fieldText(500), QStringLiteral("500"));
        QCOMPARE(WeightEditState::fieldText(12.5), QStringLiteral("12.5"));
        QCOMPARE(WeightEditState::fieldText(0.25), QStringLiteral("0.25"));
        QCOMPARE(WeightEditState::fieldText(100.25), QStringLiteral("100.3"));
        QCOMPARE(WeightEditState::formatSmartAmount(12), QStringLiteral("12"));
        QCOMPARE(WeightEditState::formatSmartAmount(12.5), QStringLiteral("12.5"));
        QCOMPARE(WeightEditState::formatSmartAmount(0.1), QStringLiteral("0.1"));
    }

    // The share of the screen falls as the screen grows: 500 * 0.85 = 425, 800 * 0.6 = 480 and
    // 1920 * 0.32 = 614.4. The width therefore does not simply grow with the screen, as 1024 gives
    // 327.68, less than 800 does.
    void clearDialogWidth_data()
    {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("width");
        QTest::newRow("narrow") << 500.0 << 425.0;
        // 85 % of 320 would be 272, so the lower limit of 280 takes over.
        QTest::newRow("narrow, at least 280") << 320.0 << 280.0;
        QTest::newRow("medium") << 800.0 << 480.0;
        QTest::newRow("wide") << 1920.0 << 614.4;
        QTest::newRow("wide but small share") << 1024.0 << 327.68;
    }

    void clearDialogWidth()
    {
        QFETCH(double, screen);
        QFETCH(double, width);
        QVERIFY2(qAbs(ClearCartFlow::dialogWidth(screen) - width) < 1e-6,
            qPrintable(QString::number(ClearCartFlow::dialogWidth(screen))));
    }

    // As soon as one offer is applied, the line speaks of applied offers and ignores the 5
    // available ones. The noun is singular for exactly 1.
    void statusLine_data()
    {
        QTest::addColumn<int>("applied");
        QTest::addColumn<int>("available");
        QTest::addColumn<QString>("text");
        QTest::newRow("one applied") << 1 << 5 << "1 offer applied";
        QTest::newRow("applied count only") << 2 << 5 << "2 offers applied";
        QTest::newRow("one available") << 0 << 1 << "1 offer available";
        QTest::newRow("two available") << 0 << 2 << "2 offers available";
        QTest::newRow("none") << 0 << 0 << "No active offers";
    }

    void statusLine()
    {
        QFETCH(int, applied);
        QFETCH(int, available);
        QFETCH(QString, text);
        QCOMPARE(OfferRules::statusText(applied, available), text);
    }

    // The checks run in a fixed order: loading hides an error, and an error hides content. The
    // first two calls pass the same content, so just the loading flag tells them apart.
    void panelStates()
    {
        using State = OfferRules::PanelState;
        QCOMPARE(OfferRules::panelState(true, QStringLiteral("x"), 1, 1, true, 1), State::Loading);
        QCOMPARE(OfferRules::panelState(false, QStringLiteral("x"), 1, 1, true, 1), State::Error);
        QCOMPARE(OfferRules::panelState(false, {}, 0, 0, false, 0), State::Empty);
        // Recommendations alone avoid the empty state.
        QCOMPARE(OfferRules::panelState(false, {}, 0, 0, false, 1), State::Sections);
        // The flag on its own is enough to show the sections, even with the counts at 0.
        QCOMPARE(OfferRules::panelState(false, {}, 0, 0, true, 0), State::Sections);
    }

    // Applied offers (by id) are dropped; groups follow the first occurrence of their type.
    void grouping()
    {
        // The applied copy of offer 2 has another name than the one in the list. It still has to
        // be recognised, which shows that offers are matched by id and not by comparing their
        // fields.
        CartOffer changedCopy = offer(2, "percentage");
        changedCopy.name = QStringLiteral("Renamed");
        const QList<OfferRules::OfferGroup> groups = OfferRules::availableGroups(
            {offer(1, "bogo"), offer(2, "percentage"), offer(3, "percentage"), offer(4, "bogo"),
                offer(5, "")},
            {changedCopy});
        // Offer 2 is applied and drops out. What remains is bogo with offers 1 and 4, percentage
        // with offer 3, and a group for offer 5 with the empty type. Offer 4 joins the first group
        // although other types lie between them.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].type, QStringLiteral("bogo"));
        QCOMPARE(groups[0].offers.size(), 2);
        QCOMPARE(groups[0].offers[1].id, 4);
        QCOMPARE(groups[1].type, QStringLiteral("percentage"));
        QCOMPARE(groups[1].offers.size(), 1);
        QCOMPARE(groups[1].offers[0].id, 3);
        QCOMPARE(groups[2].type, QString());
        // The empty type stays empty in the group; the general name comes in when the type is
        // looked up for display.
        QCOMPARE(
            OfferRules::panelType(groups[2].type).displayName, QStringLiteral("Special Offers"));

        // The counts also follow the first occurrence of a type: combo comes first with 2, then
        // bogo with 1, although sorting by name would swap them.
        const auto counts = OfferRules::appliedTypeCounts(
            {offer(1, "combo"), offer(2, "bogo"), offer(3, "combo")});
        QCOMPARE(counts.size(), 2);
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma between the template arguments.
        QCOMPARE(counts[0], (std::pair<QString, int>(QStringLiteral("combo"), 2)));
        QCOMPARE(counts[1], (std::pair<QString, int>(QStringLiteral("bogo"), 1)));
    }

    // The panel's and the card's tables differ where they are meant to, and share what they
    // are meant to share.
    void typeTables()
    {
        using namespace OfferRules;
        QCOMPARE(panelType(QStringLiteral("free_item")).displayName, QStringLiteral("Free Items"));
        QCOMPARE(cardType(QStringLiteral("free_item")).typeName, QStringLiteral("Free Item"));
        QVERIFY(panelType(QStringLiteral("free_item")).colour.mid
            != cardType(QStringLiteral("free_item")).colour.mid);
        // Icons are compared between the tables instead of with literal names, so an icon can be
        // replaced as long as both places still share it.
        QCOMPARE(cardType(QStringLiteral("free_item")).emblemIcon,
            panelType(QStringLiteral("buy_x_get_y")).icon);
        QCOMPARE(
            cardType(QStringLiteral("combo")).emblemIcon, savingsRow(QStringLiteral("combo")).icon);
        QVERIFY(cardType(QStringLiteral("combo")).emblemIcon
            != panelType(QStringLiteral("combo")).icon);
        QCOMPARE(
            panelType(QStringLiteral("category_discount")).icon, QString::fromLatin1(kGeneralIcon));
        QCOMPARE(panelType(QStringLiteral("coupon")).icon, QString::fromLatin1(kGeneralIcon));
        QCOMPARE(panelType(QStringLiteral("percentage")).icon, QString::fromLatin1(kEmblemIcon));
        // The lookup is case-sensitive: "Percentage" is not the known type and gets the fallback
        // entry.
        QCOMPARE(
            panelType(QStringLiteral("Percentage")).displayName, QStringLiteral("Special Offers"));
        // A type the tables do not know, such as coupon here, still gets a name, a colour and a
        // savings label, so the panel has something to show for it.
        QCOMPARE(cardType(QStringLiteral("coupon")).typeName, QStringLiteral("Special Offer"));
        QCOMPARE(cardType(QStringLiteral("coupon")).colour.mid, QColor(QStringLiteral("#FF6F00")));
        QCOMPARE(savingsRow(QStringLiteral("coupon")).label, QStringLiteral("Discount Amount"));
        QCOMPARE(savingsRow(QStringLiteral("first_order")).icon,
            panelType(QStringLiteral("first_order")).icon);
        QCOMPARE(recommendationLook(QStringLiteral("combo")).title,
            QStringLiteral("Combo Offer Available"));
        QCOMPARE(recommendationLook(QStringLiteral("combo")).icon,
            panelType(QStringLiteral("combo")).icon);
        // volume_discount is a recommendation type that borrows the icon of the minimum_order
        // offer type.
        QCOMPARE(recommendationLook(QStringLiteral("volume_discount")).icon,
            panelType(QStringLiteral("minimum_order")).icon);
        QCOMPARE(
            recommendationLook(QStringLiteral("other")).title, QStringLiteral("Recommendation"));
    }

    // Every type's text shade (sub-headings, the display-text chip) reads at 4.5:1 on white and
    // on the light tint of itself that the chip lies on, in both tables.
    void typeTextShadesRead_data()
    {
        QTest::addColumn<QString>("type");
        // coupon is in the list to cover the shades of the fallback entry as well.
        for (const char *type : {"percentage", "fixed_amount", "minimum_order", "bogo",
                 "buy_x_get_y", "free_item", "combo", "category_discount", "first_order", "coupon"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }

    void typeTextShadesRead()
    {
        QFETCH(QString, type);
        // Relative luminance as WCAG defines it: the channels are first turned from sRGB into
        // linear light and then weighted, with green counting most. The weights add up to 1, so
        // white gives 1 and black 0.
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
                + 0.0722 * channel(c.blueF());
        };
        // The lighter colour goes on top, so the order of the arguments does not matter. Black on
        // white gives (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there is.
        const auto contrast = [&](const QColor &a, const QColor &b) {
            const double x = luminance(a);
            const double y = luminance(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        const double tint = AppTheme::instance().token(QStringLiteral("tintOpacity")).toDouble();
        // A tint of 0 would make the tinted ground plain white, and the second half of the check
        // would pass without testing anything.
        QVERIFY(tint > 0);
        for (const QColor &ink :
            {OfferRules::panelType(type).colour.text, OfferRules::cardType(type).colour.text}) {
            // This is the colour the eye sees when the ink is laid over white at the tint's
            // opacity. With a tint of 0.1, a channel of 0.4 becomes 0.04 + 0.9 = 0.94.
            const QColor tinted = QColor::fromRgbF(float(ink.redF() * tint + (1 - tint)),
                float(ink.greenF() * tint + (1 - tint)), float(ink.blueF() * tint + (1 - tint)));
            for (const QColor &ground : {QColor(Qt::white), tinted}) {
                // The first pair that fails ends the run for this type, so the message names both
                // the ink and the ground.
                QVERIFY2(contrast(ink, ground) >= 4.5,
                    qPrintable(ink.name() + QStringLiteral(" on ") + ground.name()));
            }
        }
    }

    // The card's rows: the best form of a percentage offer keeps its blue button colour; free
    // items count entries, not quantities.
    void cardRows()
    {
        const QList<QByteArray> roles = OffersPanelController::cardRoles();
        // A row is a plain list whose values lie in the order of cardRoles(), so a value is found
        // by the position of its role. The name has to be one of those roles, since indexOf gives
        // -1 for any other.
        const auto role = [&](const QVariantList &row, const char *name) {
            return row[roles.indexOf(name)];
        };
        CartOffer best = offer(3, "percentage", 12.5);
        // The quantities are 2 and 3, so the two entries hold five pieces in all. That makes it
        // visible below that "2 items" counts entries, while the quantities appear in the lines as
        // "x2" and "x3".
        best.freeItems = {CartOfferFreeItem {1, QStringLiteral("Fries"), 2},
            CartOfferFreeItem {2, QStringLiteral("Coke"), 3}};
        AppConfig::restoreDefaults();
        const QVariantList row = OffersPanelController::cardRow(best, QStringLiteral("best"));
        QCOMPARE(role(row, "badge").toString(), QStringLiteral("BEST"));
        // The emblem takes the colour of the best form, while the colour role still comes from the
        // percentage type, so one form does not repaint the whole card.
        QCOMPARE(role(row, "emblemStart").value<QColor>(), QColor(QStringLiteral("#FF6F00")));
        QCOMPARE(role(row, "colour").value<QColor>(),
            OfferRules::cardType(QStringLiteral("percentage")).colour.text);
        QCOMPARE(role(row, "savingsText").toString(), QStringLiteral("\u20B912.50"));
        QCOMPARE(role(row, "freeItemsText").toString(), QStringLiteral("2 items"));
        QCOMPARE(role(row, "freeItemLines").toStringList(),
            (QStringList {QStringLiteral("Fries x2"), QStringLiteral("Coke x3")}));
        QCOMPARE(role(row, "totalValueText").toString(), QString());
        const QVariantList applied
            = OffersPanelController::cardRow(best, QStringLiteral("applied"));
        QCOMPARE(role(applied, "badge").toString(), QStringLiteral("APPLIED"));
        QCOMPARE(
            role(applied, "emblemIcon").toString(), QString::fromLatin1(OfferRules::kAppliedIcon));
    }

    // A new list keeps the rows that stay: one removed in the middle is one removal, no reset.
    void rowsKeepTheirIdentity()
    {
        // The first role identifies a row: rows with the same key in the old and the new list are
        // the same row, whatever their text.
        RowModel model({"key", "text"});
        model.setRows({{"a", "A"}, {"b", "B"}, {"c", "C"}});
        // The spies are set up after the first setRows, so filling the empty model is not counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // b is gone and c has a new text. With rows matched by key this is one removal and one
        // change; matched by position it would look like b turning into c, and a view would lose
        // track of its rows.
        model.setRows({{"a", "A"}, {"c", "C2"}});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), 1);
        // The arguments of rowsRemoved are parent, first and last, so index 1 is the first removed
        // row: b, at row 1.
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(inserted.count(), 0);
        // The unchanged row a must not be reported, so there is one dataChanged in all. By now c
        // has moved up to row 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.value(1, "text").toString(), QStringLiteral("C2"));
        model.setRows({{"a", "A"}, {"c", "C2"}, {"d", "D"}});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.count(), 3);
        // A row beyond the end gives an invalid QVariant, so a caller can ask without checking the
        // count first.
        QVERIFY(!model.value(5, "text").isValid());
    }
};

// No window is created, so a main without a GUI application is enough; QColor works without one.
QTEST_GUILESS_MAIN(TestCartRules)
#include "tst_cart_rules.moc"
