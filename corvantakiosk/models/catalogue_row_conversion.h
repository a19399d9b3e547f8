#pragma once

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/product.h"

#include "core_package/models/category.h"
#include "core_package/models/product.h"

#include <QHash>
#include <QString>

// The conversions between the menu records and the rows in which the local store keeps the
// menu for offline use, the one pair every writer and reader of the stored menu uses. A product
// read back from the store sells as the server sent it: its variations, modifier groups,
// add-ons, attributes, channel prices, order types, stock tracking, sub-category and weight
// configuration (with its unit and unit name, kept in the extras map) come back unchanged.
class CatalogueRowConversion
{
public:
    // A stored product as the menu shows it (unit name "Pcs", status "5" when available).
    static Product toMenuProduct(const core::Product &row);
    // The same from a row the caller hands over: its maps and lists are moved, not copied.
    static Product toMenuProduct(core::Product &&row);
    // A stored category as the menu shows it.
    static Category toMenuCategory(const core::Category &row);
    // A server category as the store keeps it.
    static core::Category toStoredCategory(const Category &category);
    // A server product as the store keeps it; its tax type and tax group fall back to those of
    // its category in `categoriesById`, and the tax type then to "inclusive".
    static core::Product toStoredProduct(
        const Product &product, const QHash<QString, Category> &categoriesById);
};
