#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace corvanta {

// One row of a configuration sheet as its page draws it: a section heading, an option row, a
// line of text or a tile. `key` names the row across rebuilds (a section and an option), so a
// change of a choice rewrites rows in place.
struct SheetRow
{
    QString kind; // "header", "radio", "check", "text", "tiles", "candidate", "summary", "tile"
    QString key;
    QString title;
    QString subtitle;
    QString priceLabel;
    QString ruleText;
    bool selected = false;
    bool enabled = true;
    bool required = false; // a red mark after a heading, an accent border around a group
    bool clearable = false;
    bool accent = false; // text drawn in the accent colour
    int section = 0; // rows of one card share it

    friend bool operator==(const SheetRow &, const SheetRow &) = default;
};

// Builds the rows of a sheet with the tap and the clear action of each; a heading opens a new
// section (the rows of one card).
class SheetRowBuilder
{
public:
    using Action = std::function<void()>;

    void add(SheetRow row, Action tap = {}, Action clear = {});
    // A section heading: a red mark when `required`, a clear control when `clearable`.
    void header(const QString &key, const QString &title, bool required, bool clearable,
        Action clear = {}, const QString &rule = {});
    // An option row of `kind` ("radio", "check", "candidate") with its price label.
    void option(const QString &kind, const QString &key, const QString &title, const QString &label,
        bool selected, Action tap, bool enabled = true);
    // A line of text, in the accent colour when `accent`.
    void text(const QString &key, const QString &title, bool accent = false);

    QList<SheetRow> rows;
    std::vector<Action> taps;
    std::vector<Action> clears;

private:
    int m_section = 0;
};

// The rows of an open sheet. A rebuild rewrites the rows that changed and keep their keys, and
// removes and inserts only the rows between the unchanged start and end of the list.
class SheetRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheets")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        SubtitleRole,
        PriceLabelRole,
        RuleTextRole,
        SelectedRole,
        EnabledRole,
        RequiredRole,
        ClearableRole,
        AccentRole,
        SectionRole,
        RowRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SheetRow> &rows() const { return m_rows; }
    void setRows(QList<SheetRow> rows);
    // The row whose key is `key`; -1 when none.
    int indexOf(const QString &key) const;

private:
    friend class ListRows; // opens and closes the row changes
    QList<SheetRow> m_rows;
};

} // namespace corvanta
