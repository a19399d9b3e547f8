/*
 * Holds the rows a sheet shows and offers them to QML as a flat list model. A sheet fills a
 * SheetRowBuilder, which keeps each row and its tap and clear actions at the same index, then
 * hands the rows to SheetRowModel::setRows. The model stores no actions, so a row's position is
 * what leads back to them, and rows and actions must come from the same build.
 */
#include "corvantakiosk/views/menu/sheet_row_model.h"

#include "corvantakiosk/utils/list_rows.h"

namespace corvanta {

// A flat list: no row has children, so a valid parent gives 0.
int SheetRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SheetRowModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before m_rows.at, which requires a position within the
    // list.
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

// QML delegates bind to these names, and some differ from the fields: `key` is "rowKey", `enabled`
// is "rowEnabled" and `required` is "isRequired".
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
    // A key names a row across rebuilds; every row carries its own position (the row role).
    ListRows::Options options;
    // The row role is computed from the index and not stored in SheetRow, so comparing two rows
    // cannot reveal that a position moved.
    options.positionRole = true;
    ListRows::replace(
        *this, m_rows, std::move(rows),
        [](const SheetRow &a, const SheetRow &b) { return a.key == b.key; }, options);
}

int SheetRowModel::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

// All three lists grow together, so taps[i] and clears[i] belong to rows[i]; append through here
// only. A row without an action gets an empty function, which must be tested before it is called.
// Any section set by the caller is overwritten.
void SheetRowBuilder::add(SheetRow row, Action tap, Action clear)
{
    row.section = m_section;
    rows.append(std::move(row));
    taps.push_back(std::move(tap));
    clears.push_back(std::move(clear));
}

void SheetRowBuilder::header(const QString &key, const QString &title, bool required,
    bool clearable, Action clear, const QString &rule)
{
    // Counted up before the row is added, so the heading belongs to the section it opens. The
    // first heading gets 1, and rows added before any heading have 0.
    ++m_section;
    SheetRow row;
    row.kind = QStringLiteral("header");
    row.key = key;
    row.title = title;
    row.required = required;
    row.clearable = clearable;
    row.ruleText = rule;
    add(std::move(row), {}, std::move(clear));
}

void SheetRowBuilder::option(const QString &kind, const QString &key, const QString &title,
    const QString &label, bool selected, Action tap, bool enabled)
{
    SheetRow row;
    row.kind = kind;
    row.key = key;
    row.title = title;
    row.priceLabel = label;
    row.selected = selected;
    row.enabled = enabled;
    add(std::move(row), std::move(tap));
}

void SheetRowBuilder::text(const QString &key, const QString &title, bool accent)
{
    SheetRow row;
    row.kind = QStringLiteral("text");
    row.key = key;
    row.title = title;
    row.accent = accent;
    add(std::move(row));
}

} // namespace corvanta
