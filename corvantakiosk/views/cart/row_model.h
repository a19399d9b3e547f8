#pragma once

#include "corvantakiosk/views/cart/keyed_list_model.h"

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace corvanta {

// A list of rows with named roles, each row a value per role in the order of the names; the
// first value is the row's key. Screens show the rows a controller worked out; a new list is
// reported as row signals (see KeyedListModel).
class RowModel : public KeyedListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit RowModel(QList<QByteArray> roles, QObject *parent = nullptr)
        : KeyedListModel(parent)
        , m_roles(std::move(roles))
    { }

    int count() const { return int(m_rows.size()); }
    const QList<QVariantList> &rows() const { return m_rows; }
    // The value of a role in a row; invalid out of range.
    QVariant value(int row, const QByteArray &role) const
    {
        const qsizetype column = m_roles.indexOf(role);
        if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
            return {};
        return m_rows[row][column];
    }

    void setRows(QList<QVariantList> rows)
    {
        const int before = count();
        replaceRows(m_rows, std::move(rows),
            [](const QVariantList &row) { return row.isEmpty() ? QVariant() : row.first(); });
        if (count() != before)
            emit countChanged();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : count();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int column = role - Qt::UserRole - 1;
        const QVariantList &row = m_rows[index.row()];
        return column >= 0 && column < row.size() ? row[column] : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, m_roles[i]);
        return names;
    }

signals:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<QVariantList> m_rows;
};

} // namespace corvanta
