/*
 * Exercises SyncService against a DatabaseService in a temporary directory, with fetch hooks that
 * supply the API's replies. A test installs hooks, runs a sync or lets a timer start one, then
 * reads back the saved data, the stamps in the sync_metadata box and the error text. Connectivity
 * is switched through setOnline, and a manual clock that stands still makes recorded times exact.
 * init builds these parts anew for each test or data row, and cleanup takes them down after the
 * test's own sync service is gone.
 */
#include "core_package/json/iso_date_time.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/services/sync_service.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "support/task_wait.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

namespace {

core::Category category(qint64 id, const QString &name)
{
    core::Category c;
    c.id = id;
    c.name = name;
    c.isActive = true;
    return c;
}

core::Product product(qint64 id, const QString &name)
{
    core::Product p;
    p.id = id;
    p.categoryId = 1;
    p.name = name;
    p.basePrice = 120.0;
    p.isAvailable = true;
    return p;
}

// The local store opens its boxes on first use: one no sync has touched yet is opened here.
std::optional<Json> metadata(const QString &key)
{
    // A key that was not written gives an empty result, which is how the tests see that a sync
    // stopped before its stamp.
    auto &store = platform::BoxStore::instance();
    return store.openBox(QStringLiteral("sync_metadata"), platform::BoxValueType::text).get(key);
}

} // namespace

class TestSyncService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QTcpServer> m_reachable; // the probe's loopback endpoint
    // SyncService is built on this object and on the connectivity service, so both must outlive
    // it. Each test keeps its sync in a local variable, which is destroyed before cleanup releases
    // them.
    std::unique_ptr<DatabaseService> m_database;
    std::unique_ptr<NetworkConnectivityService> m_connectivity;
    std::unique_ptr<platform::ManualClock> m_clock;
    std::unique_ptr<platform::ScopedClock> m_clockScope;
    // Not reset between tests, so each database gets a support directory of its own.
    int m_folder = 0;
    int m_categoryCalls = 0;
    int m_productCalls = 0;

    // A failed check in here returns from this helper, not from the calling test, so the test runs
    // on after the failure is recorded.
    void setOnline(bool online)
    {
        kiosktest::waitFor(m_connectivity->_updateConnectionStatus(
            {online ? QStringLiteral("ethernet") : QStringLiteral("none")}));
        QCOMPARE(m_connectivity->isConnected(), online);
    }

    std::unique_ptr<SyncService> makeSync(SyncService::Durations durations = {})
    {
        return std::make_unique<SyncService>(*m_connectivity, *m_database, durations);
    }

    // productFailures is the number of leading product calls that throw, counted over the whole
    // test and not per sync. With 2, calls 1 and 2 fail and call 3 returns three products.
    void installMenuHooks(SyncService &sync, int productFailures = 0)
    {
        sync.fetchCategoriesFromApi = [this]() -> QCoro::Task<QList<core::Category>> {
            ++m_categoryCalls;
            co_return QList<core::Category> {
                category(1, QStringLiteral("Burgers")), category(2, QStringLiteral("Drinks"))};
        };
        sync.fetchProductsFromApi = [this, productFailures]() -> QCoro::Task<QList<core::Product>> {
            ++m_productCalls;
            if (m_productCalls <= productFailures)
                throw std::runtime_error("products unavailable");
            co_return QList<core::Product> {product(10, QStringLiteral("Classic")),
                product(11, QStringLiteral("Double")), product(12, QStringLiteral("Veggie"))};
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("xdg"))));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }

    void init()
    {
        m_categoryCalls = 0;
        m_productCalls = 0;
        m_clock = std::make_unique<platform::ManualClock>(
            QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 120)));
        m_clockScope = std::make_unique<platform::ScopedClock>(m_clock.get());
        m_reachable = std::make_unique<QTcpServer>();
        // Port 0 lets the system pick a free port, so the number is known once listen has
        // succeeded and is read into the endpoint below.
        QVERIFY(m_reachable->listen(QHostAddress::LocalHost, 0));
        NetworkConnectivityService::Probe probe;
        probe.primaryEndpoint = QStringLiteral("127.0.0.1:%1").arg(m_reachable->serverPort());
        probe.secondaryEndpoint = probe.primaryEndpoint;
        probe.lookup = [](QString) -> QCoro::Task<QList<QHostAddress>> {
            co_return {};
        };
        m_connectivity = std::make_unique<NetworkConnectivityService>(probe);
        DatabaseService::resetForTests();
        m_database = std::make_unique<DatabaseService>(DatabaseService::KeyStorage {},
            m_dir.filePath(QStringLiteral("support_%1").arg(++m_folder)));
        kiosktest::waitFor(m_database->initialize());
    }

    void cleanup()
    {
        // The order follows the dependencies: the database goes before the static reset, and the
        // clock scope before the clock whose raw pointer it was given.
        m_database.reset();
        DatabaseService::resetForTests();
        m_connectivity.reset();
        m_reachable.reset();
        m_clockScope.reset();
        m_clock.reset();
    }

    void offlineFullSyncTouchesNothing()
    {
        auto sync = makeSync();
        // One failing product call leaves an error from a sync that did run. The offline call must
        // then return false without changing that error or calling a hook, so the category count
        // stays at 1.
        installMenuHooks(*sync, 1);
        kiosktest::waitFor(sync->syncAll()); // fails on products: leaves an error behind
        const auto error = sync->syncError();
        QVERIFY(error);
        setOnline(false);
        QVERIFY(!kiosktest::waitFor(sync->syncAll()));
        QCOMPARE(m_categoryCalls, 1);
        QCOMPARE(sync->syncError(), error);
        QVERIFY(!sync->lastSyncTime());
        QVERIFY(!metadata(QStringLiteral("last_full_sync")));
        QVERIFY(!sync->isSyncing());
    }

    void secondFullSyncWhileOneRunsIsRefused()
    {
        auto sync = makeSync();
        installMenuHooks(*sync);
        sync->fetchCategoriesFromApi = [this]() -> QCoro::Task<QList<core::Category>> {
            ++m_categoryCalls;
            auto waiting = QCoro::sleepFor(50ms);
            co_await std::move(waiting);
            co_return QList<core::Category> {category(1, QStringLiteral("Burgers"))};
        };
        // The task starts running at the call and is suspended in the category hook's 50 ms sleep
        // when control returns, so isSyncing is already true. The second call is refused with
        // false, and the first still completes.
        auto first = sync->syncAll();
        QVERIFY(sync->isSyncing());
        QVERIFY(!kiosktest::waitFor(sync->syncAll()));
        QVERIFY(kiosktest::waitFor(std::move(first)));
        QCOMPARE(m_categoryCalls, 1);
        QVERIFY(!sync->isSyncing());
        QCOMPARE(kiosktest::waitFor(m_database->getProducts()).size(), 3);
    }

    // A missing hook is skipped, not treated as an error: the sync succeeds, stores no categories
    // and still writes its stamp. The two signals are the flag going up and coming down.
    void fullSyncWithoutHooksStillRecordsItself()
    {
        auto sync = makeSync();
        QSignalSpy syncing(sync.get(), &SyncService::isSyncingChanged);
        QVERIFY(kiosktest::waitFor(sync->syncAll()));
        QCOMPARE(sync->lastSyncTime(), m_clock->now());
        QVERIFY(metadata(QStringLiteral("last_full_sync"))
            == Json(core::json::isoText(m_clock->now()).toStdString()));
        QVERIFY(kiosktest::waitFor(m_database->getCategories()).isEmpty());
        QVERIFY(!sync->syncError());
        QCOMPARE(syncing.count(), 2);
    }

    // Categories are saved with their own stamp before the product failure, which does not undo
    // them. The full-sync time and stamp belong to a completed sync, so here they stay empty.
    void failingProductsFailTheSyncAfterTheCategoriesAreSaved()
    {
        auto sync = makeSync();
        installMenuHooks(*sync, 1);
        QVERIFY(!kiosktest::waitFor(sync->syncAll()));
        QCOMPARE(sync->syncError(), QStringLiteral("Sync failed: products unavailable"));
        QCOMPARE(kiosktest::waitFor(m_database->getCategories()).size(), 2);
        QVERIFY(kiosktest::waitFor(m_database->getProducts()).isEmpty());
        QVERIFY(!sync->lastSyncTime());
        QVERIFY(metadata(QStringLiteral("categories_last_sync")));
        QVERIFY(!metadata(QStringLiteral("last_full_sync")));
        QVERIFY(!sync->isSyncing());

        // The next sync starts without the old error and succeeds.
        QVERIFY(kiosktest::waitFor(sync->syncAll()));
        QVERIFY(!sync->syncError());
        QCOMPARE(kiosktest::waitFor(m_database->getProducts()).size(), 3);
    }

    // The branch id must be a number: the special groups reply may give it as the text "6", but
    // the text "5" is refused here. Missing, null and non-map settings are dropped too. A null
    // reply text makes the hook return nothing.
    void branchSettingsAreStoredOnlyWhenWellFormed_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("stored");
        QTest::newRow("settings") << R"({"branch_id": 5, "pos_settings": {"tax": 1}})" << true;
        QTest::newRow("no settings") << R"({"branch_id": 5})" << false;
        QTest::newRow("null settings") << R"({"branch_id": 5, "pos_settings": null})" << false;
        QTest::newRow("text branch")
            << R"({"branch_id": "5", "pos_settings": {"tax": 1}})" << false;
        QTest::newRow("settings not a map") << R"({"branch_id": 5, "pos_settings": [1]})" << false;
        QTest::newRow("none") << QString() << false;
    }

    void branchSettingsAreStoredOnlyWhenWellFormed()
    {
        QFETCH(QString, reply);
        QFETCH(bool, stored);
        auto sync = makeSync();
        sync->fetchBranchSettingsFromApi = [reply]() -> QCoro::Task<std::optional<Json>> {
            if (reply.isNull())
                co_return std::nullopt;
            co_return core::json::parse(reply);
        };
        kiosktest::waitFor(sync->syncBranchSettings());
        const auto settings = kiosktest::waitFor(m_database->getBranchSettings(5));
        QCOMPARE(settings.has_value(), stored);
        if (stored)
            QVERIFY(*settings == core::json::parse(QStringLiteral(R"({"tax": 1})")));
    }

    void branchSettingsErrorsNeverFailASync()
    {
        auto sync = makeSync();
        sync->fetchBranchSettingsFromApi = []() -> QCoro::Task<std::optional<Json>> {
            throw std::runtime_error("branch lookup failed");
            // This line is not reached, but its co_return makes the lambda a coroutine, so the
            // exception is kept in the task and raised when that is awaited. Without it the lambda
            // would be a plain function that throws at the call.
            co_return std::nullopt;
        };
        sync->fetchSpecialGroupsFromApi = []() -> QCoro::Task<std::optional<Json>> {
            throw std::runtime_error("special-groups HTTP 500");
            co_return std::nullopt;
        };
        QVERIFY(kiosktest::waitFor(sync->syncAll()));
        QVERIFY(!sync->syncError());
    }

    void specialGroupsReplyDecidesWhatIsStored()
    {
        auto sync = makeSync();
        QString reply = QStringLiteral(R"({"data": [], "branch_id": 5})");
        // The hook holds reply by reference, so assigning a new text below changes what the next
        // sync receives.
        sync->fetchSpecialGroupsFromApi = [&reply]() -> QCoro::Task<std::optional<Json>> {
            co_return core::json::parse(reply);
        };
        kiosktest::waitFor(sync->syncSpecialGroups());
        const auto saved = kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(5));
        QVERIFY(saved);
        QCOMPARE(saved->branchId, 5);
        QCOMPARE(saved->fetchedAt, core::json::DateTimeValue(m_clock->now()));

        // A list but no usable branch: the stored snapshot stays.
        for (const char *noBranch : {R"({"data": []})", R"({"data": [], "branch_id": "five"})"}) {
            reply = QString::fromLatin1(noBranch);
            kiosktest::waitFor(sync->syncSpecialGroups());
            QVERIFY(kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(5)));
        }
        // A branch given as text or as a decimal counts.
        reply = QStringLiteral(R"({"data": [], "branch_id": "6"})");
        kiosktest::waitFor(sync->syncSpecialGroups());
        QVERIFY(kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(6)));

        // Offline: nothing is asked.
        setOnline(false);
        // This reply would clear the snapshot if the hook ran, so the survival of branch 6 shows
        // that it did not. Once online the same reply does clear it, though it names no branch.
        reply = QStringLiteral(R"({"data": "none"})");
        kiosktest::waitFor(sync->syncSpecialGroups());
        QVERIFY(kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(6)));
        setOnline(true);

        // "data" that is not a list clears what is stored.
        kiosktest::waitFor(sync->syncSpecialGroups());
        QVERIFY(!kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(6)));
    }

    void prefetchRetriesAtGrowingIntervals()
    {
        auto sync = makeSync(SyncService::Durations {.retryStep = 40ms});
        // Product calls 1 and 2 throw, so the first two attempts fail and the third, the last one
        // allowed, succeeds.
        installMenuHooks(*sync, 2);
        QStringList lines;
        QList<qint64> attemptsAt;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result
            = kiosktest::waitFor(sync->prefetchMenuDataWithRetry([&](const QString &line) {
                  lines << line;
                  // These two prefixes mark the start of an attempt, so attemptsAt gets one time
                  // per attempt and not one per status line.
                  if (line.startsWith(QLatin1String("Loading"))
                      || line.startsWith(QLatin1String("Retrying")))
                      attemptsAt << elapsed.elapsed();
              }));
        QVERIFY2(result.success, qPrintable(result.toString()));
        QCOMPARE(result.categories, 2);
        QCOMPARE(result.products, 3);
        QCOMPARE(result.offers, 0);
        QVERIFY(!result.error);
        // Each retry fetches the categories again as well as the products. Saving is reported
        // once, after both fetches have succeeded, whereas syncAll saves categories even when the
        // products then fail.
        QCOMPARE(lines,
            (QStringList {"Loading menu items...", "Fetching categories...", "Fetching products...",
                "Retrying menu load (2/3)...", "Fetching categories...", "Fetching products...",
                "Retrying menu load (3/3)...", "Fetching categories...", "Fetching products...",
                "Saving menu data..."}));
        // 2 and then 4 steps apart (timers may fire a little early).
        QCOMPARE(attemptsAt.size(), 3);
        QVERIFY2(attemptsAt[1] - attemptsAt[0] >= 36, qPrintable(QString::number(attemptsAt[1])));
        QVERIFY2(attemptsAt[2] - attemptsAt[1] >= 72, qPrintable(QString::number(attemptsAt[2])));
        QCOMPARE(kiosktest::waitFor(m_database->getProducts()).size(), 3);
        QVERIFY(metadata(QStringLiteral("last_prefetch"))
            == Json(core::json::isoText(m_clock->now()).toStdString()));
        QVERIFY(metadata(QStringLiteral("products_last_sync")));
        QVERIFY(!sync->isSyncing());
    }

    void prefetchGivesUpAfterThreeAttempts()
    {
        auto sync = makeSync(SyncService::Durations {.retryStep = 5ms});
        // Five failures exceed the three attempts, so the hook is called three times and its error
        // text ends up in the result. The empty callback shows that a status receiver is optional.
        installMenuHooks(*sync, 5);
        const auto result = kiosktest::waitFor(sync->prefetchMenuDataWithRetry({}));
        QVERIFY(!result.success);
        QCOMPARE(result.products, 0);
        QCOMPARE(result.error, QStringLiteral("All 3 retry attempts failed: products unavailable"));
        QCOMPARE(m_productCalls, 3);
        QVERIFY(kiosktest::waitFor(m_database->getProducts()).isEmpty());
        QVERIFY(result.toString().contains(QLatin1String("success: false")));
    }

    void prefetchWithoutHooksFailsAtOnce()
    {
        auto sync = makeSync();
        // With a category hook but no product hook the prefetch fails before its first attempt:
        // the result carries an error and no status line is sent.
        sync->fetchCategoriesFromApi = []() -> QCoro::Task<QList<core::Category>> {
            co_return {};
        };
        int statusCalls = 0;
        const auto result = kiosktest::waitFor(
            sync->prefetchMenuDataWithRetry([&](const QString &) { ++statusCalls; }));
        QVERIFY(!result.success);
        QVERIFY(result.error);
        QCOMPARE(statusCalls, 0);
    }

    // Time scaled down: one second of the kiosk is 20 ms here.
    void reconnectionSyncWaitsForAStableConnection()
    {
        // The delay starts anew with each reconnection. Online at 0 ms, offline at 200 and online
        // again at 400, the sync falls due at about 1300. The check at about 1000 is past the
        // first deadline of 900, so a delay that was not restarted would already have raised the
        // count.
        auto sync = makeSync(SyncService::Durations {.reconnection = 900ms});
        installMenuHooks(*sync);
        // Offline comes first so that setOnline(true) after onInit is a real change of state.
        setOnline(false);
        sync->onInit();
        setOnline(true);
        QTest::qWait(200);
        setOnline(false);
        QTest::qWait(200);
        setOnline(true);
        QTest::qWait(600);
        QCOMPARE(m_categoryCalls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_categoryCalls, 1, 2000);
        QTRY_VERIFY(!sync->isSyncing());
        // Waits on after the sync to show that the interrupted reconnection leads to one sync and
        // not two.
        QTest::qWait(300);
        QCOMPARE(m_categoryCalls, 1);
        QVERIFY(sync->lastSyncTime());
        sync->onClose();
    }

    void connectionLostBeforeTheDelaySyncsNothing()
    {
        auto sync = makeSync(SyncService::Durations {.reconnection = 300ms});
        installMenuHooks(*sync);
        setOnline(false);
        sync->onInit();
        setOnline(true);
        // The connection drops at 200 ms, before the 300 ms delay ends. The test then polls until
        // nothing is pending, and the extra 50 ms would let a wrongly started sync reach its hook.
        QTest::qWait(200);
        setOnline(false);
        QTRY_VERIFY(!sync->reconnectionPending());
        QTest::qWait(50);
        QCOMPARE(m_categoryCalls, 0);
        sync->onClose();
    }

    void fullSyncTimerRunsOnlyOnline()
    {
        auto sync = makeSync(SyncService::Durations {.fullSync = 30ms});
        installMenuHooks(*sync);
        setOnline(false);
        sync->onInit();
        // Four 30 ms periods pass offline without a fetch, so the timer alone does not start one.
        QTest::qWait(120);
        QCOMPARE(m_categoryCalls, 0);
        setOnline(true);
        QTRY_VERIFY(m_categoryCalls >= 1);
        sync->onClose();
        // A sync begun before onClose may still be running. The count is read after it ends, so a
        // later rise would mean that the timer had started another.
        QTRY_VERIFY(!sync->isSyncing());
        const int calls = m_categoryCalls;
        QTest::qWait(120);
        QCOMPARE(m_categoryCalls, calls);
    }
};

// Runs the tests under a QCoreApplication, so timers and coroutines have an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
