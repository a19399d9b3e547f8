/*
 * Works out which filters are worth offering for a list of products and turns them into chips that
 * a list model serves to QML. FilterOffer::of scans the products once and drops what the store has
 * switched off. chipsFor then sets that offer against the filters in force, one section at a time,
 * and setChips puts a chip list into the model. A chip's value is its identity throughout: the
 * selected state, the colour and the matching of rows go by it, while the label is only for
 * display.
 */
#include "corvantakiosk/views/menu/filter_chips.h"

#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/list_rows.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace corvanta {

namespace {

// An absent optional and an empty string come out the same, so the scan needs a single isEmpty
// test for both.
QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// The chips' texts.
struct FilterChips
{
    // Gives the free functions below a tr(). The struct's name is the translation context, so
    // renaming it would orphan the existing translations.
    Q_DECLARE_TR_FUNCTIONS(FilterChips)
};

} // namespace

bool FilterOffer::empty() const
{
    // A single gender counts as nothing to choose: with genders {"female"} and all else unset this
    // is true, in step with genderChips giving no chips.
    return !veg && genders.size() < 2 && !nature && ageGroups.isEmpty() && brands.isEmpty()
        && colors.isEmpty();
}

QStringList FilterOffer::genderChips() const
{
    if (genders.size() < 2)
        return {};
    QStringList chips;
    // Walks the fixed list, not the found genders, so the order does not depend on the catalogue:
    // {"unisex", "male"} gives male, unisex.
    for (const char *value : {"male", "female", "unisex"}) {
        if (genders.contains(QLatin1String(value)))
            chips << QLatin1String(value);
    }
    return chips;
}

FilterOffer FilterOffer::of(const QList<Product> &products)
{
    FilterOffer offer;
    const bool vegKey = StoreInfoManager::isFilterEnabled(QStringLiteral("veg_non_veg"));
    const bool genderKey = StoreInfoManager::isFilterEnabled(QStringLiteral("gender"));
    const bool natureKey = StoreInfoManager::isFilterEnabled(QStringLiteral("item_nature"));
    const bool ageKey = StoreInfoManager::isFilterEnabled(QStringLiteral("age_group"));
    const bool brandKey = StoreInfoManager::isFilterEnabled(QStringLiteral("brand"));
    const bool colorKey = StoreInfoManager::isFilterEnabled(QStringLiteral("color"));

    bool nonVeg = false;
    bool goods = false;
    bool services = false;
    QSet<QString> brands;
    QSet<QString> colors;
    for (const Product &product : products) {
        // One product of item type "10" is enough to set this; without one the veg section stays
        // off even when its switch is on.
        nonVeg = nonVeg || product.itemType == QLatin1String("10");
        goods = goods || product.itemNature == 1;
        services = services || product.itemNature == 2;
        const QString gender = textOf(product.genderCompatibility).toLower();
        // The value is lower-cased before the duplicate check, so "Male" and "male" make one
        // entry.
        if (!gender.isEmpty() && !offer.genders.contains(gender))
            offer.genders << gender;
        const QString age = textOf(product.ageGroup).toLower();
        // A list with a contains check keeps the order of first appearance, which a set would
        // lose.
        if (!age.isEmpty() && age != QLatin1String("all") && !offer.ageGroups.contains(age))
            offer.ageGroups << age;
        // Brands and colours keep their case, so two spellings that differ only in case stay two
        // entries.
        if (const QString brand = textOf(product.brand); !brand.isEmpty())
            brands.insert(brand);
        if (const QString color = textOf(product.color); !color.isEmpty())
            colors.insert(color);
    }
    offer.veg = vegKey && nonVeg;
    // Values are gathered whatever the switch says and cleared here, so empty() and genderChips()
    // see nothing of a filter that is off.
    if (!genderKey)
        offer.genders.clear();
    // Needs both kinds in the catalogue; with only one of them the filter could not narrow
    // anything.
    offer.nature = natureKey && goods && services;
    if (!ageKey)
        offer.ageGroups.clear();
    if (brandKey) {
        offer.brands = QStringList(brands.cbegin(), brands.cend());
        // QSet has no dependable order, so the sort keeps the chips from moving between runs.
        // Upper case sorts before lower case: "Zen" comes before "apple".
        std::sort(offer.brands.begin(), offer.brands.end());
    }
    if (colorKey) {
        offer.colors = QStringList(colors.cbegin(), colors.cend());
        std::sort(offer.colors.begin(), offer.colors.end());
    }
    return offer;
}

namespace filter_chips {

QList<FilterChip> chipsFor(const QString &section, const FilterOffer &offer,
    const menu_filters::Filters &filters, const QString &brandSearch)
{
    QList<FilterChip> chips;
    // Captures the section, so every chip gets its colour from the same section and value pair.
    const auto add = [&](const QString &value, const QString &label, bool selected) {
        chips.append(FilterChip {value, label, chipColor(section, value), selected});
    };
    if (section == QLatin1String("veg")) {
        if (!offer.veg)
            return chips;
        // "all" has no flag of its own; it is selected when neither veg flag is set.
        add(QStringLiteral("all"), FilterChips::tr("All"), !filters.vegOnly && !filters.nonVegOnly);
        add(QStringLiteral("veg"), FilterChips::tr("Veg"), filters.vegOnly);
        add(QStringLiteral("nonveg"), FilterChips::tr("Non-Veg"), filters.nonVegOnly);
    } else if (section == QLatin1String("gender")) {
        for (const QString &value : offer.genderChips()) {
            if (value == QLatin1String("male"))
                add(value, FilterChips::tr("Male"), filters.genderMale);
            else if (value == QLatin1String("female"))
                add(value, FilterChips::tr("Female"), filters.genderFemale);
            else
                add(value, FilterChips::tr("Unisex"), filters.genderUnisex);
        }
    } else if (section == QLatin1String("nature")) {
        if (!offer.nature)
            return chips;
        add(QStringLiteral("product"), FilterChips::tr("Product"), filters.natureProduct);
        add(QStringLiteral("service"), FilterChips::tr("Service"), filters.natureService);
    } else if (section == QLatin1String("age")) {
        // The match is exact, so the filters must hold the same lower-case value that the chip
        // carries, not its label.
        for (const QString &value : offer.ageGroups)
            add(value, ageGroupLabel(value), filters.ageGroups.contains(value));
    } else if (section == QLatin1String("brand")) {
        // The search narrows only the chips returned; a selected brand that it hides stays in the
        // filters.
        for (const QString &value : brandsMatching(offer.brands, brandSearch))
            add(value, value, filters.brands.contains(value));
    } else if (section == QLatin1String("color")) {
        for (const QString &value : offer.colors)
            add(value, value, filters.colors.contains(value));
    }
    return chips;
}

QStringList brandsMatching(const QStringList &brands, const QString &search)
{
    // An empty search is contained in every text, so it keeps all the brands, in the order given.
    const QString needle = search.toLower();
    QStringList found;
    for (const QString &brand : brands) {
        if (brand.toLower().contains(needle))
            found << brand;
    }
    return found;
}

QString ageGroupLabel(const QString &value)
{
    // Only the first character changes: "young adult" becomes "Young adult".
    return value.isEmpty() ? value : value.left(1).toUpper() + value.mid(1);
}

QColor chipColor(const QString &section, const QString &value)
{
    if (section == QLatin1String("gender")) {
        if (value == QLatin1String("male"))
            return QColor(0x1565C0);
        if (value == QLatin1String("female"))
            return QColor(0xAD1457);
        // Takes in "unisex" and any other value of the section.
        return QColor(0x00695C);
    }
    if (section == QLatin1String("nature"))
        return value == QLatin1String("service") ? QColor(0xE65100) : QColor(0x6A1B9A);
    if (section == QLatin1String("age"))
        return QColor(0x00838F);
    if (section == QLatin1String("brand"))
        return QColor(0x4E342E);
    if (section == QLatin1String("color"))
        return QColor(0x283593);
    // Reached by "veg" and by any section not named above.
    return QColor(0xFF6F00);
}

} // namespace filter_chips

FilterChipModel::FilterChipModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int FilterChipModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FilterChipModel::data(const QModelIndex &index, int role) const
{
    // Turns away a foreign, stale or out-of-range index before at(), which requires a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FilterChip &chip = m_rows.at(index.row());
    switch (role) {
    case ValueRole:
        return chip.value;
    case LabelRole:
        return chip.label;
    case ColorRole:
        return chip.color;
    case SelectedRole:
        return chip.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> FilterChipModel::roleNames() const
{
    return {{ValueRole, "value"}, {LabelRole, "label"}, {ColorRole, "chipColor"},
        {SelectedRole, "selected"}};
}

void FilterChipModel::setChips(QList<FilterChip> chips)
{
    const qsizetype before = m_rows.size();
    // Rows are compared by value alone, so a chip whose `selected` flips still counts as the same
    // row.
    ListRows::replace(*this, m_rows, std::move(chips),
        [](const FilterChip &a, const FilterChip &b) { return a.value == b.value; });
    // The old size has to be read before the replace; a change of selection alone leaves the count
    // silent.
    if (m_rows.size() != before)
        emit countChanged();
}

} // namespace corvanta
