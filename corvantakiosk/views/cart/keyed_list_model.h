#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>

namespace corvanta {

// A list model whose rows are values with a key. A new list is reported as row signals: the
// rows kept at both ends (same key) stay, those between are removed and inserted, and rows kept
// whose values changed are reported as changed; so a view keeps the delegates of the rows that
// stay.
class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    template<class Row, class KeyOf>
    void replaceRows(QList<Row> &rows, QList<Row> next, KeyOf keyOf)
    {
        const qsizetype oldCount = rows.size();
        const qsizetype newCount = next.size();
        qsizetype head = 0;
        while (head < oldCount && head < newCount && keyOf(rows[head]) == keyOf(next[head]))
            ++head;
        qsizetype tail = 0;
        while (tail < oldCount - head && tail < newCount - head
            && keyOf(rows[oldCount - 1 - tail]) == keyOf(next[newCount - 1 - tail]))
            ++tail;

        // The rows kept: report those whose values changed.
        QList<int> changed;
        for (qsizetype i = 0; i < head; ++i) {
            if (!(rows[i] == next[i]))
                changed << int(i);
        }
        for (qsizetype i = 0; i < tail; ++i) {
            if (!(rows[oldCount - 1 - i] == next[newCount - 1 - i]))
                changed << int(newCount - 1 - i);
        }

        const qsizetype removed = oldCount - head - tail;
        const qsizetype inserted = newCount - head - tail;
        if (removed > 0) {
            beginRemoveRows({}, int(head), int(head + removed - 1));
            rows.remove(head, removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, int(head), int(head + inserted - 1));
            for (qsizetype i = 0; i < inserted; ++i)
                rows.insert(head + i, next[head + i]);
            endInsertRows();
        }
        rows = std::move(next);
        std::sort(changed.begin(), changed.end());
        for (int row : changed)
            emit dataChanged(index(row), index(row));
    }
};

} // namespace corvanta
