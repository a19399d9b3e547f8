#include "corvantakiosk/views/menu/sheet_row_model.h"

namespace corvanta {

int SheetRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SheetRowModel::data(const QModelIndex &index, int role) const
{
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
    // The rows before and after the part that changed keep their keys: they are rewritten in
    // place and only the part between is removed and inserted, so a view keeps its delegates
    // (and its place) for every row that stays.
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = rows.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && m_rows.at(head).key == rows.at(head).key)
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
        && m_rows.at(oldSize - 1 - tail).key == rows.at(newSize - 1 - tail).key)
        ++tail;
    for (qsizetype i = 0; i < head; ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
    if (oldSize - tail > head) {
        beginRemoveRows({}, int(head), int(oldSize - tail - 1));
        m_rows.remove(head, oldSize - tail - head);
        endRemoveRows();
    }
    if (newSize - tail > head) {
        beginInsertRows({}, int(head), int(newSize - tail - 1));
        for (qsizetype i = head; i < newSize - tail; ++i)
            m_rows.insert(i, std::move(rows[i]));
        endInsertRows();
    }
    if (oldSize != newSize && tail > 0) {
        // The rows after the change moved: their row numbers change with them.
        for (qsizetype i = newSize - tail; i < newSize; ++i)
            m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(newSize - tail)), index(int(newSize - 1)));
        return;
    }
    for (qsizetype i = newSize - tail; i < newSize; ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int SheetRowModel::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

} // namespace corvanta
