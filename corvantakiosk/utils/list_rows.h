#pragma once

#include <QList>
#include <QModelIndex>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace corvanta {

// The rows that stay where they are when a list model's rows are replaced: the common
// beginning (`head` rows) and the common end (`tail` rows) of the old and the new list, where
// `sameKey(oldRow, newRow)` says a row is still the same row.
struct KeptRows
{
    qsizetype head = 0;
    qsizetype tail = 0;
    friend bool operator==(const KeptRows &, const KeptRows &) = default;
};

template<class Old, class New, class SameKey>
KeptRows keptRows(const QList<Old> &before, const QList<New> &after, SameKey sameKey)
{
    const qsizetype oldSize = before.size();
    const qsizetype newSize = after.size();
    KeptRows kept;
    while (kept.head < oldSize && kept.head < newSize
        && sameKey(before.at(kept.head), after.at(kept.head)))
        ++kept.head;
    while (kept.tail < oldSize - kept.head && kept.tail < newSize - kept.head
        && sameKey(before.at(oldSize - 1 - kept.tail), after.at(newSize - 1 - kept.tail)))
        ++kept.tail;
    return kept;
}

// Replaces the rows of a list model and reports only what changed, so a view keeps its
// delegates (and its place) for every row that stays: the rows at the beginning and the end
// whose keys match are rewritten in place and reported changed when their values differ; the
// rows between are removed and inserted. No model reset.
//
// The model declares `friend class ListRows;`, which lets the helper open and close the row
// changes on it.
class ListRows
{
public:
    struct Options
    {
        // The rows show their own position (a row-number role): when the count changes, every
        // kept row after the change is reported changed.
        bool positionRole = false;
        // As many rows of the middle as both lists have there are rewritten in place (reported
        // changed) instead of removed and inserted; for lists whose rows are their own keys.
        bool replaceMiddleInPlace = false;
        // Called after the removal and before the insertion, once the kept rows hold their new
        // values: a model whose rows point into a list of its own switches that list here.
        std::function<void()> switchSource;
    };

    // `sameKey(oldRow, newRow)` says a row stays; `equal(oldRow, newRow)` says a kept row needs
    // no change report.
    template<class Model, class T, class SameKey, class Equal>
    static void replace(Model &model, QList<T> &rows, QList<T> next, SameKey sameKey, Equal equal,
        const Options &options = {})
    {
        const qsizetype oldSize = rows.size();
        const qsizetype newSize = next.size();
        KeptRows kept = keptRows(rows, next, sameKey);
        const qsizetype head = kept.head;
        const qsizetype tail = kept.tail;
        qsizetype replaced = 0;
        if (options.replaceMiddleInPlace)
            replaced = std::min(oldSize - head - tail, newSize - head - tail);

        // Which rows that stay (the head, the middle rewritten in place, the tail) change,
        // decided on the old values.
        const qsizetype stay = head + replaced;
        std::vector<bool> changed(size_t(stay + tail), false);
        for (qsizetype i = 0; i < head; ++i)
            changed[size_t(i)] = !equal(rows.at(i), next.at(i));
        for (qsizetype i = head; i < stay; ++i)
            changed[size_t(i)] = true;
        for (qsizetype i = 0; i < tail; ++i) {
            changed[size_t(stay + i)] = (options.positionRole && oldSize != newSize)
                || !equal(rows.at(oldSize - tail + i), next.at(newSize - tail + i));
        }

        const qsizetype removed = oldSize - stay - tail;
        if (removed > 0) {
            model.beginRemoveRows({}, int(stay), int(stay + removed - 1));
            rows.remove(stay, removed);
            model.endRemoveRows();
        }
        for (qsizetype i = 0; i < stay; ++i)
            rows[i] = std::move(next[i]);
        for (qsizetype i = 0; i < tail; ++i)
            rows[stay + i] = std::move(next[newSize - tail + i]);
        if (options.switchSource)
            options.switchSource();
        const qsizetype inserted = newSize - stay - tail;
        if (inserted > 0) {
            model.beginInsertRows({}, int(stay), int(stay + inserted - 1));
            rows.insert(stay, inserted, T {});
            for (qsizetype i = stay; i < stay + inserted; ++i)
                rows[i] = std::move(next[i]);
            model.endInsertRows();
        }

        // One report per run of changed rows, in their new places.
        const auto reportRuns = [&](qsizetype from, qsizetype to, qsizetype shift) {
            for (qsizetype i = from; i < to;) {
                if (!changed[size_t(i)]) {
                    ++i;
                    continue;
                }
                qsizetype last = i;
                while (last + 1 < to && changed[size_t(last + 1)])
                    ++last;
                emit model.dataChanged(model.index(int(i + shift)), model.index(int(last + shift)));
                i = last + 1;
            }
        };
        reportRuns(0, stay, 0);
        reportRuns(stay, stay + tail, newSize - tail - stay);
    }

    template<class Model, class T, class SameKey>
    static void replace(
        Model &model, QList<T> &rows, QList<T> next, SameKey sameKey, const Options &options = {})
    {
        replace(
            model, rows, std::move(next), sameKey, [](const T &a, const T &b) { return a == b; },
            options);
    }
};

} // namespace corvanta
