#include "corvantakiosk/services/network_connectivity_service.h"
#include "platform/channels/method_channel.h"
#include "support/task_wait.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// A loopback port that refuses connections: bound once, then released.
quint16 refusingPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. The number must be read before close(), since a
    // closed server reports port 0.
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString endpoint(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace

class TestNetworkConnectivity : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTcpServer> m_accepting;
    int m_lookups = 0;
    int m_accepted = 0;

    // The lookup closure captures the fixture and bumps its counter, so a service built from this
    // probe must not outlive the fixture. With no list given, the lookup finds no address.
    NetworkConnectivityService::Probe probe(QString primary, QString secondary,
        QList<QHostAddress> lookupGives = {}, std::chrono::milliseconds lookupTakes = 0ms)
    {
        NetworkConnectivityService::Probe p;
        p.primaryEndpoint = primary;
        p.secondaryEndpoint = secondary;
        p.lookupHost = QStringLiteral("probe.invalid");
        // The limit sits between the delays used below: a 100 ms lookup finishes within it, a 600
        // ms one is cut off.
        p.limit = 200ms;
        p.lookup = [this, lookupGives, lookupTakes](QString) -> QCoro::Task<QList<QHostAddress>> {
            ++m_lookups;
            if (lookupTakes > 0ms) {
                auto waiting = QCoro::sleepFor(lookupTakes);
                co_await std::move(waiting);
            }
            co_return lookupGives;
        };
        return p;
    }

    QString accepting() const { return endpoint(m_accepting->serverPort()); }

    // Runs the event loop until the update has finished, so callers can check the flag and signal
    // count straight afterwards.
    void update(NetworkConnectivityService &service, QStringList results)
    {
        kiosktest::waitFor(service._updateConnectionStatus(std::move(results)));
    }

private slots:
    void init()
    {
        m_lookups = 0;
        m_accepted = 0;
        m_accepting = std::make_unique<QTcpServer>();
        QVERIFY(m_accepting->listen(QHostAddress::LocalHost, 0));
        connect(m_accepting.get(), &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several queued connections, so the queue is
            // drained to keep the count exact.
            while (QTcpSocket *socket = m_accepting->nextPendingConnection()) {
                ++m_accepted;
                socket->deleteLater();
            }
        });
    }

    void cleanup()
    {
        m_accepting.reset();
        // The messenger is shared between tests; a handler left here would answer the initial
        // check in the test that expects no answer.
        platform::Messenger::current().setHandler(QStringLiteral("connectivity"), {});
    }

    void noLinkGoesOfflineWithoutProbing()
    {
        NetworkConnectivityService service(probe(accepting(), accepting()));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        QVERIFY(service.isConnected());
        update(service, {QStringLiteral("none")});
        QVERIFY(!service.isConnected());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        // An empty report also means offline, but the flag is already false, so no second signal
        // follows.
        update(service, {});
        QCOMPARE(changes.count(), 1);
        // Accepting needs the event loop, so a stray connection gets time to show up before the
        // zero counts are checked.
        QTest::qWait(20);
        QCOMPARE(m_accepted, 0);
        QCOMPARE(m_lookups, 0);
    }

    void secondEndpointAnswersWithoutALookup()
    {
        NetworkConnectivityService service(probe(endpoint(refusingPort()), accepting()));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        update(service, {QStringLiteral("wifi")});
        QVERIFY(service.isConnected());
        QCOMPARE(changes.count(), 0); // it was online already
        // The client can see its connection succeed before the listener's signal is handled, hence
        // the retry.
        QTRY_COMPARE(m_accepted, 1);
        QCOMPARE(m_lookups, 0);
    }

    void firstLinkThatIsUpIsProbed()
    {
        NetworkConnectivityService service(probe(accepting(), accepting()));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        update(service, {QStringLiteral("none")});
        // The leading "none" must not hide the ethernet link behind it. The flag goes true to
        // false to true, giving two signals, and one accepted connection shows the second endpoint
        // was left alone.
        update(service, {QStringLiteral("none"), QStringLiteral("ethernet")});
        QVERIFY(service.isConnected());
        QTRY_COMPARE(m_accepted, 1);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toBool(), true);
    }

    void lookupDecidesWhenNoEndpointAnswers_data()
    {
        QTest::addColumn<QList<QHostAddress>>("addresses");
        QTest::addColumn<int>("takesMs");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("an address")
            << QList<QHostAddress> {QHostAddress(QStringLiteral("10.1.2.3"))} << 0 << true;
        QTest::newRow("no address") << QList<QHostAddress> {} << 0 << false;
        // A default-constructed address is null, so a list of size one can still count as no
        // answer.
        QTest::newRow("only empty addresses") << QList<QHostAddress> {QHostAddress()} << 0 << false;
        QTest::newRow("lookup times out")
            << QList<QHostAddress> {QHostAddress(QStringLiteral("10.1.2.3"))} << 600 << false;
    }

    void lookupDecidesWhenNoEndpointAnswers()
    {
        QFETCH(QList<QHostAddress>, addresses);
        QFETCH(int, takesMs);
        QFETCH(bool, reachable);
        const QString refused = endpoint(refusingPort());
        NetworkConnectivityService service(
            probe(refused, refused, addresses, std::chrono::milliseconds(takesMs)));
        QCOMPARE(kiosktest::waitFor(service._checkInternetConnection()), reachable);
        QCOMPARE(m_lookups, 1);
        // A lookup cut off by the limit finishes later on its own without harm.
        QTest::qWait(takesMs);
    }

    void systemLookupOfALiteralAddressCounts()
    {
        auto p = probe(QStringLiteral("not an endpoint"), QString());
        p.lookup = {};
        p.lookupHost = QStringLiteral("127.0.0.1");
        NetworkConnectivityService service(p);
        QVERIFY(kiosktest::waitFor(service._checkInternetConnection()));
    }

    void failedInitialCheckMeansOfflineWithoutAnEvent()
    {
        NetworkConnectivityService service(probe(accepting(), accepting()));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        // The flag starts true and drops to false here silently, unlike an answered "none", which
        // does emit a change.
        kiosktest::waitFor(service._initConnectivity()); // nobody answers the channel
        QVERIFY(!service.isConnected());
        QCOMPARE(changes.count(), 0);
    }

    void monitorReportsDriveTheFlagAfterRegistration()
    {
        // The handler has to be in place before onInit(), which asks this channel for the current
        // links.
        platform::Messenger::current().setHandler(
            QStringLiteral("connectivity"), [](platform::MethodCall) -> QCoro::Task<QVariant> {
                co_return QVariant(QStringList {QStringLiteral("none")});
            });
        NetworkConnectivityService service(probe(accepting(), accepting()));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        service.onInit();
        QTRY_VERIFY(!service.isConnected());
        kiosktest::waitFor(
            platform::Messenger::current().send(QStringLiteral("connectivity/changes"),
                platform::MethodCall {
                    QStringLiteral("changed"), QStringList {QStringLiteral("wifi")}}));
        // Delivering the report doesn't wait for the probe it starts, so the flag is polled. The
        // two signals are false from the initial answer and true from this report.
        QTRY_VERIFY(service.isConnected());
        QCOMPARE(changes.count(), 2);
        service.onClose();
        kiosktest::waitFor(
            platform::Messenger::current().send(QStringLiteral("connectivity/changes"),
                platform::MethodCall {
                    QStringLiteral("changed"), QStringList {QStringLiteral("none")}}));
        // Leaves time for a report sent after onClose() to take effect, if it were still heard.
        QTest::qWait(20);
        QVERIFY(service.isConnected());
        QCOMPARE(changes.count(), 2);
    }

    // A slow probe that finishes after a newer report must not overwrite that report.
    void latestReportWinsOverASlowerProbe()
    {
        const QString refused = endpoint(refusingPort());
        NetworkConnectivityService service(
            probe(refused, refused, {QHostAddress(QStringLiteral("10.1.2.3"))}, 100ms));
        QSignalSpy changes(&service, &NetworkConnectivityService::connectionChanges);
        update(service, {QStringLiteral("none")});
        // The task starts running when called, so its 100 ms lookup is already pending when the
        // next "none" arrives. Alone it would end online; being outdated, it changes nothing, and
        // the one signal comes from the first "none".
        auto slow = service._updateConnectionStatus({QStringLiteral("wifi")});
        update(service, {QStringLiteral("none")});
        kiosktest::waitFor(std::move(slow));
        QVERIFY(!service.isConnected());
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetworkConnectivity)
#include "tst_network_connectivity.moc"
