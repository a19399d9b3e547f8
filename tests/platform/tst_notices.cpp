/*
 * Checks the queue of short notices and the set of open dialogs without a view. Notices follow one
 * another: the next is shown when the current one is finished, by a call or by its own timer.
 * Dialogs can be open together, each known by an id, and opening one gives a task that completes
 * with the value it is closed with. Timers and waiting tasks need the event loop to run.
 */
#include "platform/navigation/notices.h"
#include "support/task_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using platform::Notices;

class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void noticesShowOneAtATimeInOrder()
    {
        Notices notices;
        QSignalSpy changed(&notices, &Notices::noticeChanged);
        notices.showNotice("Offline Mode", "Could not fetch latest menu data. Using cached data.");
        notices.showNotice("Second", "b", Notices::Position::Bottom, 1000);
        QVERIFY(notices.noticeVisible());
        QCOMPARE(notices.noticeTitle(), QString("Offline Mode"));
        QVERIFY(notices.noticeAtTop());
        QCOMPARE(notices.noticeDurationMs(), 3000);
        // Counts only what waits behind the notice on show, not that notice itself.
        QCOMPARE(notices.pendingNotices(), 1);
        notices.noticeFinished();
        QCOMPARE(notices.noticeTitle(), QString("Second"));
        QVERIFY(!notices.noticeAtTop());
        notices.noticeFinished();
        QVERIFY(!notices.noticeVisible());
        // Three changes: the first notice appears, the second takes its place, the second goes.
        // Queuing the second behind the first signals nothing.
        QCOMPARE(changed.count(), 3);
    }

    void noticeGoesAwayWhenItsTimeIsUp()
    {
        Notices notices;
        notices.showNotice("A", "a", Notices::Position::Top, 20);
        // B stays for 400 ms so that the polling check below can see its title before it goes too.
        notices.showNotice("B", "b", Notices::Position::Top, 400);
        QTRY_COMPARE_WITH_TIMEOUT(notices.noticeTitle(), QString("B"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!notices.noticeVisible(), 2000);
    }

    void dialogCompletesWithTheValueItClosesWith()
    {
        Notices notices;
        QSignalSpy requested(&notices, &Notices::dialogRequested);
        // Fires once waitFor runs the loop, when the dialog is already open; closeTop then lets
        // the wait end.
        QTimer::singleShot(0, &notices, [&notices] {
            QCOMPARE(notices.openDialogs(), 1);
            notices.closeTop(QString("1234"));
        });
        const QVariant result = kiosktest::waitFor(
            notices.showDialog(QUrl("qrc:/Pin.qml"), {{"title", "PIN"}}, false, Qt::black));
        QCOMPARE(result, QVariant("1234"));
        QCOMPARE(requested.count(), 1);
        // Argument 3 carries the false given above, 4 the barrier colour, and 5 tells a bottom
        // sheet from a plain dialog.
        QCOMPARE(requested.at(0).at(3).toBool(), false);
        QCOMPARE(requested.at(0).at(4).value<QColor>(), QColor(Qt::black));
        QCOMPARE(requested.at(0).at(5).toBool(), false);
        QCOMPARE(notices.openDialogs(), 0);
    }

    void dismissedSheetHasNoValue()
    {
        Notices notices;
        QSignalSpy requested(&notices, &Notices::dialogRequested);
        // Closed without a value, so the opener gets an invalid QVariant and can tell this from an
        // answer.
        QTimer::singleShot(
            0, &notices, [&notices] { notices.closeDialog(notices.openDialogIds().first()); });
        const QVariant result
            = kiosktest::waitFor(notices.showBottomSheet(QUrl("qrc:/Details.qml")));
        QVERIFY(!result.isValid());
        QVERIFY(requested.at(0).at(5).toBool());
    }

    void closingOneDialogLeavesTheOther()
    {
        Notices notices;
        auto first = notices.showDialog(QUrl("qrc:/A.qml"));
        auto second = notices.showDialog(QUrl("qrc:/B.qml"));
        const QList<int> ids = notices.openDialogIds();
        QCOMPARE(ids.size(), 2);
        // Ids are listed in opening order, so index 1 is B. The value is kept until its task is
        // waited on.
        notices.closeDialog(ids.at(1), 2);
        QCOMPARE(kiosktest::waitFor(std::move(second)), QVariant(2));
        QCOMPARE(notices.openDialogs(), 1);
        notices.closeDialog(12345, 9); // unknown id: nothing happens
        notices.closeTop(1);
        QCOMPARE(kiosktest::waitFor(std::move(first)), QVariant(1));
    }

    // Two dialogs closed one after the other before the loop runs: each opener goes on once,
    // with its own value.
    void dialogsClosedTogetherEachCompleteOnce()
    {
        Notices notices;
        int done = 0;
        QVariant firstValue;
        QVariant secondValue;
        // The task is taken by value and so lives in the coroutine's own frame. The lambda, the
        // counter and the targets are only referred to and must outlast both coroutines.
        auto opener = [&done](QCoro::Task<QVariant> shown, QVariant &into) -> QCoro::Task<> {
            into = co_await std::move(shown);
            ++done;
        };
        auto first = opener(notices.showDialog(QUrl("qrc:/A.qml")), firstValue);
        auto second = opener(notices.showDialog(QUrl("qrc:/B.qml")), secondValue);
        // The top is closed first, so 2 goes to B and 1 to A.
        notices.closeTop(2);
        notices.closeTop(1);
        QTRY_COMPARE(done, 2);
        QCOMPARE(firstValue, QVariant(1));
        QCOMPARE(secondValue, QVariant(2));
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
