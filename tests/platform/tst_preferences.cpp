/*
 * Checks a key-value store that keeps its values in one JSON file and writes a change to disk
 * before the setter returns. Most tests share a path in a temporary folder, and init() empties it
 * before each one. They change values through Preferences, then look at the result through a
 * second instance, the raw bytes of the file or the changed signal. Between them they fix what
 * happens with wrong types, unchanged values, damaged files and a folder that cannot be written.
 */
#include "platform/prefs/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::Preferences;
using Json = Preferences::Json;

namespace {

// Returns an empty array if the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests and is deleted with the test object. Files other than the store
    // itself stay in it from one test to the next.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath("shared_preferences.json"); }

private slots:
    // Runs before each test function and each data row. A store that does not exist yet is fine,
    // so the result of the removal is ignored.
    void init() { QFile::remove(path()); }

    // The inner block destroys the first store before the second opens, so the values compared
    // below can only have come from the file.
    void typedValuesSurviveAReopen()
    {
        {
            Preferences prefs(path());
            QVERIFY(prefs.setString("printer_name", "Kitchen ₹ 1"));
            QVERIFY(prefs.setInt("paper_size", 80));
            // This is 2^53 + 1, which a double cannot hold. Had it passed through a double, it
            // would come back as 9007199254740992.
            QVERIFY(prefs.setInt("big", 9007199254740993LL));
            QVERIFY(prefs.setDouble("scale", 250.0));
            QVERIFY(prefs.setBool("kot_print_enabled", true));
            QVERIFY(prefs.setStringList("category_order", {"3", "1", ""}));
            QVERIFY(prefs.set("cart_data", Json::parse("[{\"id\":\"p1\",\"qty\":2}]")));
        }
        Preferences prefs(path());
        QCOMPARE(prefs.getString("printer_name"), std::optional<QString>("Kitchen ₹ 1"));
        QCOMPARE(prefs.getInt("paper_size"), std::optional<qint64>(80));
        QCOMPARE(prefs.getInt("big"), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(prefs.getDouble("scale"), std::optional<double>(250.0));
        QCOMPARE(prefs.getBool("kot_print_enabled"), std::optional<bool>(true));
        QCOMPARE(prefs.getStringList("category_order"), std::optional<QStringList>({"3", "1", ""}));
        QCOMPARE(prefs.get("cart_data")->dump(), std::string("[{\"id\":\"p1\",\"qty\":2}]"));
        // Keys come back in the order they were first set. Sorted, they would begin with "big".
        QCOMPARE(prefs.keys(),
            QStringList({"printer_name", "paper_size", "big", "scale", "kot_print_enabled",
                "category_order", "cart_data"}));
        // A double keeps its form in the file.
        QVERIFY(readAll(path()).contains("\"scale\":250.0"));
    }

    // Getters do not convert. The string "80" is no integer, 1.5 is not cut down to 1, and a list
    // with one number in it is no string list. A wrong type reads just like a missing key.
    void wrongTypeReadsAsAbsent()
    {
        Preferences prefs(path());
        prefs.setString("text", "80");
        prefs.setDouble("real", 1.5);
        prefs.set("mixed", Json::parse("[\"a\", 1]"));
        QVERIFY(!prefs.getInt("text"));
        QVERIFY(!prefs.getBool("text"));
        QVERIFY(!prefs.getInt("real"));
        QVERIFY(!prefs.getString("real"));
        QVERIFY(!prefs.getStringList("mixed"));
        QVERIFY(!prefs.getString("missing"));
        QCOMPARE(prefs.getDouble("real"), std::optional<double>(1.5));
    }

    void everyChangeIsOnDiskAsValidJson()
    {
        Preferences prefs(path());
        QSignalSpy changed(&prefs, &Preferences::changed);
        for (int i = 0; i < 20; ++i)
            QVERIFY(prefs.setInt(QString("k%1").arg(i), i));
        QVERIFY(prefs.remove("k3"));
        const Json onDisk = Json::parse(readAll(path()).toStdString());
        // Twenty keys, k0 to k19, less the removed k3 leave 19. The signal count is 21, because
        // the removal counts as a change too.
        QCOMPARE(int(onDisk.size()), 19);
        QVERIFY(!onDisk.contains("k3"));
        QCOMPARE(changed.count(), 21);
        // No temporary file is left beside the store.
        QCOMPARE(
            QDir(m_dir.path()).entryList(QDir::Files), QStringList({"shared_preferences.json"}));
        QVERIFY(prefs.clear());
        QCOMPARE(readAll(path()), QByteArray("{}"));
    }

    void theSameValueIsNotWrittenAgain()
    {
        Preferences prefs(path());
        QVERIFY(prefs.setString("printer", "counter"));
        QVERIFY(prefs.setInt("copies", 2));
        const QDateTime written = QFileInfo(path()).lastModified();
        // Touched into the past: a write would move the time on.
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Moves the file time back by 60 seconds, so that even a write within the clock's
        // resolution would be noticed.
        QVERIFY(file.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        // Read back instead of computed, since the file system may round the time it was given.
        const QDateTime before = QFileInfo(path()).lastModified();
        QSignalSpy changed(&prefs, &Preferences::changed);
        QVERIFY(prefs.setString("printer", "counter"));
        QVERIFY(prefs.setInt("copies", 2));
        QCOMPARE(QFileInfo(path()).lastModified(), before);
        QCOMPARE(changed.count(), 0);
        // A file gone from under the store is written again, with every value.
        QVERIFY(QFile::remove(path()));
        QVERIFY(prefs.setInt("copies", 2));
        Preferences reopened(path());
        QCOMPARE(reopened.getString("printer"), std::optional<QString>("counter"));
        QCOMPARE(reopened.getInt("copies"), std::optional<qint64>(2));
        QVERIFY(prefs.setInt("copies", 3));
        // One signal came from rewriting the missing file, although the value was the same, and
        // one from the change to 3.
        QCOMPARE(changed.count(), 2);
    }

    void unwritableFolderFailsAndKeepsMemory()
    {
        // A file where the folder should be: no user, root included, can write below it.
        const QString blocker = m_dir.filePath("blocker");
        writeAll(blocker, "x");
        Preferences prefs(blocker + "/shared_preferences.json");
        QSignalSpy changed(&prefs, &Preferences::changed);
        QVERIFY(!prefs.setString("a", "b"));
        // A failed write must not leave the value in memory, or the store would show something
        // that a restart loses.
        QVERIFY(!prefs.contains("a"));
        QVERIFY(!prefs.clear());
        QCOMPARE(changed.count(), 0);
    }

    void damagedFileLoadsEmptyAndIsKeptUntilASet_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated object") << QByteArray("{");
        QTest::newRow("not json") << QByteArray("garbage \x01\x02");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("blank") << QByteArray("  \n");
        // The length is passed because the constructor would otherwise stop at the NUL: 7 bytes of
        // JSON, the NUL and 7 bytes of "garbage" make 15.
        QTest::newRow("garbage after a NUL") << QByteArray("{\"a\":1}\0garbage", 15);
        // Well-formed JSON, yet so deep that a parser recursing once per level could exhaust the
        // stack. It has to count as damaged instead.
        QTest::newRow("nested 100,000 levels")
            << QByteArray("{\"a\":") + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}";
    }

    void damagedFileLoadsEmptyAndIsKeptUntilASet()
    {
        QFETCH(QByteArray, content);
        writeAll(path(), content);
        Preferences prefs(path());
        QVERIFY(prefs.keys().isEmpty());
        // Loading must leave the damaged bytes as they are. Only the first successful set replaces
        // them, and then with the new value alone.
        QCOMPARE(readAll(path()), content);
        QVERIFY(prefs.setBool("fresh", true));
        QCOMPARE(readAll(path()), QByteArray("{\"fresh\":true}"));
    }

    void reloadPicksUpTheFile()
    {
        // Opened while no file exists, so the value found later can only come from reload().
        Preferences prefs(path());
        writeAll(path(), "{\"a\":\"1\"}");
        prefs.reload();
        QCOMPARE(prefs.getString("a"), std::optional<QString>("1"));
    }

    void defaultStoreLivesInTheApplicationSupportFolder()
    {
        QTemporaryDir home;
        // On Linux, Qt takes the data folder from this variable. It stays set for the rest of the
        // process, while the folder it names goes away with this test.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QCOMPARE(Preferences::defaultFilePath(),
            home.path() + "/Tavoni/corvantakiosk/shared_preferences.json");
    }
};

// The store needs no window, so a plain core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
