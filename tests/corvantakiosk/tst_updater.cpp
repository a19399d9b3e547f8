/*
 * Tests the updater in two layers: first version comparison, feed parsing, signature checks and
 * package extraction on their own, then whole update runs. A run fetches a feed and a file from a
 * loopback server, passes through the dialogs and ends at a launcher that records calls instead of
 * starting a program. Dialog answers, server replies and launcher outcomes are scripted before the
 * service is started. The outcome is then read from the exit code, the launcher's calls, the
 * dialogs shown and the files left in the temporary folder.
 */
#include "corvantakiosk/common/updater/appcast.h"
#include "corvantakiosk/common/updater/auto_update_service.h"
#include "corvantakiosk/common/updater/installer_archive.h"
#include "corvantakiosk/common/updater/recording_installer_launcher.h"
#include "corvantakiosk/common/updater/update_signature.h"
#include "corvantakiosk/common/updater/version_comparison.h"
#include "platform/navigation/notices.h"
#include "support/loopback_http_server.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <zip.h>

using namespace corvanta;
using namespace corvanta::updater;

namespace {

// A signing key pair made with libsodium, so tests can sign their own downloads and feed the
// matching public key to the service.
struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;

    static KeyPair make()
    {
        KeyPair keys;
        // libsodium writes fixed lengths through the raw pointers, so both buffers must have their
        // full size before the call.
        keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
            reinterpret_cast<unsigned char *>(keys.secretKey.data()));
        return keys;
    }
    QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }
    // Gives a detached signature in Base64, the form the feed carries in its edSignature
    // attribute. The content itself is not part of the result.
    QString sign(const QByteArray &content) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The null argument is the optional length output; a detached signature has the fixed size
        // the buffer already has.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char *>(content.constData()),
            static_cast<unsigned long long>(content.size()),
            reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return QString::fromLatin1(signature.toBase64());
    }
};

// A zip archive with the given entries, in order.
QByteArray makeZip(const QString &folder, const QList<QPair<QString, QByteArray>> &entries)
{
    // The archive passes through a file that is removed after reading, so the folder holds no
    // extra zip when the test begins its own work.
    const QString path = QDir(folder).filePath(QStringLiteral("made.zip"));
    int error = 0;
    zip_t *archive
        = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto &[name, content] : entries) {
        // The last argument 0 means that libzip neither copies nor frees the bytes. The entries
        // must stay alive until zip_close(), which they do as the caller's list.
        zip_source_t *source
            = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        zip_file_add(
            archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    }
    // libzip writes the archive out here; reading the file any earlier would not give the finished
    // zip.
    zip_close(archive);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.remove();
    return bytes;
}

// One feed entry. All four values go in with a single arg() call, which does not scan inserted
// text again, so a "%1" inside the URL survives. reportsDownloadFailures_data() relies on that.
QString item(const QString &version, const QString &url, const QString &signature)
{
    return QStringLiteral("<item><title>Version %1</title>"
                          "<sparkle:version>%1</sparkle:version>"
                          "<sparkle:releaseNotesLink>%4</sparkle:releaseNotesLink>"
                          "<enclosure url=\"%2\" sparkle:edSignature=\"%3\" length=\"1\" "
                          "type=\"application/octet-stream\"/></item>")
        .arg(version, url, signature, QStringLiteral("http://127.0.0.1:1/notes.html"));
}

// An empty list gives a well-formed feed without items, which is a different case from a feed that
// is not XML.
QString feed(const QStringList &items)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<rss version=\"2.0\" xmlns:sparkle=\"urn:example:update-feed\">"
                          "<channel><title>Kiosk</title>")
        + items.join(QString()) + QStringLiteral("</channel></rss>");
}

// Answers the updater's dialogs as a person at the screen would, and keeps what they showed.
struct DialogAnswers
{
    QMap<QString, QVariant> answers; // by kind; kinds not listed stay open
    // The properties of each requested dialog, in the order of the requests, whether or not it was
    // answered.
    QList<QVariantMap> shown;

    QStringList kinds() const
    {
        QStringList out;
        for (const auto &properties : shown)
            out.append(properties.value(QStringLiteral("kind")).toString());
        return out;
    }
    // The message of the first error dialog, or an empty string if none was shown; a check for a
    // non-empty prefix then fails, as it should.
    QString errorMessage() const
    {
        for (const auto &properties : shown) {
            if (properties.value(QStringLiteral("kind")) == QLatin1String("error"))
                return properties.value(QStringLiteral("message")).toString();
        }
        return {};
    }
};

} // namespace

// Each test function and each data row gets a new server, launcher and dialog record from init(),
// while the key pair and the folder are shared by the whole class. A test scripts the feed and the
// answers, calls makeService() and lets runUpdate() wait for the end. The service is a local of
// the test, so it is gone before cleanup() takes the server away.
class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comparesVersions_data();
    void comparesVersions();
    void readsTheOfferedItemOfTheFeed();
    void refusesAFeedThatIsNotXml();
    void verifiesSignatures_data();
    void verifiesSignatures();
    void extractsTheInstallerOfAPackage();
    void refusesPackageEntriesThatLeaveTheFolder_data();
    void refusesPackageEntriesThatLeaveTheFolder();
    void reportsAPackageWithoutInstaller();

    void showsUpToDateWithTheNoCacheRequest();
    void skipsSilentlyOnABadFeed_data();
    void skipsSilentlyOnABadFeed();
    void installsTheOfferedVersionAndExits();
    void installsFromAPackage();
    void deletesADownloadWithABadSignature();
    void refusesAnInstallerSwappedAfterVerification();
    void refusesAPackageThatLeavesItsFolder();
    void reportsDownloadFailures_data();
    void reportsDownloadFailures();
    void keepsRunningWhenTheInstallerFails_data();
    void keepsRunningWhenTheInstallerFails();
    void ignoresACheckWhileOneRuns();

private:
    std::unique_ptr<AutoUpdateService> makeService();
    void serveUpdate(const QString &path, const QByteArray &content);
    void serveFeed(int status, const QString &body);
    void runUpdate(AutoUpdateService &service);

    QTemporaryDir m_dir;
    // The temporary folder the update works in: downloads, extracted packages and the debug log
    // are looked for here.
    QString m_temp;
    KeyPair m_keys;
    std::unique_ptr<kiosktest::LoopbackHttpServer> m_server;
    // Shared with the service through its options, so the test can script outcomes beforehand and
    // read the calls afterwards.
    std::shared_ptr<RecordingInstallerLauncher> m_launcher;
    // Empty as long as the service has not asked to exit, so an empty value means the application
    // would have kept running.
    std::optional<int> m_exitCode;
    bool m_runEnded = false;
    DialogAnswers m_dialogs;
    QMetaObject::Connection m_dialogWatch;
};

void TestUpdater::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporaryAppFolders(m_dir);
    m_temp = m_dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(m_temp);
    // On Unix, Qt takes its temporary path from this variable. It must be set before a service
    // runs, or the files would not land in the folder the tests inspect and empty.
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    // The result is 1 if the library was already initialised and negative on failure, hence the
    // comparison with 0. It comes before the first key is made.
    QVERIFY(sodium_init() >= 0);
    m_keys = KeyPair::make();
}

void TestUpdater::init()
{
    m_server = std::make_unique<kiosktest::LoopbackHttpServer>();
    m_launcher = std::make_shared<RecordingInstallerLauncher>();
    m_exitCode.reset();
    m_runEnded = false;
    m_dialogs = {};
    auto &notices = platform::Notices::instance();
    // Plays the person at the screen for all dialogs of the run. The connection is kept so that
    // cleanup() can cut it before it closes the leftovers.
    m_dialogWatch = connect(&notices, &platform::Notices::dialogRequested, this,
        [this](int id, const QUrl &, const QVariantMap &properties) {
            // Recorded before the lookup, so dialogs that get no scripted answer still count in
            // kinds() and errorMessage().
            m_dialogs.shown.append(properties);
            const QString kind = properties.value(QStringLiteral("kind")).toString();
            // Tests for the key, not the value: an invalid QVariant is a valid answer and closes
            // the dialog without a result.
            if (!m_dialogs.answers.contains(kind))
                return;
            const QVariant answer = m_dialogs.answers.value(kind);
            // Answering from the event loop lets the code that requested the dialog return from
            // the signal first. The id is captured so that the answer reaches this dialog even if
            // another one has opened on top by then.
            QTimer::singleShot(
                0, this, [id, answer] { platform::Notices::instance().closeDialog(id, answer); });
        });
}

void TestUpdater::cleanup()
{
    // Cut first, so nothing that happens during cleanup is recorded or answered.
    disconnect(m_dialogWatch);
    auto &notices = platform::Notices::instance();
    // Error dialogs have no scripted answer and are still open here; the next test counts dialogs,
    // so they must go.
    for (int id : notices.openDialogIds())
        notices.closeDialog(id);
    m_server.reset();
    // Emptied after each test, because later tests check that certain files do not exist.
    QDir(m_temp).removeRecursively();
    QDir().mkpath(m_temp);
}

// Builds a service that talks to the loopback server, trusts the test's key and believes it runs
// version 1.2.3. The feeds in the tests are chosen around that version. The server must exist
// already, since its address is read here.
std::unique_ptr<AutoUpdateService> TestUpdater::makeService()
{
    AutoUpdateService::Options options;
    // Short limits keep a stalled step from holding up the suite, and the pause after a download
    // is cut to a millisecond.
    options.durations.feedTimeout = std::chrono::milliseconds(2000);
    options.durations.releaseNotesTimeout = std::chrono::milliseconds(500);
    options.durations.downloadStallTimeout = std::chrono::milliseconds(2000);
    options.durations.settleAfterDownload = std::chrono::milliseconds(1);
    const QString base = m_server->baseUrl();
    // The address and, below, the key are captured by value, so the callbacks do not reach back
    // into the test's members.
    options.feedUrl = [base] {
        return base + QStringLiteral("/releases/appcast.xml");
    };
    const QString key = m_keys.publicBase64();
    options.publicKey = [key] {
        return key;
    };
    options.runningVersion = [] {
        return QStringLiteral("1.2.3");
    };
    options.launcher = m_launcher;
    // Takes the place of ending the process: the code is noted and control returns to the service,
    // so the test can go on to inspect the result.
    options.exitProcess = [this](int code) {
        m_exitCode = code;
    };
    auto service = std::make_unique<AutoUpdateService>(options);
    connect(service.get(), &AutoUpdateService::updateRunEnded, this, [this] { m_runEnded = true; });
    return service;
}

// Serves the bytes unchanged. The conversion goes by size, so zero bytes inside a zip archive do
// not cut it short.
void TestUpdater::serveUpdate(const QString &path, const QByteArray &content)
{
    kiosktest::ScriptedReply reply;
    reply.body = content.toStdString();
    reply.contentType = "application/octet-stream";
    m_server->setReply("GET", path.toStdString(), reply);
}

// Replaces the reply for the feed's address; the status lets a test send a plausible body with a
// failing code.
void TestUpdater::serveFeed(int status, const QString &body)
{
    kiosktest::ScriptedReply reply;
    reply.status = status;
    reply.body = body.toStdString();
    reply.contentType = "application/xml";
    m_server->setReply("GET", "/releases/appcast.xml", reply);
}

// Waits twice, because the check's task can finish while the update is still running. The run is
// over when the service has either asked to exit or reported its end; ten seconds is the limit.
void TestUpdater::runUpdate(AutoUpdateService &service)
{
    auto check = service.checkForUpdates();
    kiosktest::waitFor(std::move(check));
    QTRY_VERIFY_WITH_TIMEOUT(m_exitCode || m_runEnded, 10000);
}

// --- pure parts ---

void TestUpdater::comparesVersions_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << "1.2.3"
                           << "1.2.4" << true;
    // Parts compare as numbers: 10 is above 2, although as text "1.10" sorts before "1.2.3".
    QTest::newRow("minor by number, not text") << "1.2.3"
                                               << "1.10" << true;
    // The first three parts are equal and the fourth is not looked at, so this is no update.
    QTest::newRow("fourth part ignored") << "1.2.3"
                                         << "1.2.3.1" << false;
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << false;
    // "3+5" is not a number and counts as 0, so 1.2.0 is compared with 1.2.3 and is older.
    QTest::newRow("build suffix counts as 0") << "1.2.3"
                                              << "1.2.3+5" << false;
    QTest::newRow("older") << "1.2.3"
                           << "1.2.2" << false;
    // 10 against 9, where a comparison by text would put "10" first.
    QTest::newRow("two-digit patch") << "1.0.9"
                                     << "1.0.10" << true;
    // A version with a single number is compared by its major part: 5 is above 4, while 4 in the
    // next row is not.
    QTest::newRow("digits-only major newer") << "4.9.9"
                                             << "5" << true;
    QTest::newRow("digits-only major same") << "4.9.9"
                                            << "4" << false;
    // The number does not fit in 64 bits; such a version must count as not newer instead of
    // wrapping to some value.
    QTest::newRow("digits-only too large") << "4.9.9"
                                           << "99999999999999999999999" << false;
    // "beta" counts as 0, so the candidate equals the running 1.2.0.
    QTest::newRow("beta part is 0") << "1.2.0"
                                    << "1.2.beta" << false;
}

void TestUpdater::comparesVersions()
{
    QFETCH(QString, current);
    QFETCH(QString, candidate);
    QFETCH(bool, newer);
    QCOMPARE(isNewerVersion(current, candidate), newer);
}

void TestUpdater::readsTheOfferedItemOfTheFeed()
{
    // The highest version stands in the middle, so neither taking the first item nor taking the
    // last one would pass. It also needs 1.0.10 to rank above 1.0.9.
    const Appcast appcast = Appcast::parse(feed({item("1.0.9", "http://a/old.exe", "sigOld"),
        item("1.0.10", "http://a/new.zip", "sigNew"), item("1.0.2", "http://a/older.exe", "x")}));
    QCOMPARE(appcast.items.size(), 3);
    const auto latest = appcast.latest();
    QVERIFY(latest);
    QCOMPARE(latest->version, QStringLiteral("1.0.10"));
    QCOMPARE(latest->downloadUrl.value_or(QString()), QStringLiteral("http://a/new.zip"));
    QCOMPARE(latest->edSignature.value_or(QString()), QStringLiteral("sigNew"));

    // A version given only on the enclosure, and an undeclared prefix, still read.
    const Appcast attributeOnly = Appcast::parse(QStringLiteral(
        "<rss><channel><item><enclosure url=\"http://a/x.exe\" sparkle:version=\"2.0.0\"/></item>"
        "<item><title>no version</title></item></channel></rss>"));
    // The second item has no version and is dropped, so one of the two remains.
    QCOMPARE(attributeOnly.items.size(), 1);
    QCOMPARE(attributeOnly.items[0].version, QStringLiteral("2.0.0"));
    // An absent signature stays distinct from an empty one.
    QVERIFY(!attributeOnly.items[0].edSignature);
    QVERIFY(!Appcast::parse(QStringLiteral("<rss><channel/></rss>")).latest());
}

void TestUpdater::refusesAFeedThatIsNotXml()
{
    // Unclosed tags make the HTML malformed XML, and the JSON below is no XML at all. Both must
    // throw, not yield an empty feed.
    QVERIFY_THROWS_EXCEPTION(AppcastError, Appcast::parse(QStringLiteral("<html><body>oops")));
    QVERIFY_THROWS_EXCEPTION(
        AppcastError, Appcast::parse(QStringLiteral("{\"version\": \"9.9.9\"}")));
}

void TestUpdater::verifiesSignatures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("good");
    const QByteArray content("installer bytes");
    // A second, unrelated pair: its signature is well formed and fits the content, but not the
    // configured key.
    const KeyPair other = KeyPair::make();
    QTest::newRow("good") << content << m_keys.sign(content) << m_keys.publicBase64() << true;
    QTest::newRow("other content")
        << QByteArray("tampered bytes") << m_keys.sign(content) << m_keys.publicBase64() << false;
    QTest::newRow("other key") << content << other.sign(content) << m_keys.publicBase64() << false;
    // A null string stands for an item without the attribute; verifiesSignatures() turns it into
    // an empty optional.
    QTest::newRow("missing signature") << content << QString() << m_keys.publicBase64() << false;
    QTest::newRow("not base64") << content << QStringLiteral("***") << m_keys.publicBase64()
                                << false;
    QTest::newRow("no key configured") << content << m_keys.sign(content) << QString() << false;
}

void TestUpdater::verifiesSignatures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, signature);
    QFETCH(QString, key);
    QFETCH(bool, good);
    // Tests for null, not for empty, so that a row could also pass an empty signature through as a
    // present value.
    const auto problem = signatureProblem(
        content, signature.isNull() ? std::nullopt : std::optional<QString>(signature), key);
    // The function returns a description of the problem, so no value means that the signature
    // holds.
    QCOMPARE(!problem.has_value(), good);
}

void TestUpdater::extractsTheInstallerOfAPackage()
{
    const QString archive = QDir(m_temp).filePath(QStringLiteral("package.zip"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Covers three things at once: a file that is no installer, a bare folder entry, and an
    // installer in a subfolder whose extension is in upper case.
    file.write(
        makeZip(m_temp, {{"readme.txt", "hello"}, {"bin/", {}}, {"bin/Setup.EXE", "MZ..."}}));
    file.close();
    // The number becomes the suffix of the extraction folder, here corvanta_extracted_1234.
    const QString installer = extractAndFindInstaller(archive, m_temp, 1234);
    QCOMPARE(
        installer, QDir(m_temp).filePath(QStringLiteral("corvanta_extracted_1234/bin/Setup.EXE")));
    QFile extracted(installer);
    QVERIFY(extracted.open(QIODevice::ReadOnly));
    QCOMPARE(extracted.readAll(), QByteArray("MZ..."));
}

void TestUpdater::refusesPackageEntriesThatLeaveTheFolder_data()
{
    QTest::addColumn<QString>("entry");
    // Extraction goes to a folder inside m_temp, so one step up would put the file directly into
    // m_temp. The next row gets to the same place through a folder of the package.
    QTest::newRow("parent") << "../escaped.exe";
    QTest::newRow("nested parent") << "bin/../../escaped.exe";
    // Backslashes must count as separators too, although zip names normally use forward slashes.
    QTest::newRow("backslash parent") << "..\\escaped.exe";
    QTest::newRow("absolute") << "/tmp/escaped.exe";
    QTest::newRow("drive") << "C:/escaped.exe";
}

void TestUpdater::refusesPackageEntriesThatLeaveTheFolder()
{
    QFETCH(QString, entry);
    const QString archive = QDir(m_temp).filePath(QStringLiteral("package.zip"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The refused entry comes first and a harmless installer second, so the later check on
    // setup.exe tells whether extraction went on after the refusal.
    file.write(makeZip(m_temp, {{entry, "MZ"}, {"setup.exe", "MZ"}}));
    file.close();
    QVERIFY_THROWS_EXCEPTION(ExtractionError, extractAndFindInstaller(archive, m_temp, 1));
    QVERIFY(!QFile::exists(QDir(m_temp).filePath(QStringLiteral("escaped.exe"))));
    // Looks one level higher as well, in the folder that contains m_temp.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("escaped.exe"))));
    // Nothing of the package was written, not even the entries after the refused one.
    QVERIFY(
        !QFile::exists(QDir(m_temp).filePath(QStringLiteral("corvanta_extracted_1/setup.exe"))));
}

void TestUpdater::reportsAPackageWithoutInstaller()
{
    const QString archive = QDir(m_temp).filePath(QStringLiteral("package.zip"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(makeZip(m_temp, {{"readme.txt", "hello"}}));
    file.close();
    // Caught by hand because the text matters here, and QVERIFY_THROWS_EXCEPTION checks just the
    // type.
    try {
        extractAndFindInstaller(archive, m_temp, 2);
        QFAIL("no error");
    } catch (const ExtractionError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("No .exe installer found in the ZIP package"));
    }
    // Overwrites the same path with plain text: a file that cannot be opened as a zip must raise
    // the same exception type as one without an installer.
    QFile notZip(archive);
    QVERIFY(notZip.open(QIODevice::WriteOnly | QIODevice::Truncate));
    notZip.write("not a zip at all");
    notZip.close();
    QVERIFY_THROWS_EXCEPTION(ExtractionError, extractAndFindInstaller(archive, m_temp, 3));
}

// --- the whole update ---

void TestUpdater::showsUpToDateWithTheNoCacheRequest()
{
    // The highest version on offer equals the running 1.2.3, so there is nothing to update to.
    serveFeed(200, feed({item("1.2.3", "http://127.0.0.1:1/u.exe", "s"), item("1.2.2", "x", "s")}));
    // Closes the dialog without a result; init() looks for the key, so the invalid value still
    // counts as an answer.
    m_dialogs.answers.insert(QStringLiteral("upToDate"), QVariant());
    auto service = makeService();
    auto check = service->checkForUpdates();
    kiosktest::waitFor(std::move(check));
    // This is the complete list: no loading dialog is shown unless there is something to offer.
    QCOMPARE(m_dialogs.kinds(), QStringList {QStringLiteral("upToDate")});
    QVERIFY(!service->isChecking());
    QVERIFY(service->isInitialized());
    const auto requests = m_server->requestsTo("/releases/appcast.xml");
    QCOMPARE(requests.size(), size_t(1));
    const auto &request = requests.front();
    QVERIFY(request.param("nocache"));
    QVERIFY(request.param("t"));
    // The nocache value is three characters longer than t; if t had 13 characters, nocache would
    // have 16.
    QCOMPARE(QString::fromStdString(*request.param("nocache")).size(),
        QString::fromStdString(*request.param("t")).size() + 3);
    QCOMPARE(request.header("Cache-Control").value_or(""),
        std::string("no-cache, no-store, must-revalidate"));
    QCOMPARE(request.header("Pragma").value_or(""), std::string("no-cache"));
    QCOMPARE(request.header("Expires").value_or(""), std::string("0"));
    QCOMPARE(request.header("User-Agent").value_or(""), std::string("CorvantaPOS-Updater/1.0"));
}

void TestUpdater::skipsSilentlyOnABadFeed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("not XML") << 200 << "<html><body>Service temporarily unavailable";
    QTest::newRow("no versions") << 200 << feed({});
    // The body offers a much newer version on purpose, so silence can come from the status alone.
    // The 503 row works the same way.
    QTest::newRow("not found") << 404 << feed({item("9.0.0", "x", "s")});
    QTest::newRow("not modified") << 304 << QString();
    QTest::newRow("server error") << 503 << feed({item("9.0.0", "x", "s")});
}

void TestUpdater::skipsSilentlyOnABadFeed()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    serveFeed(status, body);
    auto service = makeService();
    auto check = service->checkForUpdates();
    kiosktest::waitFor(std::move(check));
    // Not even an error dialog may appear; on failure the kinds that were shown are printed.
    QVERIFY2(m_dialogs.shown.isEmpty(), qPrintable(m_dialogs.kinds().join(',')));
    QVERIFY(!service->isChecking());
}

void TestUpdater::installsTheOfferedVersionAndExits()
{
    const QByteArray installer("MZ the 1.3.0 installer");
    // Addresses come from the running server, because the feed must point back to it.
    const QString base = m_server->baseUrl();
    serveUpdate("/files/new.exe", installer);
    // The first enclosure of the document belongs to an older version; the offered one is used.
    serveFeed(200,
        feed({item("1.2.4", base + "/files/old.exe", m_keys.sign("old")),
            item("1.3.0", base + "/files/new.exe", m_keys.sign(installer))}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    m_dialogs.answers.insert(QStringLiteral("install"), QStringLiteral("install"));
    // The elevated start is scripted to end with exit code 0, the case in which the application
    // exits.
    m_launcher->setElevatedOutcome({0});
    auto service = makeService();
    QList<double> progress;
    // Connected before the run starts, so the first report of 0 is caught.
    connect(service.get(), &AutoUpdateService::downloadProgress, this,
        [&progress](double f) { progress.append(f); });
    runUpdate(*service);

    QCOMPARE(m_exitCode, std::optional<int>(0));
    // The older item has an address of its own, so a request to it would reveal that the wrong
    // enclosure was used.
    QVERIFY(m_server->requestsTo("/files/old.exe").empty());
    QCOMPARE(m_launcher->calls().size(), 1);
    const auto &call = m_launcher->calls().first();
    QVERIFY(call.elevated);
    QCOMPARE(call.installer, QDir(m_temp).filePath(QStringLiteral("corvanta_update.exe")));
    QCOMPARE(call.arguments,
        (QStringList {
            "/SILENT", "/CLOSEAPPLICATIONS", "/FORCEAPPLICATIONS", "/NORESTART", "/autoupdate=1"}));
    // The exact order of the dialogs for a successful run. Index 1 below is the offer, which must
    // name the new version.
    QCOMPARE(m_dialogs.kinds(),
        (QStringList {"loading", "offer", "downloading", "install", "installing"}));
    QCOMPARE(m_dialogs.shown[1].value("version").toString(), QStringLiteral("1.3.0"));
    QVERIFY(!progress.isEmpty());
    // Progress must begin at 0 and reach 1; the number of steps between is left open.
    QCOMPARE(progress.first(), 0.0);
    QCOMPARE(progress.last(), 1.0);
    QFile log(QDir(m_temp).filePath(QStringLiteral("corvanta_update_debug.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY(text.contains(QStringLiteral("CORVANTA UPDATE DEBUG LOG - START")));
    QVERIFY(text.contains(QStringLiteral("DEBUG LOG END - Current app v1.2.3 exiting now")));
    // Looks for a separator line: a timestamp in brackets followed by equals signs. The multiline
    // option lets ^ and $ match at each line, not just at the ends of the whole log.
    QVERIFY(QRegularExpression(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] =+$"),
        QRegularExpression::MultilineOption)
                .match(text)
                .hasMatch());
}

void TestUpdater::installsFromAPackage()
{
    const QByteArray package
        = makeZip(m_temp, {{"docs/readme.txt", "x"}, {"Kiosk-Setup.exe", "MZ"}});
    const QString base = m_server->baseUrl();
    serveUpdate("/files/update.zip", package);
    // The signature covers the zip as downloaded, not the installer inside it.
    serveFeed(200, feed({item("1.3.0", base + "/files/update.zip", m_keys.sign(package))}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    m_dialogs.answers.insert(QStringLiteral("install"), QStringLiteral("install"));
    m_launcher->setElevatedOutcome({0});
    auto service = makeService();
    runUpdate(*service);
    QCOMPARE(m_exitCode, std::optional<int>(0));
    QCOMPARE(m_launcher->calls().size(), 1);
    const QString installer = m_launcher->calls().first().installer;
    // The folder's suffix is chosen during the run, so just the fixed prefix and the file name at
    // the end are compared.
    QVERIFY2(installer.startsWith(QDir(m_temp).filePath(QStringLiteral("corvanta_extracted_"))),
        qPrintable(installer));
    QVERIFY(installer.endsWith(QStringLiteral("/Kiosk-Setup.exe")));
}

void TestUpdater::deletesADownloadWithABadSignature()
{
    const QString base = m_server->baseUrl();
    serveUpdate("/files/new.exe", "MZ tampered");
    // The signature is genuine but belongs to other bytes than the ones served.
    serveFeed(200, feed({item("1.3.0", base + "/files/new.exe", m_keys.sign("MZ genuine"))}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    // The install step is scripted to succeed as well. If the signature check let the file
    // through, the run would reach the launcher and the checks below would fail.
    m_dialogs.answers.insert(QStringLiteral("install"), QStringLiteral("install"));
    m_launcher->setElevatedOutcome({0});
    auto service = makeService();
    runUpdate(*service);
    QVERIFY(!m_exitCode);
    QVERIFY(m_launcher->calls().isEmpty());
    QVERIFY(!m_dialogs.kinds().contains(QStringLiteral("install")));
    QVERIFY2(m_dialogs.errorMessage().startsWith(QStringLiteral("Failed to download update: ")),
        qPrintable(m_dialogs.errorMessage()));
    // The rejected file must not stay behind where it could be picked up later.
    QVERIFY(!QFile::exists(QDir(m_temp).filePath(QStringLiteral("corvanta_update.exe"))));
}

void TestUpdater::refusesAnInstallerSwappedAfterVerification()
{
    const QByteArray installer("MZ genuine");
    const QString base = m_server->baseUrl();
    serveUpdate("/files/new.exe", installer);
    serveFeed(200, feed({item("1.3.0", base + "/files/new.exe", m_keys.sign(installer))}));
    // "install" has no scripted answer, so that dialog stays open and gives the test time to
    // replace the file.
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    m_launcher->setElevatedOutcome({0});
    // Both ways of starting would succeed, so an empty call list can come just from the service's
    // own refusal.
    m_launcher->setDirectOutcome({0});
    auto service = makeService();
    auto check = service->checkForUpdates();
    kiosktest::waitFor(std::move(check));
    // While the install offer is on screen, the downloaded file is replaced.
    QTRY_VERIFY(m_dialogs.kinds().contains(QStringLiteral("install")));
    QFile swapped(QDir(m_temp).filePath(QStringLiteral("corvanta_update.exe")));
    QVERIFY(swapped.open(QIODevice::WriteOnly | QIODevice::Truncate));
    swapped.write("MZ something else");
    swapped.close();
    // Accepts the install offer by hand, now that the file on disk no longer matches what was
    // verified.
    platform::Notices::instance().closeTop(QStringLiteral("install"));
    QTRY_VERIFY(m_runEnded || m_exitCode);
    QVERIFY(!m_exitCode);
    // The content is thus checked again after the offer is accepted and before either start is
    // tried.
    QVERIFY(m_launcher->calls().isEmpty());
    QVERIFY(m_dialogs.errorMessage().startsWith(QStringLiteral("Failed to start the installer")));
}

void TestUpdater::refusesAPackageThatLeavesItsFolder()
{
    // Two steps up from the extraction folder inside m_temp lead to m_dir, where the test looks
    // for evil.exe.
    const QByteArray package = makeZip(m_temp, {{"../../evil.exe", "MZ"}, {"setup.exe", "MZ"}});
    const QString base = m_server->baseUrl();
    serveUpdate("/files/update.zip", package);
    // The package is properly signed, so the refusal comes from extraction and not from the
    // signature check.
    serveFeed(200, feed({item("1.3.0", base + "/files/update.zip", m_keys.sign(package))}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    auto service = makeService();
    runUpdate(*service);
    QVERIFY(!m_exitCode);
    QVERIFY(m_launcher->calls().isEmpty());
    QVERIFY2(m_dialogs.errorMessage().startsWith(
                 QStringLiteral("Failed to extract update package: Exception: Refused ZIP entry")),
        qPrintable(m_dialogs.errorMessage()));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("evil.exe"))));
    QVERIFY(!QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("../evil.exe"))));
}

void TestUpdater::reportsDownloadFailures_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::addColumn<QString>("message");
    // The server is created in init(), which runs after this function, so its address is not known
    // yet. "%1" holds its place until the test fills it in.
    QTest::newRow("missing file") << item("1.3.0", "%1/files/missing.exe",
        "s") << "Failed to download update: Exception: Failed to download installer: 404";
    // An item with a version but no enclosure is still offered; the missing address is reported
    // once the person accepts.
    QTest::newRow("no enclosure")
        << "<item><sparkle:version>1.3.0</sparkle:version></item>"
        << "Failed to download update: Exception: Could not find download URL in appcast";
}

void TestUpdater::reportsDownloadFailures()
{
    QFETCH(QString, itemText);
    QFETCH(QString, message);
    // Puts the running server's address in place of the marker; an item without a marker passes
    // unchanged.
    serveFeed(200, feed({QString(itemText).replace(QStringLiteral("%1"), m_server->baseUrl())}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    auto service = makeService();
    runUpdate(*service);
    QVERIFY(!m_exitCode);
    QCOMPARE(m_dialogs.errorMessage(), message);
    QVERIFY(m_launcher->calls().isEmpty());
    // The downloading dialog was closed before the error was shown.
    QCOMPARE(platform::Notices::instance().openDialogs(), 1);
}

void TestUpdater::keepsRunningWhenTheInstallerFails_data()
{
    // An empty value means that the start itself did not work; a number is the exit code of an
    // installer that did run.
    QTest::addColumn<std::optional<int>>("elevated");
    QTest::addColumn<std::optional<int>>("direct");
    QTest::addColumn<QString>("message");
    QTest::newRow("installer fails") << std::optional<int>(2) << std::optional<int>()
                                     << "Failed to install the update (exit code 2)";
    // An exit code from the elevated start is final, whatever its value: it is reported and no
    // direct start follows.
    QTest::newRow("prompt refused") << std::optional<int>(1223) << std::optional<int>()
                                    << "Failed to install the update (exit code 1223)";
    // The message goes on with the log's location, which varies, so the test compares it as a
    // prefix.
    QTest::newRow("neither start works")
        << std::optional<int>() << std::optional<int>()
        << "Failed to start the installer. Please try again later.\n\nDebug log: ";
    // The elevated start does not work, the direct one does, and its exit code 5 is what gets
    // reported.
    QTest::newRow("direct start fails its run") << std::optional<int>() << std::optional<int>(5)
                                                << "Failed to install the update (exit code 5)";
}

void TestUpdater::keepsRunningWhenTheInstallerFails()
{
    QFETCH(std::optional<int>, elevated);
    QFETCH(std::optional<int>, direct);
    QFETCH(QString, message);
    const QByteArray installer("MZ installer");
    const QString base = m_server->baseUrl();
    serveUpdate("/files/new.exe", installer);
    serveFeed(200, feed({item("1.3.0", base + "/files/new.exe", m_keys.sign(installer))}));
    m_dialogs.answers.insert(QStringLiteral("offer"), QStringLiteral("update"));
    m_dialogs.answers.insert(QStringLiteral("install"), QStringLiteral("install"));
    m_launcher->setElevatedOutcome({elevated});
    m_launcher->setDirectOutcome({direct});
    auto service = makeService();
    runUpdate(*service);
    QVERIFY(!m_exitCode);
    QVERIFY2(m_dialogs.errorMessage().startsWith(message), qPrintable(m_dialogs.errorMessage()));
    // Asks whether there is a value, not whether it is nonzero. With an elevated exit code there
    // is one call; without one, the direct start makes a second.
    QCOMPARE(m_launcher->calls().size(), elevated ? 1 : 2);
    // The direct start puts its own switch in front, which tells the second call from the first.
    if (!elevated)
        QCOMPARE(m_launcher->calls()[1].arguments.first(), QStringLiteral("/SP-"));
    QVERIFY(!service->isChecking());
}

void TestUpdater::ignoresACheckWhileOneRuns()
{
    kiosktest::ScriptedReply slow;
    slow.body = feed({item("1.2.3", "x", "s")}).toStdString();
    slow.contentType = "application/xml";
    // Holds the feed back for 300 ms, so the first check is still waiting when the second is made.
    slow.delay = std::chrono::milliseconds(300);
    m_server->setReply("GET", "/releases/appcast.xml", slow);
    m_dialogs.answers.insert(QStringLiteral("upToDate"), QVariant());
    auto service = makeService();
    auto first = service->checkForUpdates();
    // The flag must be set before checkForUpdates() first suspends; otherwise a second call made
    // right away would slip through.
    QVERIFY(service->isChecking());
    auto second = service->checkForUpdates();
    // The second check is awaited first: it ends by itself, without a request or a dialog of its
    // own, as the counts below confirm.
    kiosktest::waitFor(std::move(second));
    kiosktest::waitFor(std::move(first));
    QCOMPARE(m_server->requestsTo("/releases/appcast.xml").size(), size_t(1));
    QCOMPARE(m_dialogs.kinds(), QStringList {QStringLiteral("upToDate")});
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
