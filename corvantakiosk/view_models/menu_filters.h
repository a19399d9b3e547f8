#pragma once

#include "corvantakiosk/models/product.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanta {

// The menu's filter and search rules: which products the grid lists for the category chosen,
// the menu window in force and the filters the diner set, and which of them a search finds.
// Pure: the menu view model keeps the state and calls these.
namespace menu_filters {

// The filters in force.
struct Filters
{
    bool vegOnly = false;
    bool nonVegOnly = false;
    bool genderMale = false;
    bool genderFemale = false;
    bool genderUnisex = false;
    bool natureProduct = false;
    bool natureService = false;
    QSet<QString> ageGroups; // lower case
    QSet<QString> brands; // as stored
    QSet<QString> colors; // as stored

    // Veg and non-veg exclude each other: turning one on turns the other off.
    void setVegOnly(bool on);
    void setNonVegOnly(bool on);
    // "male", "female" or "unisex"; any other value changes nothing.
    void toggleGender(const QString &value);
    // "product" or "service"; any other value changes nothing.
    void toggleNature(const QString &value);
    // Adds the value, or removes it when it is there.
    static void toggle(QSet<QString> &set, const QString &value);
    // How many filters are on; veg and non-veg count as one.
    int activeCount() const;

    friend bool operator==(const Filters &, const Filters &) = default;
};

// The sorted list of a set of filter values, as the page shows them.
QStringList sorted(const QSet<QString> &set);

// QString::toLower, with a quick path for plain ASCII text (most menu texts).
QString lowered(const QString &text);

// What the filters read of a product, worked out once per loaded list.
struct ProductFacts
{
    QString searchName; // lower case
    QString searchDescription; // lower case
    QString gender; // lower case
    QString ageGroup; // lower case
    bool active = false; // status "5"
    bool placeholder = false; // an open item's placeholder, never listed
    bool weightHidden = false; // weighed without fixed weight variants to choose from
    bool service = false; // item nature 2
};
ProductFacts factsOf(const Product &product);

// What the grid lists: the category chosen (empty or the "All Items" id: every category; a
// special group: the group's own list, whatever the category), the sub-category chosen (only
// within a category) and the item ids of the menu window in force (none: every item).
struct Selection
{
    QString categoryId;
    QString subCategoryId;
    bool allItems = true;
    bool specialGroup = false;
    const QSet<QString> *allowedIds = nullptr;
};

// Whether the grid lists the product for that selection and those filters.
bool listed(const Product &product, const ProductFacts &facts, const Selection &selection,
    const Filters &filters);

// Whether a search for `loweredQuery` (already lower case, not empty) finds the product: its
// name or its description holds the text.
bool found(const ProductFacts &facts, const QString &loweredQuery);

} // namespace menu_filters

} // namespace corvanta
