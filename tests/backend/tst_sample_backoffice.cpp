#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <nlohmann/json.hpp>

// The sample back-office program: serves the sample outlet on the port it is given, on
// 127.0.0.1 only, and stops cleanly on SIGTERM.
class TestSampleBackoffice : public QObject
{
    Q_OBJECT

private:
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static QString program()
    {
        return qEnvironmentVariable("KIOSK_BIN_DIR") + QStringLiteral("/sample-backoffice");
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
        process.start(program(), {QStringLiteral("--port"), QString::number(port)});
        // Whatever happens below, the server does not outlive the test.
        const auto stop = qScopeGuard([&process] {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        });
        QVERIFY2(process.waitForStarted(5000), qPrintable(process.errorString()));
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += process.readAllStandardOutput()).contains("serving"), 5000);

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
};

QTEST_GUILESS_MAIN(TestSampleBackoffice)
#include "tst_sample_backoffice.moc"
