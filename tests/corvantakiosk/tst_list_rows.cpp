/*
 * Checks that ListRows::replace turns one list of rows into another through removals, insertions
 * and data changes, without a model reset, and that keptRows finds the rows shared at both ends.
 * Rows are written as short words: rowsOf parses them, RowsModel holds them and signalsOf writes
 * the model's signals back as text to compare. Rows are matched by key, so a kept row with a new
 * value is reported as changed and not as replaced. QAbstractItemModelTester follows the model
 * during each replacement and fails the test if the announced ranges and the row counts disagree.
 */
#include "corvantakiosk/utils/list_rows.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QSignalSpy>
#include <QTest>

using namespace corvanta;

namespace {

// A row: a key and a value; rows with the same key are the same row.
struct Row
{
    QString key;
    int value = 0;
    // Compares the key and the value, unlike the key test given to ListRows. Comparing whole lists
    // with QCOMPARE relies on it.
    friend bool operator==(const Row &, const Row &) = default;
};

// A small model around a list of rows. Its contents change through set alone, which leaves the
// signals and the edit of m_rows to ListRows.
class RowsModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list has no children, so a valid parent gives 0 rows.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Row &row = m_rows.at(index.row());
        if (role == Qt::DisplayRole)
            return row.key;
        return role == Qt::UserRole ? QVariant(row.value) : QVariant();
    }
    void set(QList<Row> rows, ListRows::Options options = {})
    {
        // m_rows is passed by reference so that ListRows can edit it between the begin and end
        // calls of the model. The lambda says which rows are the same one: b1 and b2 are, b1 and
        // x1 are not.
        ListRows::replace(
            *this, m_rows, std::move(rows),
            [](const Row &a, const Row &b) { return a.key == b.key; }, options);
    }
    const QList<Row> &rows() const { return m_rows; }

private:
    // The begin and end calls for inserting and removing rows are protected in QAbstractItemModel,
    // so ListRows needs friendship to make them on this model.
    friend class corvanta::ListRows;
    QList<Row> m_rows;
};

// "a1 b1 c2" -> rows a=1, b=1, c=2.
QList<Row> rowsOf(const QString &text)
{
    QList<Row> rows;
    // Skipping empty parts makes an empty text give no rows instead of one row with an empty key.
    // A word without a number, such as "a", gets the value 0.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.append(Row {word.left(1), word.mid(1).toInt()});
    return rows;
}

// The row signals as text: "-1:2" removed rows 1 to 2, "+0:0" inserted, "~3:4" changed.
QStringList signalsOf(
    const QSignalSpy &removed, const QSignalSpy &inserted, const QSignalSpy &changed)
{
    // The signals are grouped by kind and not by time, so "+2:2" before "~0:1" does not say which
    // came first.
    QStringList list;
    for (const auto &call : removed)
        list << QStringLiteral("-%1:%2").arg(call.at(1).toInt()).arg(call.at(2).toInt());
    for (const auto &call : inserted)
        list << QStringLiteral("+%1:%2").arg(call.at(1).toInt()).arg(call.at(2).toInt());
    // The row signals carry plain row numbers after the parent, while dataChanged carries the top
    // left and bottom right index.
    for (const auto &call : changed) {
        list << QStringLiteral("~%1:%2")
                    .arg(call.at(0).toModelIndex().row())
                    .arg(call.at(1).toModelIndex().row());
    }
    return list;
}

} // namespace

class TestListRows : public QObject
{
    Q_OBJECT

private slots:
    void keptRowsAreTheCommonEnds_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("tail");
        // The head is counted first and the tail gets what is left. With equal lists the head
        // takes all 3 rows and the tail is 0, and for "a a" against "a a a" the head uses up both
        // old rows.
        QTest::newRow("same") << "a b c"
                              << "a b c" << 3 << 0;
        QTest::newRow("both empty") << ""
                                    << "" << 0 << 0;
        QTest::newRow("from empty") << ""
                                    << "a b" << 0 << 0;
        QTest::newRow("one swapped") << "a b c"
                                     << "a x c" << 1 << 1;
        QTest::newRow("added at the end") << "a b"
                                          << "a b c" << 2 << 0;
        QTest::newRow("added at the start") << "b c"
                                            << "a b c" << 0 << 2;
        QTest::newRow("taken from the middle") << "a b c"
                                               << "a c" << 1 << 1;
        // The tail never reaches back into the head.
        QTest::newRow("repeated keys") << "a a"
                                       << "a a a" << 2 << 0;
    }

    void keptRowsAreTheCommonEnds()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const KeptRows kept = keptRows(rowsOf(before), rowsOf(after),
            [](const Row &a, const Row &b) { return a.key == b.key; });
        // QTEST compares with the named column of the current row. The cast is needed because both
        // sides must have the column's type, int.
        QTEST(int(kept.head), "head");
        QTEST(int(kept.tail), "tail");
    }

    void aReplacementReportsOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("positionRole");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("nothing changes") << "a1 b1 c1"
                                         << "a1 b1 c1" << false << false << none;
        QTest::newRow("first fill") << ""
                                    << "a1 b1" << false << false << QStringList {"+0:1"};
        QTest::newRow("emptied") << "a1 b1"
                                 << "" << false << false << QStringList {"-0:1"};
        QTest::newRow("a value changes in place")
            << "a1 b1 c1"
            << "a1 b2 c1" << false << false << QStringList {"~1:1"};
        // The keys a, b and d are kept, so c is removed at row 2 and x inserted there. The new
        // values of a and b lie side by side and become one signal, "~0:1"; d is reported by
        // itself.
        QTest::newRow("kept rows with new values, one run")
            << "a1 b1 c1 d1"
            << "a2 b2 x1 d2" << false << false << QStringList {"-2:2", "+2:2", "~0:1", "~3:3"};
        QTest::newRow("a key swapped: removed and inserted")
            << "a1 b1 c1"
            << "a1 x1 c1" << false << false << QStringList {"-1:1", "+1:1"};
        QTest::newRow("a key swapped, rewritten in place")
            << "a1 b1 c1"
            << "a1 x1 c1" << false << true << QStringList {"~1:1"};
        // The head is a. One old row, b, faces two new ones, so x is written over it at row 1 and
        // y is inserted at row 2.
        QTest::newRow("in place, then the rest inserted")
            << "a1 b1"
            << "a1 x1 y1" << false << true << QStringList {"+2:2", "~1:1"};
        // Here a and d are kept and two old rows face one new row: x is written over b at row 1,
        // and c at row 2 is removed.
        QTest::newRow("in place, then the rest removed")
            << "a1 b1 c1 d1"
            << "a1 x1 d1" << false << true << QStringList {"-2:2", "~1:1"};
        QTest::newRow("the tail moves: unchanged rows stay quiet")
            << "a1 c1 d1"
            << "a1 b1 c1 d1" << false << false << QStringList {"+1:1"};
        // The rows c and d move from places 1 and 2 to 2 and 3. Their values are the same, but a
        // role that shows the place now reads differently, so both are reported.
        QTest::newRow("the tail moves: rows that show their place change")
            << "a1 c1 d1"
            << "a1 b1 c1 d1" << true << false << QStringList {"+1:1", "~2:3"};
        // One row goes and one comes, so c is still at row 2 and has nothing new to show.
        QTest::newRow("same count: rows that show their place stay quiet")
            << "a1 b1 c1"
            << "a1 x1 c1" << true << false << QStringList {"-1:1", "+1:1"};
    }

    void aReplacementReportsOnlyWhatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, positionRole);
        QFETCH(bool, inPlace);
        QFETCH(QStringList, expected);

        RowsModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ListRows::Options options;
        options.positionRole = positionRole;
        options.replaceMiddleInPlace = inPlace;
        // Filled before the spies are made, so the insertions of this first fill are not recorded.
        model.set(rowsOf(before), options);

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.set(rowsOf(after), options);

        QCOMPARE(signalsOf(removed, inserted, changed), expected);
        // The end state would be right after a reset too, so its absence has to be checked
        // separately.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rows(), rowsOf(after));
    }

    // A model whose rows point into a list of its own switches it between the removal and the
    // insertion, so every row read during the change finds its record.
    void theSourceSwitchesBetweenRemovalAndInsertion()
    {
        RowsModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set(rowsOf("a1 b1 c1"));
        QStringList steps;
        connect(&model, &QAbstractItemModel::rowsRemoved, &model,
            [&] { steps << QStringLiteral("removed"); });
        connect(&model, &QAbstractItemModel::rowsInserted, &model,
            [&] { steps << QStringLiteral("inserted"); });
        ListRows::Options options;
        // Once b is removed, the model holds a1 and c5, which is why 2 rows and the value 5 at row
        // 1 are expected. A failed QCOMPARE in here leaves the lambda alone, but the test is still
        // marked as failed.
        options.switchSource = [&] {
            steps << QStringLiteral("switched");
            // The kept rows already hold their new values.
            QCOMPARE(model.rows().size(), 2);
            QCOMPARE(model.rows().at(1).value, 5);
        };
        model.set(rowsOf("a1 x1 c5"), options);
        QCOMPARE(steps,
            QStringList({QStringLiteral("removed"), QStringLiteral("switched"),
                QStringLiteral("inserted")}));
    }
};

// Item models and signals need no window, so an application without GUI support is enough.
QTEST_GUILESS_MAIN(TestListRows)
#include "tst_list_rows.moc"
