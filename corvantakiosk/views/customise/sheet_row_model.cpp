/*
 * Serves the rows of a sheet to a view and takes in new lists with as little disturbance as the
 * keys allow. When the new list has the same keys in the same order, only rows whose values differ
 * are replaced and reported; otherwise the whole model is reset.
 */
#include "corvantakiosk/views/customise/sheet_row_model.h"

namespace corvanta {

int SheetRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SheetRowModel::data(const QModelIndex &index, int role) const
{
    // An index that is invalid, out of range or has a parent gets an empty value, so the row
    // access below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SheetRow &row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case KeyRole:
        return row.key;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case PriceLabelRole:
        return row.priceLabel;
    case RuleTextRole:
        return row.ruleText;
    case SelectedRole:
        return row.selected;
    case EnabledRole:
        return row.enabled;
    case RequiredRole:
        return row.required;
    case ClearableRole:
        return row.clearable;
    case AccentRole:
        return row.accent;
    case SectionRole:
        return row.section;
    case RowRole:
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> SheetRowModel::roleNames() const
{
    return {{KindRole, "kind"}, {KeyRole, "rowKey"}, {TitleRole, "title"},
        {SubtitleRole, "subtitle"}, {PriceLabelRole, "priceLabel"}, {RuleTextRole, "ruleText"},
        {SelectedRole, "selected"}, {EnabledRole, "rowEnabled"}, {RequiredRole, "isRequired"},
        {ClearableRole, "clearable"}, {AccentRole, "accent"}, {SectionRole, "section"},
        {RowRole, "row"}};
}

void SheetRowModel::setRows(QList<SheetRow> rows)
{
    // Position counts as well as key: going from a, b to b, a is a reset, not two changed rows.
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).key == m_rows.at(i).key;
    if (!sameKeys) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        // The row is stored before the signal, because views read the new values while handling
        // it.
        m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int SheetRowModel::indexOf(const QString &key) const
{
    // With duplicate keys the first row wins.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

} // namespace corvanta
