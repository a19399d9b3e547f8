/*
 * Runs the logo cache against a loopback HTTP server and a temporary home folder, so neither the
 * network nor the user's files are involved. The tests await the cache's coroutines, then look at
 * its memory, its stored PNG and the server's request counts. A second manager object stands for a
 * restart, because the stored file is what the two have in common. The server and its counters
 * live as long as the test object, while the stored file is removed before each test.
 */
#include "escpos_loopback_server.h"
#include "support/task_wait.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_images.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace thermal_printing;
using namespace std::chrono_literals;

namespace {

// Builds a picture of one colour as PNG bytes, so that a test can tell logos apart by size or by a
// single pixel.
QByteArray png(int width, int height, QColor colour = Qt::black)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestLogoCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cachesALogoInMemoryAndOnDisk();
    void scalesWideLogosTo200Pixels();
    void refusesEmptyAddressesWithoutARequest();
    void leavesTheCacheAloneOnFailures();
    void givesUpAtItsDeadline();
    void refusesASecondDownloadWhileOneRuns();
    void restoresTheStoredLogoAfterARestart();
    void writesTheStoredCopyOnlyWhenTheLogoChanged();
    void handsOutALogoOnlyForItsOwnAddress();
    void downloadsLogosForTheParser();

private:
    QTemporaryDir m_home;
    // Shared by the tests, so request counts add up across them. A test that checks a count
    // therefore compares it with one taken beforehand.
    LoopbackServer m_server;
};

void TestLogoCache::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The environment has to point into the temporary folder before a test asks for the cache
    // path, otherwise the tests would delete and write files in the real home folder.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
    m_server.route("/logo.png", {200, png(600, 300)});
    m_server.route("/small.png", {200, png(150, 40)});
    m_server.route("/other.png", {200, png(50, 50, Qt::red)});
    m_server.route("/text", {200, "this is no picture"});
    // This route serves the deadline tests: a download from it is expected to end by the caller's
    // time limit, not by an answer.
    m_server.route("/slow.png", {200, {}, true});
}

// Runs before each test function. A logo stored by an earlier test could otherwise satisfy a
// lookup or hide a missing write.
void TestLogoCache::init()
{
    QFile::remove(LogoCacheManager::cacheFilePath());
}

void TestLogoCache::cachesALogoInMemoryAndOnDisk()
{
    LogoCacheManager cache;
    const QString url = m_server.url("/small.png");
    const int before = m_server.hits("/small.png");
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(url)));
    QCOMPARE(cache.logoUrl(), url);
    QCOMPARE(cache.logoImage()->size(), QSize(150, 40));
    QVERIFY(!cache.isDownloading());
    QVERIFY(QFile::exists(LogoCacheManager::cacheFilePath()));
    QVERIFY(LogoCacheManager::cacheFilePath().startsWith(m_home.path()));
    QVERIFY(LogoCacheManager::cacheFilePath().endsWith("/restaurant_logo.png"));

    // The same address again is answered from memory.
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(url)));
    QCOMPARE(m_server.hits("/small.png"), before + 1);
}

void TestLogoCache::scalesWideLogosTo200Pixels()
{
    LogoCacheManager cache;
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(m_server.url("/logo.png"))));
    // The width of 600 shrinks to 200, a factor of 3, and the height follows from 300 to 100. The
    // 150 pixel logo in the test above keeps its size.
    QCOMPARE(cache.logoImage()->size(), QSize(200, 100));
    // The stored copy is the scaled picture, not the downloaded one.
    QCOMPARE(QImage(LogoCacheManager::cacheFilePath()).size(), QSize(200, 100));
}

void TestLogoCache::refusesEmptyAddressesWithoutARequest()
{
    LogoCacheManager cache;
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(QString())));
    QVERIFY(!cache.logoImage());
}

// Tries an unknown path, a body that is no picture and an address where no connection is expected.
// After each kind of failure the earlier logo and its address must still be there, and the
// downloading flag must be down again.
void TestLogoCache::leavesTheCacheAloneOnFailures()
{
    LogoCacheManager cache;
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(m_server.url("/small.png"))));
    const int before = m_server.hits("/missing.png");
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(m_server.url("/missing.png"))));
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(m_server.url("/missing.png"))));
    QCOMPARE(m_server.hits("/missing.png"), before + 2); // a failure does not block the next try
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(m_server.url("/text"))));
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(QStringLiteral("http://127.0.0.1:1/refused.png"))));
    QCOMPARE(cache.logoUrl(), m_server.url("/small.png"));
    QCOMPARE(cache.logoImage()->size(), QSize(150, 40));
    QVERIFY(!cache.isDownloading());
}

void TestLogoCache::givesUpAtItsDeadline()
{
    LogoCacheManager cache(LogoCacheDurations {200ms});
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(m_server.url("/slow.png"))));
    // The limit is far above the 200 ms deadline, so a slow machine passes while a download that
    // ignores its deadline does not.
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!cache.isDownloading());
    QVERIFY(!cache.logoImage());
}

void TestLogoCache::refusesASecondDownloadWhileOneRuns()
{
    LogoCacheManager cache(LogoCacheDurations {300ms});
    // The task is kept without being awaited. The call already runs up to its first suspension,
    // which is why isDownloading() is true on the next line.
    auto first = cache.cacheLogo(m_server.url("/slow.png"));
    QVERIFY(cache.isDownloading());
    const int before = m_server.hits("/small.png");
    QVERIFY(!kiosktest::waitFor(cache.cacheLogo(m_server.url("/small.png"))));
    // The unchanged count shows that the second call was turned down before a request went out,
    // not queued behind the first.
    QCOMPARE(m_server.hits("/small.png"), before);
    // Awaits the first task while the cache it works on still exists. It ends in failure at the
    // 300 ms deadline, and that must clear the flag.
    QVERIFY(!kiosktest::waitFor(std::move(first)));
    QVERIFY(!cache.isDownloading());
}

void TestLogoCache::restoresTheStoredLogoAfterARestart()
{
    const QString url = m_server.url("/logo.png");
    {
        // The inner scope destroys this manager, so the picture and address can reach the next one
        // through the stored file alone.
        LogoCacheManager first;
        QVERIFY(kiosktest::waitFor(first.cacheLogo(url)));
    }
    LogoCacheManager restarted;
    QVERIFY(kiosktest::waitFor(restarted.initializeFromDisk()));
    QCOMPARE(restarted.logoImage()->size(), QSize(200, 100));
    QCOMPARE(restarted.logoUrl(), url);

    LogoCacheManager empty;
    QFile::remove(LogoCacheManager::cacheFilePath());
    QVERIFY(!kiosktest::waitFor(empty.initializeFromDisk()));

    // An unreadable file must count as no logo: the call returns false and the manager stays
    // empty.
    QFile damaged(LogoCacheManager::cacheFilePath());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a png");
    damaged.close();
    QVERIFY(!kiosktest::waitFor(empty.initializeFromDisk()));
    QVERIFY(!empty.logoImage());
}

void TestLogoCache::writesTheStoredCopyOnlyWhenTheLogoChanged()
{
    const QString path = LogoCacheManager::cacheFilePath();
    const QString url = m_server.url("/changing.png");
    // A date far in the past cannot be mistaken for the time of a fresh write.
    const QDateTime marked(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // Marks the stored copy, so that a write (a new file in its place) shows.
    const auto mark = [&] {
        QFile file(path);
        // ReadWrite keeps the contents. WriteOnly by itself would truncate the stored picture.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(marked, QFileDevice::FileModificationTime));
    };
    const auto rewritten = [&] {
        // Builds a new QFileInfo on each call, since a kept one could answer with cached file
        // details.
        return QFileInfo(path).lastModified() != marked;
    };

    m_server.route("/changing.png", {200, png(120, 60)});
    {
        LogoCacheManager first;
        QVERIFY(kiosktest::waitFor(first.cacheLogo(url)));
    }
    mark();

    // A restart that downloads the same bytes keeps the stored copy and still holds the logo.
    LogoCacheManager restarted;
    QVERIFY(kiosktest::waitFor(restarted.cacheLogo(url)));
    QCOMPARE(restarted.logoImage()->size(), QSize(120, 60));
    QVERIFY(!rewritten());

    // New bytes at the same address replace it.
    m_server.route("/changing.png", {200, png(80, 20, Qt::red)});
    // Needs a fresh manager: the previous one holds this address in memory and would answer
    // without asking the server for the new bytes.
    LogoCacheManager changed;
    QVERIFY(kiosktest::waitFor(changed.cacheLogo(url)));
    QVERIFY(rewritten());
    QCOMPARE(QImage(path).size(), QSize(80, 20));
    QCOMPARE(QImage(path).pixelColor(0, 0), QColor(Qt::red));

    // So does a copy stored without the digest of its bytes.
    QImage untagged(path);
    // Blanks the digest but keeps the pixels, so the file can no longer be matched with the bytes
    // the server sends, although the picture is the same.
    untagged.setText("Source-Digest", QString());
    QVERIFY(untagged.save(path, "PNG"));
    mark();
    LogoCacheManager upgraded;
    QVERIFY(kiosktest::waitFor(upgraded.cacheLogo(url)));
    QVERIFY(rewritten());
    mark();
    // Shows that the rewrite also stored a digest: the same bytes now leave the file alone.
    LogoCacheManager again;
    QVERIFY(kiosktest::waitFor(again.cacheLogo(url)));
    QVERIFY(!rewritten());
}

void TestLogoCache::handsOutALogoOnlyForItsOwnAddress()
{
    const QString url = m_server.url("/logo.png");
    const QString otherUrl = m_server.url("/other.png");
    LogoCacheManager cache;
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(url)));
    // Handing the picture out leaves it in the cache for the next receipt.
    for (int i = 0; i < 2; ++i) {
        const auto logo = kiosktest::waitFor(cache.logoFor(url));
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSize(200, 100));
    }
    QCOMPARE(cache.logoImage()->size(), QSize(200, 100));
    // Another outlet's address never gets this picture, from memory or from the stored file.
    QVERIFY(!kiosktest::waitFor(cache.logoFor(otherUrl)));
    LogoCacheManager restarted;
    // This manager has nothing in memory, so the answer depends on the address recorded in the
    // stored file. Being asked for the wrong address first must not spoil the lookup of the right
    // one below.
    QVERIFY(!kiosktest::waitFor(restarted.logoFor(otherUrl)));
    const auto stored = kiosktest::waitFor(restarted.logoFor(url));
    QVERIFY(stored);
    QCOMPARE(stored->size(), QSize(200, 100));

    // A new address replaces the picture and the stored copy.
    QVERIFY(kiosktest::waitFor(cache.cacheLogo(otherUrl)));
    QCOMPARE(cache.logoImage()->pixelColor(0, 0), QColor(Qt::red));
    LogoCacheManager third;
    QVERIFY(!kiosktest::waitFor(third.logoFor(url)));
    QVERIFY(kiosktest::waitFor(third.logoFor(otherUrl)));

    // A stored picture that records no address serves no address.
    QImage(10, 10, QImage::Format_RGB32).save(LogoCacheManager::cacheFilePath(), "PNG");
    LogoCacheManager anonymous;
    QVERIFY(!kiosktest::waitFor(anonymous.logoFor(url)));
}

// The free function scales like the cache and gives an empty result on failure, but keeps nothing:
// its callers get the picture without a change to the stored logo.
void TestLogoCache::downloadsLogosForTheParser()
{
    auto wide = kiosktest::waitFor(receipt_images::downloadLogoImage(m_server.url("/logo.png")));
    QVERIFY(wide);
    QCOMPARE(wide->size(), QSize(200, 100));
    QVERIFY(!kiosktest::waitFor(receipt_images::downloadLogoImage(m_server.url("/missing.png"))));
    QVERIFY(!kiosktest::waitFor(receipt_images::downloadLogoImage(m_server.url("/text"))));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(
        !kiosktest::waitFor(receipt_images::downloadLogoImage(m_server.url("/slow.png"), 200ms)));
    QVERIFY(timer.elapsed() < 5000);
    // Means something only because init() removed the file before this test.
    QVERIFY(!QFile::exists(LogoCacheManager::cacheFilePath())); // the cache is not touched
}

QTEST_GUILESS_MAIN(TestLogoCache)
#include "tst_logo_cache.moc"
