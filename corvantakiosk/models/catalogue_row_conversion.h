#pragma once

#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/product.h"

#include "core_package/models/category.h"
#include "core_package/models/product.h"

#include <QHash>
#include <QString>

// The conversions between the menu records and the rows in which the local store keeps the
// menu for offline use. A product read back from the store is never weight-based and is
// offered for every order type: the store keeps neither its weight data nor its order types.
class CatalogueRowConversion
{
public:
    // A stored product as the menu shows it (unit name "Pcs", status "5" when available).
    static Product toMenuProduct(const core::Product &row);
    // A stored category as the menu shows it.
    static Category toMenuCategory(const core::Category &row);
    // A server category as the store keeps it.
    static core::Category toStoredCategory(const Category &category);
    // A server product as the store keeps it; its tax type and tax group fall back to those of
    // its category in `categoriesById`, and the tax type then to "inclusive".
    static core::Product toStoredProduct(
        const Product &product, const QHash<QString, Category> &categoriesById);
};
