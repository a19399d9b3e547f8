/*
 * Decides which products the menu grid lists and which of them a search finds. factsOf lowers and
 * works out in advance what the tests read; listed then checks a product and its facts against the
 * selection and the filters, and found looks only at the lowered texts. The facts passed to listed
 * must be those of the same product, since it reads both. Filters holds the choices, and its
 * setters keep the veg pair exclusive.
 */
#include "corvantakiosk/view_models/menu_filters.h"

#include "corvantakiosk/utils/diagnostics.h"

#include <algorithm>

namespace corvanta::menu_filters {

void Filters::setVegOnly(bool on)
{
    vegOnly = on;
    // Only turning on clears the other flag; turning this one off leaves the other as it was.
    if (on)
        nonVegOnly = false;
}

void Filters::setNonVegOnly(bool on)
{
    nonVegOnly = on;
    if (on)
        vegOnly = false;
}

void Filters::toggleGender(const QString &value)
{
    if (value == QLatin1String("male"))
        genderMale = !genderMale;
    else if (value == QLatin1String("female"))
        genderFemale = !genderFemale;
    else if (value == QLatin1String("unisex"))
        genderUnisex = !genderUnisex;
}

void Filters::toggleNature(const QString &value)
{
    if (value == QLatin1String("product"))
        natureProduct = !natureProduct;
    else if (value == QLatin1String("service"))
        natureService = !natureService;
}

void Filters::toggle(QSet<QString> &set, const QString &value)
{
    if (!set.remove(value))
        set.insert(value);
}

int Filters::activeCount() const
{
    // Veg only, male and two brands give 1 + 1 + 2 = 4.
    int count = (vegOnly || nonVegOnly) ? 1 : 0;
    for (bool on : {genderMale, genderFemale, genderUnisex, natureProduct, natureService})
        count += on ? 1 : 0;
    return count + int(ageGroups.size() + brands.size() + colors.size());
}

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

QString lowered(const QString &text)
{
    bool upper = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The first character outside ASCII hands the whole text to toLower, as the arithmetic
        // below is right for A to Z alone.
        if (unit >= 0x80)
            return text.toLower();
        upper = upper || (unit >= u'A' && unit <= u'Z');
    }
    // Text with no capitals is returned as it is, sharing its data instead of allocating a copy.
    if (!upper)
        return text;
    QString result(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        *out++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    }
    return result;
}

ProductFacts factsOf(const Product &product)
{
    ProductFacts facts;
    facts.searchName = lowered(product.name);
    facts.searchDescription = lowered(product.description);
    facts.gender = lowered(product.genderCompatibility.value_or(QString()));
    facts.ageGroup = lowered(product.ageGroup.value_or(QString()));
    facts.active = product.status == QLatin1String("5");
    facts.placeholder = product.isOpenItemPlaceholder;
    facts.service = product.itemNature == 2;
    try {
        // A weighed product is listed only with fixed weight variants to choose from.
        facts.weightHidden = product.isWeightBased()
            && !(product.hasFixedWeightVariants() && !product.variantWeights().empty());
    } catch (const std::exception &error) {
        // An unreadable weight record hides this one product and is logged, instead of failing the
        // whole list.
        facts.weightHidden = true;
        diag(QStringLiteral("Product %1 not listed: its weight data cannot be read: %2")
                 .arg(product.id, QString::fromUtf8(error.what())));
    }
    return facts;
}

bool listed(const Product &product, const ProductFacts &facts, const Selection &selection,
    const Filters &filters)
{
    const bool anyCategory = selection.allItems || selection.specialGroup;
    if (!anyCategory && product.categoryId != selection.categoryId)
        return false;
    if (!facts.active || facts.placeholder)
        return false;
    // A null pointer means no restriction, while an empty set lists nothing.
    if (selection.allowedIds && !selection.allowedIds->contains(product.id))
        return false;
    if (facts.weightHidden)
        return false;
    if (filters.vegOnly) {
        if (product.itemType != QLatin1String("5"))
            return false;
    } else if (filters.nonVegOnly && product.itemType != QLatin1String("10")) {
        return false;
    }
    if (filters.genderMale || filters.genderFemale || filters.genderUnisex) {
        const QString &g = facts.gender;
        // With a gender filter on, products that are unisex or have no gender pass whichever it
        // is; with only unisex on, male and female products drop out.
        const bool fits = g.isEmpty() || g == QLatin1String("unisex")
            || (g == QLatin1String("male") && filters.genderMale)
            || (g == QLatin1String("female") && filters.genderFemale);
        if (!fits)
            return false;
    }
    // With both on, every product passes this test; with service alone, those whose nature is not
    // 2 are dropped.
    if ((filters.natureProduct || filters.natureService)
        && !(facts.service ? filters.natureService : filters.natureProduct))
        return false;
    if (!filters.ageGroups.isEmpty()) {
        const QString &age = facts.ageGroup;
        if (!age.isEmpty() && age != QLatin1String("all") && !filters.ageGroups.contains(age))
            return false;
    }
    // A product without a brand is looked up as the empty text, so unlike an absent age group it
    // fails unless the filter holds that text.
    if (!filters.brands.isEmpty() && !filters.brands.contains(product.brand.value_or(QString())))
        return false;
    if (!filters.colors.isEmpty() && !filters.colors.contains(product.color.value_or(QString())))
        return false;
    if (!anyCategory && !selection.subCategoryId.isEmpty()
        && product.itemSubCategoryId != selection.subCategoryId)
        return false;
    return true;
}

bool found(const ProductFacts &facts, const QString &loweredQuery)
{
    return facts.searchName.contains(loweredQuery)
        || facts.searchDescription.contains(loweredQuery);
}

} // namespace corvanta::menu_filters
