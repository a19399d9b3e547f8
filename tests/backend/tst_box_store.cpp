/*
 * Exercises boxes, which are keyed JSON maps kept in SQLite files, through real files in a scratch
 * folder. Before a test runs, init() makes an empty folder and a fresh store on it, and cleanup()
 * takes both away, so tests share no state but the process-wide work pool. A test usually prepares
 * a box through the store or through plain SQLite calls, disturbs the file, its lock or its
 * timing, and then reads back through the box or past it. Crashes are real: a forked child is
 * killed and the parent inspects what it left. Tests about opening ahead hold the pool's threads,
 * so that they decide whether a queued job has started, and call poolDone() once those threads are
 * let go.
 */
#include "platform/async/work_pool.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_errors.h"
#include "platform/boxstore/box_store.h"
#include "support/fork_child.h"
#include "support/pool_hold.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <memory>
#include <thread>
#include <vector>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// Json values compare through their text: QCOMPARE cannot take them directly.
[[maybe_unused]] static QString dumped(const std::optional<nlohmann::ordered_json> &value)
{
    // The text keeps key order and number form, so 250.0 and 250 differ. A missing value gives
    // none without quotes, which no stored value can give: a JSON null dumps as null and the text
    // "none" dumps with its quotes.
    return value ? QString::fromStdString(value->dump()) : QStringLiteral("none");
}

// Box files are real SQLite files; a memory-backed folder, where the machine has one, spares
// the tests the disk's sync time.
static QString scratchTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    // The shared memory folder must both exist and be writable; otherwise the ordinary temporary
    // folder is used.
    const QString base
        = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    // QTemporaryDir replaces the six X with random characters, so runs at the same time get
    // folders of their own.
    return base + QStringLiteral("/tst_box_store-XXXXXX");
}

using platform::Box;
using platform::BoxCipher;
using platform::BoxKey;
using platform::BoxStore;
using platform::BoxValueType;
using Json = Box::Json;

using kiosktest::PoolHold;

static bool poolDone()
{
    // Gives false after 10 seconds, so a stuck job fails the test that asked instead of hanging
    // the run. Pool threads still held by a PoolHold count as busy, so release it first.
    return platform::workPool().waitForDone(10000);
}

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the rows for the
// test of the same name, and init() and cleanup() run around each row, not once for all the rows.
class TestBoxStore : public QObject
{
    Q_OBJECT

private:
    // Declared before the store: members are destroyed in reverse order, so even without cleanup()
    // the store would go before the folder its files are in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxStore> m_store;

    // Used for the scratch copies only. The place of a box's own file or lock is asked of
    // Box::filePath and Box::lockPath, so the tests do not depend on how those names are built.
    QString path(const QString &file) const { return m_dir->filePath(file); }

    // A box with a few rows, closed again, so that its file is complete on disk.
    void makeBoxWithRows(const QString &name)
    {
        // The reference belongs to the store and is not used after closeBox() below.
        Box &box = m_store->openBox(name, BoxValueType::map);
        box.inTransaction([&] {
            // With names of 100 characters, 200 rows come to more than 20 kB. The damage test
            // counts on this: it needs a file of at least four blocks of 4096 bytes.
            for (qint64 i = 1; i <= 200; ++i)
                box.put(i, Json {{"id", i}, {"name", std::string(100, 'x')}});
        });
        m_store->closeBox(name);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(scratchTemplate());
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir->path());
    }

    void cleanup()
    {
        // The store goes first, so that its boxes close and let go of their locks while the folder
        // is still there.
        m_store.reset();
        m_dir.reset();
    }

    void walksIntegersAscendingThenTextsByCodeUnit()
    {
        Box &box = m_store->openBox(QStringLiteral("mixed"));
        // The two characters are chosen because their order depends on how text is compared. By
        // code unit D83D comes before E000, but by code point 1F600 comes after E000.
        const QString emoji = QString::fromUtf16(u"\U0001F600"); // surrogate pair D83D DE00
        const QString privateUse = QString::fromUtf16(u"\uE000");
        // Inserted out of order and with the kinds mixed, so the expected order can only come from
        // the box. A null QString is a valid key and counts as the empty text.
        const QList<BoxKey> inserted {QStringLiteral("b"), qint64(10), privateUse, qint64(-5),
            QStringLiteral("a"), emoji, qint64(3), QStringLiteral("B"), QString()};
        for (const BoxKey &key : inserted)
            box.put(key, Json(platform::boxKeyText(key).toStdString()));
        // Integers come first by value, then texts by UTF-16 code unit: the empty text, "B" (42),
        // "a" (61), "b" (62), the emoji (D83D), then E000. A comparison by UTF-8 bytes would swap
        // the last two.
        const QList<BoxKey> expected {qint64(-5), qint64(3), qint64(10), QString(),
            QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), emoji, privateUse};
        QCOMPARE(box.keys(), expected);
        // A walk must visit the rows in the same order as keys() lists them.
        QList<BoxKey> walked;
        box.forEach([&](const BoxKey &key, const Json &) { walked.append(key); });
        QCOMPARE(walked, expected);
        // The integer 3 and the text "3" are different keys.
        box.put(QStringLiteral("3"), Json("text three"));
        // The first loop stored the key's own text as the value, so integer key 3 still holds "3"
        // after the text key "3" was given another value.
        QCOMPARE(dumped(box.get(qint64(3))), dumped(Json("3")));
        QCOMPARE(dumped(box.get(QStringLiteral("3"))), dumped(Json("text three")));
    }

    void valuesSurviveCloseAndReopen()
    {
        // Picked to show losses in storing: a float with a whole value, a non-ASCII letter, a null
        // in an array, and a nested object whose "b" stands before "a", which sorting the keys
        // would turn round.
        const Json row = Json::parse(R"({"id":7,"price":250.0,"name":"Dosa \u00e9","flag":1,
            "nested":{"b":[1,2.5,null],"a":"x"}})");
        {
            Box &box = m_store->openBox(QStringLiteral("rows"), BoxValueType::map);
            box.put(qint64(7), row);
            box.put(QStringLiteral("empty"), Json::object());
            box.flush();
        }
        // Ends the box that the inner block referred to; the scope keeps that reference from being
        // used by mistake. The next openBox() has to read from disk.
        m_store->closeAll();
        Box &box = m_store->openBox(QStringLiteral("rows"), BoxValueType::map);
        const Json back = box.get(qint64(7)).value();
        QCOMPARE(back.dump(), row.dump()); // key order and 250.0 kept
        // Checks the type as well as the text, since a price that came back as an integer would
        // behave differently in arithmetic.
        QVERIFY(back["price"].is_number_float());
        QCOMPARE(dumped(box.get(QStringLiteral("empty"))), dumped(Json::object()));
        // A key that was never put gives an empty optional, not an error and not a JSON null.
        QVERIFY(!box.get(qint64(8)).has_value());
        QCOMPARE(box.size(), 2);
        box.remove(qint64(7));
        QVERIFY(!box.containsKey(qint64(7)));
        box.clear();
        QCOMPARE(box.size(), 0);
    }

    void checksTheKindOfEveryValue_data()
    {
        // The value type travels as an int and is cast back in the test, and the value travels as
        // JSON text that the test parses.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("map takes a map") << int(BoxValueType::map) << R"({"a":1})" << true;
        QTest::newRow("map refuses a text") << int(BoxValueType::map) << R"("a")" << false;
        QTest::newRow("integer takes 5") << int(BoxValueType::integer) << "5" << true;
        // 5.0 parses as a float, so an integer box refuses it although it equals 5.
        QTest::newRow("integer refuses 5.0") << int(BoxValueType::integer) << "5.0" << false;
        QTest::newRow("text takes a text") << int(BoxValueType::text) << R"("x")" << true;
        QTest::newRow("text refuses null") << int(BoxValueType::text) << "null" << false;
    }

    void checksTheKindOfEveryValue()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        Box &box = m_store->openBox(QStringLiteral("typed"), BoxValueType(type));
        const Json parsed = Json::parse(value.toStdString());
        if (accepted) {
            box.put(qint64(1), parsed);
            QCOMPARE(dumped(box.get(qint64(1))), dumped(parsed));
        } else {
            // The refusal comes from put() itself, before anything is stored, so the box is still
            // empty afterwards.
            QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, box.put(qint64(1), parsed));
            QCOMPARE(box.size(), 0);
        }
    }

    void aFailedTransactionWritesNothing()
    {
        Box &box = m_store->openBox(QStringLiteral("menu"), BoxValueType::map);
        box.put(qint64(1), Json {{"v", "old"}});
        // The exception of the third put() leaves the callback, and inTransaction() must undo the
        // work and pass it on. By then key 1 was removed and key 2 written; afterwards the box
        // must hold key 1 alone, with its old value.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, box.inTransaction([&] {
            box.remove(qint64(1));
            box.put(qint64(2), Json {{"v", "new"}});
            box.put(qint64(3), Json("not a map")); // raises half way
        }));
        QCOMPARE(box.keys(), QList<BoxKey>({qint64(1)}));
        QCOMPARE(dumped(box.get(qint64(1))), dumped((Json {{"v", "old"}})));
    }

    void rejectsNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../escape");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("empty") << QString();
        // 65 characters, all of them allowed ones, so only the length can be the reason for the
        // refusal.
        QTest::newRow("too long") << QString(65, QLatin1Char('a'));
        QTest::newRow("dot") << QStringLiteral("a.b");
    }

    void rejectsNamesOutsideTheFolder()
    {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, m_store->openBox(name));
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, m_store->deleteBoxFromDisk(name));
        // Neither refused call may leave a file or a lock behind in the folder.
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void reportsADamagedFileAndOpensEmptyAfterDeletion_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("text file") << QStringLiteral("text");
        QTest::newRow("header zeroed") << QStringLiteral("header");
        QTest::newRow("pages overwritten") << QStringLiteral("pages");
        QTest::newRow("truncated") << QStringLiteral("truncated");
        QTest::newRow("folder in its place") << QStringLiteral("folder");
    }

    void reportsADamagedFileAndOpensEmptyAfterDeletion()
    {
        QFETCH(QString, damage);
        const QString name = QStringLiteral("products");
        makeBoxWithRows(name);
        const QString file = Box::filePath(m_dir->path(), name);
        // With a log still beside it, SQLite could read good pages from there and the damage below
        // would not show.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal"))); // removed on the last close
        QFile f(file);
        if (damage == QLatin1String("text")) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is not a database, just some words\n");
        } else if (damage == QLatin1String("header")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The first 16 bytes of an SQLite file are its fixed identifying text; the pages after
            // it stay intact.
            f.write(QByteArray(16, '\0'));
        } else if (damage == QLatin1String("pages")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The write below covers bytes 4096 to 16383. This size check makes sure that it
            // overwrites existing content and does not lengthen the file, while the header before
            // it stays readable.
            QVERIFY(f.size() >= 4 * 4096);
            f.seek(4096);
            f.write(QByteArray(3 * 4096, '\x5a'));
        } else if (damage == QLatin1String("truncated")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Half the file plus 100 bytes ends in the middle of a page, so the length no longer
            // fits a whole number of pages either.
            QVERIFY(f.resize(f.size() / 2 + 100));
        } else {
            QVERIFY(QFile::remove(file));
            // The folder is given a child so that it is not empty: removing it as a file or as an
            // empty folder would fail, and deleteBoxFromDisk() has to cope with that too.
            QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        }
        f.close();

        // The damage must come to light while opening, not at some later read. The check argument
        // is left at its default here.
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, m_store->openBox(name));
        QVERIFY(!m_store->isBoxOpen(name));
        // The failed open let go of its lock.
        QVERIFY(!m_store->holdsLock(Box::lockPath(m_dir->path(), name)));
        // Deletion works on a box that could not be opened, and the same name can then be used
        // again at once.
        m_store->deleteBoxFromDisk(name);
        Box &fresh = m_store->openBox(name, BoxValueType::map);
        QCOMPARE(fresh.size(), 0);
        fresh.put(qint64(1), Json::object());
        QCOMPARE(fresh.size(), 1);
    }

    // ---- Stored form ----------------------------------------------------------------------

    // A box as the earlier versions wrote it: values as JSON text, no "encoding" entry.
    void writeJsonTextBox(const QString &name, int rows, const BoxCipher *cipher = nullptr,
        const QByteArray &extraText = {})
    {
        sqlite3 *db = nullptr;
        QCOMPARE(
            sqlite3_open(QFile::encodeName(Box::filePath(m_dir->path(), name)), &db), SQLITE_OK);
        // The setting is kept in the file itself, so a later connection finds the file in
        // write-ahead mode as well.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // The batch ends with BEGIN, so all the inserts below fall into one transaction. Without
        // it SQLite would commit each row by itself, which is slow for the 20000 rows that one
        // test writes.
        sqlite3_exec(db,
            "CREATE TABLE kv(kind INTEGER NOT NULL, ikey INTEGER NOT NULL, tkey BLOB NOT NULL, "
            "value BLOB NOT NULL, PRIMARY KEY(kind, ikey, tkey)) WITHOUT ROWID;"
            "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL); BEGIN",
            nullptr, nullptr, nullptr);
        sqlite3_stmt *put = nullptr;
        // Kind 0 marks an integer key: the number is in ikey and tkey is an empty blob.
        sqlite3_prepare_v2(db, "INSERT INTO kv VALUES(0, ?1, x'', ?2)", -1, &put, nullptr);
        const auto insert = [&](qint64 key, const QByteArray &text) {
            QByteArray stored = text;
            if (cipher) {
                // The context ties a sealed value to its key: one zero byte, equal to the kind,
                // then the key as eight bytes with the highest first. Key 7 gives eight zero bytes
                // and then 07. The box must build the same bytes, or it could not open the row.
                QByteArray context(9, '\0');
                qToBigEndian<qint64>(key, context.data() + 1);
                stored = cipher->seal(text, context);
            }
            sqlite3_bind_int64(put, 1, key);
            // SQLITE_TRANSIENT makes SQLite take its own copy. The buffer lives only until the
            // lambda returns, while the statement keeps its binding until the next row.
            sqlite3_bind_blob(put, 2, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
            QCOMPARE(sqlite3_step(put), SQLITE_DONE);
            // A statement that has been stepped must be reset before new values can be bound for
            // the next row.
            sqlite3_reset(put);
        };
        for (qint64 i = 1; i <= rows; ++i)
            insert(i, oldRow(i).dump().c_str());
        // Tests for null rather than empty, so a caller could also ask for a row with no bytes.
        // The extra row takes the next key: after 50 rows it is 51.
        if (!extraText.isNull())
            insert(rows + 1, extraText);
        // Finalized here because the pointer is used again below, and because sqlite3_close()
        // refuses to close a connection with open statements.
        sqlite3_finalize(put);
        if (cipher) {
            // A box with a cipher also carries a known text sealed with it in meta. Its context is
            // the name of the entry, not a row key.
            const QByteArray check = cipher->seal("box-cipher-check", "cipher_check");
            sqlite3_prepare_v2(
                db, "INSERT INTO meta VALUES('cipher_check', ?1)", -1, &put, nullptr);
            sqlite3_bind_blob(put, 1, check.constData(), int(check.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_finalize(put);
        }
        // Needed before closing, since SQLite rolls back a transaction that is still open when its
        // connection closes.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    static Json oldRow(qint64 i)
    {
        // Depends on nothing but the key, so a test can work out the expected row again instead of
        // keeping it. Row 2 has the price 5.0, which must stay a float, and the nested object has
        // "z" before "a", so a change of order would show.
        return Json {{"id", i}, {"name", "Row " + std::to_string(i)}, {"price", 2.5 * double(i)},
            {"tags", Json::array({"a", 1, nullptr, true})}, {"nested", {{"z", 1}, {"a", 2}}}};
    }

    // What the box file holds, read past the box: its "encoding" entry and whether each row
    // is JSON text (true) or not.
    std::pair<QByteArray, QList<bool>> storedForm(const QString &name)
    {
        sqlite3 *db = nullptr;
        // Read-write, as the kiosk opens it: a rewrite killed in its middle can leave a hot
        // journal, which only a connection that may write rolls back.
        sqlite3_open_v2(QFile::encodeName(Box::filePath(m_dir->path(), name)), &db,
            SQLITE_OPEN_READWRITE, nullptr);
        QByteArray encoding;
        QList<bool> texts;
        sqlite3_stmt *s = nullptr;
        // A file without a meta table fails here and a file without the entry gives no row; in
        // both cases the returned encoding stays empty, which callers read as the old form.
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name='encoding'", -1, &s, nullptr)
            == SQLITE_OK) {
            if (sqlite3_step(s) == SQLITE_ROW)
                encoding = QByteArray(static_cast<const char *>(sqlite3_column_blob(s, 0)),
                    sqlite3_column_bytes(s, 0));
            sqlite3_finalize(s);
        }
        sqlite3_prepare_v2(db, "SELECT value FROM kv ORDER BY ikey", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QByteArray value(
                static_cast<const char *>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
            // With exceptions switched off, parse() returns a discarded value for bytes that are
            // not JSON. Sealed values count as false too, so the flags tell the two forms apart
            // only in a box without a cipher.
            texts.append(!Json::parse(value.constData(), nullptr, false).is_discarded());
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return {encoding, texts};
    }

    // The first column of the first row `sql` gives on the file, read only; 0 when it gives
    // none (a table that is not there, say).
    static qint64 firstInteger(const QString &file, const char *sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(file), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        qint64 value = 0;
        // The order matters: the statement is stepped only if it could be prepared, and the column
        // is read only if there is a row.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        // Finalizing a null statement does nothing, so the case of a failed prepare needs no
        // branch of its own.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return value;
    }

    int pageSize(const QString &name)
    {
        // For an existing file SQLite answers with the size the file was made with, not with a
        // default of this connection.
        return int(firstInteger(Box::filePath(m_dir->path(), name), "PRAGMA page_size"));
    }

    void aJsonTextBoxIsRewrittenWhenOpened_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    void aJsonTextBoxIsRewrittenWhenOpened()
    {
        QFETCH(bool, encrypted);
        // A null cipher means a plain box, so both rows of the test go through the same calls.
        const auto cipher
            = encrypted ? std::make_shared<const BoxCipher>(BoxCipher::randomKey()) : nullptr;
        // The last row is in neither form: it stays as it is, and reading it fails as before.
        writeJsonTextBox(QStringLiteral("old"), 50, cipher.get(), "{not json");
        Box &box = m_store->openBox(QStringLiteral("old"), BoxValueType::map, cipher);
        // The rewrite happens inside openBox(), so the entry must already be there when the call
        // returns.
        QCOMPARE(box.meta("encoding").value_or(QByteArray()), QByteArray("2"));
        for (qint64 i = 1; i <= 50; ++i)
            QCOMPARE(dumped(box.get(i)), dumped(oldRow(i)));
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, box.get(qint64(51)));
        // The 50 converted rows and the unreadable one: a rewrite must not drop what it cannot
        // convert.
        QCOMPARE(box.size(), 51);
        m_store->closeBox(QStringLiteral("old"));
        // Written with the small pages of its time, it was rebuilt with larger ones.
        QCOMPARE(pageSize(QStringLiteral("old")), Box::kPageSize);
        // Sealed bytes are not JSON in either form, so looking past the box tells something only
        // for the plain one.
        if (!encrypted) {
            const auto [encoding, texts] = storedForm(QStringLiteral("old"));
            QCOMPARE(encoding, QByteArray("2"));
            // The broken row counts as not JSON as well, so zero texts means that every row that
            // could be converted was.
            QCOMPARE(texts.count(true), 0);
        }
        // Opened again it is read as it is.
        QCOMPARE(
            dumped(
                m_store->openBox(QStringLiteral("old"), BoxValueType::map, cipher).get(qint64(7))),
            dumped(oldRow(7)));
    }

    void aKilledRewriteLeavesOneFormOrTheOther()
    {
        // Enough rows for a rewrite to take a time that a kill can fall into.
        const int rows = 20000;
        // One rewrite's time here, so that the kills spread over the child's rewrite.
        writeJsonTextBox(QStringLiteral("timed"), rows);
        QElapsedTimer timer;
        timer.start();
        m_store->openBox(QStringLiteral("timed"), BoxValueType::map);
        // At least 5 ms, so that the random delay below has a range to draw from even on a very
        // fast machine.
        const qint64 rewriteMs = std::max<qint64>(timer.elapsed(), 5);
        int sawOld = 0;
        int sawNew = 0;
        // Each round needs a box of its own, because the open at the end of a round converts it
        // for good.
        for (int round = 0; round < 4; ++round) {
            const QString name = QStringLiteral("big%1").arg(round);
            writeJsonTextBox(name, rows);
            // The child reports over this pipe just before it opens the box, so the parent's delay
            // starts close to the start of the rewrite and does not include the fork.
            int ready[2];
            QCOMPARE(::pipe(ready), 0);
            const pid_t child = kiosktest::forkChild();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(ready[0]);
                // The child works with a store of its own and leaves the inherited m_store alone,
                // which belongs to the parent.
                BoxStore store;
                store.init(m_dir->path());
                [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
                try {
                    store.openBox(name, BoxValueType::map);
                } catch (...) { }
                // _exit() runs no destructors and no exit handlers. A normal exit could take away
                // the folder that the parent is still using.
                _exit(0);
            }
            ::close(ready[1]);
            char signal = 0;
            // Blocks until the child is about to open the box. As the parent has closed its own
            // writing end, a child that died early gives 0 bytes here instead of a wait without
            // end.
            QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
            ::close(ready[0]);
            // The delay is in microseconds and reaches up to twice the measured time: a rewrite of
            // 300 ms gives 0 to 600000, so kills can fall before, during and after it. If the
            // child has already ended, its number stays reserved until waitpid(), so the signal
            // cannot reach another process.
            QThread::usleep(
                quint64(QRandomGenerator::global()->bounded(qint64(0), rewriteMs * 2000)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // Has to come before openBox() below, which would finish the rewrite and hide what the
            // kill left.
            const auto [encoding, texts] = storedForm(name);
            QCOMPARE(texts.size(), rows);
            // The entry and the rows must change together: either "2" and no JSON text at all, or
            // no entry and nothing but JSON text. A mixture would mean that the rewrite is not one
            // transaction.
            if (encoding == "2") {
                QCOMPARE(texts.count(true), 0);
                ++sawNew;
            } else {
                QVERIFY(encoding.isEmpty());
                QCOMPARE(texts.count(false), 0);
                ++sawOld;
            }
            // Whatever the child left, the next open must bring the box to the new form with all
            // its rows.
            Box &box = m_store->openBox(name, BoxValueType::map);
            QCOMPARE(box.size(), rows);
            QCOMPARE(dumped(box.get(qint64(rows))), dumped(oldRow(rows)));
            QCOMPARE(box.meta("encoding").value_or(QByteArray()), QByteArray("2"));
        }
        // Reported but not checked, because timing decides how the rounds divide between the two.
        qInfo() << "killed rewrites found old:" << sawOld << "new:" << sawNew;
    }

    void aBoxInAnUnknownFormIsKept_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("later") << QByteArray("3");
        QTest::newRow("garbage") << QByteArray("cbor?");
    }

    void aBoxInAnUnknownFormIsKept()
    {
        QFETCH(QByteArray, encoding);
        // A box written by the store already has the encoding entry, which the UPDATE below needs
        // in order to have something to change.
        makeBoxWithRows(QStringLiteral("later"));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(Box::filePath(m_dir->path(), QStringLiteral("later"))), &db);
        const QByteArray sql = "UPDATE meta SET value='" + encoding + "' WHERE name='encoding'";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // The open is refused with an error type of its own, apart from the one for damaged files.
        QVERIFY_THROWS_EXCEPTION(
            platform::BoxVersionError, m_store->openBox(QStringLiteral("later")));
        QVERIFY(!m_store->isBoxOpen(QStringLiteral("later")));
        // Nothing was changed.
        QCOMPARE(storedForm(QStringLiteral("later")).first, encoding);
        // Counts the rows past the box, as the store refuses to open it.
        QCOMPARE(storedForm(QStringLiteral("later")).second.size(), 200);
    }

    void aValueInNeitherFormFailsOnlyItsRead()
    {
        makeBoxWithRows(QStringLiteral("mixed"));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(Box::filePath(m_dir->path(), QStringLiteral("mixed"))), &db);
        // These bytes are neither JSON nor CBOR, where ff is a stop code that cannot begin a
        // value. The file itself stays a sound database, so the open succeeds and the fault shows
        // only when row 5 is decoded.
        QCOMPARE(sqlite3_exec(
                     db, "UPDATE kv SET value=x'ff00ff' WHERE ikey=5", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        Box &box = m_store->openBox(QStringLiteral("mixed"), BoxValueType::map);
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, box.get(qint64(5)));
        QVERIFY(box.get(qint64(6)).value()["id"] == 6);
        // The unreadable row still counts.
        QCOMPARE(box.size(), 200);
    }

    void aBoxLeftOpenByACrashIsCheckedAndKeepsWhatWasCommitted()
    {
        const QString name = QStringLiteral("crashed");
        const pid_t child = kiosktest::forkChild();
        QVERIFY(child >= 0);
        if (child == 0) {
            BoxStore store;
            store.init(m_dir->path());
            Box &box = store.openBox(name, BoxValueType::map);
            box.inTransaction([&] {
                for (qint64 i = 1; i <= 100; ++i)
                    box.put(i, Json {{"id", i}});
            });
            // Half a transaction, then the process dies with the box open.
            try {
                // The kill comes from inside the callback, when rows 101 to 200 are written but
                // not committed. SIGKILL cannot be caught, so no rollback, no closing and no
                // removal of the lock takes place.
                box.inTransaction([&] {
                    for (qint64 i = 101; i <= 200; ++i)
                        box.put(i, Json {{"id", i}});
                    ::kill(::getpid(), SIGKILL);
                });
            } catch (...) { }
            // Reached only if the kill did not work; the exit code then makes the WIFSIGNALED
            // check below fail.
            _exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        // The lock file left behind is what tells the next open that the box was not closed
        // properly.
        QVERIFY(QFile::exists(Box::lockPath(m_dir->path(), name)));
        Box &box = m_store->openBox(name, BoxValueType::map, nullptr, Box::Check::whenUnclean);
        QVERIFY(box.checkedAtOpen());
        // The first transaction is there whole, and of the second there is nothing.
        QCOMPARE(box.size(), 100);
        QVERIFY(box.get(qint64(100)).value()["id"] == 100);
        // Closing removes the lock file, so the open that follows finds no trace of a crash.
        m_store->closeBox(name);
        // Closed cleanly, it is not checked at the next open.
        QVERIFY(!m_store->openBox(name, BoxValueType::map, nullptr, Box::Check::whenUnclean)
                     .checkedAtOpen());
    }

    // Rows 1..count of some 200 bytes each, committed in one transaction.
    static void commitRows(Box &box, qint64 count)
    {
        box.inTransaction([&] {
            for (qint64 i = 1; i <= count; ++i)
                box.put(i, Json {{"id", i}, {"name", std::string(200, 'x')}});
        });
    }

    // What the box file itself holds, without its write-ahead log: a copy of the file alone.
    qint64 rowsInTheFileAlone(const QString &name)
    {
        // SQLite looks for the log under the file's name with -wal added. Under its new name the
        // copy has none beside it, so only what is in the main file counts.
        const QString copy = path(QStringLiteral("copy-") + name + QStringLiteral(".sqlite"));
        // QFile::copy() does not overwrite, and a test may call this several times for the same
        // box.
        QFile::remove(copy);
        if (!QFile::copy(Box::filePath(m_dir->path(), name), copy))
            return -1;
        // Gives 0 as well when the kv table is not in the file yet, because even its creation is
        // still only in the log. A failed copy gives -1 instead, so the two cannot be confused.
        return firstInteger(copy, "SELECT count(*) FROM kv");
    }

    void aFlushOffThreadPutsTheRowsInTheFile()
    {
        const QString name = QStringLiteral("flushed");
        Box &box = m_store->openBox(name, BoxValueType::map);
        commitRows(box, 300);
        QCOMPARE(rowsInTheFileAlone(name), 0); // committed, still in the log
        // The work runs on another thread and reports through the future. The test goes on using
        // the box from this thread, which must not disturb the flush.
        QFuture<void> flushing = box.flushOffThread();
        box.put(qint64(301), Json {{"id", 301}}); // the box stays in use meanwhile
        flushing.waitForFinished();
        // Not exactly 300: row 301 may be committed before or after the flush reads the log, and
        // both are right.
        QVERIFY(rowsInTheFileAlone(name) >= 300);
        QCOMPARE(box.size(), 301);

        // A file gone from under the box cannot take the rows: the future says so.
        QVERIFY(QFile::remove(Box::filePath(m_dir->path(), name)));
        // On a POSIX system an open connection goes on working with a file that was removed, so
        // SQLite alone would report success. The box itself has to notice that the path is gone.
        flushing = box.flushOffThread();
        // waitForFinished() throws again, on this thread, the exception that the work ended with.
        try {
            flushing.waitForFinished();
            // QFAIL returns from the test and throws nothing, so the handler below cannot swallow
            // it.
            QFAIL("the flush of a missing file succeeded");
        } catch (const platform::BoxStoreError &error) {
            QVERIFY2(QByteArray(error.what()).contains("cannot be flushed"), error.what());
        }
    }

    void aLogSyncKeepsTheRowsWhereTheyAre()
    {
        const QString name = QStringLiteral("synced");
        Box &box = m_store->openBox(name, BoxValueType::map);
        commitRows(box, 300);
        QFuture<void> syncing = box.syncLogOffThread();
        box.put(qint64(301), Json {{"id", 301}}); // the box stays in use meanwhile
        syncing.waitForFinished();
        // Syncing makes the log durable but moves no page, which sets it apart from a flush.
        QCOMPARE(rowsInTheFileAlone(name), 0); // not moved into the file

        // The file with its log, as the next start after a power cut finds them: every row.
        const QString file = Box::filePath(m_dir->path(), name);
        const QString copy = path(QStringLiteral("copy-with-log.sqlite"));
        QVERIFY(QFile::copy(file, copy));
        // The log's name has to match the copied file's name, or SQLite would ignore it and find
        // no rows.
        QVERIFY(QFile::copy(file + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        // 300 rows and the one put while the sync was running: it was committed to the log before
        // the copy was made.
        QCOMPARE(firstInteger(copy, "SELECT count(*) FROM kv"), 301);

        // A flush left running is waited for when the box closes: then the file holds them.
        box.flushOffThread();
        // The future of the flush was not kept, so it is up to closeBox() to wait for it.
        m_store->closeBox(name);
        QCOMPARE(rowsInTheFileAlone(name), 301);
    }

    // A flush that nobody awaits takes no thread of the work pool: with every one of them
    // held by work the loop awaits, it still moves the rows into the file.
    void aBackgroundFlushLeavesTheWorkPoolFree()
    {
        const QString name = QStringLiteral("background");
        Box &box = m_store->openBox(name, BoxValueType::map);
        commitRows(box, 50);
        PoolHold hold;
        // Has to hold before the flush begins. With even one pool thread free, the test would pass
        // for a flush that uses the pool.
        QVERIFY(hold.allBusy());
        box.flushInBackground();
        Box::waitForBackgroundWork();
        // Counted before the release, so the rows can only have reached the file while all pool
        // threads were taken. The comparison waits until the pool is free again.
        const int inFile = rowsInTheFileAlone(name);
        hold.release();
        QVERIFY(poolDone());
        QCOMPARE(inFile, 50);
    }

    // A flush while another checkpoint of the file holds it (a save's, left running in the
    // background) does not fail: the log that holds the rows is synced instead.
    void aFlushDuringAnotherCheckpointSyncsTheLog()
    {
        const QString name = QStringLiteral("busy");
        Box &box = m_store->openBox(name, BoxValueType::map);
        box.put(qint64(1), Json {{"id", 1}});
        const QByteArray file = QFile::encodeName(Box::filePath(m_dir->path(), name));
        sqlite3 *writer = nullptr;
        sqlite3 *checkpointer = nullptr;
        QCOMPARE(sqlite3_open(file, &writer), SQLITE_OK);
        QCOMPARE(sqlite3_open(file, &checkpointer), SQLITE_OK);
        // Makes the connection read the file and so learn that it is in write-ahead mode, before
        // it is used for a checkpoint.
        QCOMPARE(sqlite3_exec(checkpointer, "PRAGMA schema_version", nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The other checkpoint takes the file's checkpoint lock, then waits in its busy handler
        // for the writer below to end.
        struct Hold
        {
            // Released by the busy handler: from then on the other checkpoint is known to be in
            // place and waiting.
            QSemaphore waiting;
            // Released by the test to let the busy handler return.
            QSemaphore released;
        } hold;
        sqlite3_busy_handler(
            checkpointer,
            [](void *data, int) {
                auto *held = static_cast<Hold *>(data);
                held->waiting.release();
                held->released.acquire();
                // Zero tells SQLite to stop trying, so the other checkpoint ends as busy and its
                // thread can be joined.
                return 0;
            },
            &hold);
        // Takes the write lock without writing anything. A full checkpoint must wait for writers,
        // and this is what sends the other connection into its busy handler.
        QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Needs a thread of its own, because the call blocks in the handler until the test lets it
        // go.
        std::thread other([checkpointer] {
            sqlite3_wal_checkpoint_v2(
                checkpointer, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        });
        // Only after this is the checkpoint lock surely taken; a flush before it could simply
        // succeed and prove nothing.
        QVERIFY(hold.waiting.tryAcquire(1, 10000));
        try {
            box.flush();
        } catch (const std::exception &error) {
            // The thread must be let go and joined before QFAIL leaves the function: destroying a
            // std::thread that is still joinable ends the process, and the handler uses the
            // semaphores on this stack.
            hold.released.release();
            other.join();
            QFAIL(error.what());
        }
        hold.released.release();
        other.join();
        // Ends the empty transaction, so that the connection can be closed without anything
        // pending.
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        sqlite3_close(checkpointer);
        QCOMPARE(box.get(qint64(1)), std::optional<Json>(Json {{"id", 1}}));
    }

    void aStagedReplacementShowsOnlyWhenCommitted()
    {
        Box &box = m_store->openBox(QStringLiteral("staged"), BoxValueType::map);
        box.put(qint64(1), Json {{"v", "old"}});
        // While the callback runs, put() writes to the staged rows but get() still reads the live
        // ones, so the callback sees the old value even after staging has begun.
        box.stage(7, false, [&] {
            QVERIFY(box.get(qint64(1)).value()["v"] == "old");
            box.put(qint64(1), Json {{"v", "new"}});
            box.put(qint64(2), Json {{"v", "new"}});
        });
        QVERIFY(box.get(qint64(1)).value()["v"] == "old");
        QCOMPARE(box.size(), 1);
        // The number given to stage() waits with the staged rows and becomes the box's generation
        // only when they are committed.
        QVERIFY(box.stagedGeneration() == std::optional<qint64>(7));
        // Brings in both the changed row 1 and the new row 2, moves the generation to 7 and leaves
        // nothing staged.
        box.commitStaged();
        QVERIFY(box.get(qint64(1)).value()["v"] == "new");
        QCOMPARE(box.size(), 2);
        QCOMPARE(box.generation(), 7);
        QVERIFY(!box.stagedGeneration());
        box.stage(8, true, [&] { box.put(qint64(3), Json::object()); });
        // The staged row 3 and generation 8 vanish together; the live rows and generation 7 are
        // untouched.
        box.dropStaged();
        QCOMPARE(box.size(), 2);
        QCOMPARE(box.generation(), 7);
    }

    // Values handed over already encoded are stored as given, sealed or not, whatever the
    // caller's buffer holds after the call (the next row is written from the same one).
    void encodedValuesAreStoredAsGiven_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("plain") << false;
        QTest::newRow("sealed") << true;
    }

    void encodedValuesAreStoredAsGiven()
    {
        QFETCH(bool, sealed);
        auto cipher = sealed ? std::make_shared<const BoxCipher>(BoxCipher::randomKey()) : nullptr;
        Box &box = m_store->openBox(QStringLiteral("encoded"), BoxValueType::map, cipher);
        const std::vector<Json> values {Json {{"name", "Masala Dosa"}, {"price", 90}},
            Json {{"name", "Filter Coffee"}}, Json::object()};
        // One buffer serves all the puts, in the way a caller would reuse it to save allocations.
        std::string buffer;
        box.stage(1, true, [&] {
            for (std::size_t i = 0; i < values.size(); ++i) {
                std::vector<std::uint8_t> cbor;
                Json::to_cbor(values[i], cbor);
                buffer.assign(cbor.begin(), cbor.end());
                // Each value goes in under an integer key and under a text key, such as 0 and
                // "text 0", since in a sealed box the two have different contexts.
                box.putEncoded(qint64(i), buffer);
                box.putEncoded(QStringLiteral("text %1").arg(i), buffer);
                // Overwrites the bytes right after the calls. Had the box kept a pointer into the
                // buffer instead of using the bytes at once, the reads after the commit would meet
                // ff bytes and fail.
                buffer.assign(buffer.size(), '\xff');
            }
        });
        box.commitStaged();
        for (std::size_t i = 0; i < values.size(); ++i) {
            QCOMPARE(dumped(box.get(qint64(i))), dumped(values[i]));
            QCOMPARE(dumped(box.get(QStringLiteral("text %1").arg(i))), dumped(values[i]));
        }
    }

    void anEmptyFileIsAnEmptyBox()
    {
        // SQLite takes a file of zero bytes for a new, empty database, so this must not be
        // reported as damage.
        QFile f(Box::filePath(m_dir->path(), QStringLiteral("blank")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(m_store->openBox(QStringLiteral("blank")).size(), 0);
    }

    void aBoxIsNotOpenUntilOpened()
    {
        // box() only looks up a box that is open already and never opens one itself.
        QVERIFY_THROWS_EXCEPTION(platform::BoxNotOpenError, m_store->box(QStringLiteral("nope")));
        m_store->openBox(QStringLiteral("nope"));
        m_store->box(QStringLiteral("nope")).put(qint64(1), Json(1));
        m_store->closeBox(QStringLiteral("nope"));
        QVERIFY_THROWS_EXCEPTION(platform::BoxNotOpenError, m_store->box(QStringLiteral("nope")));
    }

    void holdsItsLockWhileOpen()
    {
        const QString lock = Box::lockPath(m_dir->path(), QStringLiteral("held"));
        m_store->openBox(QStringLiteral("held"));
        QVERIFY(QFile::exists(lock));
        QVERIFY(m_store->holdsLock(lock));
        // The answer is for the exact lock asked about, not for whether the store holds some lock.
        QVERIFY(!m_store->holdsLock(Box::lockPath(m_dir->path(), QStringLiteral("other"))));
        m_store->closeBox(QStringLiteral("held"));
        QVERIFY(!QFile::exists(lock));
        QVERIFY(!m_store->holdsLock(lock));
    }

    void refusesABoxThatALiveProcessHolds()
    {
        // This process counts as a live holder of a lock taken outside the store.
        QLockFile foreign(Box::lockPath(m_dir->path(), QStringLiteral("busy")));
        // A timeout of 0 tries once without waiting.
        QVERIFY(foreign.tryLock(0));
        QVERIFY_THROWS_EXCEPTION(
            platform::BoxLockedError, m_store->openBox(QStringLiteral("busy")));
        // Once the holder lets go, the same store can open the box: the refusal left nothing
        // behind that stands in the way.
        foreign.unlock();
        m_store->openBox(QStringLiteral("busy"));
    }

    void takesOverTheLockOfACrashedRun()
    {
        // A process that has ended leaves its number in the lock file, as a crash would.
        QProcess gone;
        // The command ends at once by itself, which gives a real process number that is no longer
        // in use.
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        // Read while QProcess still knows the process, since after the end processId() gives 0.
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(Box::lockPath(m_dir->path(), QStringLiteral("left")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The layout of a QLockFile: process number, program name and host name, each on its own
        // line. A process number means something only on its own machine, so this host's name is
        // needed for the lock to be recognised as left over.
        lock.write(
            QByteArray::number(pid) + "\nkiosk\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        Box &box = m_store->openBox(QStringLiteral("left"));
        box.put(qint64(1), Json(1));
        QVERIFY(m_store->holdsLock(lock.fileName()));
    }

    void takesOverALockFileOfGarbage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("words") << QByteArray("not a lock at all");
        // The length is given because the first byte is zero; without it the constructor would
        // stop there and produce an empty array, the same as the first row.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10\n\n\n", 6);
    }

    void takesOverALockFileOfGarbage()
    {
        QFETCH(QByteArray, content);
        QFile lock(Box::lockPath(m_dir->path(), QStringLiteral("junk")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        // With no readable process number there is no holder to respect, so the open must succeed
        // and replace the file with a lock of its own.
        m_store->openBox(QStringLiteral("junk")).put(qint64(1), Json(1));
        QVERIFY(m_store->holdsLock(lock.fileName()));
    }

    void encryptedBoxKeepsValuesSealed()
    {
        const QByteArray key = BoxCipher::randomKey();
        QCOMPARE(key.size(), 32);
        auto cipher = std::make_shared<const BoxCipher>(key);
        {
            Box &box = m_store->openBox(QStringLiteral("secret"), BoxValueType::map, cipher);
            QVERIFY(box.isEncrypted());
            box.put(QStringLiteral("user"), Json {{"pin", "plain-pin-4711"}});
            // Moves the row into the main file, which is the one that is searched below.
            box.flush();
        }
        m_store->closeAll();
        QFile raw(Box::filePath(m_dir->path(), QStringLiteral("secret")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The search would find the text in the old form as well as the new, because JSON and CBOR
        // both store plain ASCII letters as they are.
        QVERIFY(!raw.readAll().contains("plain-pin-4711"));
        raw.close();

        // Another key, or none, cannot open it.
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError,
            m_store->openBox(QStringLiteral("secret"), BoxValueType::map,
                std::make_shared<const BoxCipher>(BoxCipher::randomKey())));
        QVERIFY_THROWS_EXCEPTION(
            platform::BoxStoreError, m_store->openBox(QStringLiteral("secret")));
        // A new cipher object with the same key bytes opens the box, and the two failed attempts
        // before it left no lock in the way.
        Box &box = m_store->openBox(
            QStringLiteral("secret"), BoxValueType::map, std::make_shared<const BoxCipher>(key));
        QCOMPARE(
            dumped(box.get(QStringLiteral("user"))), dumped((Json {{"pin", "plain-pin-4711"}})));

        // A sealed value copied under another key does not open there.
        box.put(QStringLiteral("other"), Json::object());
        {
            sqlite3 *db = nullptr;
            const QByteArray file
                = QFile::encodeName(Box::filePath(m_dir->path(), QStringLiteral("secret")));
            QCOMPARE(
                sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            // Text keys are stored as UTF-16BE: "user" and "other".
            const int copied = sqlite3_exec(db,
                "UPDATE kv SET value=(SELECT value FROM kv WHERE tkey=x'0075007300650072') "
                "WHERE tkey=x'006f0074006800650072'",
                nullptr, nullptr, nullptr);
            // Exactly one row changed, so the hex key did match "other". Had the inner SELECT
            // found nothing, the NOT NULL rule on value would have made the statement fail. Both
            // are read before the connection closes.
            QCOMPARE(sqlite3_changes(db), 1);
            sqlite3_close(db);
            QCOMPARE(copied, SQLITE_OK);
        }
        // The sealed bytes are intact and the cipher is the right one; only the key in the context
        // differs, and that alone must make the read fail.
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, box.get(QStringLiteral("other")));
        QCOMPARE(
            dumped(box.get(QStringLiteral("user"))), dumped((Json {{"pin", "plain-pin-4711"}})));
    }

    // ---- Opening ahead on the pool --------------------------------------------------------

    // When the box is asked for: after the pool opened it, before any pool thread got to it
    // (the call opens it without waiting), or first asked whether it is open.
    void openBoxGivesTheBoxOpenedAhead_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("opened on the pool") << QStringLiteral("done");
        QTest::newRow("not started, openBox") << QStringLiteral("open");
        QTest::newRow("not started, isBoxOpen") << QStringLiteral("ask");
    }

    void openBoxGivesTheBoxOpenedAhead()
    {
        QFETCH(QString, when);
        const QString name = QStringLiteral("products");
        const QString lock = Box::lockPath(m_dir->path(), name);
        makeBoxWithRows(name);
        {
            PoolHold hold;
            // With all the threads held, the job queued below cannot start, so the calls that
            // follow must do the opening themselves.
            if (when != QLatin1String("done"))
                QVERIFY(hold.allBusy());
            m_store->openAhead(name, BoxValueType::map, nullptr, Box::Check::whenUnclean);
            if (when == QLatin1String("done")) {
                // Here the held threads are let go straight after queueing, and the box must be
                // open once the pool is idle.
                hold.release();
                QVERIFY(poolDone());
                // Opened with no call asking for it.
                QVERIFY(QFile::exists(lock));
            }
            // The answer must be yes although no pool thread could have opened the box.
            if (when == QLatin1String("ask"))
                QVERIFY(m_store->isBoxOpen(name));
            Box &box = m_store->openBox(name, BoxValueType::map);
            // Both ways lead to the same object: the box was not opened a second time.
            QCOMPARE(&m_store->box(name), &box);
            QCOMPARE(box.size(), 200);
            QVERIFY(box.get(qint64(7)).value()["id"] == 7);
            // Shows that the box handed over can be written to. The reopen at the end finds 201
            // rows, the 200 from before and this one.
            box.put(qint64(201), Json {{"id", 201}});
            QVERIFY(m_store->holdsLock(lock));
        }
        // A job taken back does nothing when its thread gets to it.
        QVERIFY(poolDone());
        m_store->closeBox(name);
        QVERIFY(!QFile::exists(lock));
        QCOMPARE(m_store->openBox(name, BoxValueType::map).size(), 201);
    }

    // A failed opening ahead raises at the next openBox what it raised on the pool, from the
    // files as they were: a box damaged in a crash (its lock left behind) is checked, and
    // found damaged, although the failed opening removed that lock.
    void aFailedOpeningAheadRaisesAtOpenBox_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("not a database") << QStringLiteral("text");
        QTest::newRow("pages damaged in a crash") << QStringLiteral("crash");
        QTest::newRow("held by a live process") << QStringLiteral("held");
    }

    void aFailedOpeningAheadRaisesAtOpenBox()
    {
        QFETCH(QString, cause);
        const QString name = QStringLiteral("products");
        const QString file = Box::filePath(m_dir->path(), name);
        {
            Box &box = m_store->openBox(name, BoxValueType::map);
            box.inTransaction([&] {
                // Far more rows than makeBoxWithRows() writes, because the crash case needs a file
                // of at least 12 pages.
                for (qint64 i = 1; i <= 2000; ++i)
                    box.put(i, Json {{"id", i}, {"name", std::string(100, 'x')}});
            });
            m_store->closeBox(name);
        }
        // Making the object takes no lock yet; only the last case calls tryLock() on it.
        QLockFile foreign(Box::lockPath(m_dir->path(), name));
        QFile f(file);
        if (cause == QLatin1String("text")) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("this is not a database, just some words\n");
        } else if (cause == QLatin1String("crash")) {
            // Rows' pages only: opening reads none of them.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() >= 12 * Box::kPageSize);
            // Skips eight pages and spoils the ninth alone. The size check above makes sure that
            // this page exists and that others follow it.
            f.seek(8 * Box::kPageSize);
            f.write(QByteArray(Box::kPageSize, '\x5a'));
            // The left-over lock file makes this look like a crash. As the open asks for a check
            // only when unclean, the damage could go unnoticed without it.
            QFile left(Box::lockPath(m_dir->path(), name));
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("not a lock at all");
        } else {
            QVERIFY(foreign.tryLock(0));
        }
        f.close();

        m_store->openAhead(name, BoxValueType::map, nullptr, Box::Check::whenUnclean);
        QVERIFY(poolDone());
        // A failed opening makes the box count as not open, and asking does not raise the stored
        // error; only openBox() does that.
        QVERIFY(!m_store->isBoxOpen(name));
        QVERIFY_THROWS_EXCEPTION(platform::BoxNotOpenError, m_store->box(name));
        QVERIFY(!m_store->holdsLock(Box::lockPath(m_dir->path(), name)));
        if (cause == QLatin1String("held")) {
            QVERIFY_THROWS_EXCEPTION(platform::BoxLockedError,
                m_store->openBox(name, BoxValueType::map, nullptr, Box::Check::whenUnclean));
            // A box in use elsewhere is not a damaged one, so its file must still be there.
            QVERIFY(QFile::exists(file));
            foreign.unlock();
            // The failure does not stick to the name: once the lock is free, the box opens with
            // all its rows.
            QCOMPARE(m_store->openBox(name, BoxValueType::map).size(), 2000);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError,
            m_store->openBox(name, BoxValueType::map, nullptr, Box::Check::whenUnclean));
        // After the error was raised, the box can be deleted and made anew like any other damaged
        // one.
        m_store->deleteBoxFromDisk(name);
        QCOMPARE(m_store->openBox(name, BoxValueType::map).size(), 0);
    }

    // Closed or deleted while no pool thread has started opening it, or once one has (it may
    // be running still): nothing of it stays open, and a deleted box is not made again.
    void aBoxClosedWhileBeingOpenedAheadLeavesNothing_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("how");
        // Two states of the job times four ways to close give eight rows, each with a name that
        // tells which pair it is.
        for (const bool started : {false, true}) {
            for (const char *how : {"closeBox", "deleteBoxFromDisk", "closeAll", "store ends"}) {
                QTest::addRow("%s, %s", started ? "started" : "not started", how)
                    << started << QString::fromLatin1(how);
            }
        }
    }

    void aBoxClosedWhileBeingOpenedAheadLeavesNothing()
    {
        QFETCH(bool, started);
        QFETCH(QString, how);
        const QString name = QStringLiteral("legacy");
        const QString file = Box::filePath(m_dir->path(), name);
        const QString lock = Box::lockPath(m_dir->path(), name);
        // Rewritten from JSON text as it opens: long enough to be closed while it runs.
        writeJsonTextBox(name, 3000);
        {
            PoolHold hold;
            // Held threads keep the job in the queue during the closing call. Otherwise they are
            // let go before the job is queued, so it can start at once.
            if (!started)
                QVERIFY(hold.allBusy());
            else
                hold.release();
            m_store->openAhead(name, BoxValueType::map);
            // The lock file appears when the job begins to open the box. Waiting for it makes sure
            // that the closing call below meets an opening that has really begun.
            if (started)
                QTRY_VERIFY(QFile::exists(lock));
            if (how == QLatin1String("closeBox"))
                m_store->closeBox(name);
            else if (how == QLatin1String("deleteBoxFromDisk"))
                m_store->deleteBoxFromDisk(name);
            else if (how == QLatin1String("closeAll"))
                m_store->closeAll();
            else
                m_store.reset();
            // Checked while the threads may still be held: the closing call must itself have
            // waited for the job or taken it back, and not left the tidying for later.
            QVERIFY(!QFile::exists(lock));
        }
        // The end of the block let the threads go, so a job that was still queued now gets its
        // turn. The checks after this show that it opened nothing and did not make a deleted file
        // again.
        QVERIFY(poolDone());
        QVERIFY(!QFile::exists(lock));
        const bool deleted = how == QLatin1String("deleteBoxFromDisk");
        QCOMPARE(QFile::exists(file), !deleted);
        // In the last case the store itself is gone, and a new one on the same folder has to find
        // the box free.
        if (!m_store) {
            m_store = std::make_unique<BoxStore>();
            m_store->init(m_dir->path());
        }
        QVERIFY(!m_store->isBoxOpen(name));
        // Its lock was let go: the box opens again, whole (or empty once deleted).
        QCOMPARE(m_store->openBox(name, BoxValueType::map).size(), deleted ? 0 : 3000);
    }

    void aCipherNeedsA32ByteKey_data()
    {
        QTest::addColumn<int>("length");
        // Too short, half the size and one byte too long: the length must be exactly 32, with no
        // padding or cutting.
        QTest::newRow("empty") << 0;
        QTest::newRow("16 bytes") << 16;
        QTest::newRow("33 bytes") << 33;
    }

    void aCipherNeedsA32ByteKey()
    {
        QFETCH(int, length);
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, BoxCipher(QByteArray(length, 'k')));
    }

    void aTamperedSealIsRefused()
    {
        const BoxCipher cipher(BoxCipher::randomKey());
        QByteArray sealed = cipher.seal("value");
        QCOMPARE(cipher.open(sealed), QByteArray("value"));
        // A seal begins with its nonce, so this flips one bit in the first byte after it. A single
        // changed bit must give an error, not an altered value.
        sealed[BoxCipher::nonceLength] = char(sealed[BoxCipher::nonceLength] ^ 1);
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, cipher.open(sealed));
        // Input too short to be a seal must be refused as well, without reading past its end.
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError, cipher.open("short"));
    }

    // Every value is sealed with a nonce of its own: across many values (more than one draw
    // from the generator), across threads, and in a child process forked after the parent
    // sealed (the child must not go on with the parent's nonces).
    void everySealHasANonceOfItsOwn()
    {
        const BoxCipher cipher(BoxCipher::randomKey());
        const auto nonceOf = [](const QByteArray &sealed) {
            return sealed.left(BoxCipher::nonceLength);
        };
        QSet<QByteArray> nonces;
        QByteArray sealed;
        for (int i = 0; i < 1000; ++i) {
            sealed = cipher.seal("value");
            nonces.insert(nonceOf(sealed));
        }
        QCOMPARE(cipher.open(sealed), QByteArray("value"));
        // One list per thread, so the threads share nothing but the cipher and need no lock for
        // their results.
        QList<QByteArray> fromThreads[4];
        {
            std::vector<std::unique_ptr<QThread>> threads;
            for (QList<QByteArray> &list : fromThreads) {
                threads.emplace_back(QThread::create([&cipher, &list, nonceOf] {
                    for (int i = 0; i < 300; ++i)
                        list.append(nonceOf(cipher.seal("value")));
                }));
                threads.back()->start();
            }
            // The lists may be read only after all the threads have ended.
            for (const auto &thread : threads)
                QVERIFY(thread->wait());
        }
        for (const QList<QByteArray> &list : fromThreads)
            for (const QByteArray &nonce : list)
                nonces.insert(nonce);
        // A set drops duplicates, so 2200 entries mean that none of the 1000 nonces from the loop
        // and the 1200 from the threads occurred twice.
        QCOMPARE(nonces.size(), 1000 + 4 * 300);

        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t child = kiosktest::forkChild();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // The child has a copy of the parent's memory, and with it whatever state the nonces
            // are drawn from at the moment of the fork.
            const QByteArray nonce = nonceOf(cipher.seal("value"));
            [[maybe_unused]] const auto written
                = ::write(pipeEnds[1], nonce.constData(), size_t(nonce.size()));
            _exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray childNonce(BoxCipher::nonceLength, '\0');
        // Waits for the child's nonce; fewer bytes than a whole one would mean that the child
        // failed.
        QCOMPARE(::read(pipeEnds[0], childNonce.data(), size_t(childNonce.size())),
            ssize_t(BoxCipher::nonceLength));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Drawn after the fork, so this is the parent's next nonce. If the child simply went on
        // from the copied state, its nonce would be equal to this one.
        const QByteArray parentNonce = nonceOf(cipher.seal("value"));
        QVERIFY(!nonces.contains(childNonce));
        QVERIFY(childNonce != parentNonce);
    }
};

// Runs the tests with a QCoreApplication and no display. The class is declared in a source file,
// so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestBoxStore)
#include "tst_box_store.moc"
