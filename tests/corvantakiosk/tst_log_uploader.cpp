/*
 * Runs the log upload service against an HTTP server on loopback and checks when a request goes
 * out and what it carries. Before each test a new server is started and the service is reset and
 * given providers that read the fixture's fields, so a test changes what the service sees by
 * assigning a field and then calling upload(). Time comes from a manual clock and connectivity
 * from a scripted channel handler, so spacing and network state are set exactly rather than waited
 * for. Results are judged by the service's return value together with the number of requests the
 * server recorded.
 */
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "platform/channels/method_channel.h"
#include "platform/clock/clock.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using corvanta::AppLogger;
using corvanta::LogUploaderService;
using kiosktest::LoopbackHttpServer;
using kiosktest::ScriptedReply;
using namespace std::chrono_literals;

namespace {

const std::string kUploadPath = "/api/device-logs/upload";

// Keeps the parts in body order and does not drop repeats, so comparing the list with an expected
// one checks order, missing parts and extra parts at once.
QStringList partNames(const kiosktest::RecordedRequest &request)
{
    QStringList names;
    for (const auto &part : kiosktest::parseMultipart(request))
        names << QString::fromStdString(part.name);
    return names;
}

} // namespace

class TestLogUploader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // This clock moves when a test advances it and is not wound back between tests. A test must
    // therefore measure from its own first upload, and init() relies on the service's reset to
    // forget the earlier start time.
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(10, 0))};
    qint64 m_tenant = 5;
    qint64 m_branch = 7;
    QString m_device = QStringLiteral("12");
    // What the connectivity handler answers; it is a QVariant so that a test can also answer with
    // something that is not a list.
    QVariant m_connectivity;
    bool m_connectivityFails = false;

    // The base address is copied into its lambda, so this must run after m_server has been
    // replaced. The ids are read through this when the service asks, so a test may change them
    // after the providers are set.
    void setProviders()
    {
        const QString base = m_server->baseUrl() + QStringLiteral("/api");
        LogUploaderService::baseUrlProvider = [base]() -> QCoro::Task<QString> {
            co_return QString(base);
        };
        LogUploaderService::tenantIdProvider = [this]() -> QCoro::Task<qint64> {
            co_return qint64(m_tenant);
        };
        LogUploaderService::branchIdProvider = [this]() -> QCoro::Task<qint64> {
            co_return qint64(m_branch);
        };
        LogUploaderService::deviceIdProvider = [this]() -> QCoro::Task<QString> {
            co_return QString(m_device);
        };
        LogUploaderService::appType = QStringLiteral("kiosk");
    }

    // Blocks until the upload task has finished and passes on its result. True means that a
    // request was sent, not that the server accepted it: a 500 reply and a cut-off request also
    // give true.
    bool upload() { return kiosktest::waitFor(LogUploaderService::_upload()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The folders are redirected before the logger is initialised, so that its log file is
        // made under the temporary directory. One line is then logged to give the upload some
        // content.
        useTemporaryAppFolders(m_dir);
        AppLogger::initialize(QStringLiteral("test"));
        AppLogger::log(QStringLiteral("something worth sending"));
        QVERIFY(AppLogger::logFilePath().has_value());
        platform::Clock::install(&m_clock);
        platform::Messenger::current().setHandler(QStringLiteral("connectivity"),
            [this](platform::MethodCall call) -> QCoro::Task<QVariant> {
                // A question other than "check" fails as well, so the service cannot pass these
                // tests by asking the channel something else.
                if (m_connectivityFails || call.method != QLatin1String("check"))
                    throw platform::PlatformException(
                        QStringLiteral("ERROR"), QStringLiteral("no monitor"));
                co_return QVariant(m_connectivity);
            });
    }

    void cleanupTestCase()
    {
        // The handler captures this and the installed clock is a member, so both are taken out
        // before the test object is destroyed.
        platform::Messenger::current().setHandler(QStringLiteral("connectivity"), {});
        platform::Clock::install(nullptr);
    }

    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_server->setReply("POST", kUploadPath, ScriptedReply {});
        // The reset also drops the providers, which is why setProviders() has to come after it.
        LogUploaderService::reset();
        setProviders();
        m_tenant = 5;
        m_branch = 7;
        m_device = QStringLiteral("12");
        m_connectivity = QStringList {QStringLiteral("wifi")};
        m_connectivityFails = false;
    }

    void cleanup() { m_server.reset(); }

    void sendsTheFieldsInOrderAndTheFile()
    {
        QVERIFY(upload());
        const auto requests = m_server->requestsTo(kUploadPath);
        QCOMPARE(requests.size(), std::size_t(1));
        const auto &request = requests.front();
        QCOMPARE(request.method, std::string("POST"));
        const auto parts = kiosktest::parseMultipart(request);
        // The names are compared before the parts are indexed: a mismatch ends the test here, so
        // parts[0] to parts[4] exist below.
        QCOMPARE(partNames(request),
            (QStringList {"tenant_id", "branch_id", "device_id", "app_type", "log"}));
        QCOMPARE(parts[0].body, std::string("5"));
        QCOMPARE(parts[1].body, std::string("7"));
        QCOMPARE(parts[2].body, std::string("12"));
        QCOMPARE(parts[3].body, std::string("kiosk"));
        const QString path = *AppLogger::logFilePath();
        QCOMPARE(
            QString::fromStdString(parts[4].filename.value_or("")), QFileInfo(path).fileName());
        QCOMPARE(parts[4].contentType.value_or(""), std::string("application/octet-stream"));
        // The file is read again after the upload, so nothing may write to the log between the two
        // reads or the bytes would differ.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QByteArray::fromStdString(parts[4].body), file.readAll());
        // The upload carries no headers of the REST client.
        QVERIFY(!request.header("x-api-key").has_value());
        QVERIFY(!request.header("Authorization").has_value());
        QVERIFY(!request.header("X-Tenant").has_value());
        QVERIFY(!LogUploaderService::isUploadInProgress());
    }

    // The device id is text, so "0" counts as present, while the number 0 for tenant or branch
    // counts as missing.
    void aDeviceIdOfZeroIsSent()
    {
        m_device = QStringLiteral("0");
        QVERIFY(upload());
        QCOMPARE(m_server->requestCount(), std::size_t(1));
    }

    // The rows sit on both sides of the limit: 59,999 ms after the first start is still refused,
    // and exactly 60,000 ms is enough.
    void keepsSixtySecondsBetweenUploads_data()
    {
        QTest::addColumn<qint64>("msLater");
        QTest::addColumn<bool>("sendsAgain");
        QTest::newRow("30 s later") << qint64(30'000) << false;
        QTest::newRow("59.999 s later") << qint64(59'999) << false;
        QTest::newRow("60 s later") << qint64(60'000) << true;
    }

    void keepsSixtySecondsBetweenUploads()
    {
        QFETCH(qint64, msLater);
        QFETCH(bool, sendsAgain);
        QVERIFY(upload());
        m_clock.advance(std::chrono::milliseconds(msLater));
        QCOMPARE(upload(), sendsAgain);
        // The count includes the first upload, so a refused second call leaves it at 1.
        QCOMPARE(m_server->requestCount(), std::size_t(sendsAgain ? 2 : 1));
    }

    void withoutTenantBranchOrDeviceNothingIsSent_data()
    {
        QTest::addColumn<qint64>("tenant");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<QString>("device");
        QTest::newRow("tenant 0") << qint64(0) << qint64(7) << QStringLiteral("12");
        QTest::newRow("branch 0") << qint64(5) << qint64(0) << QStringLiteral("12");
        QTest::newRow("no device") << qint64(5) << qint64(7) << QString();
    }

    void withoutTenantBranchOrDeviceNothingIsSent()
    {
        QFETCH(qint64, tenant);
        QFETCH(qint64, branch);
        QFETCH(QString, device);
        m_tenant = tenant;
        m_branch = branch;
        m_device = device;
        QVERIFY(!upload());
        QCOMPARE(m_server->requestCount(), std::size_t(0));
        // The spacing has not started: once the store record is known, it goes at once.
        QVERIFY(!LogUploaderService::lastUploadStart().has_value());
        // The clock has not moved since the refused call, so this upload succeeds only if that
        // call left no start time behind.
        m_tenant = 5;
        m_branch = 7;
        m_device = QStringLiteral("12");
        QVERIFY(upload());
        QCOMPARE(m_server->requestCount(), std::size_t(1));
    }

    void followsTheConnectivityMonitor_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("sends");
        QTest::newRow("wifi") << QVariant(QStringList {"wifi"}) << false << true;
        // A "none" entry does not block the upload as long as another kind of connection is listed
        // with it.
        QTest::newRow("none and ethernet")
            << QVariant(QStringList {"none", "ethernet"}) << false << true;
        QTest::newRow("none") << QVariant(QStringList {"none"}) << false << false;
        QTest::newRow("empty list") << QVariant(QStringList {}) << false << false;
        // An answer of an unexpected type lets the upload go ahead, whereas a failed question in
        // the next row stops it.
        QTest::newRow("not a list") << QVariant(QStringLiteral("wifi")) << false << true;
        QTest::newRow("question fails") << QVariant() << true << false;
    }

    void followsTheConnectivityMonitor()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, fails);
        QFETCH(bool, sends);
        m_connectivity = answer;
        // When this is set the handler throws before it reads the answer, so the empty answer in
        // that row plays no part.
        m_connectivityFails = fails;
        QCOMPARE(upload(), sends);
        QCOMPARE(m_server->requestCount(), std::size_t(sends ? 1 : 0));
        QVERIFY(!LogUploaderService::isUploadInProgress());
    }

    void withoutProvidersNothingHappens()
    {
        // Undoes the provider setup that init() has just made.
        LogUploaderService::reset();
        QVERIFY(!upload());
        QCOMPARE(m_server->requestCount(), std::size_t(0));
    }

    void aServerErrorCountsAsAnUploadStart()
    {
        ScriptedReply serverError;
        serverError.status = 500;
        serverError.body = R"({"message":"down"})";
        m_server->setReply("POST", kUploadPath, serverError);
        QVERIFY(upload());
        QVERIFY(!LogUploaderService::isUploadInProgress());
        QVERIFY(LogUploaderService::lastUploadStart().has_value());
        // The start time is taken from the installed clock, which has not moved, so the two are
        // exactly equal.
        QCOMPARE(*LogUploaderService::lastUploadStart(), m_clock.now());
        // Ten seconds is well inside the sixty-second spacing, so the failed attempt is not
        // repeated early.
        m_clock.advance(10s);
        QVERIFY(!upload());
        QCOMPARE(m_server->requestCount(), std::size_t(1));
    }

    void aHangingServerIsCutOffAtTheDeadline()
    {
        LogUploaderService::setDurations({60'000ms, 300ms});
        ScriptedReply hang;
        hang.hang = true;
        m_server->setReply("POST", kUploadPath, hang);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(upload());
        // The deadline runs in real time, not on the manual clock. The lower bound leaves 50 ms of
        // slack under the 300 ms deadline, and the upper one allows for a slow machine while still
        // catching a request that is never cut off.
        QVERIFY(elapsed.elapsed() >= 250);
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY(!LogUploaderService::isUploadInProgress());
        QCOMPARE(m_server->requestCount(), std::size_t(1));
    }

    void aSecondCallDuringAnUploadDoesNothing()
    {
        ScriptedReply slow;
        slow.delay = 300ms;
        m_server->setReply("POST", kUploadPath, slow);
        m_clock.advance(0s);
        auto first = LogUploaderService::_upload();
        // The event loop must run until the first upload has begun; otherwise the second call
        // could come before there is anything to collide with.
        QTRY_VERIFY(LogUploaderService::isUploadInProgress());
        m_clock.advance(120s); // even past the spacing
        QVERIFY(!upload());
        // The first task is awaited before the test ends, because cleanup() destroys the server it
        // is talking to.
        QVERIFY(kiosktest::waitFor(std::move(first)));
        QCOMPARE(m_server->requestCount(), std::size_t(1));
    }

    void theSentCallbackRunsOnlyWhenARequestGoesOut()
    {
        int sent = 0;
        m_tenant = 0;
        kiosktest::waitFor(LogUploaderService::_upload([&sent] { ++sent; }));
        QCOMPARE(sent, 0);
        m_tenant = 5;
        // The earlier call sent nothing and so started no spacing, which lets this one go out
        // without advancing the clock. The counter is captured by reference, and waiting for the
        // task keeps it alive for the callback.
        kiosktest::waitFor(LogUploaderService::_upload([&sent] { ++sent; }));
        QCOMPARE(sent, 1);
    }
};

QTEST_GUILESS_MAIN(TestLogUploader)
#include "tst_log_uploader.moc"
