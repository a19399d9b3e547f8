/*
 * Serves products and menu entries to the views as two flat list models, and updates them by
 * matching new rows to old ones. The product model holds a shared product list, m_source, and in
 * m_rows the positions in it to show; a row is read through both, so they must change together.
 * setRows compares positions when the list is the same one and both orders ascend, and product ids
 * otherwise. The entry model holds its entries directly and matches them by id.
 */
#include "corvantakiosk/view_models/menu_list_models.h"

#include "corvantakiosk/utils/list_rows.h"

#include <algorithm>

namespace corvanta {

namespace {

bool ascending(const QVector<int> &rows)
{
    // The merge in _matchByPosition walks both lists once and needs this order; equal neighbours
    // pass.
    return std::is_sorted(rows.cbegin(), rows.cend());
}

// A weight-configuration getter that cannot read its data counts as false.
template<class Read>
bool readFlag(Read read)
{
    // Only std::exception is absorbed, so a bad record costs one flag and the row's other roles
    // stay readable.
    try {
        return read();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

MenuProductModel::MenuProductModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int MenuProductModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a view asking for rows below a row must get 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

const Product *MenuProductModel::productAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // The pointer leads into m_source, so it must not be kept past a setRows that brings another
    // list.
    return &m_source.at(m_rows.at(row));
}

QVariant MenuProductModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes before m_rows is read, as at() only
    // asserts its range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Product &product = m_source.at(m_rows.at(index.row()));
    switch (role) {
    case ProductIdRole:
        return product.id;
    case NameRole:
        return product.name;
    case DescriptionRole:
        return product.description;
    case ThumbRole:
        return product.thumb;
    case CoverRole:
        return product.cover;
    case FlatPriceRole:
        return product.flatPrice;
    case CurrencyPriceRole:
        return product.currencyPrice;
    case ItemTypeRole:
        return product.itemType;
    case IsVegRole:
        return product.isVegetarian();
    case SpiceLevelRole:
        return product.spiceLevel;
    case IsComboRole:
        return product.isCombo;
    case IsCustomizableRole:
        return readFlag([&] { return product.isCustomizable(); });
    case TrackInventoryRole:
        return product.trackInventory.value_or(false);
    case AvailableStockRole:
        return product.availableStock;
    case IsLowStockRole:
        return product.isLowStock;
    case CategoryIdRole:
        return product.categoryId.value_or(QString());
    case UnitTypeNameRole:
        return product.unitTypeName;
    case IsWeightBasedRole:
        return readFlag([&] { return product.isWeightBased(); });
    case RequiresScaleRole:
        return readFlag([&] { return product.requiresScale(); });
    default:
        return {};
    }
}

QHash<int, QByteArray> MenuProductModel::roleNames() const
{
    // QML delegates bind to these names; each needs its role handled in data().
    return {{ProductIdRole, "productId"}, {NameRole, "name"}, {DescriptionRole, "description"},
        {ThumbRole, "thumb"}, {CoverRole, "cover"}, {FlatPriceRole, "flatPrice"},
        {CurrencyPriceRole, "currencyPrice"}, {ItemTypeRole, "itemType"}, {IsVegRole, "isVeg"},
        {SpiceLevelRole, "spiceLevel"}, {IsComboRole, "isCombo"},
        {IsCustomizableRole, "isCustomizable"}, {TrackInventoryRole, "trackInventory"},
        {AvailableStockRole, "availableStock"}, {IsLowStockRole, "isLowStock"},
        {CategoryIdRole, "categoryId"}, {UnitTypeNameRole, "unitTypeName"},
        {IsWeightBasedRole, "isWeightBased"}, {RequiresScaleRole, "requiresScale"}};
}

void MenuProductModel::setRows(const QList<Product> &source, QVector<int> rows)
{
    const int before = count();
    // Lists sharing one buffer hold the same products, so equal address and size stand in for
    // comparing them; m_source keeps its share, so the address cannot pass to another list
    // meanwhile.
    const bool sameSource = m_source.constData() == source.constData()
        && m_source.size() == source.size() && ascending(m_rows) && ascending(rows);
    if (sameSource) {
        _matchByPosition(rows);
    } else {
        _matchById(source, rows);
    }
    if (count() != before)
        emit countChanged();
}

// Both lists ascend through the same source: drop the old rows the new list lacks (from the
// end, in runs), then insert the new rows the old list lacked (from the start, in runs).
void MenuProductModel::_matchByPosition(const QVector<int> &rows)
{
    const qsizetype oldSize = m_rows.size();
    QVector<bool> keep(oldSize, false);
    // For old 1, 3, 5, 6 and new 1, 2, 3, 6, 7 this keeps 1, 3 and 6; the next loop removes row 2,
    // and the last one inserts 2 at row 1 and 7 at row 4.
    for (qsizetype i = 0, j = 0; i < oldSize && j < rows.size();) {
        if (m_rows[i] == rows[j]) {
            keep[i] = true;
            ++i;
            ++j;
        } else if (m_rows[i] < rows[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    // Working from the end leaves the places before it unmoved, so keep still lines up with
    // m_rows.
    for (qsizetype end = oldSize; end > 0;) {
        if (keep[end - 1]) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !keep[first - 1])
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        m_rows.remove(first, end - first);
        endRemoveRows();
        end = first;
    }
    // m_rows is now the common part, a subsequence of `rows` in order.
    qsizetype at = 0;
    for (qsizetype j = 0; j < rows.size();) {
        if (at < m_rows.size() && m_rows[at] == rows[j]) {
            ++at;
            ++j;
            continue;
        }
        qsizetype last = j;
        // The run stops before the next kept position, so that one is matched and not inserted
        // twice.
        while (last + 1 < rows.size() && !(at < m_rows.size() && m_rows[at] == rows[last + 1]))
            ++last;
        beginInsertRows({}, int(at), int(at + (last - j)));
        // The zeros only make room and are overwritten before endInsertRows tells the views to
        // read the rows.
        m_rows.insert(at, last - j + 1, 0);
        std::copy(rows.cbegin() + j, rows.cbegin() + last + 1, m_rows.begin() + at);
        endInsertRows();
        at += last - j + 1;
        j = last + 1;
    }
}

// Another list: the rows at the beginning and the end with the same product ids stay (and are
// reported as changed, their records being new), the middle is replaced.
void MenuProductModel::_matchById(const QList<Product> &source, const QVector<int> &rows)
{
    ListRows::Options options;
    // The id test below finds old ids through m_source, so the switch is passed on as a step; done
    // up front, old positions would be looked up in the new list.
    options.switchSource = [&] {
        m_source = source;
    };
    ListRows::replace(
        *this, m_rows, rows,
        [&](int before, int after) { return m_source.at(before).id == source.at(after).id; },
        [](int, int) { return false; }, options);
}

MenuEntryModel::MenuEntryModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int MenuEntryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MenuEntryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MenuEntry &entry = m_rows.at(index.row());
    switch (role) {
    case EntryIdRole:
        return entry.id;
    case NameRole:
        return entry.name;
    case DescriptionRole:
        return entry.description;
    case CoverRole:
        return entry.cover;
    case ThumbRole:
        return entry.thumb;
    case OrderRole:
        return entry.order;
    case IsSpecialGroupRole:
        return entry.isSpecialGroup;
    default:
        return {};
    }
}

QHash<int, QByteArray> MenuEntryModel::roleNames() const
{
    return {{EntryIdRole, "entryId"}, {NameRole, "name"}, {DescriptionRole, "description"},
        {CoverRole, "cover"}, {ThumbRole, "thumb"}, {OrderRole, "order"},
        {IsSpecialGroupRole, "isSpecialGroup"}};
}

void MenuEntryModel::setEntries(QList<MenuEntry> entries)
{
    const qsizetype oldSize = m_rows.size();
    // An entry with the same id counts as the same row even if its name or picture differs.
    ListRows::replace(*this, m_rows, std::move(entries),
        [](const MenuEntry &a, const MenuEntry &b) { return a.id == b.id; });
    if (oldSize != m_rows.size())
        emit countChanged();
}

} // namespace corvanta
