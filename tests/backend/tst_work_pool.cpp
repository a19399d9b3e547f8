#include "platform/async/run_on_pool.h"
#include "platform/async/work_pool.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

// The kiosk's work pool is not Qt's global pool, and like it, its work is over once the
// application object has ended: nothing of the kiosk's runs on into the process's exit.
class TestWorkPool : public QObject
{
    Q_OBJECT

private slots:
    void isNotQtsGlobalPool()
    {
        QVERIFY(&platform::workPool() != QThreadPool::globalInstance());
        QVERIFY(platform::workPool().maxThreadCount() >= 1);
    }

    void workEndsWithTheApplication()
    {
        std::atomic<bool> done {false};
        {
            int argc = 1;
            char name[] = "tst_work_pool";
            char *argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            QSemaphore started;
            auto running = platform::runOnPool([&started, &done] {
                started.release();
                // Long enough to outlast the application object unless it is waited for.
                QThread::msleep(200);
                done = true;
            });
            started.acquire();
        }
        QVERIFY(done);
    }
};

QTEST_APPLESS_MAIN(TestWorkPool)
#include "tst_work_pool.moc"
