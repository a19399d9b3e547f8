/*
 * Checks that MenuReplyReader, given a reply as bytes, builds the same products and categories as
 * parsing the whole reply into a JSON tree and calling fromJson on its elements. treePage is the
 * yardstick for products: it returns a page or the error's text, and the tests hold the reader's
 * page and its outline of keys against it. The reader may also decline by returning nothing, and
 * the data rows say for which bodies it must. Further tests look at what equality cannot show:
 * when nested data is decoded and which texts share memory.
 */
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/menu_reply_reader.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json.h"

#include "bench/generated_menu.h"

#include <QtTest>

#include <random>
#include <variant>

using core::json::Json;

namespace {

// What the JSON tree makes of a product page: its items with their keys, or the error's text.
struct TreePage
{
    std::vector<MenuReplyReader::ProductItem> items;
    // Stays empty when the reply has no usable last_page, so absence is compared too.
    std::optional<qint64> lastPage;
};

// Turns failure into a value: an exception from the parser, asList, requireMap or
// Product::fromJson becomes the QString alternative, in which a test can look for a fragment of
// the message. A partly filled page never gets out, since it is local to the try block.
std::variant<TreePage, QString> treePage(const QByteArray &body)
{
    try {
        TreePage page;
        const Json reply = core::json::parse(body);
        if (const Json *data = core::json::valueOf(reply, "data")) {
            for (const Json &item : core::json::asList(*data, "data")) {
                const Json *id = core::json::find(item, "id");
                // An item without an id gets the key "null". The lookup comes before requireMap,
                // so find also meets elements that are no maps, such as the 1 in {"data":[1]};
                // requireMap then throws with "item" in its message.
                const QString key = id ? core::json::textForm(*id) : QStringLiteral("null");
                core::json::requireMap(item, "item");
                page.items.push_back({key, Product::fromJson(item)});
            }
        }
        // A missing meta, or one that is not a map, leaves lastPage empty instead of failing the
        // page.
        if (const Json *meta = core::json::find(reply, "meta"); meta && meta->is_object()) {
            // Going through the text form gives numbers and texts one common way into
            // parseInteger.
            if (const Json *last = core::json::find(*meta, "last_page"))
                page.lastPage = core::json::parseInteger(core::json::textForm(*last));
        }
        return page;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

// Wraps the item text in a complete reply with last_page 3. The text goes in unchecked, so it may
// be broken on purpose or hold several items parted by commas.
QByteArray pageOf(const QByteArray &item)
{
    return QByteArrayLiteral(R"({"success":true,"data":[)") + item
        + QByteArrayLiteral(R"(],"meta":{"last_page":3}})");
}

QByteArray generatedReply(int size)
{
    // With a fixed seed std::mt19937 gives the same numbers on each run, so an index in a failure
    // message leads to the same item next time.
    std::mt19937 random(20240501);
    Json items = Json::array();
    for (int i = 0; i < size; ++i)
        items.push_back(generatedmenu::menuItem(random, i));
    return core::json::dumpUtf8(
        Json::object({{"success", true}, {"message", "Products fetched"}, {"data", items}}));
}

// Whether every nested member of the product is still only text.
bool nestedUndecoded(const Product &product)
{
    for (const core::json::LazyJson *list : {&product.addons, &product.extras,
             &product.modifierGroups, &product.variations, &product.comboGroups}) {
        // A decoded list passes if it is empty, so members that the reply leaves out do not count
        // against the product, such as the extras and combo groups in
        // nestedDataIsDecodedOnceWhenRead.
        if (list->isDecoded() && !list->empty()) // empty() decodes: asked after isDecoded()
            return false;
    }
    return true;
}

} // namespace

class TestMenuReplyReader : public QObject
{
    Q_OBJECT

private slots:
    // The generated large menu: every record read from the text equals the tree's record, and
    // its nested data is decoded only when read.
    void generatedMenuEqualsTheTreeRecords()
    {
        const QByteArray reply = generatedReply(5000);
        MenuReplyReader reader;
        const auto page = reader.readProductPage(reply);
        QVERIFY(page.has_value());
        const auto tree = treePage(reply);
        QVERIFY(std::holds_alternative<TreePage>(tree));
        const TreePage &expected = std::get<TreePage>(tree);
        // The sizes are settled before the loops: QCOMPARE leaves the function on a mismatch, so
        // indexing both lists with one counter stays in range.
        QCOMPARE(page->items.size(), expected.items.size());
        QCOMPARE(page->items.size(), std::size_t(5000));

        // These checks have to come before the comparisons below, which dump the nested data and
        // ask for size prices, and so decode it.
        int undecodedVariations = 0;
        for (const auto &item : page->items) {
            if (!item.product.variations.isDecoded())
                ++undecodedVariations;
            // An absent tax group passes; one that is present must still be undecoded.
            QVERIFY(!item.product.taxGroup || !item.product.taxGroup.isDecoded());
        }
        // A third of 5000 is about 1666, so the bound leaves room for the random draw and still
        // fails if sizes were decoded early.
        QVERIFY(undecodedVariations > 1000); // about a third of the items have sizes

        const auto outline = reader.outlineProductPage(reply);
        QVERIFY(outline.has_value());
        QCOMPARE(outline->keys.size(), expected.items.size());

        for (std::size_t i = 0; i < expected.items.size(); ++i) {
            QCOMPARE(outline->keys[i], expected.items[i].key);
            const Product &read = page->items[i].product;
            const Product &fromTree = expected.items[i].product;
            QCOMPARE(page->items[i].key, expected.items[i].key);
            // Reported through QFAIL so that the message carries the index, without which one
            // differing item among 5000 would be hard to find.
            if (!(read == fromTree))
                QFAIL(qPrintable(QStringLiteral("item %1 differs").arg(i)));
            // Everything the menu reads from the nested data, member by member.
            QCOMPARE(read.isCustomizable(), fromTree.isCustomizable());
            QCOMPARE(read.getEffectivePrice(20), fromTree.getEffectivePrice(20));
            QCOMPARE(read.getSizePrice(QStringLiteral("Large")),
                fromTree.getSizePrice(QStringLiteral("Large")));
            QCOMPARE(read.isWeightBased(), fromTree.isWeightBased());
            QCOMPARE(core::json::dump(read.variations), core::json::dump(fromTree.variations));
            QCOMPARE(
                core::json::dump(read.modifierGroups), core::json::dump(fromTree.modifierGroups));
            QCOMPARE(core::json::dump(read.addons), core::json::dump(fromTree.addons));
            QCOMPARE(core::json::dump(read.extras), core::json::dump(fromTree.extras));
            QCOMPARE(core::json::dump(read.comboGroups), core::json::dump(fromTree.comboGroups));
            // toOptional makes absence part of the comparison, next to the content.
            QCOMPARE(read.weightConfig.toOptional(), fromTree.weightConfig.toOptional());
            QCOMPARE(read.taxGroup.toOptional(), fromTree.taxGroup.toOptional());
        }
    }

    // Nested data is decoded once, on first read, and copies of the record share the result.
    void nestedDataIsDecodedOnceWhenRead()
    {
        MenuReplyReader reader;
        const auto page = reader.readProductPage(pageOf(
            R"({"id":"7","variations":[{"name":"S","price":"10"}],"addons":[{"a":1}],"tax_group":{"id":3}})"));
        QVERIFY(page.has_value());
        const Product product = page->items.front().product;
        // Both records exist before anything is decoded. Reading through product must then show in
        // copy, which works only if the two refer to one shared decoding state.
        const Product copy = product;
        QVERIFY(nestedUndecoded(product));
        QVERIFY(!product.taxGroup.isDecoded());
        // The size price needs variations and must leave addons alone, as the last check confirms.
        QCOMPARE(product.getSizePrice(QStringLiteral("S")), 10.0);
        QVERIFY(copy.variations.isDecoded());
        // A variations list without group names is filed under the key "default". The price is
        // still the text "10" here, while getSizePrice gave it as 10.0.
        QCOMPARE(core::json::dump(copy.variations),
            QStringLiteral(R"({"default":[{"name":"S","price":"10"}]})"));
        // Equal addresses prove a single decoded value; equal content could also come from
        // decoding twice.
        QCOMPARE(&copy.variations.get(), &product.variations.get());
        // text() hands out the raw JSON, and the next check shows that asking for it does not
        // decode.
        QCOMPARE(product.addons.text(), QByteArrayLiteral(R"([{"a":1}])"));
        QVERIFY(!product.addons.isDecoded());
    }

    // Texts that repeat across a menu are held once.
    void repeatedTextsAreShared()
    {
        MenuReplyReader reader;
        const auto page = reader.readProductPage(pageOf(
            R"({"id":1,"category_id":12,"tax_type":"inclusive","unit_type_name":"Pcs","tax_group":{"id":3,"taxes":[]}},)"
            R"({"id":2,"category_id":12,"tax_type":"inclusive","unit_type_name":"Pcs","tax_group":{"id":3,"taxes":[]}})"));
        QVERIFY(page.has_value());
        const Product &first = page->items[0].product;
        const Product &second = page->items[1].product;
        QCOMPARE(first.categoryId, QStringLiteral("12"));
        // Copies of a QString share one buffer, so equal constData() pointers mean the text is in
        // memory once. Comparing the texts would pass for two separate buffers as well.
        QCOMPARE(first.categoryId->constData(), second.categoryId->constData());
        QCOMPARE(first.taxType->constData(), second.taxType->constData());
        QCOMPARE(first.unitTypeName.constData(), second.unitTypeName.constData());
        // The two tax groups have identical JSON text, and their lazy values must share what they
        // hold.
        QVERIFY(first.taxGroup.lazy()->sharesWith(*second.taxGroup.lazy()));
        QCOMPARE(page->lastPage, 3);
    }

    // Bad and unusual replies: the reader either gives exactly the tree's records, or declines
    // (and the tree then gives today's records or error). What the tree refuses, the reader
    // never accepts.
    void unusualRepliesGetTheTreesOutcome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<QString>("treeError"); // a fragment of the tree's error, empty: none

        // Puts the item into pageOf and adds the row. Without an error fragment nothing is checked
        // about the tree for a declined row; for an accepted row the tree must deliver a page in
        // any case.
        const auto item
            = [](const char *name, const QByteArray &text, bool declined, const char *error = "") {
                  QTest::newRow(name) << pageOf(text) << declined << QString::fromUtf8(error);
              };
        // Wrong kinds: the tree's error names the key.
        item("name is a number", R"({"name":5})", true, "name");
        item("addons is a map", R"({"addons":{"a":1}})", true, "addons");
        item("variation group no list", R"({"variations":{"Size":{"name":"S"}}})", true,
            "variations.Size");
        item("weight config is a list", R"({"weight_config":[]})", true, "weight_config");
        item("tax group is a text", R"({"tax_group":"GST"})", true, "tax_group");
        item("attribute no map", R"({"itemAttributes":[1]})", true, "itemAttributes");
        item("slug is a number", R"({"slug":1})", true, "slug");
        item("offer is a map", R"({"offer":{}})", true, "offer");
        item("inventory status is a list", R"({"inventory_status":[]})", true, "inventory_status");
        item("brand is a bool", R"({"brand":true})", true, "brand");
        // Faults of the text, inside flat and nested members.
        item("bad escape in nested data", R"({"addons":[{"a":"\q"}]})", true, "not valid JSON");
        item("control character", "{\"name\":\"a\x01b\"}", true, "not valid JSON");
        item(
            "control character in nested data", "{\"extras\":[\"a\x01\"]}", true, "not valid JSON");
        item("lone surrogate", R"({"name":"\ud800"})", true, "not valid JSON");
        // The bytes FF and FE occur nowhere in UTF-8. In the next row C3 announces a two-byte
        // character, but 28 is no continuation byte.
        item("invalid UTF-8", "{\"name\":\"\xff\xfe\"}", true, "not valid JSON");
        item("invalid UTF-8 in nested data", "{\"addons\":[\"\xc3\x28\"]}", true, "not valid JSON");
        // The largest double is about 1.8e308, so 1e999 has no finite value, and neither has the
        // -1e400 of the next row.
        item("number out of range", R"({"flat_price":1e999})", true, "not valid JSON");
        item("number out of range in nested data", R"({"modifierGroups":[{"p":-1e400}]})", true,
            "not valid JSON");
        // The number is above 2^64 - 1 = 18446744073709551615, so no 64-bit integer holds it. As a
        // JSON text it is well formed, and the row asks just that the reader declines.
        item("number beyond 64 bits", R"({"available_stock":99999999999999999999})", true);
        item("huge id", R"({"id":123456789012345678901234567890})", true);
        // Keys given twice: the tree keeps the last value.
        item("duplicate name", R"({"name":"A","name":"B"})", true);
        item("duplicate id", R"({"id":1,"id":2})", true);
        // A repeated key inside nested data does not make the reader decline, unlike the flat
        // members above; the record must still equal the tree's.
        item("duplicate key in nested data", R"({"tax_group":{"id":1,"id":2}})", false);
        item("duplicate variation group", R"({"variations":{"S":[1],"S":[2]}})", false);
        // Unusual but valid values the reader takes on itself.
        item("every member null",
            R"({"id":null,"name":null,"addons":null,"variations":null,"weight_config":null,)"
            R"("tax_group":null,"is_available":null,"spice_level":null,"order_types":null})",
            false);
        // Flags and numbers come in mixed kinds here, for instance is_available as 1.0 and
        // allow_half_half as "1". The row fixes no values of its own: what Product::fromJson makes
        // of them is the expected result.
        item("loose flags",
            R"({"is_available":1.0,"track_inventory":" True ","is_low_stock":"TRUE",)"
            R"("allow_half_half":"1","is_combo":true,"spice_level":"7","price_by_choice":"0",)"
            R"("available_stock":"-0","item_nature":2.5,"order_types":[0,"12",1.0,-3,[1],{}]})",
            false);
        // The spelling matters in this row: -0, 120.0 and 1e2 must end up just as the tree gives
        // them, although the reader works from the characters of the reply.
        item("numbers as text forms",
            R"({"id":-0,"flat_price":120.0,"status":5,"item_type":1e2,"short_code":false,)"
            R"("category_id":null,"item_category_id":9,"unit":0.1})",
            false);
        item("escapes",
            "{\"name\":\"Caf\\u00e9 \\\"Deluxe\\\"\\n\",\"description\":\"\\ud83c\\udf55\"}",
            false);
        // A text for variations and a map for combo_groups are accepted, whereas a map for addons
        // was declined above: what counts as a wrong kind depends on the member.
        item("variations of other kinds", R"({"variations":"x","combo_groups":{"a":1}})", false);
        // The 600 opening and 600 closing brackets balance, so the text is well formed and it is
        // the depth that sets it apart.
        item("deep nesting in nested data",
            "{\"addons\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}", true);

        QTest::newRow("trailing text")
            << pageOf(R"({"id":1})") + " x" << true << QStringLiteral("not valid JSON");
        // The length 2 is needed: without it QByteArray would stop at the NUL and nothing would be
        // appended.
        QTest::newRow("text after a NUL")
            << pageOf(R"({"id":1})") + QByteArray("\0x", 2) << true << QString();
        // The start of the reply takes 24 characters, so 30 leaves six of the item and the text
        // breaks off right after the colon of "id".
        QTest::newRow("truncated")
            << pageOf(R"({"id":1})").left(30) << true << QStringLiteral("not valid JSON");
        QTest::newRow("data no list")
            << QByteArray(R"({"data":"x"})") << true << QStringLiteral("data");
        QTest::newRow("item no map")
            << QByteArray(R"({"data":[1]})") << true << QStringLiteral("item");
        QTest::newRow("reply no map") << QByteArray("[1]") << true << QString();
        // Null data gives a page without items, not a refusal, and last_page given as text must
        // come out alike in reader and tree.
        QTest::newRow("data null")
            << QByteArray(R"({"data":null,"meta":{"last_page":"2"}})") << false << QString();
    }

    void unusualRepliesGetTheTreesOutcome()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, declined);
        QFETCH(QString, treeError);

        MenuReplyReader reader;
        const auto page = reader.readProductPage(body);
        const auto tree = treePage(body);
        QCOMPARE(!page.has_value(), declined);
        // The outline of a page the reader takes is that page's; a fault of the text is never
        // outlined.
        const auto outline = MenuReplyReader().outlineProductPage(body);
        // The outline above came from a fresh reader, so nothing kept from reading the page could
        // help it. For a page declined without a fault of the text, the outline may succeed or
        // not.
        if (page) {
            QVERIFY(outline.has_value());
            QCOMPARE(outline->success, page->success);
            QCOMPARE(outline->lastPage, page->lastPage);
            QCOMPARE(outline->keys.size(), page->items.size());
            for (std::size_t i = 0; i < page->items.size(); ++i)
                QCOMPARE(outline->keys[i], page->items[i].key);
        }
        if (treeError.contains(QStringLiteral("not valid JSON")))
            QVERIFY(!outline.has_value());
        if (!treeError.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(tree));
            QVERIFY2(
                std::get<QString>(tree).contains(treeError), qPrintable(std::get<QString>(tree)));
        }
        // A declined body has no records to compare. Past this point the tree must have a page
        // too, which catches a reader that accepts what the tree refuses.
        if (!page)
            return;
        QVERIFY(std::holds_alternative<TreePage>(tree));
        const TreePage &expected = std::get<TreePage>(tree);
        QCOMPARE(page->lastPage, expected.lastPage);
        QCOMPARE(page->items.size(), expected.items.size());
        for (std::size_t i = 0; i < expected.items.size(); ++i) {
            QCOMPARE(page->items[i].key, expected.items[i].key);
            QVERIFY(page->items[i].product == expected.items[i].product);
            QCOMPARE(page->items[i].product.id, expected.items[i].product.id);
            QCOMPARE(page->items[i].product.orderTypes, expected.items[i].product.orderTypes);
        }
    }

    void readsCategories_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("declined");

        // Two oddities are included: the bare 5 among the sub-categories is no map, and
        // 99999999999 does not fit a 32-bit int. The reader must settle both as Category::fromJson
        // does.
        QTest::newRow("full") << QByteArray(
            R"({"data":[{"id":3,"name":"Pizza","description":"d",)"
            R"("cover":"c","thumb":"t","status":1,"tax_type":"inclusive",)"
            R"("tax_group":{"id":8},"tax_group_id":8,"display_order":"4",)"
            R"("sub_categories":[{"id":1,"name":"Veg","order":2},5]},)"
            R"({"id":"4","name":"Drinks","display_order":99999999999}]})")
                              << false;
        QTest::newRow("nulls") << QByteArray(
            R"({"data":[{"id":null,"tax_group":null,"sub_categories":null}]})")
                               << false;
        // 8.0 has the value of 8 but the form of a decimal, which Category::fromJson refuses for
        // tax_group_id.
        QTest::newRow("tax group id decimal")
            << QByteArray(R"({"data":[{"tax_group_id":8.0}]})") << true;
        QTest::newRow("name a number") << QByteArray(R"({"data":[{"name":1}]})") << true;
        // A reply without data is declined instead of giving an empty list.
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << true;
        QTest::newRow("element no map") << QByteArray(R"({"data":[[]]})") << true;
    }

    void readsCategories()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, declined);

        MenuReplyReader reader;
        const auto categories = reader.readCategories(body);
        QCOMPARE(!categories.has_value(), declined);
        if (!categories)
            return;
        // The tree is built after the return because a declined body can make Category::fromJson
        // throw, as a name that is a number does.
        const Json reply = core::json::parse(body);
        QList<Category> expected;
        for (const Json &element : core::json::asList(reply["data"], "data"))
            expected.append(Category::fromJson(element));
        QCOMPARE(*categories, expected);
    }
};

QTEST_GUILESS_MAIN(TestMenuReplyReader)
#include "tst_menu_reply_reader.moc"
