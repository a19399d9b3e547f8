/*
 * Runs short coroutines through withTimeout and blocks on each with waitFor, checking that an
 * operation past its deadline ends in TimeoutError, while a result or an exception that comes in
 * time reaches the caller. Temporary folders and a reset registry and prefs give each case the
 * same start.
 */
#include "core_package/json/json_value.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "support/registry_test.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

using kiosktest::prefs;
using kiosktest::registry;

// The deadline of an asynchronous operation.
class TestWithTimeout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        registry().reset();
        prefs().clear();
    }

    void aDeadlineCutsOffAnOperationThatDoesNotFinish()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        auto never = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return 1;
        };
        QVERIFY_THROWS_EXCEPTION(
            TimeoutError, kiosktest::waitFor(withTimeout(never(), std::chrono::milliseconds(50))));
        // The operation sleeps for an hour and the deadline is 50 ms, so an end within 5000 ms can
        // only come from the deadline. The wide margin keeps a slow machine from failing the case.
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void aDeadlinePassesResultsAndErrorsThrough()
    {
        auto quick = []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("done");
        };
        QCOMPARE(kiosktest::waitFor(withTimeout(quick(), std::chrono::seconds(5))),
            QStringLiteral("done"));
        auto failing = []() -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw std::runtime_error("refused");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            kiosktest::waitFor(withTimeout(failing(), std::chrono::seconds(5))));
        // A QCoro task starts running at once, so this one has its result before withTimeout gets
        // it and nothing is left to wait for.
        auto immediate = []() -> QCoro::Task<int> {
            co_return 7;
        };
        QCOMPARE(kiosktest::waitFor(withTimeout(immediate(), std::chrono::seconds(5))), 7);
    }
};

QTEST_GUILESS_MAIN(TestWithTimeout)
#include "tst_with_timeout.moc"
