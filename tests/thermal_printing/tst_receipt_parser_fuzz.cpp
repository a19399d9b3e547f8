// Seeded random robustness: templates and data maps of every shape, hostile ones included,
// either parse and print or fail with the template error (or the generator's error); nothing
// crashes, hangs or throws anything else.
#include "template_test_support.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_data_helper.h"
#include "thermal_printing/receipt/receipt_templates.h"
#include "thermal_printing/utils/kot_notes.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <random>

using namespace template_tests;
using thermal_printing::LogoCacheManager;
using thermal_printing::PaperSize;
using thermal_printing::ReceiptGenerationError;
using thermal_printing::ReceiptGenerator;
using thermal_printing::ReceiptTemplateError;
using thermal_printing::ReceiptTemplates;

namespace {

// Builds random templates, items and order records from one seeded engine. Every choice draws from
// that engine, so a seed repeats a run, and adding or moving a single draw changes everything
// generated after it. The pieces build on each other: value() makes anything at all, mostly()
// mixes it into expected values, and the larger builders use both.
class Random
{
public:
    explicit Random(unsigned seed)
        : m_engine(seed)
    { }

    // n must be at least 1, because an empty range is undefined for the distribution. Callers that
    // index a list have to rule out an empty one first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool chance(int percent) { return below(100) < percent; }

    template<typename T>
    const T &pick(std::initializer_list<T> list)
    {
        // The reference points into the list of this very call, so the caller has to copy the
        // value within the same expression.
        return *(list.begin() + below(int(list.size())));
    }

    // Joins up to five pieces without separators, so placeholders end up broken, nested or glued
    // to numbers and line breaks. Two texts in a hundred also get a run of up to 399 letters with
    // no place to wrap.
    std::string text()
    {
        static const char *pieces[] = {"", " ", "  ", "|", ":", "{", "}", "{order_number}",
            "{customer_name}", "{tenant_name_with_branch}", "{payment_method}", "{kot_label}",
            "Token: ", "0.00", "-0.0001", "12.50", "₹", "·", " · ", "\n", "\r\n", "Rs.", "é", "中",
            "😀", "walk-in", "Guest", "variation_name", "extras:", "[", "(", ")", "x", "NaN",
            "Infinity", "1e309", "0x1F", "1,200.50", "Supercalifragilisticexpialidocious"};
        std::string out;
        const int count = below(6);
        for (int i = 0; i < count; ++i)
            out += pieces[below(int(std::size(pieces)))];
        if (chance(2))
            out += std::string(size_t(below(400)), 'w');
        return out;
    }

    Json number()
    {
        // Half of the cases are extremes: the largest and smallest 64-bit integers, 1e300, NaN and
        // infinity, which test narrowing and arithmetic. The ordinary ones run from -100 to 99 and
        // from -500.00 to 499.99.
        switch (below(8)) {
        case 0:
            return 0;
        case 1:
            return below(200) - 100;
        case 2:
            return std::numeric_limits<qint64>::max();
        case 3:
            return std::numeric_limits<qint64>::min();
        case 4:
            return (below(100000) - 50000) / 100.0;
        case 5:
            return 1e300;
        case 6:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            return std::numeric_limits<double>::infinity();
        }
    }

    Json value(int depth = 0)
    {
        // Below the third level only kinds 0 to 4 remain, none of which nests, so the recursion
        // ends. Numbers hold two of the kinds and come up twice as often as the other plain
        // values.
        const int kind = below(depth > 2 ? 5 : 7);
        switch (kind) {
        case 0:
            return nullptr;
        case 1:
            return chance(50);
        case 2:
        case 3:
            return number();
        case 4:
            return text();
        case 5: {
            Json list = Json::array();
            for (int i = below(4); i > 0; --i)
                list.push_back(value(depth + 1));
            return list;
        }
        default: {
            Json map = Json::object();
            // Two equal keys overwrite each other, so the map may end up with fewer entries than
            // were drawn.
            for (int i = below(4); i > 0; --i)
                map[text()] = value(depth + 1);
            return map;
        }
        }
    }

    // A value that is usually of the expected kind and sometimes anything at all.
    Json mostly(Json expected, int percent = 80) { return chance(percent) ? expected : value(); }

    Json styles()
    {
        Json s = Json::object();
        if (chance(70))
            s["align"]
                = mostly(Json(pick<const char *>({"left", "center", "right", "split", "CENTER"})));
        if (chance(50))
            s["bold"] = mostly(Json(chance(50)));
        // Gives sizes from -1 to 8, so negative and zero sizes turn up as well as usable ones.
        if (chance(50))
            s["size"] = mostly(Json(below(10) - 1));
        return chance(90) ? s : value();
    }

    Json itemFormat()
    {
        Json f = Json::object();
        for (const char *key : {"quantity_width", "name_width", "amount_width", "price_width",
                 "variation_indent", "extra_indent"}) {
            // Widths run from -5 to 54 and are often missing, which exercises the defaults and the
            // column arithmetic with sums that are negative, zero or wider than the paper.
            if (chance(60))
                f[key] = mostly(Json(below(60) - 5));
        }
        if (chance(50))
            f["row_format"] = mostly(Json(pick<const char *>({"qty_item_amount",
                "qty_item_price_amount", "item_qty_price_amount", "two_line"})));
        if (chance(30))
            f["show_hsn_tax"] = mostly(Json(true));
        return chance(95) ? f : value();
    }

    Json element()
    {
        Json e = Json::object();
        // Text takes three of the ten cases and so is the most frequent element; the last case
        // makes up a key the parser may not know.
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
            e["text"] = mostly(Json(text()), 95);
            break;
        case 3:
            e["line"] = mostly(Json(pick<const char *>({"dashed", "solid", "double", "dotted"})));
            break;
        case 4: {
            Json columns = Json::array();
            for (int i = below(5); i > 0; --i)
                columns.push_back(
                    mostly(Json {{"text", mostly(Json(text()))}, {"width", mostly(Json(below(30)))},
                               {"styles", styles()}},
                        95));
            e["columns"] = mostly(columns, 95);
            break;
        }
        case 5:
            // The element holds only an empty list. The items of these documents are generated in
            // data(), under the same key.
            e["items"] = Json::array();
            if (chance(80))
                e["item_format"] = itemFormat();
            break;
        case 6:
            e["qr_code"] = mostly(Json(text()), 95);
            break;
        case 7:
            e["logo"] = true;
            break;
        case 8:
            e[chance(50) ? "tax_summary" : "aggregator_charges"] = true;
            break;
        default:
            e[text()] = value();
            break;
        }
        if (chance(60))
            e["styles"] = styles();
        // Conditions come with and without braces, and one names a field that data() does not set
        // itself, so elements are both kept and left out.
        if (chance(40))
            e["condition"] = mostly(Json(pick<const char *>(
                {"{discount}", "customer_name", "{customer_phone}", "{tax}", "{missing}"})));
        if (chance(15))
            e["wrap_width"] = mostly(Json(below(60) - 5));
        return chance(98) ? e : value();
    }

    Json item()
    {
        Json i = Json::object();
        static const char *keys[] = {"kitchen_status", "short_code", "item_name",
            "total_currency_price", "is_weight_product", "weight_info", "quantity", "is_free_item",
            "is_free", "offer_info", "offer_type", "instruction", "hsn_sac_code", "tax_label"};
        // This first pass fills fields with anything at all. The blocks below then overwrite some
        // of them with likelier values, so that many items get past the first checks and reach the
        // later code.
        for (const char *key : keys) {
            if (chance(40))
                i[key] = value();
        }
        if (chance(50))
            i["item_name"] = text();
        if (chance(50))
            i["quantity"] = mostly(Json(below(5)));
        // Variations and sweet boxes use rates above the usual 80 percent, because one wrongly
        // shaped entry there refuses the whole document and too few would print.
        if (chance(30)) {
            Json list = Json::array();
            for (int k = below(3); k > 0; --k)
                list.push_back(mostly(Json {{"name", mostly(Json(text()))}}, 97));
            i["variations"] = list;
        }
        if (chance(30)) {
            Json list = Json::array();
            for (int k = below(4); k > 0; --k)
                list.push_back(mostly(Json {{"name", mostly(Json(text()))},
                    {"price", mostly(Json(below(50)))}, {"quantity", mostly(Json(below(4)))}}));
            i["extras"] = list;
        }
        if (chance(20))
            i["combo_groups"] = Json::array({Json {{"group_name", text()},
                {"selections",
                    Json::array({Json {{"item_name", text()}, {"variation_name", value()}}})}}});
        // The flag, the contents and the packaging cost are drawn separately, so a box may have a
        // false flag or no cost.
        if (chance(15)) {
            i["is_sweet_box"] = mostly(Json(true));
            i["sweet_box_items"]
                = Json::array({mostly(Json {{"name", text()}, {"qty", mostly(Json(below(5)), 97)},
                                          {"unit", mostly(Json(text()))}},
                    95)});
            if (chance(50))
                i["sweet_box_packaging_cost"] = mostly(Json(below(30)), 95);
        }
        return chance(98) ? i : value();
    }

    Json data()
    {
        Json d = Json::object();
        static const char *keys[] = {"tenant_name", "branch_name", "order_number", "token_number",
            "order_type", "order_time", "customer_name", "customer_phone", "discount",
            "cashier_name", "payment_status", "payment_method", "pos_payment_method",
            "seat_display", "table_name", "food_license", "tax_registration", "kot_label",
            "round_off", "delivery_fee"};
        // About half of the fields are present, each with a value of any kind, so a name may be a
        // list and a phone number NaN.
        for (const char *key : keys) {
            if (chance(50))
                d[key] = value();
        }
        if (chance(70)) {
            Json items = Json::array();
            for (int k = below(5); k > 0; --k)
                items.push_back(item());
            d["items"] = mostly(items, 95);
        }
        if (chance(40)) {
            d["tax"] = mostly(Json(text()));
            Json taxes = Json::array();
            for (int k = below(4); k > 0; --k)
                taxes.push_back(mostly(Json {{"tax_name", mostly(Json(text()))},
                    {"tax_rate", value()}, {"tax_type", value()}, {"tax_amount", value()}}));
            // The tax list goes under one of two names, so both ways of supplying it are covered
            // over many rounds.
            d[chance(50) ? "tax_breakdown" : "tax_summary"] = mostly(taxes, 95);
        }
        if (chance(30))
            d["aggregator_charges_processed"] = mostly(Json::array(
                {mostly(Json {{"title", value()}, {"amount", value()}, {"tax_amount", value()}})}));
        if (chance(20))
            d["licenses"] = Json::array(
                {mostly(Json {{"type", mostly(Json("FSSAI"))}, {"number", value()}})});
        // Logos only ever point at a closed loopback port: no traffic leaves the machine.
        if (chance(20))
            d["logo_url"] = pick<const char *>({"", "http://127.0.0.1:1/logo.png"});
        return chance(98) ? d : value();
    }

    // Takes its own copy of a well-formed template and spoils up to three values in it, keeping
    // the keys. That reaches code which a document made up from nothing seldom gets to. The
    // template must be a list, since its elements are picked by number.
    Json mutate(Json tpl)
    {
        // The test for an empty list also protects below(), which cannot draw from zero entries.
        for (int k = below(4); k > 0 && !tpl.empty(); --k) {
            Json &e = tpl[size_t(below(int(tpl.size())))];
            if (!e.is_object() || e.empty())
                continue;
            auto it = e.begin();
            std::advance(it, below(int(e.size())));
            it.value() = value();
        }
        if (chance(30))
            tpl.push_back(element());
        return tpl;
    }

private:
    std::mt19937 m_engine;
};

} // namespace

class TestReceiptParserFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsesAndPrintsOrFailsCleanly_data();
    void parsesAndPrintsOrFailsCleanly();
    void preparesAnyOrderRecord();

private:
    // Lives as long as the test object, so the folder outlasts every test and is removed at the
    // end.
    QTemporaryDir m_home;
};

void TestReceiptParserFuzz::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Home, settings and data folders are redirected before any test creates a cache, so nothing
    // is read from or written to the user's own folders.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    // The parser's diagnostic lines would drown the test's output.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestReceiptParserFuzz::parsesAndPrintsOrFailsCleanly_data()
{
    QTest::addColumn<unsigned>("seed");
    // Each seed is a row with its number in the name, so a failing one can be run again by itself.
    for (unsigned seed : {1u, 7u, 42u, 2024u, 99991u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestReceiptParserFuzz::parsesAndPrintsOrFailsCleanly()
{
    QFETCH(unsigned, seed);
    // One generator serves all 400 rounds, so a later round can be reached only by running those
    // before it.
    Random random(seed);
    // The cache is shared by the rounds, so whatever it keeps from one document is there for the
    // next.
    LogoCacheManager cache;
    const thermal_printing::ReceiptParserDurations quick {std::chrono::milliseconds(200)};
    int printed = 0;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        Json tpl;
        // The four sources go from tame to wild: the ready receipt template, the ready kitchen
        // ticket, a template built from a random configuration and then spoiled, and one made of
        // up to 11 random elements. In two of a hundred of the last kind the template is not even
        // meant to be a list.
        switch (random.below(4)) {
        case 0:
            tpl = ReceiptTemplates::getTemplate(
                random.chance(50) ? PaperSize::mm58 : PaperSize::mm80);
            break;
        case 1:
            tpl = *ReceiptTemplates::getKotTemplate(PaperSize::mm80, std::nullopt);
            break;
        case 2:
            tpl = random.mutate(ReceiptTemplates::buildFromConfig(random.value(), PaperSize::mm58));
            break;
        default: {
            tpl = Json::array();
            for (int k = random.below(12); k > 0; --k)
                tpl.push_back(random.element());
            if (random.chance(2))
                tpl = random.value();
        }
        }
        const Json data = random.data();
        try {
            const PrintElementList elements = parse(tpl, data, quick, &cache);
            // The optional number runs from 0 to 79 and is present in about a fifth of the rounds.
            // Compilers may evaluate these arguments in a different order, so the same seed need
            // not give the same rounds everywhere.
            const QByteArray bytes = ReceiptGenerator::receiptBytes(elements,
                random.chance(20) ? std::optional<int>(random.below(80)) : std::nullopt,
                random.chance(50) ? PaperSize::mm58 : PaperSize::mm80);
            // ESC @ resets the printer. Even a document whose elements were all left out must
            // begin with it.
            QVERIFY(bytes.startsWith("\x1b\x40"));
            ++printed;
        } catch (const ReceiptTemplateError &) {
            // Clauses are tried from the top, so the two permitted errors have to stay above
            // std::exception, which ends the test.
            ++refused;
        } catch (const ReceiptGenerationError &) {
            ++refused;
        } catch (const std::exception &error) {
            // The replace handler keeps dump() from throwing on text that is not valid UTF-8,
            // which would hide the error being reported. The last three texts are filled in by one
            // arg() call, so a percent sign inside the data is not taken for a place marker.
            QFAIL(qPrintable(QStringLiteral("round %1 raised %2\ntemplate %3\ndata %4")
                                 .arg(round)
                                 .arg(QString::fromUtf8(error.what()),
                                     QString::fromStdString(
                                         tpl.dump(-1, ' ', false, Json::error_handler_t::replace)),
                                     QString::fromStdString(data.dump(
                                         -1, ' ', false, Json::error_handler_t::replace)))));
        }
    }
    qInfo("%d printed, %d refused", printed, refused);
    // Both roads are taken: most documents print, some are refused.
    QVERIFY2(printed > 100, qPrintable(QString::number(printed)));
    // These floors depend on the odds used in Random as well as on the parser. After a change
    // there, a failure here may only mean that the mix has shifted.
    QVERIFY2(refused > 10, qPrintable(QString::number(refused)));
}

void TestReceiptParserFuzz::preparesAnyOrderRecord()
{
    // Preparation and note completion read leniently: no order record makes them raise.
    Random random(5);
    for (int round = 0; round < 2000; ++round) {
        Json order = random.data();
        // Two records in a hundred may be no map at all. Adding fields by name to a list or a
        // number would throw here in the test, so those go on as they are, and preparation must
        // still return a map.
        if (order.is_object()) {
            for (const char *key : {"discount_currency_price", "total_offer_discount",
                     "membership_plan_name", "discount_type", "discount_value"})
                order[key] = random.value();
            // The offers, charges and items are wrapped twice in mostly(), so either the list or
            // the entry inside it can be of the wrong kind.
            order["applied_offers"] = random.mostly(Json::array({random.mostly(
                Json {{"offer_name", random.value()}, {"discount_amount", random.value()},
                    {"offer_details", random.value()}, {"free_items", random.value()}})}));
            order["aggregator_charges"]
                = random.mostly(Json::array({random.mostly(Json {{"title", random.value()},
                    {"value", random.value()}, {"tax_amount", random.value()}})}));
            order["customerNote"] = random.value();
            order["order_items"] = random.mostly(Json::array({random.item()}));
        }
        // Kept to show that preparation leaves the caller's record untouched and returns its
        // result separately.
        const Json before = order;
        const Json prepared = thermal_printing::ReceiptDataHelper::prepareReceiptData(order, "₹");
        QVERIFY(prepared.is_object());
        // Compared as text: NaN never equals itself.
        QCOMPARE(order.dump(-1, ' ', false, Json::error_handler_t::replace),
            before.dump(-1, ' ', false, Json::error_handler_t::replace));
        // Notes are completed in place, so this works on a copy. No result is compared: the check
        // is that the call returns, as an exception would fail the test.
        Json notes = order;
        thermal_printing::KotNotes::ensure(notes);
    }
}

QTEST_GUILESS_MAIN(TestReceiptParserFuzz)
#include "tst_receipt_parser_fuzz.moc"
