/*
 * Runs the MQTT payment client against a Mosquitto broker started for the tests and checks what
 * comes out at the far end, the process-wide payment event. A test publishes raw payloads on a
 * topic, the service turns the acceptable ones into events, and a log hooked to the event's change
 * signal keeps their text for comparison. The message-content tests share one broker and one
 * service; the others build a service of their own, and those that reuse the shared broker take
 * other branch numbers so that the shared service does not hear their messages. The input limit,
 * the message handler and the store cache are process-wide too, so a change to one carries over
 * into later tests until it is put back.
 */
#include "corvantakiosk/services/mqtt_service.h"
#include "corvantakiosk/storage/store_info_manager.h"

#include "platform/async/reply_wait.h"
#include "support/mosquitto_broker.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

#include <unistd.h>

using corvanta::MqttPaymentEvent;
using corvanta::MqttService;
using kiosktest::MosquittoBroker;

namespace {

constexpr qint64 kBranch = 41;
// Closes a batch. It is itself a valid payment event, so its arrival in the log shows that the
// service has got past whatever was published before it, including payloads that leave no trace.
const QByteArray kSentinel
    = R"({"event_type":"payment-failed","data":{"order_serial_no":"end-of-batch"}})";

// The tests' own waits are built on these values: a 150 ms pause covers about three housekeeping
// rounds, and several retries at 100 ms fit easily into a 5 s wait. Raising a value here can make
// those waits too short.
MqttService::Durations quickDurations()
{
    MqttService::Durations durations;
    durations.retryDelay = std::chrono::milliseconds(100);
    durations.connectTimeout = std::chrono::milliseconds(2000);
    durations.housekeeping = std::chrono::milliseconds(50);
    return durations;
}

// Each service has an identifier of its own (the broker lets one identifier in only once)
// unless a test asks for the empty one, for which the broker assigns an identifier.
std::unique_ptr<MqttService> makeService(const MosquittoBroker &broker, qint64 *branch,
    const std::optional<MosquittoBroker::Credentials> &as = std::nullopt,
    std::optional<QString> clientId = std::nullopt, QString host = QString())
{
    static int serial = 0;
    // A missing id and an empty one are different cases. Without an argument the ids run
    // kiosk-test-1, kiosk-test-2 and so on, while an empty string counts as given and is passed on
    // unchanged.
    if (!clientId)
        clientId = QStringLiteral("kiosk-test-") + QString::number(++serial);
    auto service = std::make_unique<MqttService>([id = *clientId] { return id; });
    if (host.isEmpty())
        host = broker.host();
    const int port = broker.port();
    // The lambda holds copies of host, port and credentials taken now, not a reference to the
    // broker. A broker that is stopped and started again is therefore reached only if it comes
    // back on the same port.
    service->setConnectionSource([host, port, as] {
        MqttService::Connection connection;
        connection.host = host;
        connection.port = port;
        if (as) {
            connection.username = as->username;
            connection.password = as->password;
        }
        return connection;
    });
    // Without a branch of its own the service follows the store information in force.
    if (branch)
        service->setBranchIdSource([branch] { return *branch; });
    // Set before the service is handed out, so that the caller's connect() already runs with the
    // short times. A test that needs others can still replace them before it connects.
    service->setDurations(quickDurations());
    return service;
}

// Every payment event the service publishes, as JSON text, in order.
class EventLog
{
public:
    EventLog()
    {
        // The lambda captures this and has no context object to end the connection, so the
        // destructor must disconnect it. Otherwise the next event would write into a destroyed
        // log.
        m_connection
            = QObject::connect(&MqttPaymentEvent::instance(), &MqttPaymentEvent::changed, [this] {
                  // A change to no value is logged as "none" rather than skipped, so an unexpected
                  // reset would show up in a comparison. The reset in init() comes before a test
                  // creates its log and is not recorded.
                  const auto &value = MqttPaymentEvent::instance().value();
                  m_events << (value ? QString::fromStdString(value->dump())
                                     : QStringLiteral("none"));
              });
    }
    ~EventLog() { QObject::disconnect(m_connection); }
    const QStringList &events() const { return m_events; }
    // Runs the event loop until enough events are in, which is what lets the service's signals be
    // delivered at all. More events than asked for also satisfy it, so tests that need an exact
    // number compare the list afterwards.
    bool waitForCount(int count, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return m_events.size() >= count; }, ms);
    }

private:
    QMetaObject::Connection m_connection;
    QStringList m_events;
};

// Gathers what the process writes on its standard output while it lives.
class CapturedOutput
{
public:
    // Redirects at the level of the file descriptor, so output written through C stdio, C++
    // streams or directly to descriptor 1 is caught alike. Standard error is left as it is.
    CapturedOutput()
    {
        // The temporary file has to be open before it has a handle to redirect to. The flush then
        // sends text still buffered from earlier to the real output, so that it does not end up in
        // the capture.
        m_file.open();
        std::fflush(stdout);
        m_saved = ::dup(1);
        ::dup2(m_file.handle(), 1);
    }
    ~CapturedOutput() { restore(); }
    // Ends the capture as well as returning it: what is printed after this call goes to the real
    // output again.
    QByteArray text()
    {
        restore();
        // A second QFile starts reading at the beginning. The handle in m_file shares its position
        // with the redirected output and stands at the end of what was written.
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    // Runs twice when text() was called, once there and once from the destructor. Setting m_saved
    // to -1 makes the second run do nothing, so a closed descriptor is not used again.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Buffered text must reach the file before descriptor 1 is switched back, or the last
        // lines would be missing from the capture and appear on the real output.
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class MqttServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void subscribesToTheBranchPaymentTopic();
    void turnsPaymentMessagesIntoEvents_data();
    void turnsPaymentMessagesIntoEvents();
    void handlesEveryMessageOfABatch();
    void equalEventsNotifyEachTime();
    void followsTheBranchWhenItChanges();
    void readsTheStoreInformationOnlyWhenItChanges();
    void refusesAPayloadPastTheLimit_data();
    void refusesAPayloadPastTheLimit();
    void theBrokerNeverSendsAMessagePastTheLimit();
    void reconnectsAndSubscribesAfterTheBrokerDropsTheConnection();
    void retriesWhileTheBrokerIsUnreachable();
    void givesUpAnAttemptThatGetsNoAnswer();
    void connectsOnlyWithTheRightCredentials_data();
    void connectsOnlyWithTheRightCredentials();

private:
    std::unique_ptr<MosquittoBroker> m_broker;
    std::unique_ptr<MqttService> m_service;
    // The shared service reads this through a pointer, so it must stay alive as long as the
    // service does; cleanupTestCase() drops the service well before the test object goes.
    qint64 m_branch = kBranch;
};

void MqttServiceTest::initTestCase()
{
    m_broker = std::make_unique<MosquittoBroker>();
    QString error;
    QVERIFY2(m_broker->start(&error), qPrintable(error));
    m_service = makeService(*m_broker, &m_branch);
    // The spy is in place before connect() so that the signal cannot be missed. A failure here
    // makes Qt Test skip the whole run, so the test functions may take a subscribed m_service for
    // granted.
    QSignalSpy subscribed(m_service.get(), &MqttService::subscribed);
    m_service->connect();
    QVERIFY(subscribed.wait(5000));
}

void MqttServiceTest::cleanupTestCase()
{
    // The client goes first, so that it does not see its broker vanish and begin retrying during
    // the shutdown.
    m_service.reset();
    m_broker.reset();
}

// Qt Test calls this before each test function and each data row. The event outlives a test, so
// its last value is cleared here.
void MqttServiceTest::init()
{
    MqttPaymentEvent::instance().reset();
}

void MqttServiceTest::subscribesToTheBranchPaymentTopic()
{
    QVERIFY(m_service->isConnected());
    QVERIFY(!m_service->isConnecting());
    QCOMPARE(m_service->subscribedTopic(), QStringLiteral("kiosk/rest-41/payment"));
}

void MqttServiceTest::turnsPaymentMessagesIntoEvents_data()
{
    QTest::addColumn<QByteArray>("payload");
    // The expected text is compared exactly, so the order of the keys counts: event_type comes
    // first, followed by the members of data lifted to the top level.
    QTest::addColumn<QStringList>("events"); // before the batch's closing event

    QTest::newRow("confirmed with data")
        << QByteArray(
               R"({"event_type":"payment-confirmed","data":{"order_serial_no":"K-17","amount":120.5}})")
        << QStringList {
               R"({"event_type":"payment-confirmed","order_serial_no":"K-17","amount":120.5})"};
    QTest::newRow("without data") << QByteArray(R"({"event_type":"payment-failed"})")
                                  << QStringList {R"({"event_type":"payment-failed"})"};
    QTest::newRow("null data") << QByteArray(R"({"event_type":"payment-failed","data":null})")
                               << QStringList {R"({"event_type":"payment-failed"})"};
    // The outer type decides whether the message is taken; the members of data are then laid over
    // the result. Here payment-confirmed lets the message through, and the inner "x" replaces it
    // while event_type keeps its first place.
    QTest::newRow("data names the type again")
        << QByteArray(R"({"event_type":"payment-confirmed","data":{"a":1,"event_type":"x"}})")
        << QStringList {R"({"event_type":"x","a":1})"};
    QTest::newRow("non-ASCII text")
        << QByteArray("{\"event_type\":\"payment-confirmed\",\"data\":{\"name\":\"caf\xc3\xa9\"}}")
        << QStringList {QString::fromUtf8(
               "{\"event_type\":\"payment-confirmed\",\"name\":\"caf\xc3\xa9\"}")};
    QTest::newRow("other type") << QByteArray(R"({"event_type":"refund","data":{}})")
                                << QStringList {};
    QTest::newRow("no type") << QByteArray(R"({"data":{"a":1}})") << QStringList {};
    QTest::newRow("data is a list")
        << QByteArray(R"({"event_type":"payment-confirmed","data":[1,2]})") << QStringList {};
    QTest::newRow("payload is a list")
        << QByteArray(R"([{"event_type":"payment-confirmed"}])") << QStringList {};
    QTest::newRow("not JSON") << QByteArray("payment-confirmed") << QStringList {};
    QTest::newRow("empty payload") << QByteArray() << QStringList {};
    QTest::newRow("invalid UTF-8")
        << QByteArray("{\"event_type\":\"payment-\xff\"}") << QStringList {};
    // The explicit length is needed because QByteArray would otherwise stop at the NUL and hold
    // only the valid JSON: 34 characters of JSON, the NUL and 7 of garbage make 42.
    QTest::newRow("garbage after a NUL")
        << QByteArray("{\"event_type\":\"payment-confirmed\"}\0garbage", 42) << QStringList {};
    // Code that recurses once per level could exhaust the stack on such input. The row passes only
    // if the message yields no event and the service lives on to handle the closing one.
    QTest::newRow("data nested 100,000 levels")
        << QByteArray(R"({"event_type":"payment-confirmed","data":{"a":)")
            + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}}"
        << QStringList {};
    // This type gives no event in any case, so what the row adds is that the deep nesting does no
    // harm on the path for ignored messages either.
    QTest::newRow("ignored type with data nested 100,000 levels")
        << QByteArray(R"({"event_type":"refund","data":)") + QByteArray(100'000, '[')
            + QByteArray(100'000, ']') + "}"
        << QStringList {};
}

void MqttServiceTest::turnsPaymentMessagesIntoEvents()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, events);

    EventLog log;
    QVERIFY(m_broker->publish(m_service->subscribedTopic(), {payload, kSentinel}));
    // One more than expected, for the closing event: a row with one event waits for two, a refused
    // payload for one. If a payload were wrongly accepted, the wait could end on it, and the
    // comparison below would still fail.
    QVERIFY(log.waitForCount(events.size() + 1));
    QTest::qWait(20); // nothing further arrives
    QStringList expected = events;
    expected << QString::fromUtf8(
        R"({"event_type":"payment-failed","order_serial_no":"end-of-batch"})");
    QCOMPARE(log.events(), expected);
}

void MqttServiceTest::handlesEveryMessageOfABatch()
{
    EventLog log;
    QByteArrayList batch;
    for (int i = 1; i <= 5; ++i)
        batch << QByteArray(R"({"event_type":"payment-confirmed","data":{"order_serial_no":")")
                + QByteArray::number(i) + "\"}}";
    QVERIFY(m_broker->publish(m_service->subscribedTopic(), batch));
    QVERIFY(log.waitForCount(5));
    // Checks the order as well as the number: entry 0 must carry serial 1 and entry 4 serial 5.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(
            log.events().at(i).contains(QStringLiteral("\"order_serial_no\":\"%1\"").arg(i + 1)),
            qPrintable(log.events().at(i)));
}

void MqttServiceTest::equalEventsNotifyEachTime()
{
    EventLog log;
    const QByteArray message
        = R"({"event_type":"payment-confirmed","data":{"order_serial_no":"K-1"}})";
    QVERIFY(m_broker->publish(m_service->subscribedTopic(), {message}));
    // Waiting for the first event before publishing again keeps the two apart. A value that
    // signalled only real differences would stay silent the second time, and the next wait would
    // run out.
    QVERIFY(log.waitForCount(1));
    QVERIFY(m_broker->publish(m_service->subscribedTopic(), {message}));
    QVERIFY(log.waitForCount(2));
    QCOMPARE(log.events().at(0), log.events().at(1));
}

void MqttServiceTest::followsTheBranchWhenItChanges()
{
    StoreInfoManager::clearCaches();
    const auto useBranch = [](qint64 branch) {
        StoreInfoManager::setCachedStoreInfo(
            core::json::Json {{"branchId", branch}, {"branchName", "Harbour Street"}});
    };
    // Also: an empty device id and the broker found by name.
    auto service
        = makeService(*m_broker, nullptr, std::nullopt, QString(), QStringLiteral("localhost"));
    QSignalSpy connected(service.get(), &MqttService::connectedChanged);
    QSignalSpy subscribed(service.get(), &MqttService::subscribed);
    service->connect();
    QVERIFY(connected.wait(5000));
    // Gives housekeeping about three rounds in which to subscribe by mistake. With the store cache
    // empty there is no branch, so the service must stay connected with an empty topic.
    QTest::qWait(150);
    QVERIFY(service->isConnected());
    QCOMPARE(service->subscribedTopic(), QString());
    QCOMPARE(subscribed.count(), 0);

    useBranch(7);
    QVERIFY(subscribed.wait(5000));
    QCOMPARE(subscribed.last().at(0).toString(), QStringLiteral("kiosk/rest-7/payment"));

    // A change that leaves the branch as it was subscribes nothing again.
    StoreInfoManager::setCachedStoreInfo(
        core::json::Json {{"branchId", 7}, {"branchName", "Renamed"}});
    useBranch(8);
    QVERIFY(subscribed.wait(5000));
    // Branch 7 gives the first subscription and branch 8 the second. Had the renamed record with
    // the same branch caused one as well, the count would reach 3.
    QCOMPARE(subscribed.count(), 2);
    QCOMPARE(service->subscribedTopic(), QStringLiteral("kiosk/rest-8/payment"));

    // The old branch's topic is no longer heard; the new one is. The shared service listens on
    // neither.
    EventLog log;
    // The message for the old branch is published first, so if it were still heard it would
    // normally be logged ahead of the new one. The short wait after the first event catches a late
    // arrival.
    QVERIFY(m_broker->publish(MqttService::topicForBranch(7),
        {R"({"event_type":"payment-confirmed","data":{"order_serial_no":"old"}})"}));
    QVERIFY(m_broker->publish(MqttService::topicForBranch(8),
        {R"({"event_type":"payment-confirmed","data":{"order_serial_no":"new"}})"}));
    QVERIFY(log.waitForCount(1));
    QTest::qWait(50);
    QCOMPARE(log.events(),
        QStringList {R"({"event_type":"payment-confirmed","order_serial_no":"new"})"});
}

namespace {

// Qt takes a plain function as message handler, which can capture nothing, so the count has to
// live outside the test. The test sets it to zero before installing the handler.
int g_cacheMisses = 0;

void countCacheMisses(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QStringLiteral("Cache miss")))
        ++g_cacheMisses;
}

} // namespace

// Without a store record the service reads the branch when it connects and again only when the
// store information changes: no read, and no cache-miss line, while nothing happens.
void MqttServiceTest::readsTheStoreInformationOnlyWhenItChanges()
{
    StoreInfoManager::clearCaches();
    g_cacheMisses = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countCacheMisses);
    auto service = makeService(*m_broker, nullptr);
    QSignalSpy connected(service.get(), &MqttService::connectedChanged);
    QSignalSpy subscribed(service.get(), &MqttService::subscribed);
    service->connect();
    // Results are kept in variables and checked at the end, because a failing QVERIFY returns at
    // once and would leave the counting handler installed for the tests that follow.
    const bool wasConnected = connected.wait(5000);
    const int missesAtConnect = g_cacheMisses;
    QTest::qWait(300); // several rounds of the client's upkeep
    // Only misses after the connection count here. About six housekeeping rounds pass in the 300
    // ms, so a service that polled the store would leave several.
    const int missesWhileIdle = g_cacheMisses - missesAtConnect;
    StoreInfoManager::setCachedStoreInfo(core::json::Json {{"branchId", 12}});
    const bool wasSubscribed = subscribed.wait(5000);
    const QString topic = service->subscribedTopic();
    qInstallMessageHandler(previous);
    // The service goes before the cache is cleared, so it does not react to that change too.
    service.reset();
    StoreInfoManager::clearCaches();

    QVERIFY(wasConnected);
    QCOMPARE(missesAtConnect, 1);
    QCOMPARE(missesWhileIdle, 0);
    QVERIFY(wasSubscribed);
    QCOMPARE(topic, QStringLiteral("kiosk/rest-12/payment"));
}

void MqttServiceTest::refusesAPayloadPastTheLimit_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("within the limit") << 1000 << true;
    QTest::newRow("past the limit") << 8000 << false;
}

// A payload past the installation's limit is dropped before it is copied or parsed.
void MqttServiceTest::refusesAPayloadPastTheLimit()
{
    QFETCH(int, padding);
    QFETCH(bool, accepted);
    // The shared service connected before the limit was lowered, so the largest packet it named to
    // the broker is not based on 4096. The broker still delivers the 8000-byte padding, and the
    // service's own check is what gets tested.
    platform::setMaxInputBytes(4096);
    const QByteArray payload
        = R"({"event_type":"payment-confirmed","data":{"order_serial_no":"big","pad":")"
        + QByteArray(padding, 'x') + "\"}}";
    EventLog log;
    QVERIFY(m_broker->publish(m_service->subscribedTopic(), {payload, kSentinel}));
    const bool arrived = log.waitForCount(accepted ? 2 : 1);
    platform::setMaxInputBytes(platform::kDefaultMaxInputBytes);
    QVERIFY(arrived);
    QTest::qWait(20); // nothing further arrives
    QCOMPARE(log.events().size(), accepted ? 2 : 1);
    // With 1000 bytes of padding the first event is the payload itself; with 8000 it is already
    // the closing one, which has no "big" in it.
    QCOMPARE(log.events().first().contains(QStringLiteral("\"big\"")), accepted);
}

namespace {
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}
} // namespace

// The client tells the broker the largest packet it takes when it connects: a message far past
// the limit is never sent to it, so it is never buffered here (only then refused).
void MqttServiceTest::theBrokerNeverSendsAMessagePastTheLimit()
{
    platform::setMaxInputBytes(4096);
    qint64 branch = 31;
    auto service = makeService(*m_broker, &branch);
    QSignalSpy subscribed(service.get(), &MqttService::subscribed);
    service->connect();
    const bool wasSubscribed = subscribed.wait(5000);
    // The limit matters only while the service connects: that is when the broker is told the
    // packet size, and it holds for the whole connection. Restoring it now, before the check,
    // keeps a failed subscription from leaving the low limit behind.
    platform::setMaxInputBytes(platform::kDefaultMaxInputBytes);
    QVERIFY(wasSubscribed);

    const QByteArray huge
        = R"({"event_type":"payment-confirmed","data":{"order_serial_no":"huge","pad":")"
        + QByteArray(2 * 1024 * 1024, 'x') + "\"}}";
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepMessage);
    EventLog log;
    // The result is stored, not checked on the spot, so that the previous message handler is back
    // before a failure can leave the test.
    const bool published = m_broker->publish(service->subscribedTopic(), {huge, kSentinel});
    const bool arrived = log.waitForCount(1);
    qInstallMessageHandler(previous);
    QVERIFY(published);
    QVERIFY(arrived);
    QCOMPARE(log.events().size(), 1);
    QVERIFY(!log.events().first().contains(QStringLiteral("huge")));
    // The client never got it to refuse.
    QVERIFY2(!g_messages.join(u'\n').contains(QStringLiteral("refused")),
        qPrintable(g_messages.join(u'\n')));
}

void MqttServiceTest::reconnectsAndSubscribesAfterTheBrokerDropsTheConnection()
{
    // A broker of its own, since stopping the shared one would cut off the service the other tests
    // rely on.
    MosquittoBroker broker;
    QString error;
    QVERIFY2(broker.start(&error), qPrintable(error));
    qint64 branch = 5;
    auto service = makeService(broker, &branch);
    QSignalSpy connected(service.get(), &MqttService::connectedChanged);
    QSignalSpy subscribed(service.get(), &MqttService::subscribed);
    QSignalSpy failed(service.get(), &MqttService::attemptFailed);
    service->connect();
    QVERIFY(subscribed.wait(5000));

    broker.stop();
    // The first change is the connection coming up, the second its loss, which is why the last
    // argument must be false.
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
    QCOMPARE(connected.last().at(0).toBool(), false);
    // While the broker is away, attempts fail and are made again.
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 2, 5000);
    QVERIFY(!service->isConnected());

    QVERIFY2(broker.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), 5000);
    // The count covers the whole test: one subscription before the stop and one after the restart.
    // Being connected again is not enough, as messages arrive only once the topic is subscribed
    // anew.
    QTRY_COMPARE_WITH_TIMEOUT(subscribed.count(), 2, 5000);
    QCOMPARE(service->subscribedTopic(), QStringLiteral("kiosk/rest-5/payment"));

    EventLog log;
    QVERIFY(broker.publish(service->subscribedTopic(), {kSentinel}));
    QVERIFY(log.waitForCount(1));
}

void MqttServiceTest::retriesWhileTheBrokerIsUnreachable()
{
    MosquittoBroker never; // its port is taken from a listener that is closed again
    qint64 branch = 5;
    auto service = makeService(never, &branch);
    // Replaces the source makeService() set up. Port 0 lets the system choose a free port, and the
    // listener closes when the lambda returns, so an attempt on that port is normally refused at
    // once.
    service->setConnectionSource([] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        MqttService::Connection connection;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = probe.serverPort();
        return connection;
    });
    QSignalSpy failed(service.get(), &MqttService::attemptFailed);
    service->connect();
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 3, 5000);
    QVERIFY(!service->isConnected());
}

void MqttServiceTest::givesUpAnAttemptThatGetsNoAnswer()
{
    // A listener that accepts the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    // Keeps the accepted sockets open, so the attempt ends by timeout and not by a closed
    // connection. Declared after the server, the list is destroyed first; the sockets are the
    // server's children and would otherwise be deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (auto *socket = silent.nextPendingConnection())
            held.emplace_back(socket);
    });
    qint64 branch = 5;
    auto service = std::make_unique<MqttService>([] { return QString(); });
    const int port = silent.serverPort();
    service->setConnectionSource([port] {
        MqttService::Connection connection;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = port;
        return connection;
    });
    service->setBranchIdSource([&branch] { return branch; });
    auto durations = quickDurations();
    durations.connectTimeout = std::chrono::milliseconds(300);
    // Longer than the 3 s wait below, so no second attempt begins before the checks. With the
    // usual 100 ms, a retry could add a held socket or make isConnecting() true again.
    durations.retryDelay = std::chrono::milliseconds(5000);
    service->setDurations(durations);

    QSignalSpy failed(service.get(), &MqttService::attemptFailed);
    service->connect();
    QVERIFY(service->isConnecting());
    service->connect(); // an attempt is in progress: no second client
    QVERIFY(failed.wait(3000));
    // Two calls to connect() but one accepted socket: the second call opened nothing.
    QCOMPARE(held.size(), size_t(1));
    QVERIFY2(failed.first().at(0).toString().contains(QStringLiteral("no answer")),
        qPrintable(failed.first().at(0).toString()));
    QVERIFY(!service->isConnecting());
    QVERIFY(!service->isConnected());
}

void MqttServiceTest::connectsOnlyWithTheRightCredentials_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("right password") << "kiosk"
                                    << "s3cret-Pass" << true;
    QTest::newRow("wrong password") << "kiosk"
                                    << "wrong-Pass" << false;
    // Both fields are empty, but the credentials are still set on the connection, unlike in tests
    // that pass none at all.
    QTest::newRow("anonymous") << ""
                               << "" << false;
}

void MqttServiceTest::connectsOnlyWithTheRightCredentials()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, accepted);

    MosquittoBroker broker(
        MosquittoBroker::Credentials {QStringLiteral("kiosk"), QStringLiteral("s3cret-Pass")});
    QString error;
    QVERIFY2(broker.start(&error), qPrintable(error));

    QByteArray output;
    {
        CapturedOutput captured;
        qint64 branch = 9;
        auto service
            = makeService(broker, &branch, MosquittoBroker::Credentials {username, password});
        QSignalSpy subscribed(service.get(), &MqttService::subscribed);
        QSignalSpy failed(service.get(), &MqttService::attemptFailed);
        service->connect();
        if (accepted) {
            QVERIFY(subscribed.wait(5000));
            QCOMPARE(failed.count(), 0);
        } else {
            QVERIFY(failed.wait(5000));
            // The code in the text ties the failure to the broker's answer, so an attempt that
            // merely timed out or found no broker does not pass as a refused login.
            QVERIFY2(failed.first().at(0).toString().contains(QStringLiteral("135")),
                qPrintable(failed.first().at(0).toString()));
            QVERIFY(!service->isConnected());
        }
        output = captured.text();
    }
    // With nothing captured, the search for the password below would pass without having examined
    // any output.
    QVERIFY(!output.isEmpty());
    // An empty string is found in any text, so the anonymous row has to be left out of this check.
    if (!password.isEmpty())
        QVERIFY2(!output.contains(password.toUtf8()), output.constData());
}

// Supplies a main() with a QCoreApplication: the event loop that sockets and timers need, without
// a display.
QTEST_GUILESS_MAIN(MqttServiceTest)
#include "tst_mqtt_service.moc"
