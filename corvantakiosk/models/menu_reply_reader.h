#pragma once

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/product.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reads the menu API's replies straight into records in one pass over the reply text, without
// building a JSON tree: each item's keys are met once, its flat members become the record's
// members and its nested data (variations, modifier groups, add-ons, extras, weight
// configuration, combo groups, tax group, channel prices) is checked and kept as its JSON text,
// decoded when the product is opened or priced. Texts that repeat across the menu (category
// ids, units, tax types, tax groups, statuses) are shared between the records one reader makes.
//
// The records equal, member for member, what the records' fromJson gives for the decoded reply.
// A reply that holds anything the reader leaves to the JSON tree (a fault of the text, a value
// of the wrong kind, a key given twice, a number beyond 64 bits, nesting deeper than the
// parser follows) is declined: the reader returns none and the caller reads the reply through
// the tree, which gives today's values and errors.
class MenuReplyReader
{
public:
    MenuReplyReader();
    ~MenuReplyReader();
    MenuReplyReader(const MenuReplyReader &) = delete;
    MenuReplyReader &operator=(const MenuReplyReader &) = delete;

    // One item of a product page with the key the menu tells items apart by: the text form of
    // its "id", "null" when it has none.
    struct ProductItem
    {
        QString key;
        Product product;
    };

    // One page of the item list: its items in reply order, and "meta"."last_page" read as an
    // integer when the reply gives one.
    struct ProductPage
    {
        std::vector<ProductItem> items;
        std::optional<qint64> lastPage;
        // Whether the reply's "success" is true.
        bool success = false;
    };

    // A page of "/frontend/item": a map whose "data" is a list of item maps (or null or absent).
    std::optional<ProductPage> readProductPage(const QByteArray &body);

    // The same page seen without making its records: its items' keys in reply order, its
    // "last_page" and whether it is a success, as readProductPage gives them. The whole text
    // is checked as the tree would check it; the items' members are not looked at beyond
    // that, so a page outlined here may still be declined by readProductPage (a value of the
    // wrong kind), never the other way round.
    struct PageOutline
    {
        std::vector<QString> keys;
        std::optional<qint64> lastPage;
        bool success = false;
    };
    std::optional<PageOutline> outlineProductPage(const QByteArray &body);

    // The reply of "/table/item-category": a map whose "data" is a list of category maps.
    // `success` (when given) is set to whether the reply's "success" is true.
    std::optional<QList<Category>> readCategories(const QByteArray &body, bool *success = nullptr);

    // The reader's parser state and its tables of shared texts.
    struct State;

private:
    std::unique_ptr<State> m_state;
};
