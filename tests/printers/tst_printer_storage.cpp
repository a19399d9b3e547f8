// The printer box and the printing preferences over a real box file in the test's own folder.

#include "printing_test_support.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_errors.h"
#include "support/task_wait.h"

#include <QLockFile>
#include <QTest>

using namespace printtest;

// Checks PrinterStorage against a real box file: the order and replacement rules of saving, what
// happens to records or files it cannot read, the lock, the copy from the older location, and the
// paper size preference. Storage objects share one open box, so a test closes that box before it
// touches the file or wants a fresh read from disk. Some tests also write to the box or the file
// directly, to plant content that PrinterStorage itself would not produce.
class PrinterStorageTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests in the run, so whatever a test leaves here outside the box is still
    // there for the next one.
    QTemporaryDir m_dir;

    // Each call gives a new storage object, and opens the box again if it was closed before.
    static std::shared_ptr<PrinterStorage> create()
    {
        return kiosktest::waitFor(PrinterStorage::create());
    }

    // Reaches the raw entries behind PrinterStorage, which shows records that
    // getConnectedPrinters() leaves out. The tests use it only after create().
    static platform::Box &box()
    {
        return platform::BoxStore::instance().box(QString::fromLatin1(PrinterStorage::kBoxName));
    }

    // For tests that overwrite or delete the file; they close the box first.
    static QString boxFile()
    {
        return platform::Box::filePath(
            PrinterStorage::dataFolder(), QString::fromLatin1(PrinterStorage::kBoxName));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init() { resetPrinterBox(); }

    void givesPrintersBackInIdOrderAcrossRestarts()
    {
        auto storage = create();
        kiosktest::waitFor(storage->saveConnectedPrinters({printer(QStringLiteral("b")),
            printer(QStringLiteral("a")), printer(QStringLiteral("c"))}));
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"a", "b", "c"}));

        // Without closing, the second read could be served by the box that is still open and would
        // prove nothing about the file.
        closePrinterBox();
        QCOMPARE(ids(create()->getConnectedPrinters()), QStringList({"a", "b", "c"}));
    }

    void savingKeepsTheLastOfEachIdAndReplacesTheRest()
    {
        auto storage = create();
        // Stored first so that its absence later proves a save replaces the old list instead of
        // adding to it.
        kiosktest::waitFor(storage->saveConnectedPrinters({printer(QStringLiteral("z"))}));
        auto again = printer(QStringLiteral("a"), QStringLiteral("Renamed"));
        // Id a occurs twice in this list. The later entry wins, so a, b, a leaves two records,
        // with a named "Renamed".
        kiosktest::waitFor(storage->saveConnectedPrinters(
            {printer(QStringLiteral("a")), printer(QStringLiteral("b")), again}));
        const auto saved = storage->getConnectedPrinters();
        QCOMPARE(ids(saved), QStringList({"a", "b"}));
        QCOMPARE(saved.first().deviceName, QStringLiteral("Renamed"));

        kiosktest::waitFor(storage->saveConnectedPrinters({}));
        QVERIFY(storage->getConnectedPrinters().isEmpty());
        // Looks at the raw count, since an empty printer list alone could also mean that records
        // were skipped.
        QCOMPARE(box().size(), 0);
    }

    void failedSaveLeavesTheBoxAsItWas()
    {
        auto storage = create();
        kiosktest::waitFor(storage->saveConnectedPrinters({printer(QStringLiteral("a"))}));
        auto unwritable = printer(QStringLiteral("z"));
        // The JSON library refuses to write out such a string and throws, which makes this record
        // fail while it is being turned into text.
        unwritable.templateJson = nlohmann::ordered_json(std::string("\xff\xfe")); // not UTF-8
        // The printer b before it is fine, yet it must not be stored, and a must not be gone. That
        // holds only if every record is converted before the box is changed.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            kiosktest::waitFor(
                storage->saveConnectedPrinters({printer(QStringLiteral("b")), unwritable})));
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"a"}));
    }

    void addAndRemoveTouchOneEntry()
    {
        auto storage = create();
        kiosktest::waitFor(storage->addConnectedPrinter(printer(QStringLiteral("a"))));
        // Adding an id that exists replaces its record, so a is listed once, with the new name.
        kiosktest::waitFor(
            storage->addConnectedPrinter(printer(QStringLiteral("a"), QStringLiteral("Kitchen"))));
        kiosktest::waitFor(storage->addConnectedPrinter(printer(QStringLiteral("b"))));
        QCOMPARE(storage->getConnectedPrinters().first().deviceName, QStringLiteral("Kitchen"));
        kiosktest::waitFor(storage->removeConnectedPrinter(QStringLiteral("a")));
        // Removing an unknown id is harmless: nothing is thrown and b stays.
        kiosktest::waitFor(storage->removeConnectedPrinter(QStringLiteral("missing")));
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"b"}));
    }

    void storageObjectsShareTheOpenBox()
    {
        auto first = create();
        auto second = create();
        kiosktest::waitFor(first->addConnectedPrinter(printer(QStringLiteral("a"))));
        // The second object was created before the write and still sees it, because neither keeps
        // a list of its own.
        QCOMPARE(ids(second->getConnectedPrinters()), QStringList({"a"}));
    }

    // Two rows have a field of the wrong type, one an unknown connection type, one does not parse,
    // and one is valid JSON but no object.
    void unreadableRecordIsSkippedAndSurvivesSaves_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("copies as text")
            << R"({"id":"bad","deviceName":"Bar","connectionType":"network","copies":"two"})";
        QTest::newRow("paper size as number")
            << R"({"id":"bad","deviceName":"Bar","connectionType":"network","paperSize":58})";
        QTest::newRow("unknown connection type")
            << R"({"id":"bad","deviceName":"Bar","connectionType":"wifi"})";
        QTest::newRow("not JSON") << "{id: bad";
        QTest::newRow("a list") << "[1,2]";
    }

    void unreadableRecordIsSkippedAndSurvivesSaves()
    {
        QFETCH(QString, stored);
        auto storage = create();
        kiosktest::waitFor(storage->addConnectedPrinter(printer(QStringLiteral("a"))));
        // Written past the storage, as PrinterStorage would not produce such a record.
        box().put(QStringLiteral("bad"), stored.toStdString());

        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"a"}));
        // Saving normally removes what is not in the new list, as happens to a here. A record that
        // could not be read is the exception and stays, text unchanged, so a save does not destroy
        // data the program failed to understand.
        kiosktest::waitFor(storage->saveConnectedPrinters({printer(QStringLiteral("c"))}));
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"c"}));
        const auto kept = box().get(QStringLiteral("bad"));
        QVERIFY(kept.has_value());
        QCOMPARE(QString::fromStdString(kept->get<std::string>()), stored);
    }

    void damagedBoxIsSetAsideAndAnEmptyOneOpened()
    {
        // The box must be closed so that the next create() opens the file with the garbage in it.
        closePrinterBox();
        QFile file(boxFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray garbage(4096, '\x5a');
        file.write(garbage);
        file.close();

        auto storage = create();
        QVERIFY(storage->getConnectedPrinters().isEmpty());
        // The replacement box has to accept writes, not just read as empty.
        kiosktest::waitFor(storage->addConnectedPrinter(printer(QStringLiteral("a"))));
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"a"}));

        // The damaged file is kept under another name with its bytes unchanged, so its content is
        // not lost.
        QFile aside(QDir(PrinterStorage::dataFolder()).filePath("ctp_printers.corrupted"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), garbage);
    }

    void boxHeldByAnotherKioskIsLeftAlone()
    {
        kiosktest::waitFor(create()->addConnectedPrinter(printer(QStringLiteral("a"))));
        closePrinterBox();
        // Takes the box's own lock file, which is how another process using the same folder would
        // look to create().
        QLockFile holder(platform::Box::lockPath(
            PrinterStorage::dataFolder(), QString::fromLatin1(PrinterStorage::kBoxName)));
        // A timeout of 0 means no waiting; it succeeds only if closing the box released the lock.
        QVERIFY(holder.tryLock(0));

        // Creation does not fail on a held box. Reads come back empty and writes throw, so the
        // caller learns that nothing was saved.
        auto storage = create();
        QVERIFY(storage->getConnectedPrinters().isEmpty());
        QVERIFY_THROWS_EXCEPTION(platform::BoxStoreError,
            kiosktest::waitFor(storage->addConnectedPrinter(printer(QStringLiteral("b")))));
        // A locked box must not be mistaken for a damaged one, or the other kiosk's data would be
        // moved away.
        QVERIFY(!QFileInfo::exists(
            QDir(PrinterStorage::dataFolder()).filePath("ctp_printers.corrupted")));

        holder.unlock();
        // With the lock free again the original content is back, without b.
        QCOMPARE(ids(create()->getConnectedPrinters()), QStringList({"a"}));
    }

    void legacyBoxIsCopiedOnceFromTheDocumentsFolder()
    {
        closePrinterBox();
        // The copy is made when the data folder has no box, so the one opened by init() has to go.
        QFile::remove(boxFile());
        const QString documents = m_dir.filePath(QStringLiteral("Documents"));
        {
            // The inner scope lets go of the legacy box before create() needs to read it.
            auto legacy = platform::Box::open(documents,
                QString::fromLatin1(PrinterStorage::kBoxName), platform::BoxValueType::text, {});
            legacy->put(QStringLiteral("old"), printer(QStringLiteral("old")).toJson().dump());
            legacy->flush();
        }
        auto storage = create();
        QCOMPARE(ids(storage->getConnectedPrinters()), QStringList({"old"}));
        // The old file is still in place, so this is a copy and not a move.
        QVERIFY(QFileInfo::exists(
            platform::Box::filePath(documents, QString::fromLatin1(PrinterStorage::kBoxName))));

        // Later starts use the data folder's box and copy nothing over it.
        kiosktest::waitFor(storage->saveConnectedPrinters({printer(QStringLiteral("new"))}));
        closePrinterBox();
        QCOMPARE(ids(create()->getConnectedPrinters()), QStringList({"new"}));
        // Otherwise a later test starting without a box file could pick up the old printer from
        // here.
        QDir(documents).removeRecursively();
    }

    // Only the exact text "58" selects the narrow paper; a missing value or another width such as
    // "72" falls back to 80 mm.
    void paperSizeOnlySaysFiftyEightForFiftyEight_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<PaperSize>("expected");
        QTest::newRow("absent") << std::optional<QString>() << PaperSize::mm80;
        QTest::newRow("58") << std::optional<QString>("58") << PaperSize::mm58;
        QTest::newRow("80") << std::optional<QString>("80") << PaperSize::mm80;
        QTest::newRow("72") << std::optional<QString>("72") << PaperSize::mm80;
    }

    void paperSizeOnlySaysFiftyEightForFiftyEight()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(PaperSize, expected);
        if (stored)
            platform::Preferences::instance().setString(PrinterStorage::kPaperSizeKey, *stored);
        auto storage = create();
        QCOMPARE(storage->getPaperSize(), expected);
        // This test stores nothing for the two kitchen-ticket settings, so both are expected to be
        // on by default.
        QVERIFY(storage->getEnableKot());
        QVERIFY(storage->getKotWithQr());
    }

    void setPaperSizeWritesItsText()
    {
        auto storage = create();
        kiosktest::waitFor(storage->setPaperSize(PaperSize::mm58));
        // Stored as the text "58", the form getPaperSize() recognises when it reads the preference
        // back.
        QCOMPARE(platform::Preferences::instance().getString(PrinterStorage::kPaperSizeKey),
            std::optional<QString>("58"));
        QCOMPARE(storage->getPaperSize(), PaperSize::mm58);
    }
};

QTEST_GUILESS_MAIN(PrinterStorageTest)
#include "tst_printer_storage.moc"
