/*
 * Drives DatabaseService against real box files in a temporary folder: menu saves and reads,
 * settings, special groups, the encrypted credentials box, damaged files, and saves cut short by a
 * crash or a kill. The tests run the service's coroutines to their end with kiosktest::waitFor,
 * then look at the stored rows directly through platform::BoxStore. That store and the service's
 * initialised flag belong to the process, not to one service, so a new start is played by
 * restart() followed by another service over the same folder and secrets. The fork tests need the
 * boxes closed before the child is made. Whole-menu tests mark each part of a menu with a letter,
 * so that a mixture of two menus can be told from either one.
 */
#include "core_package/services/database_service.h"

#include "core_package/json/iso_date_time.h"
#include "kioskjson/simd_parse.h"
#include "platform/async/work_pool.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "platform/clock/clock.h"
#include "support/fork_child.h"
#include "support/pool_hold.h"
#include "support/task_wait.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <csignal>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// Json values compare through their text: QCOMPARE cannot take them directly.
[[maybe_unused]] static QString dumped(const std::optional<nlohmann::ordered_json> &value)
{
    // ordered_json keeps the order of entries, so two objects with the same entries in another
    // order compare as different. An absent value gives none without quotes, which a stored JSON
    // string cannot produce, since its dump carries quotes.
    return value ? QString::fromStdString(value->dump()) : QStringLiteral("none");
}

// Box files are real SQLite files; a memory-backed folder, where the machine has one, spares
// the tests the disk's sync time.
static QString scratchTemplate()
{
    // The folder must be writable as well as present; otherwise the system's temporary folder is
    // used.
    const QString shm = QStringLiteral("/dev/shm");
    const QString base
        = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    // QTemporaryDir puts its own characters in place of the trailing XXXXXX, so two runs at the
    // same time do not share a folder.
    return base + QStringLiteral("/tst_local_store-XXXXXX");
}

using core::json::Json;

namespace {

// An available product, since getProducts() leaves out unavailable ones. With the default sort
// order of 0 the products of a test tie on it and come back by name. Codes, variations and add-ons
// are left at their defaults, so a test of the indexes or the child rows has to fill them in.
core::Product product(qint64 id, const QString &name, qint64 sortOrder = 0)
{
    core::Product p;
    p.id = id;
    p.categoryId = 1;
    p.name = name;
    p.basePrice = 100.0;
    p.isAvailable = true;
    p.sortOrder = sortOrder;
    return p;
}

// The sort order has no default here because the category tests check the order of what comes
// back. Active is the default because an inactive category is stored but not returned by
// getCategories().
core::Category category(qint64 id, const QString &name, qint64 sortOrder, bool active = true)
{
    core::Category c;
    c.id = id;
    c.name = name;
    c.sortOrder = sortOrder;
    c.isActive = active;
    return c;
}

// Secure storage as a map of entries, shared by every service made in one test.
struct FakeSecrets
{
    // Outlives the services of a test and is not touched by restart(), so a key written in one
    // start is found in the next. Tests also put keys in and look at them here directly.
    std::map<QString, QString> entries;
    // Makes the write throw before the map changes, so a later read still finds no key.
    bool failWrites = false;

    // The callbacks hold a pointer to this object, which must therefore stay at its address for as
    // long as a service may call them. init() assigns a new value to the member in place and so
    // keeps the address.
    DatabaseService::KeyStorage storage()
    {
        // Neither callback awaits anything, so its body runs to the end within the call and does
        // not use the captured pointer after the closure that holds it.
        return {[this]() -> QCoro::Task<std::optional<QString>> {
                    const auto found = entries.find(DatabaseService::kEncryptionKeyEntry);
                    // A missing entry is answered with nullopt, on which the service makes a key
                    // of its own. That is a different case from an entry that is there but
                    // unusable, which leaves the credentials box closed.
                    if (found == entries.end())
                        co_return std::nullopt;
                    co_return found->second;
                },
            [this](QString value) -> QCoro::Task<void> {
                // The exception is kept in the task and reaches the service where it awaits the
                // write.
                if (failWrites)
                    throw std::runtime_error("secure storage is locked");
                entries[DatabaseService::kEncryptionKeyEntry] = value;
                co_return;
            }};
    }
};

// Gives "id:name" texts in the order of the list, such as "2:Apple", so that one comparison checks
// which products came, their names and their order, and a failure shows all three.
QStringList ids(const QList<core::Product> &products)
{
    QStringList out;
    for (const auto &p : products)
        out << QString::number(p.id) + QLatin1Char(':') + p.name;
    return out;
}

} // namespace

// A key read that is under way until the test answers it: none is stored.
static QCoro::Task<std::optional<QString>> readWhenAnswered(bool *reading, const bool *answered)
{
    *reading = true;
    // Sleeping between looks lets the event loop run, so the test can go on while the read is
    // pending. The two pointers are parameters and live in the coroutine's own frame; what they
    // point to must outlast the task.
    while (!*answered)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return std::nullopt;
}

// Takes its counter as a parameter, not as a capture, so that nothing of the lambda that called it
// is needed once the coroutine exists.
static QCoro::Task<void> countWrite(int *writes)
{
    ++*writes;
    co_return;
}

// Qt Test calls init() before and cleanup() after each test and each data row. It takes as tests
// the private slots that return void and have no parameters, so lettered(), wholeMenu() and
// storedMenu() can stand among the slots without being run by themselves.
class TestLocalStore : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that each test can have a new folder; destroying it deletes the folder
    // with the box files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeSecrets m_secrets;

    // A new service is not a new start: it shares the secrets, the folder and the boxes already
    // open with the services before it. Call restart() first where a test needs the files to be
    // opened again.
    std::unique_ptr<DatabaseService> makeService()
    {
        return std::make_unique<DatabaseService>(m_secrets.storage(), m_dir->path());
    }
    // The service keeps its files in this subfolder of the path it is given and makes it on
    // initialisation. A test that wants a file there earlier must make the folder itself.
    QString dataFolder() const { return m_dir->path() + QStringLiteral("/corvanta"); }
    // A box of the store; one not yet open is opened as after the first frame.
    platform::Box &box(const char *name)
    {
        // Opening one missing box runs the pass over all of them, which may also make the
        // encryption key. Tests about which boxes are open therefore ask the store directly. The
        // temporary service lives to the end of the full expression, and so through the whole
        // wait. Do not keep the returned reference over a restart(), which closes the boxes.
        auto &store = platform::BoxStore::instance();
        if (!store.isBoxOpen(QString::fromLatin1(name)))
            kiosktest::waitFor(makeService()->checkBoxesInBackground());
        return store.box(QString::fromLatin1(name));
    }
    // A new start of the process: the boxes close and the store forgets it was initialised.
    void restart() { DatabaseService::resetForTests(); }

    // A closed store with one category and 300 products, whose products file has pages in the
    // middle overwritten.
    void damageStoredProducts()
    {
        // One category goes into another box, so that the callers can show that replacing the
        // products box leaves its neighbours alone.
        auto service = makeService();
        kiosktest::waitFor(service->saveCategories({category(1, QStringLiteral("Drinks"), 1)}));
        QList<core::Product> many;
        for (int i = 1; i <= 300; ++i)
            many.append(product(i, QStringLiteral("Product %1").arg(i)));
        kiosktest::waitFor(service->saveProducts(many));
        // The boxes must be closed before the file is changed by hand; an open connection could
        // answer from pages it has in memory or write over the damage.
        restart();
        QFile file(dataFolder() + QStringLiteral("/products.sqlite"));
        // A failed QVERIFY returns from this helper only, not from the test, so callers ask
        // QTest::currentTestFailed() before they go on.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The damage covers bytes 12288 to 24575. A file of at least 32768 bytes is needed so that
        // the damage lies inside it, with the start and the end left whole; this is why 300
        // products are saved and not a few.
        QVERIFY(file.size() >= 8 * 4096);
        file.seek(3 * 4096);
        file.write(QByteArray(3 * 4096, '\x5a'));
        file.close();
    }
    static void waitForInit(DatabaseService &service) { kiosktest::waitFor(service.initialize()); }

private slots:
    void init()
    {
        // Boxes left open by an earlier test would go on serving that test's folder, so they are
        // closed before a new folder is made.
        DatabaseService::resetForTests();
        m_dir = std::make_unique<QTemporaryDir>(scratchTemplate());
        QVERIFY(m_dir->isValid());
        m_secrets = FakeSecrets();
    }

    void cleanup()
    {
        // The boxes close before their folder is deleted, so no connection is left on files that
        // are gone.
        DatabaseService::resetForTests();
        m_dir.reset();
    }

    // Covers the two stages of a start: initialize() alone sets the flag, while the complete set
    // of files is there only once the background pass has ended.
    void opensEveryBoxInItsFolder()
    {
        auto service = makeService();
        QVERIFY(!DatabaseService::isInitialized());
        kiosktest::waitFor(service->initialize());
        QVERIFY(DatabaseService::isInitialized());
        // The rest of the boxes open after the first frame.
        kiosktest::waitFor(service->checkBoxesInBackground());
        // The pattern leaves out lock files and also SQLite's side files, whose names go on after
        // ".sqlite", so each box counts once.
        const QStringList files
            = QDir(dataFolder()).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
        // One file for each box, the encrypted one included. A box added to the service changes
        // this number, and the same number in
        // opensTheMenuBoxesAheadAndTheRestAfterTheFirstFrame().
        QCOMPARE(files.size(), 27);
        QVERIFY(files.contains(QStringLiteral("cached_employee_credentials.sqlite")));
        QVERIFY(platform::BoxStore::instance()
                    .box(QStringLiteral("cached_employee_credentials"))
                    .isEncrypted());
        // The key was made once and kept as Base64 of 32 bytes.
        const QString kept = m_secrets.entries.at(DatabaseService::kEncryptionKeyEntry);
        QCOMPARE(QByteArray::fromBase64(kept.toLatin1()).size(), 32);
        // 32 bytes make 44 Base64 characters with the closing "=", and 43 without it. Decoding
        // accepts both, so this line is what shows that the padding is kept: 44 % 4 is 0, 43 % 4
        // is 3.
        QCOMPARE(kept.size() % 4, 0);
    }

    void operationsInitialiseOnFirstUse()
    {
        auto service = makeService();
        // initialize() is not called here: the read has to run it itself and then finds an empty
        // box.
        QCOMPARE(kiosktest::waitFor(service->getProducts()).size(), 0);
        QVERIFY(DatabaseService::isInitialized());
    }

    void concurrentStartsMakeOneKey()
    {
        int writes = 0;
        std::optional<QString> kept;
        // Both the read and the write pause, so a second opening has time to begin before the
        // first has stored its key. If each opening made its own key, both would read nothing and
        // two writes would be counted.
        DatabaseService::KeyStorage slow {[&]() -> QCoro::Task<std::optional<QString>> {
                                              co_await QCoro::sleepFor(
                                                  std::chrono::milliseconds(20));
                                              co_return kept;
                                          },
            [&](QString value) -> QCoro::Task<void> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                ++writes;
                kept = value;
            }};
        DatabaseService first(slow, m_dir->path());
        DatabaseService second(slow, m_dir->path());
        // The key is made when the credentials box first opens, after the first frame or at
        // a clear, whichever comes first.
        auto one = first.checkBoxesInBackground();
        // A QCoro task runs up to its first pause when it is called, so both passes are already
        // under way before either is waited for.
        auto two = second.clearAllData();
        kiosktest::waitFor(std::move(one));
        kiosktest::waitFor(std::move(two));
        // A second key would lock the box against the key that was kept, so the two passes must
        // share one making of it.
        QCOMPARE(writes, 1);
        QVERIFY(box("cached_employee_credentials").isEncrypted());
    }

    // The service goes (the end of the process) while the key of the encrypted box is read:
    // the pass that was opening the box touches nothing of it afterwards.
    void aServiceGoneWhileItsKeyIsReadIsNotTouched()
    {
        bool reading = false;
        bool answered = false;
        int writes = 0;
        // The storage's calls hand their coroutines what they use: the calls themselves go
        // with the service.
        DatabaseService::KeyStorage slow {
            [&reading, &answered] { return readWhenAnswered(&reading, &answered); },
            [&writes](QString) {
                return countWrite(&writes);
            }};
        auto service = std::make_unique<DatabaseService>(slow, m_dir->path());
        kiosktest::waitFor(service->initialize());
        // The task is kept and not awaited yet, because it has to outlive the service that started
        // it.
        auto pass = service->checkBoxesInBackground();
        // Runs the event loop until the read has begun, so that the service is destroyed in the
        // middle of it and not before.
        QTRY_VERIFY(reading);
        // The service goes before the answer is given, so the read resumes with nothing of the
        // service left to use.
        service.reset();
        answered = true;
        kiosktest::waitFor(std::move(pass));
        // The answer was that no key is stored, which with a living service leads to a new key
        // being written. No write shows that the pass stopped there.
        QCOMPARE(writes, 0);
        QVERIFY(!platform::BoxStore::instance().isBoxOpen(
            QStringLiteral("cached_employee_credentials")));
    }

    // The service goes (the end of the process) while a save's rows are made off the loop: the
    // save ends with an error and writes nothing; the menu stored before stands.
    void aServiceGoneWhileItsRowsAreMadeWritesNothing()
    {
        auto service = makeService();
        kiosktest::waitFor(service->saveProducts({product(1, QStringLiteral("Tea"))}));
        QList<core::Product> many;
        // Product 1 is in the new list under another name, so even a partly written save would
        // show, either in the number of rows or in the name Tea.
        for (int i = 1; i <= 600; ++i)
            many.append(product(i, QStringLiteral("Product %1").arg(i)));
        // Every thread of the pool is held, so the rows cannot be made before the service goes.
        kiosktest::PoolHold hold;
        QVERIFY(hold.allBusy());
        // The save starts here and waits for the pool. It has to be a list large enough to need
        // the pool: the 200 products of aMenuSaveEndsBeforeItsLogsAreSynced() are saved while the
        // pool is held.
        auto saving = service->saveProducts(many);
        service.reset();
        // The pool is let go before the wait; the save could not end while its threads are held.
        hold.release();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, kiosktest::waitFor(std::move(saving)));
        // Work handed to the pool may still be running when the save has failed, so the pool is
        // left to finish before restart() closes the boxes.
        QVERIFY(platform::workPool().waitForDone(10000));

        restart();
        const QList<core::Product> stored = kiosktest::waitFor(makeService()->getProducts());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.front().name, QStringLiteral("Tea"));
    }

    void removesOnlyStaleLockFilesDirectlyInItsFolder()
    {
        // The clock starts at the real time because box lock files made during the test get their
        // times from the system. Ages are then measured by a clock the test can move.
        platform::ManualClock clock(QDateTime::currentDateTime());
        platform::ScopedClock scoped(&clock);
        // The service has not run yet, so the test makes the data folder; mkpath() makes it on the
        // way to the subfolder.
        QVERIFY(QDir().mkpath(dataFolder() + QStringLiteral("/sub")));
        const auto touch = [&](const QString &name, qint64 secondsAgo) {
            QFile f(dataFolder() + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("12345\n");
            f.flush(); // a later flush would set the time again
            QVERIFY(
                f.setFileTime(clock.now().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
        };
        // The two files stand a second either side of 600 seconds: one aged 601 goes, one aged 599
        // stays. The other two are far older and stay because of their place or their name.
        touch(QStringLiteral("old.lock"), 601);
        touch(QStringLiteral("recent.lock"), 599);
        touch(QStringLiteral("sub/deep.lock"), 9000);
        touch(QStringLiteral("old.lock.txt"), 9000);
        auto service = makeService();
        kiosktest::waitFor(service->initialize());
        QVERIFY(!QFile::exists(dataFolder() + QStringLiteral("/old.lock")));
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/recent.lock")));
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/sub/deep.lock")));
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/old.lock.txt")));

        // An hour later the locks of the open boxes are old, but this process holds them.
        kiosktest::waitFor(service->getProducts());
        clock.advance(std::chrono::hours(1));
        // recent.lock is now 599 + 3600 = 4199 seconds old and goes, which shows that this sweep
        // does remove files. products.lock is about an hour old and stays because the store passed
        // in has that box open.
        DatabaseService::_clearStaleLockFiles(dataFolder(), platform::BoxStore::instance());
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/products.lock")));
        QVERIFY(!QFile::exists(dataFolder() + QStringLiteral("/recent.lock")));
    }

    void replacesADamagedBoxAndKeepsTheOthers()
    {
        auto service = makeService();
        kiosktest::waitFor(service->saveCategories({category(1, QStringLiteral("Drinks"), 1)}));
        kiosktest::waitFor(service->saveProducts({product(1, QStringLiteral("Tea"))}));
        restart();
        QFile file(dataFolder() + QStringLiteral("/products.sqlite"));
        // The file is cut to a short text that is no SQLite database, so the damage shows on
        // opening. damageStoredProducts() makes the other kind, which opening does not notice.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("garbage garbage garbage garbage garbage garbage garbage garbage");
        file.close();

        auto again = makeService();
        kiosktest::waitFor(again->initialize());
        QCOMPARE(kiosktest::waitFor(again->getProducts()).size(), 0);
        QCOMPARE(kiosktest::waitFor(again->getCategories()).size(), 1);
        // The replaced box must be fit for use as well as empty, so a product is saved to it and
        // read back.
        kiosktest::waitFor(again->saveProducts({product(2, QStringLiteral("Coffee"))}));
        QCOMPARE(ids(kiosktest::waitFor(again->getProducts())),
            QStringList {QStringLiteral("2:Coffee")});
    }

    // The second save drops product 3, adds product 2, gives product 1 another variation and takes
    // its add-ons away. Each box derived from the products must follow, with no row of the first
    // save left behind.
    void saveProductsReplacesRowsAndIndexes()
    {
        auto service = makeService();
        core::Product a = product(1, QStringLiteral("A"));
        a.barcode = QStringLiteral("111");
        a.variations = QList<core::ProductVariation> {{10, 1, QStringLiteral("Small"), 0.0, true}};
        a.addons = QList<core::ProductAddon> {{20, 1, QStringLiteral("Cheese"), 15.0, true}};
        core::Product c = product(3, QStringLiteral("C"));
        c.barcode = QStringLiteral("333");
        c.pluCode = QStringLiteral("P3");
        c.variations
            = QList<core::ProductVariation> {{30, 3, QStringLiteral("Large"), 20.0, false}};
        c.addons = QList<core::ProductAddon> {{40, 3, QStringLiteral("Ice"), 0.0, true}};
        // Product 11's rows share the prefix "1" but belong to another product.
        core::Product eleven = product(11, QStringLiteral("E"));
        eleven.variations
            = QList<core::ProductVariation> {{5, 11, QStringLiteral("V"), 1.0, false}};
        kiosktest::waitFor(service->saveProducts({a, c, eleven}));

        core::Product b = product(2, QStringLiteral("B"));
        b.pluCode = QStringLiteral("P2");
        a.variations
            = QList<core::ProductVariation> {{12, 1, QStringLiteral("Medium"), 5.0, false}};
        a.addons = std::nullopt;
        kiosktest::waitFor(service->saveProducts({a, b, eleven}));

        // Product keys are integers and sort as numbers: 1, 2, 11. As text, 11 would come before
        // 2.
        QCOMPARE(
            box("products").keys(), (QList<platform::BoxKey> {qint64(1), qint64(2), qint64(11)}));
        // These keys are text made of the product's id, an underscore and the row's own id. "11_5"
        // comes before "1_12" because the second character "1" sorts below "_". The underscore
        // also ends the id, so that clearing product 1's rows does not touch those of product 11.
        QCOMPARE(box("product_variations").keys(),
            (QList<platform::BoxKey> {QStringLiteral("11_5"), QStringLiteral("1_12")}));
        QCOMPARE(box("product_addons").size(), 0);
        QCOMPARE(
            box("product_barcode_index").keys(), (QList<platform::BoxKey> {QStringLiteral("111")}));
        QCOMPARE(
            box("product_plucode_index").keys(), (QList<platform::BoxKey> {QStringLiteral("P2")}));
        // An index row holds the id of the product, not the product itself.
        QCOMPARE(dumped(box("product_plucode_index").get(QStringLiteral("P2"))), dumped(Json(2)));

        const auto products = kiosktest::waitFor(service->getProducts());
        QCOMPARE(ids(products),
            (QStringList {QStringLiteral("1:A"), QStringLiteral("2:B"), QStringLiteral("11:E")}));
        QCOMPARE(products[0].variations->size(), 1);
        QCOMPARE(products[0].variations->first().name, QStringLiteral("Medium"));
        // A product saved without variations or add-ons reads back with empty lists, not with
        // unset ones, so a comparison with the saved record must allow for that.
        QVERIFY(products[1].variations.has_value() && products[1].variations->isEmpty());
        QVERIFY(products[1].addons.has_value() && products[1].addons->isEmpty());

        // An empty list empties everything, product 0 included.
        kiosktest::waitFor(service->saveProducts({product(0, QStringLiteral("Zero"))}));
        // Id 0 is an ordinary key for a product, whereas saveCategories() leaves out a category
        // with id 0.
        QCOMPARE(ids(kiosktest::waitFor(service->getProducts())),
            QStringList {QStringLiteral("0:Zero")});
        kiosktest::waitFor(service->saveProducts({}));
        QCOMPARE(box("products").size(), 0);
        QCOMPARE(box("product_variations").size(), 0);
        QCOMPARE(box("product_barcode_index").size(), 0);
    }

    void aLaterProductTakesASharedBarcode()
    {
        auto service = makeService();
        core::Product first = product(1, QStringLiteral("First"));
        first.barcode = QStringLiteral("890");
        core::Product second = product(2, QStringLiteral("Second"));
        second.barcode = QStringLiteral("890");
        second.pluCode = QString(); // empty codes are not indexed
        kiosktest::waitFor(service->saveProducts({first, second}));
        // The index has one row for each code. Both products write to "890" in the order of the
        // list, so the id of the later one, 2, stays.
        QCOMPARE(dumped(box("product_barcode_index").get(QStringLiteral("890"))), dumped(Json(2)));
        QCOMPARE(box("product_plucode_index").size(), 0);
    }

    void getProductsSortsAndPassesOverUnusableRows()
    {
        auto service = makeService();
        core::Product hidden = product(5, QStringLiteral("Hidden"));
        hidden.isAvailable = false;
        // Product 3 has the lowest sort order and comes first. The others tie at 2 and go by the
        // character codes of their names, capitals before small letters: Apple, Banana, apple. The
        // hidden product is stored but not returned.
        kiosktest::waitFor(service->saveProducts({product(1, QStringLiteral("apple"), 2),
            product(2, QStringLiteral("Apple"), 2), product(3, QStringLiteral("zucchini"), 1),
            product(4, QStringLiteral("Banana"), 2), hidden}));
        // Rows the row reader refuses (an "id" that is no integer, a boolean flag) are passed
        // over; the others are still returned.
        Json broken = box("products").get(qint64(1)).value();
        // The row is a good one with a single entry spoilt, so it is the id and nothing else that
        // makes the reader refuse it.
        broken["id"] = "one";
        broken["name"] = "Broken";
        box("products").put(qint64(6), broken);
        Json boolFlag = box("products").get(qint64(3)).value();
        boolFlag["id"] = 7;
        boolFlag["name"] = "Flagged";
        boolFlag["is_available"] = true;
        boolFlag["sort_order"] = 2.9; // taken as 2
        box("products").put(qint64(7), boolFlag);
        // Rows are put straight into the box to reach what a reader must cope with. The first
        // add-on is left out because its flag is false, the second is returned.
        box("product_addons")
            .put(QStringLiteral("2_1"),
                core::ProductAddon {1, 2, QStringLiteral("Off"), 1.0, false}.toDatabase());
        box("product_addons")
            .put(QStringLiteral("2_2"),
                core::ProductAddon {2, 2, QStringLiteral("On"), 1.0, true}.toDatabase());
        // The key ties an add-on to its product. This row names product 2 inside, but its key has
        // no underscore, so it is passed over.
        box("product_addons")
            .put(QStringLiteral("nounderscore"),
                core::ProductAddon {3, 2, QStringLiteral("Lost"), 1.0, true}.toDatabase());

        const auto products = kiosktest::waitFor(service->getProducts());
        QCOMPARE(ids(products),
            (QStringList {QStringLiteral("3:zucchini"), QStringLiteral("2:Apple"),
                QStringLiteral("4:Banana"), QStringLiteral("1:apple")}));
        QCOMPARE(products[1].addons->size(), 1);
        QCOMPARE(products[1].addons->first().name, QStringLiteral("On"));
    }

    void readsBackDeepAndLargeValues()
    {
        auto service = makeService();
        waitForInit(*service);
        // As deep as any JSON text may nest (the settings map is the first level).
        const std::size_t levels = core::json::jsonMaxDepth - 1;
        // Gives arrays nested one inside the other down to an empty one. With the settings object
        // around them the value is exactly jsonMaxDepth levels deep; one more would pass the
        // limit.
        std::string deep(levels, '[');
        deep += std::string(levels, ']');
        // The integer does not fit 32 bits and the other number is near the top of a double's
        // range. As the comparison is by text, an integer that came back as a floating-point
        // number would show too.
        const Json settings {{"deep", Json::parse(deep)}, {"big", 1e300}, {"n", 12345678901234LL}};
        kiosktest::waitFor(service->saveBranchSettings(9, settings));
        QCOMPARE(dumped(kiosktest::waitFor(service->getBranchSettings(9))), dumped(settings));
    }

    void anUnreadableVariationRowFailsTheRead()
    {
        auto service = makeService();
        kiosktest::waitFor(service->saveProducts({product(1, QStringLiteral("A"))}));
        // The key is well formed and the row's id is not a number. Unlike a bad product row, which
        // is passed over, such a variation row ends the whole read with an error, so the caller
        // does not get a product with a variation silently lost.
        box("product_variations").put(QStringLiteral("1_1"), Json {{"id", "x"}});
        QVERIFY_THROWS_EXCEPTION(std::exception, kiosktest::waitFor(service->getProducts()));
    }

    void saveCategoriesReplacesTheBox()
    {
        auto service = makeService();
        // Six categories go in and four are stored: id 0 is left out, and the second entry with id
        // 2 replaces the first. The inactive one is among the four.
        kiosktest::waitFor(service->saveCategories({category(2, QStringLiteral("b"), 1),
            category(0, QStringLiteral("Never"), 0), category(1, QStringLiteral("B"), 1),
            category(3, QStringLiteral("Off"), 0, false), category(4, QStringLiteral("First"), 0),
            category(2, QStringLiteral("b again"), 1)}));
        QCOMPARE(box("categories").size(), 4);
        // A row without the date a category needs is passed over by the read and does not fail it.
        box("categories").put(qint64(9), Json {{"id", 9}, {"name", "No date"}, {"is_active", 1}});
        QStringList names;
        for (const auto &c : kiosktest::waitFor(service->getCategories()))
            names << c.name;
        // First has sort order 0. The other two tie at 1, where the capital B comes before the
        // small b.
        QCOMPARE(names,
            (QStringList {
                QStringLiteral("First"), QStringLiteral("B"), QStringLiteral("b again")}));
        kiosktest::waitFor(service->saveCategories({}));
        QCOMPARE(box("categories").size(), 0);
    }

    void keepsBranchSettingsPerBranch()
    {
        auto service = makeService();
        QVERIFY(!kiosktest::waitFor(service->getBranchSettings(4)).has_value());
        const Json settings = Json::parse(R"({"tax":{"rate":5.0},"kiosk":true})");
        kiosktest::waitFor(service->saveBranchSettings(4, settings));
        QCOMPARE(kiosktest::waitFor(service->getBranchSettings(4)).value().dump(), settings.dump());
        QVERIFY(!kiosktest::waitFor(service->getBranchSettings(5)).has_value());
        // The branch id is stored as text, unlike the integer keys of products and categories; a
        // lookup with the number would miss it.
        QCOMPARE(box("branch_settings").keys(), QList<platform::BoxKey> {QStringLiteral("4")});
        // Reads the settings once more through the interface, as a caller that knows the service
        // only as a source of settings does.
        BranchSettingsSource *source = service.get();
        QVERIFY(kiosktest::waitFor(source->getBranchSettings(4)).has_value());
    }

    void writesSyncTimesAsLocalIsoText()
    {
        // The time carries no zone, so it is local, and the stored text must have neither an
        // offset nor a Z. The 120 milliseconds check that three decimals are written.
        platform::ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 120)));
        platform::ScopedClock scoped(&clock);
        auto service = makeService();
        kiosktest::waitFor(service->updateLastSyncTime(QStringLiteral("products")));
        kiosktest::waitFor(
            service->setSyncMetadata(QStringLiteral("last_full_sync"), QStringLiteral("x")));
        // updateLastSyncTime() adds "_last_sync" to the name it is given, while setSyncMetadata()
        // uses its key and its text as they are.
        QCOMPARE(dumped(box("sync_metadata").get(QStringLiteral("products_last_sync"))),
            dumped(Json("2026-03-07T14:05:09.120")));
        QCOMPARE(
            dumped(box("sync_metadata").get(QStringLiteral("last_full_sync"))), dumped(Json("x")));
    }

    void keepsTheSpecialGroupsSnapshotOfOneBranch()
    {
        auto service = makeService();
        QVERIFY(!kiosktest::waitFor(service->getSpecialGroupsSnapshot(7)).has_value());
        core::SpecialGroupsSnapshot snapshot;
        snapshot.branchId = 7;
        snapshot.fetchedAt = core::json::DateTimeValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        snapshot.utcOffsetMinutes = 330;
        kiosktest::waitFor(service->saveSpecialGroupsSnapshot(snapshot));
        const auto back = kiosktest::waitFor(service->getSpecialGroupsSnapshot(7));
        QVERIFY(back.has_value());
        QCOMPARE(back->utcOffsetMinutes, 330);
        // There is one row, under the key "snapshot", whatever the branch. The branch inside it
        // decides whether a read may have it, so asking for branch 8 gives none while branch 7 is
        // stored.
        QVERIFY(!kiosktest::waitFor(service->getSpecialGroupsSnapshot(8)).has_value());

        // Text that is no snapshot gives none, never an error.
        for (const char *stored : {"", "not json", "[1,2]", R"({"branch_id":7})"}) {
            // The snapshot is kept as a JSON string with JSON text inside, so each bad text is
            // wrapped as a valid row. The last case names the right branch and lacks the other
            // entries.
            box("special_groups").put(QStringLiteral("snapshot"), Json(stored));
            QVERIFY2(!kiosktest::waitFor(service->getSpecialGroupsSnapshot(7)).has_value(), stored);
        }
        // Puts a valid snapshot over the last bad text, so that the clear is tried on a real one.
        kiosktest::waitFor(service->saveSpecialGroupsSnapshot(snapshot));
        kiosktest::waitFor(service->clearSpecialGroups());
        QCOMPARE(box("special_groups").size(), 0);
    }

    void encryptedBoxKeepsItsDataAcrossStarts()
    {
        auto service = makeService();
        kiosktest::waitFor(service->initialize());
        // box() opens the credentials box here, which makes the key and keeps it in m_secrets.
        // After the restart the same key is read from there, and only with it can the row be read
        // again.
        box("cached_employee_credentials").put(QStringLiteral("u1"), Json {{"hash", "h"}});
        restart();
        auto again = makeService();
        kiosktest::waitFor(again->initialize());
        QCOMPARE(dumped(box("cached_employee_credentials").get(QStringLiteral("u1"))),
            dumped((Json {{"hash", "h"}})));
    }

    void aKeyThatCannotBeKeptServesThisRunOnly()
    {
        m_secrets.failWrites = true;
        auto service = makeService();
        kiosktest::waitFor(service->initialize());
        // The box opens and takes rows although the key could not be stored: the key is held in
        // memory for this run.
        box("cached_employee_credentials").put(QStringLiteral("u1"), Json::object());
        QVERIFY(m_secrets.entries.empty());
        // The next start makes another key: the old cache cannot be read and starts empty.
        restart();
        auto again = makeService();
        kiosktest::waitFor(again->initialize());
        QCOMPARE(box("cached_employee_credentials").size(), 0);
    }

    void aBadKeyLeavesOnlyTheCredentialsBoxClosed_data()
    {
        QTest::addColumn<QString>("storedKey");
        // This is valid Base64, but of 16 bytes, half the length of the keys the service makes. It
        // shows that the decoded length is checked and not only the decoding.
        QTest::newRow("16 bytes") << QString::fromLatin1(QByteArray(16, 'k').toBase64());
        QTest::newRow("empty text") << QString();
    }

    void aBadKeyLeavesOnlyTheCredentialsBoxClosed()
    {
        QFETCH(QString, storedKey);
        m_secrets.entries[DatabaseService::kEncryptionKeyEntry] = storedKey;
        auto service = makeService();
        // A bad key does not fail the start; the other boxes open and the saves below work.
        kiosktest::waitFor(service->initialize());
        auto &store = platform::BoxStore::instance();
        QVERIFY(!store.isBoxOpen(QStringLiteral("cached_employee_credentials")));
        QVERIFY(store.isBoxOpen(QStringLiteral("branch_settings")));

        kiosktest::waitFor(service->saveProducts({product(1, QStringLiteral("A"))}));
        kiosktest::waitFor(
            service->setSyncMetadata(QStringLiteral("last_prefetch"), QStringLiteral("t")));
        kiosktest::waitFor(service->saveBranchSettings(1, Json {{"a", 1}}));
        core::SpecialGroupsSnapshot snapshot;
        snapshot.branchId = 1;
        kiosktest::waitFor(service->saveSpecialGroupsSnapshot(snapshot));
        // The clear is not all or nothing. It ends with an error because the credentials box
        // cannot be opened, and by then the products and the sync metadata are empty, while the
        // branch settings and the snapshot still stand.
        QVERIFY_THROWS_EXCEPTION(
            platform::BoxNotOpenError, kiosktest::waitFor(service->clearAllData()));
        QCOMPARE(box("products").size(), 0);
        QCOMPARE(box("sync_metadata").size(), 0);
        QVERIFY(kiosktest::waitFor(service->getBranchSettings(1)).has_value());
        QVERIFY(kiosktest::waitFor(service->getSpecialGroupsSnapshot(1)).has_value());
    }

    void demoClearEmptiesItsBoxesAndKeepsTheRest()
    {
        auto service = makeService();
        kiosktest::waitFor(service->initialize());
        for (const char *name : {"offline_orders", "print_records", "dining_tables", "customers",
                 "cached_orders", "tax_groups"}) {
            // Each box gets a row first, so an empty box afterwards means that it was cleared and
            // not that it never held anything.
            box(name).put(QStringLiteral("k"), Json::object());
        }
        box("kot_item_status").put(QStringLiteral("k"), Json(1));
        kiosktest::waitFor(service->saveCategories({category(1, QStringLiteral("C"), 0)}));
        kiosktest::waitFor(service->clearAllDataForDemo());
        for (const char *name : {"offline_orders", "print_records", "dining_tables",
                 "kot_item_status", "tax_groups", "categories"})
            QVERIFY2(box(name).size() == 0, name);
        // Customers and cached orders are no demo data.
        QCOMPARE(box("customers").size(), 1);
        QCOMPARE(box("cached_orders").size(), 1);

        kiosktest::waitFor(service->clearAllData());
        QCOMPARE(box("offline_orders").size(), 0);
    }

    void opensTheMenuBoxesAheadAndTheRestAfterTheFirstFrame()
    {
        auto service = makeService();
        kiosktest::waitFor(service->initialize());
        auto &store = platform::BoxStore::instance();
        QVERIFY(store.isBoxOpen(QStringLiteral("branch_settings")));
        // What the menu's sync uses is opened ahead on the pool; the rest after the first frame.
        QVERIFY(store.isBoxOpen(QStringLiteral("products")));
        QVERIFY(store.isBoxOpen(QStringLiteral("special_groups")));
        QVERIFY(!store.isBoxOpen(QStringLiteral("tax_groups")));
        QVERIFY(!store.isBoxOpen(QStringLiteral("cached_employee_credentials")));
        // Opening the credentials box is what makes the key. None is stored yet, so initialize()
        // has neither opened that box nor asked for a key to be kept.
        QVERIFY(m_secrets.entries.empty());
        QCOMPARE(kiosktest::waitFor(service->getCategories()).size(), 0);
        kiosktest::waitFor(service->checkBoxesInBackground());
        // The files left out by initialize() are all there after the pass, in the same number as
        // in opensEveryBoxInItsFolder().
        QCOMPARE(
            QDir(dataFolder()).entryList({QStringLiteral("*.sqlite")}, QDir::Files).size(), 27);
        for (const char *name : {"products", "special_groups", "cached_employee_credentials"})
            QVERIFY2(store.isBoxOpen(QString::fromLatin1(name)), name);
    }

    void aDamagedBoxIsFoundAfterTheFirstFrameAndReplaced()
    {
        // Pages in the middle of the file overwritten: opening does not see it.
        damageStoredProducts();
        if (QTest::currentTestFailed())
            return;

        auto again = makeService();
        kiosktest::waitFor(again->initialize());
        // This pass finds the damage and puts an empty box in place of the old one. The category
        // that damageStoredProducts() saved must still be there.
        kiosktest::waitFor(again->checkBoxesInBackground());
        QCOMPARE(kiosktest::waitFor(again->getProducts()).size(), 0);
        QCOMPARE(kiosktest::waitFor(again->getCategories()).size(), 1);
        kiosktest::waitFor(again->saveProducts({product(2, QStringLiteral("Coffee"))}));
        QCOMPARE(ids(kiosktest::waitFor(again->getProducts())),
            QStringList {QStringLiteral("2:Coffee")});
    }

    // Damage that only the integrity check finds, in a box whose lock a crash left behind: the
    // box opened ahead is checked as the crash asks, and replaced at its first use. A new start
    // finds every lock let go, whatever was still being opened ahead.
    void aBoxOpenedAheadAfterACrashIsCheckedAndReplacedAtFirstUse()
    {
        damageStoredProducts();
        if (QTest::currentTestFailed())
            return;
        // Opening for writing creates the file, as restart() has let go of the real lock. A lock
        // that is there before a start says that the last run did not close its boxes; its content
        // here is no valid lock text.
        QFile lock(dataFolder() + QStringLiteral("/products.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("not a lock at all");
        lock.close();

        auto again = makeService();
        kiosktest::waitFor(again->initialize());
        // checkBoxesInBackground() is not called in this test, so the damage has to be found by
        // the opening ahead and the box replaced by this read.
        QCOMPARE(kiosktest::waitFor(again->getProducts()).size(), 0);
        QCOMPARE(kiosktest::waitFor(again->getCategories()).size(), 1);
        restart();
        QCOMPARE(
            QDir(dataFolder()).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList());
    }

    void aBoxInAFormOfALaterVersionIsKeptClosed()
    {
        auto service = makeService();
        kiosktest::waitFor(service->saveCategories({category(1, QStringLiteral("Drinks"), 1)}));
        // Marks the box as written in an encoding this code does not read. The rows themselves are
        // unharmed, which is why the box must not be treated as damaged.
        box("categories").setMeta("encoding", "3");
        restart();
        auto again = makeService();
        // A damaged box is replaced by an empty one; this one gives an error instead, and its file
        // is kept so that the data is not lost.
        QVERIFY_THROWS_EXCEPTION(
            platform::BoxNotOpenError, kiosktest::waitFor(again->getCategories()));
        // The background pass goes on past the box without an error and leaves it closed.
        kiosktest::waitFor(again->checkBoxesInBackground());
        QVERIFY(!platform::BoxStore::instance().isBoxOpen(QStringLiteral("categories")));
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/categories.sqlite")));
    }

    // Every field of the record, set and unset, read back from its stored row as the record's
    // own reader reads the row's JSON value.
    void storedRowsReadBackAsTheRecordsReaderReadsThem()
    {
        // The name has an accented letter and a character outside the basic plane, which takes two
        // QChars. The sort order of -3 puts this product before the other, whose order is 0, so it
        // is read[0] below.
        core::Product full = product(7, QStringLiteral("Thali \u00e9 \U0001F35B"), -3);
        full.description = QStringLiteral("d");
        full.basePrice = 12.75;
        full.imageUrl = QStringLiteral("u");
        full.isVeg = true;
        full.isWeightBased = true;
        full.unitType = 4;
        full.defaultWeight = 0.5;
        full.weightUnit = QStringLiteral("kg");
        full.createdAt = core::json::DateTimeValue(
            QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 456), Qt::UTC), 789);
        full.isOpenItemPlaceholder = true;
        full.extrasJson = Json {{"spice", 2}, {"tags", {"a", "b"}}};
        full.modifierGroupsJson = Json {{"data", Json::array({{{"id", 1}}})}};
        // An empty object is a value of its own and must not come back as unset; the null entry in
        // the next value is there for the same kind of reason.
        full.itemAttributesJson = Json::object();
        full.variationsJson = Json {{"x", nullptr}};
        full.addonsJson = Json {{"y", 1.5}};
        full.kitchenId = 3;
        full.kitchenName = QStringLiteral("Hot");
        full.barcode = QStringLiteral("b");
        full.hsnSacCode = QStringLiteral("h");
        full.shortCode = QStringLiteral("s");
        full.pluCode = QStringLiteral("p");
        full.sku = QStringLiteral("k");
        full.taxType = QStringLiteral("inclusive");
        full.taxGroup = Json {{"id", 9}, {"rate", 5.0}};
        full.onlinePrice = 14.0;
        full.itemNature = 2;
        full.genderCompatibility = QStringLiteral("any");
        full.ageGroup = QStringLiteral("adult");
        full.brand = QStringLiteral("B");
        full.color = QStringLiteral("red");
        full.trackInventory = true;
        full.availableStock = -1;
        full.isLowStock = false;
        full.serviceDuration = 30;
        full.itemSubCategoryId = 8;
        full.caution = QStringLiteral("hot");
        full.orderTypes = QList<qint64> {10, 20};
        full.sectionPrices = Json {{"1", 10}};
        full.outletPrices = Json {{"2", 11.5}};
        full.isCombo = true;
        full.comboGroupsJson = Json {{"data", Json::array()}};
        full.comboComponentsJson = Json {{"data", 1}};
        full.variations = QList<core::ProductVariation> {
            {1, 7, QStringLiteral("S"), -2.5, true}, {2, 7, QStringLiteral("L"), 3.0, false}};
        full.addons = QList<core::ProductAddon> {{3, 7, QStringLiteral("Ice"), 0.0, true}};
        core::Product local = product(8, QStringLiteral("Local"));
        // Local time here and UTC in the other product: the comparison of timeSpec() below shows
        // that each keeps its own kind.
        local.createdAt = core::json::DateTimeValue(
            QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime), 0);
        // These lists are set empty, not left unset, because getProducts() returns empty lists for
        // a product without rows. Otherwise the comparison with the original would fail.
        local.variations = QList<core::ProductVariation> {};
        local.addons = QList<core::ProductAddon> {};

        auto service = makeService();
        kiosktest::waitFor(service->saveProducts({full, local}));
        const auto read = kiosktest::waitFor(service->getProducts());
        QCOMPARE(read.size(), 2);
        for (const core::Product &record : read) {
            // The same stored row is read in a second way, through its JSON value, and both
            // results must agree in every field. Variations and add-ons live in boxes of their own
            // and are not in this row, so they are copied over before the comparison.
            core::Product expected
                = core::Product::fromDatabase(box("products").get(record.id).value());
            expected.variations = record.variations;
            expected.addons = record.addons;
            QVERIFY2(record == expected, qPrintable(QString::number(record.id)));
            // The record is not compared with the original as a whole, because saving adds the
            // time of the sync. The fields with the most to lose are compared one by one.
            const core::Product &original = record.id == 7 ? full : local;
            QVERIFY(record.createdAt == original.createdAt);
            QCOMPARE(record.createdAt.dateTime.timeSpec(), original.createdAt.dateTime.timeSpec());
            QVERIFY(record.variations == original.variations);
            QVERIFY(record.addons == original.addons);
            QVERIFY(record.lastSyncedAt.has_value());
        }
        QCOMPARE(read[0].id, 7);
        QVERIFY(read[0].taxGroup == full.taxGroup);
        QVERIFY(read[0].extrasJson == full.extrasJson);
    }

    void aTaxGroupTheMenuRepeatsIsReadOnce()
    {
        const Json gst {{"id", 3}, {"taxes", Json::array({{{"name", "CGST"}, {"rate", 2.5}}})}};
        QList<core::Product> rows;
        for (int id = 1; id <= 4; ++id) {
            core::Product row = product(id, QStringLiteral("Item %1").arg(id), id);
            // Rows 1 to 3 carry the same group and row 4 another. The section prices differ in
            // each row (10, 20, 30, 40), so sharing a group must not carry over other values.
            row.taxGroup = id == 4 ? Json {{"id", 4}} : gst;
            row.sectionPrices = Json {{"takeaway", 10 * id}};
            rows.append(row);
        }
        auto service = makeService();
        kiosktest::waitFor(service->saveProducts(rows));
        const auto read = kiosktest::waitFor(service->getProducts());
        QCOMPARE(read.size(), 4);
        for (const core::Product &record : read) {
            const Json group = record.id == 4 ? Json {{"id", 4}} : gst;
            QVERIFY(*record.taxGroup == group);
            QVERIFY(*record.sectionPrices == (Json {{"takeaway", 10 * record.id}}));
        }
        // Once the group has come again, the rows that name it hold one value between them.
        QVERIFY(read[1].taxGroup.lazy()->sharesWith(*read[2].taxGroup.lazy()));
        QVERIFY(!read[2].taxGroup.lazy()->sharesWith(*read[3].taxGroup.lazy()));
    }

    void theSameMenuIsNotWrittenAgain()
    {
        platform::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        platform::ScopedClock scoped(&clock);
        core::Product a = product(1, QStringLiteral("A"));
        a.variations = QList<core::ProductVariation> {{10, 1, QStringLiteral("S"), 0.0, true}};
        auto service = makeService();
        kiosktest::waitFor(service->saveCategories({category(1, QStringLiteral("C"), 0)}));
        kiosktest::waitFor(service->saveProducts({a}));
        // The generation goes up when the box is written, so the same number after a save means
        // that the save left the box alone.
        const qint64 generation = box("products").generation();
        const auto firstSync = kiosktest::waitFor(service->getProducts()).first().lastSyncedAt;
        // After a restart nothing is left in memory, so the second save can know the menu only by
        // what is stored.
        restart();
        // With the clock moved on, a menu written again would carry a later sync time and fail the
        // comparisons of times below.
        clock.advance(std::chrono::minutes(5));
        auto again = makeService();
        kiosktest::waitFor(again->saveCategories({category(1, QStringLiteral("C"), 0)}));
        kiosktest::waitFor(again->saveProducts({a}));
        QCOMPARE(box("products").generation(), generation);
        QVERIFY(kiosktest::waitFor(again->getProducts()).first().lastSyncedAt == firstSync);
        QVERIFY(box("categories").get(qint64(1)).value()["last_synced_at"]
            == core::json::isoText(
                core::json::DateTimeValue(QDateTime(QDate(2026, 1, 1), QTime(9, 0))))
                   .toStdString());
        // A changed menu is written; and so is the same menu after the store was cleared.
        a.variations->first().name = QStringLiteral("M");
        kiosktest::waitFor(again->saveProducts({a}));
        QCOMPARE(box("products").generation(), generation + 1);
        // Once the store is cleared the menu must not be taken for the stored one any more; if it
        // were, the save would be skipped and the boxes would stay empty.
        kiosktest::waitFor(again->clearAllData());
        kiosktest::waitFor(again->saveProducts({a}));
        kiosktest::waitFor(again->saveCategories({category(1, QStringLiteral("C"), 0)}));
        QCOMPARE(kiosktest::waitFor(again->getProducts()).size(), 1);
        QCOMPARE(kiosktest::waitFor(again->getCategories()).size(), 1);
    }

    // The whole menu saved again as it is writes nothing; a change to the branch's settings or
    // to the special groups alone is written.
    void theSameWholeMenuWritesNothing()
    {
        auto service = makeService();
        // A whole-menu save leaves a "menu_generation" entry with the products box. The test
        // compares that entry before and after, so it must exist first.
        kiosktest::waitFor(service->saveMenu(wholeMenu(u'A', 3)));
        const auto generation = box("products").meta("menu_generation");
        QVERIFY(generation.has_value());
        kiosktest::waitFor(service->saveMenu(wholeMenu(u'A', 3)));
        QCOMPARE(box("products").meta("menu_generation"), generation);

        MenuSave settings = wholeMenu(u'A', 3);
        settings.branchSettings->settings = Json {{"menu", "changed"}};
        kiosktest::waitFor(service->saveMenu(std::move(settings)));
        QCOMPARE(dumped(box("branch_settings").get(QStringLiteral("4"))),
            dumped(Json {{"menu", "changed"}}));
        MenuSave groups = wholeMenu(u'A', 3);
        groups.specialGroupsSnapshot->utcOffsetMinutes = 90;
        kiosktest::waitFor(service->saveMenu(std::move(groups)));
        QCOMPARE(
            kiosktest::waitFor(service->getSpecialGroupsSnapshot(4)).value().utcOffsetMinutes, 90);
        MenuSave cleared = wholeMenu(u'A', 3);
        // wholeMenu() has set the change to replace, so a save without a snapshot takes the stored
        // special groups away; it does not mean that they stay as they are.
        cleared.specialGroupsSnapshot.reset();
        kiosktest::waitFor(service->saveMenu(std::move(cleared)));
        QCOMPARE(box("special_groups").size(), 0);
        QCOMPARE(kiosktest::waitFor(service->getProducts()).size(), 3);
    }

    // A menu whose every name says which of two menus it belongs to.
    static QList<core::Product> lettered(QChar letter, int count)
    {
        // Child ids come from the product's id: product 12 has variation 120 and add-on 121. A
        // child row that ends up with the wrong product can then be recognised by its id alone.
        // Barcodes take the same pattern, such as "A12".
        QList<core::Product> products;
        for (int i = 1; i <= count; ++i) {
            core::Product p = product(i, QStringLiteral("%1 product %2").arg(letter).arg(i));
            p.barcode = QStringLiteral("%1%2").arg(letter).arg(i);
            p.variations = QList<core::ProductVariation> {
                {i * 10, i, QStringLiteral("%1 size").arg(letter), 1.0, true}};
            p.addons = QList<core::ProductAddon> {
                {i * 10 + 1, i, QStringLiteral("%1 extra").arg(letter), 2.0, true}};
            products.append(std::move(p));
        }
        return products;
    }

    // A whole menu (categories, products, the branch's settings, the special groups) whose
    // every part says which of two menus it belongs to.
    static MenuSave wholeMenu(QChar letter, int count = 200)
    {
        MenuSave save;
        save.categories
            = QList<core::Category> {category(1, QStringLiteral("%1 drinks").arg(letter), 0),
                category(2, QStringLiteral("%1 food").arg(letter), 1)};
        save.products = lettered(letter, count);
        save.branchSettings
            = MenuSave::BranchSettings {4, Json {{"menu", QString(letter).toStdString()}}};
        core::SpecialGroupsSnapshot groups;
        groups.branchId = 4;
        groups.fetchedAt = core::json::DateTimeValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        // The snapshot has no name to carry the letter, so its offset does: 60 for A, 120 for B.
        // storedMenu() turns it back into a letter.
        groups.utcOffsetMinutes = letter == u'A' ? 60 : 120;
        save.specialGroups = MenuSave::SpecialGroupsChange::replace;
        save.specialGroupsSnapshot = groups;
        return save;
    }

    // Which menu the store holds: every part must say the same letter.
    QChar storedMenu(int count = 200)
    {
        // Gathers a letter from each part into one text and returns it if all agree, else "?". A
        // wrong count or a missing part also gives "?". The service opens whatever boxes are
        // closed, so after a restart this read is also where an interrupted save is finished or
        // undone.
        auto service = makeService();
        QString seen;
        const auto categories = kiosktest::waitFor(service->getCategories());
        if (categories.size() != 2)
            return u'?';
        for (const core::Category &c : categories)
            seen += c.name.front();
        const auto products = kiosktest::waitFor(service->getProducts());
        if (products.size() != count)
            return u'?';
        for (const core::Product &p : products) {
            seen += p.name.front();
            if (p.variations->size() != 1 || p.addons->size() != 1)
                return u'?';
            seen += p.variations->first().name.front();
            seen += p.addons->first().name.front();
        }
        const auto settings = kiosktest::waitFor(service->getBranchSettings(4));
        if (!settings)
            return u'?';
        seen += QString::fromStdString((*settings)["menu"].get<std::string>());
        const auto groups = kiosktest::waitFor(service->getSpecialGroupsSnapshot(4));
        if (!groups)
            return u'?';
        seen += groups->utcOffsetMinutes == 60 ? u'A' : u'B';
        // The index is checked by the barcode of the last product, such as "A200" for a menu A of
        // 200. If it is missing, a "?" is added, which cannot match the other letters. seen is not
        // empty here, as two categories were found above.
        seen += box("product_barcode_index")
                    .containsKey(QStringLiteral("%1%2").arg(seen.front()).arg(count))
            ? seen.front()
            : u'?';
        for (const QChar letter : seen) {
            if (letter != seen.front())
                return u'?';
        }
        return seen.front();
    }

    // A large menu is made into rows in several stretches at once: its rows come back in
    // order with their variations and add-ons, all with one time of writing, and the same menu
    // saved again in another run is recognised and not written again.
    void aLargeMenuIsMadeInStretchesAsOneWrite()
    {
        platform::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        platform::ScopedClock scoped(&clock);
        const int count = 1200;
        auto service = makeService();
        kiosktest::waitFor(service->saveProducts(lettered(u'A', count)));
        const qint64 generation = box("products").generation();
        const QList<core::Product> stored = kiosktest::waitFor(service->getProducts());
        QCOMPARE(stored.size(), count);
        // The set and the list must both have 1200 entries, so no product came twice in place of
        // another that was lost between two stretches.
        QSet<qint64> ids;
        for (const core::Product &p : stored) {
            ids.insert(p.id);
            QCOMPARE(p.name, QStringLiteral("A product %1").arg(p.id));
            QVERIFY(p.variations && p.variations->size() == 1);
            QCOMPARE(p.variations->first().id, p.id * 10);
            QVERIFY(p.addons && p.addons->size() == 1);
            QCOMPARE(p.addons->first().id, p.id * 10 + 1);
            QVERIFY(p.lastSyncedAt == stored.first().lastSyncedAt);
        }
        QCOMPARE(ids.size(), count);
        QCOMPARE(box("product_variations").size(), count);
        QCOMPARE(box("product_addons").size(), count);

        restart();
        clock.advance(std::chrono::minutes(5));
        auto again = makeService();
        // The clock has moved by five minutes, so the menu has to be recognised by its content and
        // not by the time put into its rows.
        kiosktest::waitFor(again->saveProducts(lettered(u'A', count)));
        QCOMPARE(box("products").generation(), generation);
        kiosktest::waitFor(again->saveProducts(lettered(u'B', count)));
        QCOMPARE(box("products").generation(), generation + 1);
        QCOMPARE(kiosktest::waitFor(again->getProducts()).first().name.front(), u'B');
    }

    // A large menu is read a few parts at once: the result is the menu's order with each
    // product's own variations and add-ons, whichever part read it, and a row no reader can
    // read in a late part fails the whole read.
    void aLargeMenuIsReadInPartsInTheMenusOrder()
    {
        const int count = 6000;
        QList<core::Product> menu = lettered(u'A', count);
        for (core::Product &p : menu) {
            // Spreads neighbouring ids over 13 sort orders, so the menu's order mixes rows from
            // all parts: id 1 gets 2, id 2 gets 4, id 7 gets 1. Parts that were merely joined in
            // the order of their keys would fail.
            p.sortOrder = (p.id * 7919) % 13;
            // Leaves out every 11th product, 545 of the 6000, so 5455 are expected and the parts
            // return fewer rows than they read.
            p.isAvailable = p.id % 11 != 0;
            p.addonsJson = Json {{"data", Json::array({{{"addon_item_name", p.id}}})}};
        }
        auto service = makeService();
        kiosktest::waitFor(service->saveProducts(menu));
        // A row left to its JSON form, in the last part.
        Json extended = box("products").get(qint64(count - 1)).value();
        extended["note"] = "an entry of a later version";
        box("products").put(qint64(count - 1), extended);

        QList<core::Product> expected;
        for (const core::Product &p : std::as_const(menu)) {
            if (p.isAvailable)
                expected.append(p);
        }
        // The order a reader must give, worked out here on its own: by sort order, then by name.
        // The names are all different, so no two products tie.
        std::stable_sort(
            expected.begin(), expected.end(), [](const core::Product &a, const core::Product &b) {
                return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.name < b.name;
            });
        const QList<core::Product> read = kiosktest::waitFor(service->getProducts());
        QCOMPARE(ids(read), ids(expected));
        for (const core::Product &p : read) {
            QVERIFY(p.variations && p.variations->size() == 1);
            QCOMPARE(p.variations->first().id, p.id * 10);
            QVERIFY(p.addons && p.addons->size() == 1);
            QCOMPARE(p.addons->first().id, p.id * 10 + 1);
            QCOMPARE((*p.addonsJson)["data"][0]["addon_item_name"].get<qint64>(), p.id);
        }

        // Unreadable in the first part (read while the later rows are still being taken out
        // of the box), then in the last.
        for (const qint64 id : {qint64(2), qint64(count - 2)}) {
            const std::optional<Json> kept = box("products").get(id);
            // Writes two raw bytes past the usual encoding of values, so the failure comes from
            // reading the row itself and not from an entry that is missing in it.
            box("products").putEncoded(id, std::string_view("\xa1\xff", 2));
            QVERIFY_THROWS_EXCEPTION(
                platform::BoxStoreError, kiosktest::waitFor(service->getProducts()));
            // Product 2 is put back so that in the second round the late row alone can cause the
            // error. The late row stays broken and is removed after the loop.
            if (id == 2)
                box("products").put(id, *kept);
        }
        box("products").remove(qint64(count - 2));
        // One product fewer, 5454. The variation and add-on of the removed product are still in
        // their boxes and must not disturb the read.
        QCOMPARE(kiosktest::waitFor(service->getProducts()).size(), expected.size() - 1);
    }

    void aMenuSaveStoppedAfterEachStepLeavesOneWholeMenu_data()
    {
        // The texts name the points at which the service can be made to end and are handed to it
        // as they stand. The eight staged steps come before the menu generation, so the old menu A
        // is found; from the generation on it is B.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QChar>("menu"); // the menu found at the next start
        const char *boxes[] = {"categories", "products", "product_variations", "product_addons",
            "product_barcode_index", "product_plucode_index", "branch_settings", "special_groups"};
        for (const char *name : boxes) {
            const QString step = QStringLiteral("staged ") + QLatin1String(name);
            QTest::newRow(qPrintable(step)) << step << QChar(u'A');
        }
        QTest::newRow("menu generation") << QStringLiteral("menu generation") << QChar(u'B');
        for (const char *name : boxes) {
            if (qstrcmp(name, "products") == 0)
                continue; // made current with the generation
            const QString step = QStringLiteral("committed ") + QLatin1String(name);
            QTest::newRow(qPrintable(step)) << step << QChar(u'B');
        }
    }

    // The process ends (as a kill ends it) right after each step of a whole-menu save in turn;
    // the next start finds the old menu whole or the new one whole, never parts of both.
    void aMenuSaveStoppedAfterEachStepLeavesOneWholeMenu()
    {
        QFETCH(QString, step);
        QFETCH(QChar, menu);
        {
            auto service = makeService();
            kiosktest::waitFor(service->saveMenu(wholeMenu(u'A')));
        }
        restart();
        QCOMPARE(storedMenu(), QChar(u'A'));
        // storedMenu() has opened the boxes in this process. They are closed again before the
        // fork, as an SQLite connection must not be carried into a child.
        restart();
        const pid_t child = kiosktest::forkChild();
        QVERIFY(child >= 0);
        // The child must not return into the test. It ends at the chosen step or by _exit(), which
        // runs no destructors, so it cannot delete the temporary folder that the parent still
        // needs.
        if (child == 0) {
            // Set in the child only, so the parent's own saves are not cut short.
            qputenv("KIOSK_DEV_CRASH_AFTER", step.toUtf8());
            // No key storage is handed over; saving a menu does not need the credentials box.
            DatabaseService service({}, m_dir->path());
            kiosktest::waitFor(service.saveMenu(wholeMenu(u'B')));
            ::_exit(1); // the step never came
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        // The status tells the planned end at the step, 86, from the 1 of a save that ran through
        // without meeting it. A misspelt step would thus fail here and not pass unnoticed.
        QCOMPARE(WEXITSTATUS(status), 86);
        QCOMPARE(storedMenu(), menu);
        // The finished or undone save leaves a store that takes the next menu whole.
        restart();
        {
            auto service = makeService();
            // Saves the other menu than the one found. The same one would be recognised and
            // nothing would be written, so the store would not be tried.
            kiosktest::waitFor(service->saveMenu(wholeMenu(menu == u'A' ? u'B' : u'A')));
        }
        restart();
        QCOMPARE(storedMenu(), menu == u'A' ? QChar(u'B') : QChar(u'A'));
    }

    // Kills at random moments of whole-menu saves. KIOSK_KILL_ROUNDS sets the number of kills
    // (tools/menu_kill_stress.sh runs many).
    void aMenuSaveKilledAnywhereLeavesOneWholeMenu()
    {
        const int count = 3000;
        const int rounds = qEnvironmentVariableIsSet("KIOSK_KILL_ROUNDS")
            ? qEnvironmentVariableIntValue("KIOSK_KILL_ROUNDS")
            : 5;
        // One save's time here, so that the kills spread over the child's first saves.
        qint64 saveMs = 0;
        {
            auto service = makeService();
            // The first save also opens the boxes, so only the second is timed. It replaces B by A
            // and is thus a real write of a whole menu.
            kiosktest::waitFor(service->saveMenu(wholeMenu(u'B', count)));
            QElapsedTimer timer;
            timer.start();
            kiosktest::waitFor(service->saveMenu(wholeMenu(u'A', count)));
            // At least 5 ms, so that the range for the random delay is not empty on a quick
            // machine.
            saveMs = std::max<qint64>(timer.elapsed(), 5);
        }
        restart();
        int menusA = 0;
        int menusB = 0;
        for (int round = 0; round < rounds; ++round) {
            // The child sends one byte through this pipe when it is ready, so the delay before the
            // kill is not used up by its start.
            int ready[2];
            QCOMPARE(::pipe(ready), 0);
            const pid_t child = kiosktest::forkChild();
            QVERIFY(child >= 0);
            if (child == 0) {
                // Saves the two menus in turn until it is killed.
                ::close(ready[0]);
                DatabaseService service({}, m_dir->path());
                // Both menus are built before the byte is sent, so that the time until the kill
                // goes into saves and not into making products.
                const MenuSave a = wholeMenu(u'A', count);
                const MenuSave b = wholeMenu(u'B', count);
                kiosktest::waitFor(service.initialize());
                [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
                // Starts with B, since the first round finds A stored and saving it again would
                // write nothing. After that the letters alternate, so each later save is a real
                // write.
                for (int i = 0;; ++i)
                    kiosktest::waitFor(service.saveMenu(i % 2 ? a : b));
            }
            ::close(ready[1]);
            char signal = 0;
            // Waits for the child's byte. The parent has closed its own writing end, so if the
            // child dies early the read returns 0 and the test fails instead of hanging.
            QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
            ::close(ready[0]);
            // saveMs is in milliseconds and the delay in microseconds, so the factor 2500 means up
            // to two and a half saves: at 40 ms the delay lies below 100000 microseconds, or 100
            // ms.
            QThread::usleep(quint64(QRandomGenerator::global()->bounded(qint64(0), saveMs * 2500)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // The child must have ended by the signal. Had it left by itself, the round would not
            // have tested a kill during saves.
            QVERIFY(WIFSIGNALED(status));

            const QChar menu = storedMenu(count);
            QVERIFY2(menu != u'?', qPrintable(QStringLiteral("round %1").arg(round)));
            // The counts are printed and not checked, since which menu is found depends on the
            // moment of the kill. They show whether the kills were spread over both.
            ++(menu == u'A' ? menusA : menusB);
            // Closes the boxes that storedMenu() opened, before the next round forks and before
            // another process opens the same files.
            restart();
        }
        qInfo() << "menus found after the kills: A" << menusA << "B" << menusB;
    }

    // A save is done once its rows stand, which a kill no longer undoes: the syncs of its logs,
    // and the boxes taking the rows into their files, finish after it, also when the service
    // that saved is gone by then.
    void aMenuSaveEndsBeforeItsLogsAreSynced()
    {
        auto service = makeService();
        kiosktest::waitFor(service->saveMenu(wholeMenu(u'A')));
        {
            // No thread of the pool can sync a log until the hold is released.
            kiosktest::PoolHold hold;
            QVERIFY(hold.allBusy());
            // That this wait ends at all is the check: with the pool held, a save that waited for
            // its log syncs would not finish.
            kiosktest::waitFor(service->saveMenu(wholeMenu(u'B')));
            service.reset();
        }
        // The hold ended with the block, and the work left over now runs without a service. It
        // must be done before restart() closes the boxes under it.
        QVERIFY(platform::workPool().waitForDone(10000));
        restart();
        QCOMPARE(storedMenu(), QChar(u'B'));
    }

    void aFileInPlaceOfTheFolderFailsInitialisation()
    {
        // A plain file stands where the data folder should be, so the folder cannot be made.
        QFile blocker(dataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto service = makeService();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, kiosktest::waitFor(service->initialize()));
        QVERIFY(!DatabaseService::isInitialized());
        // A failed start is not remembered as done: the next operation tries to initialise again
        // and gives the same kind of error, not an empty list.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, kiosktest::waitFor(service->getCategories()));
    }
};

// Gives the tests a QCoreApplication without a GUI; the timers and coroutines need its event loop.
// The moc file has to be included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"
