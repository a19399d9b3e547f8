#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "support/loopback_http_server.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

// The sample back-office program: serves the sample outlet on the port it is given, on
// 127.0.0.1 only, and stops cleanly on SIGTERM. It, the printer emulator and the tests' loopback
// server refuse a port that another server already listens on.
class TestSampleBackoffice : public QObject
{
    Q_OBJECT

private:
    // Starts the program on `port`; true once it says it is serving.
    static bool startServing(QProcess &process, int port)
    {
        process.start(program(), {QStringLiteral("--port"), QString::number(port)});
        if (!process.waitForStarted(5000))
            return false;
        QByteArray output;
        return QTest::qWaitFor(
            [&] { return (output += process.readAllStandardOutput()).contains("serving"); }, 5000);
    }

    // Ends the program by its id if it still runs, stopped or not.
    static void endIfRunning(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }

    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static QString program(const QString &name = QStringLiteral("sample-backoffice"))
    {
        return qEnvironmentVariable("KIOSK_BIN_DIR") + QLatin1Char('/') + name;
    }

    static QByteArray fetch(const QUrl &url, int *status)
    {
        QNetworkAccessManager client;
        std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(url)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(5000))
            return {};
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return reply->readAll();
    }

private slots:
    void servesTheSampleMenuAndStopsOnSignal()
    {
        const int port = freePort();
        QProcess process;
        // Whatever happens below, the server does not outlive the test.
        const auto stop = qScopeGuard([&process] { endIfRunning(process); });
        QVERIFY2(startServing(process, port), qPrintable(process.errorString()));

        int status = 0;
        const QByteArray body
            = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/api/frontend/item?page=1&per_page=100")
                             .arg(port)),
                &status);
        QCOMPARE(status, 200);
        const auto reply = nlohmann::ordered_json::parse(body.toStdString());
        QVERIFY(reply["data"].size() >= 20);
        QCOMPARE(reply["meta"]["last_page"], 1);

        fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/api/no/such/route").arg(port)), &status);
        QCOMPARE(status, 404);

        process.terminate();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // The screenshot runs freeze a back-office (SIGSTOP) once it listens, so that the kiosk's
    // start-up waits on it; at the end it gets SIGTERM or SIGINT and is let go on (SIGCONT)
    // with the kiosk's requests still waiting. It then exits with 0, however far it got with
    // them.
    void stopsCleanlyWithRequestsWaiting_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopsCleanlyWithRequestsWaiting()
    {
        QFETCH(int, signal);
        const int port = freePort();
        QProcess process;
        // Whatever happens below, the server does not outlive the test.
        const auto stop = qScopeGuard([&process] { endIfRunning(process); });
        QVERIFY2(startServing(process, port), qPrintable(process.errorString()));
        const auto pid = pid_t(process.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);

        // Pictures, a menu page and the outlet's records, as many as the server's queue of
        // new connections holds while it does not take them.
        const char *paths[] = {"/api/pictures/burgers.png",
            "/api/frontend/item?page=1&per_page=100", "/api/table/item-category",
            "/api/pictures/pizzas.png", "/api/frontend/setting", "/api/pictures/logo.png"};
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (const char *path : paths) {
            auto client = std::make_unique<QTcpSocket>();
            client->connectToHost(QHostAddress::LocalHost, quint16(port));
            client->write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1:"
                + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n");
            clients.push_back(std::move(client));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(clients.begin(), clients.end(),
                                     [](const auto &client) {
                                         return client->state() == QAbstractSocket::ConnectedState
                                             && client->bytesToWrite() == 0;
                                     }),
            5000);

        QCOMPARE(::kill(pid, signal), 0);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("stopped after"));
    }

    void refusesABadPortOrATakenOne()
    {
        QProcess process;
        process.start(program(), {QStringLiteral("--port"), QStringLiteral("x")});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);

        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        process.start(program(), {QStringLiteral("--port"), QString::number(taken.serverPort())});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().startsWith("sample-backoffice: "));
    }

    // A second server on the port of a running one exits at once with a line that says so;
    // the first keeps serving alone.
    void aSecondServerOnATakenPortExits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("ready");
        QTest::newRow("sample back-office")
            << QStringLiteral("sample-backoffice") << QStringList() << QByteArray("serving");
        QTest::newRow("printer emulator")
            << QStringLiteral("printer-emulator") << QStringList {QStringLiteral("--out")}
            << QByteArray("listening");
    }

    void aSecondServerOnATakenPortExits()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, ready);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!arguments.isEmpty())
            arguments << dir.path();
        arguments << QStringLiteral("--port") << QString::number(freePort());

        QProcess first;
        const auto stop = qScopeGuard([&first] {
            first.kill();
            first.waitForFinished(5000);
        });
        first.start(program(name), arguments);
        QVERIFY2(first.waitForStarted(5000), qPrintable(first.errorString()));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAllStandardOutput()).contains(ready), 5000);

        QProcess second;
        second.start(program(name), arguments);
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QByteArray error = second.readAllStandardError();
        QVERIFY2(error.startsWith(name.toUtf8() + ": ") && error.contains("is in use"),
            error.constData());
        QCOMPARE(first.state(), QProcess::Running);
    }

    void theTestServerRefusesATakenPort()
    {
        kiosktest::LoopbackHttpServer first;
        QVERIFY(first.port() > 0);
        try {
            kiosktest::LoopbackHttpServer second(first.port());
            QFAIL("a second server started on a port in use");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QByteArray(error.what()).contains("is in use"), error.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestSampleBackoffice)
#include "tst_sample_backoffice.moc"
