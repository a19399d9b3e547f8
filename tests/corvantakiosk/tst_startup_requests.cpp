// What a start of the real kiosk asks the back-office. The host program with the application
// module runs as a child process (offscreen) on a data folder of its own, against a fake
// back-office on loopback that records every request; each start is stopped once the attract
// screen is drawn and what it asked for has come in, and its requests are compared, in order,
// with the start-up sequence: method, path and query as sent, and the tenant header.
//
// A start asks nothing before its store record is in force, so every request carries the
// tenant, branch and device of the provisioned record, also when the data folder still holds
// the record of an earlier provisioning.

#include "support/fake_backoffice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <unistd.h>

using kiosktest::FakeBackoffice;
using kiosktest::RecordedRequest;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QString fixtureFolder()
{
    return qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tests/fixtures/small_outlet");
}

// One request as this test compares it: method, path and query as sent, tenant header.
QString describe(const RecordedRequest &request)
{
    return QStringLiteral("%1 %2 [X-Tenant: %3]")
        .arg(QString::fromStdString(request.method), QString::fromStdString(request.target),
            QString::fromStdString(request.header("X-Tenant").value_or("none")));
}

// Whether `actual` is `sequence` in its order with each of `beside` laid in once, anywhere and
// in any order, with nothing left out and nothing added.
bool sequenceWithOnceEach(
    const QStringList &actual, const QStringList &sequence, const QStringList &beside)
{
    QStringList rest = actual;
    for (const QString &request : beside) {
        if (!rest.removeOne(request))
            return false;
    }
    return rest == sequence;
}

// A kiosk installation of its own: the program, its module, its assets with an environment
// file that points at the back-office, an installation file and the provisioned record.
class Installation
{
public:
    explicit Installation(const FakeBackoffice &office)
    {
        const QString bin = qEnvironmentVariable("KIOSK_BIN_DIR");
        m_program = m_dir.filePath(QStringLiteral("tavonikiosk"));
        // The program finds its module and assets beside itself: a hard link where the file
        // system allows it, a copy otherwise.
        if (::link(QFile::encodeName(bin + QStringLiteral("/tavonikiosk")).constData(),
                QFile::encodeName(m_program).constData())
            != 0)
            m_ok = QFile::copy(bin + QStringLiteral("/tavonikiosk"), m_program);
        m_ok = m_ok && QDir().mkpath(m_dir.filePath(QStringLiteral("data/app_assets")))
            && QFile::link(bin + QStringLiteral("/data/app.so"),
                m_dir.filePath(QStringLiteral("data/app.so")));
        const QString assets = bin + QStringLiteral("/data/app_assets");
        QDirIterator files(assets, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (m_ok && files.hasNext()) {
            const QString from = files.next();
            const QString to = m_dir.filePath(QStringLiteral("data/app_assets/"))
                + QDir(assets).relativeFilePath(from);
            m_ok = QDir().mkpath(QFileInfo(to).path()) && QFile::link(from, to);
        }
        const QString envFile = m_dir.filePath(QStringLiteral("data/app_assets/.env.prod"));
        QFile::remove(envFile);
        m_ok = m_ok
            && writeText(envFile,
                "ENVIRONMENT=production\nAPI_BASE_URL=" + office.baseUrl().toUtf8()
                    + "\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=9\nMQTT_USERNAME=\n"
                      "MQTT_PASSWORD=\nDEMO_MODE=false\nBRANCH_ID=1\nDEVICE_TYPE=kiosk\n"
                      "DEBUG_MODE=false\n");
        // The test's installation on top of the shipped one: its secrets, the reachability
        // probe knocking at the back-office, and the update and broker addresses on a closed
        // loopback port.
        nlohmann::json installation
            = nlohmann::json::parse(readAll(qEnvironmentVariable("KIOSK_SOURCE_DIR")
                + QStringLiteral("/tests/support/loopback_installation.json")));
        installation["reachability_primary_endpoint"]
            = "127.0.0.1:" + std::to_string(office.port());
        installation["reachability_lookup_host"] = "127.0.0.1";
        m_ok = m_ok
            && writeText(m_dir.filePath(QStringLiteral("installation.json")),
                QByteArray::fromStdString(installation.dump()));
        m_ok = m_ok
            && QFile::copy(fixtureFolder() + QStringLiteral("/store_config.json"), storeConfig());
    }

    bool isValid() const { return m_dir.isValid() && m_ok; }
    QString storeConfig() const { return m_dir.filePath(QStringLiteral("store_config.json")); }

    // Provisions the kiosk again, as another tenant's device.
    bool provision(qint64 tenant, qint64 device) const
    {
        nlohmann::json record = nlohmann::json::parse(readAll(storeConfig()));
        record["tenantId"] = tenant;
        record["device"]["id"] = device;
        return writeText(storeConfig(), QByteArray::fromStdString(record.dump()));
    }

    // Starts the kiosk, waits until it shows the attract screen and `office` has had at least
    // `expected` requests, and ends it. False with the reason in `failure` when it did not get
    // there.
    bool runOnce(const FakeBackoffice &office, qsizetype expected, QString *failure) const
    {
        const QString routes = m_dir.filePath(QStringLiteral("routes"));
        QFile::remove(routes);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/data")));
        env.insert(
            QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("home/cache")));
        env.insert(QStringLiteral("KIOSK_INSTALLATION_FILE"),
            m_dir.filePath(QStringLiteral("installation.json")));
        env.insert(QStringLiteral("KIOSK_STORE_CONFIG_FILE"), storeConfig());
        env.insert(QStringLiteral("KIOSK_ROUTE_TRACE"), routes);

        QProcess kiosk; // ended below, and by its destructor whatever happens
        kiosk.setProcessEnvironment(env);
        kiosk.setProcessChannelMode(QProcess::MergedChannels);
        kiosk.start(m_program, {});
        if (!kiosk.waitForStarted()) {
            *failure = QStringLiteral("the kiosk did not start: ") + kiosk.errorString();
            return false;
        }
        QByteArray output;
        const auto attractScreenDrawn = [&] {
            const QByteArray trace = readAll(routes);
            const qsizetype home = trace.indexOf("route /home");
            return home >= 0 && trace.indexOf("frame", home) > home;
        };
        const bool arrived = QTest::qWaitFor(
            [&] {
                output += kiosk.readAll();
                return (attractScreenDrawn() && qsizetype(office.requests().size()) >= expected)
                    || kiosk.state() != QProcess::Running;
            },
            60000);
        // A request that comes after the expected ones belongs to the start too: give it the
        // time that the ones before took between each other to show.
        if (arrived && kiosk.state() == QProcess::Running) {
            [[maybe_unused]] const bool more = QTest::qWaitFor(
                [&] { return qsizetype(office.requests().size()) > expected; }, 1500);
        }
        const bool running = kiosk.state() == QProcess::Running;
        kiosk.kill();
        kiosk.waitForFinished(10000);
        output += kiosk.readAll();
        if (!arrived || !running) {
            QStringList requests;
            for (const RecordedRequest &request : office.requests())
                requests << describe(request);
            *failure
                = QStringLiteral("the kiosk %1; its routes:\n%2\nits requests:\n  %3\nits "
                                 "output ends with:\n%4")
                      .arg(running ? QStringLiteral("did not reach the attract screen")
                                   : QStringLiteral("ended on its own"),
                          QString::fromUtf8(readAll(routes)), requests.join(QStringLiteral("\n  ")),
                          QString::fromUtf8(output.right(3000)));
            return false;
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    bool m_ok = true;
};

} // namespace

class TestStartupRequests : public QObject
{
    Q_OBJECT

private:
    // The start-up screen's sequence for a kiosk of tenant `tenant` and branch 7. The branch is
    // asked for once: the prefetch's POS settings share the branch refresh's download.
    static QStringList startUpSequence(qint64 tenant)
    {
        const QString tenantHeader = QStringLiteral(" [X-Tenant: %1]").arg(tenant);
        return {
            // The branch refresh: gateways, kiosk settings, names, logo.
            QStringLiteral("GET /api/frontend/branch/show/7") + tenantHeader,
            // The app settings.
            QStringLiteral("GET /api/frontend/setting") + tenantHeader,
            // The menu prefetch takes the menu's download (below), then the branch's POS
            // settings from the refresh's download, and asks for the special groups.
            QStringLiteral("GET /api/pos/special-groups?branch_id=7&all=1") + tenantHeader,
        };
    }

    // The menu's categories and its one page, each asked for once, in either order and beside
    // the sequence: the start-up screen starts their download as it puts the store record in
    // force, beside the branch refresh; the prefetch and the offers controller's catalogue for
    // free items share that download.
    static QStringList menuDownload(qint64 tenant, qint64 device)
    {
        const QString store = QStringLiteral("all_menus=1&branch_id=7&device_id=%1").arg(device);
        const QString tenantHeader = QStringLiteral(" [X-Tenant: %1]").arg(tenant);
        return {QStringLiteral("GET /api/table/item-category?") + store + tenantHeader,
            QStringLiteral("GET /api/frontend/item?") + store
                + QStringLiteral("&paginate=1&per_page=100&page=1") + tenantHeader};
    }

    static void compare(const std::vector<RecordedRequest> &requests, qint64 tenant, qint64 device,
        const char *start)
    {
        QStringList actual;
        for (const RecordedRequest &request : requests)
            actual << describe(request);
        const QStringList sequence = startUpSequence(tenant);
        const QStringList menu = menuDownload(tenant, device);
        QVERIFY2(sequenceWithOnceEach(actual, sequence, menu),
            qPrintable(
                QStringLiteral("%1: the requests were\n  %2\nexpected\n  %3\nand beside "
                               "them, in any order\n  %4")
                    .arg(QString::fromLatin1(start), actual.join(QStringLiteral("\n  ")),
                        sequence.join(QStringLiteral("\n  ")), menu.join(QStringLiteral("\n  ")))));
    }

private slots:
    void initTestCase()
    {
        const QString bin = qEnvironmentVariable("KIOSK_BIN_DIR");
        if (!QFile::exists(bin + QStringLiteral("/tavonikiosk"))
            || !QFile::exists(bin + QStringLiteral("/data/app.so")))
            QSKIP("the host program and the application module are not built");
    }

    // A fresh kiosk, the same kiosk started again, and the same kiosk provisioned again as
    // another tenant's device: each start asks for the same lists in the same order, every
    // request speaking for the record provisioned for that start.
    void eachStartAsksForTheStartUpListsOnce()
    {
        FakeBackoffice office;
        office.serveOutlet(fixtureFolder());
        const Installation kiosk(office);
        QVERIFY(kiosk.isValid());
        const qsizetype expected = startUpSequence(4).size() + menuDownload(4, 3).size();
        QString failure;

        QVERIFY2(kiosk.runOnce(office, expected, &failure), qPrintable(failure));
        compare(office.requests(), 4, 3, "fresh data folder");
        if (QTest::currentTestFailed())
            return;

        office.server().clearRequests();
        QVERIFY2(kiosk.runOnce(office, expected, &failure), qPrintable(failure));
        compare(office.requests(), 4, 3, "second start");
        if (QTest::currentTestFailed())
            return;

        office.server().clearRequests();
        QVERIFY(kiosk.provision(6, 5));
        QVERIFY2(kiosk.runOnce(office, expected, &failure), qPrintable(failure));
        compare(office.requests(), 6, 5, "provisioned again");
    }
};

QTEST_GUILESS_MAIN(TestStartupRequests)
#include "tst_startup_requests.moc"
