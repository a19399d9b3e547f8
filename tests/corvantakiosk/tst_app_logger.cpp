/*
 * Runs the kiosk's logger against a temporary folder and a time the tests set themselves, then
 * checks the text it writes, the names of its files and how many it keeps. The logger's time
 * source reads m_now, so the expected stamps and file names follow from the last setNow call.
 * Before each test the logger is reset, the logs folder removed and the time put back; a test then
 * prepares the folder if it needs to and calls initialize itself. The later tests also capture the
 * console output and compare it with the file, under filter rules and with broken text.
 */
#include "core_package/logging/log_categories.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/utils/diagnostics.h"
#include "platform/folders/app_folders.h"
#include "support/log_capture.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using corvanta::AppLogger;
using corvanta::LogLevel;
using kiosktest::LogCapture;

namespace {

// The time source works in microseconds since the epoch, but QDateTime stops at milliseconds, so
// the finer digits are added separately: 120 ms with extraMicros 45 ends in 120045. A value of
// 1000 or more would run over into the milliseconds.
qint64 micros(const QDateTime &local, int extraMicros = 0)
{
    return local.toMSecsSinceEpoch() * 1000 + extraMicros;
}

// Drops the final newline before the split, as each file would otherwise end in an extra empty
// string and the exact list comparisons would fail. A file that cannot be opened gives an empty
// list, while an empty file gives a list with one empty string.
QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Sets the length with resize instead of writing content, so even a file of a whole mebibyte takes
// one call. WriteOnly truncates a file that is already there.
void writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

} // namespace

// The slots share one static logger, one folder and one time value, so a test is independent of
// the one before it only through init() and cleanup().
class TestAppLogger : public QObject
{
    Q_OBJECT

private:
    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Filled in initTestCase, once the application folders have been redirected.
    QString m_logs;
    // Microseconds since the epoch; changed through setNow, read by the logger through the lambda
    // set in initTestCase.
    qint64 m_now = 0;

    void setNow(const QDateTime &local, int extraMicros = 0) { m_now = micros(local, extraMicros); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The folders are redirected before the support path is read, because init() deletes
        // m_logs recursively and that path has to lie in the temporary folder.
        useTemporaryAppFolders(m_dir);
        m_logs = platform::AppFolders::applicationSupport() + QStringLiteral("/logs");
        // The lambda reads m_now at each call, so a later setNow needs no new source. It is
        // installed once while init() resets the logger before each test, so reset() has to leave
        // it in place.
        AppLogger::setTimeSource([this] { return m_now; });
    }

    void init()
    {
        // The logger's state is static and outlasts a test, so it is dropped before the folder it
        // may refer to is deleted.
        AppLogger::reset();
        QDir(m_logs).removeRecursively();
        setNow(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 120)));
    }

    // Filter rules apply to the whole process and would silence lines in the next test. This runs
    // after a failed test too.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void logFilePathIsNoneBeforeInitialize()
    {
        QVERIFY(!AppLogger::logFilePath().has_value());
        AppLogger::log(QStringLiteral("console only"));
        // A missing folder and an empty one both pass; what counts is that no file appears before
        // initialize.
        QVERIFY(!QDir(m_logs).exists() || QDir(m_logs).isEmpty());
    }

    void initializeCreatesTheFolderAndWritesItsLine()
    {
        AppLogger::initialize(QStringLiteral("1.0.16+10"));
        QVERIFY(QFileInfo(m_logs).isDir());
        const auto path = AppLogger::logFilePath();
        QVERIFY(path.has_value());
        QCOMPARE(*path, m_logs + QStringLiteral("/error_2026-03-07.log"));
        // Compares the whole file, so a second line would fail the test just as a wrong field
        // would.
        QCOMPARE(lines(*path),
            QStringList {
                QStringLiteral("[2026-03-07T14:05:09.120] [INFO] AppLogger initialised | logs=")
                + m_logs + QStringLiteral(" | version=1.0.16+10")});
    }

    // An empty version is written as the word unknown, so the field is never left blank.
    void initializeWithoutVersionSaysUnknown()
    {
        AppLogger::initialize(QString());
        QVERIFY(
            lines(*AppLogger::logFilePath()).first().endsWith(QStringLiteral("version=unknown")));
    }

    // The stamp has three decimals when no microseconds are left over and six otherwise: 120 ms
    // plus 45 µs gives .120045, while midnight still shows .000. The level travels as an int and
    // is cast back in the test.
    void lineFormat_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("extraMicros");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("milliseconds only")
            << QTime(14, 5, 9, 120) << 0 << int(LogLevel::info)
            << QStringLiteral("[2026-03-07T14:05:09.120] [INFO] hello");
        QTest::newRow("microseconds when not zero")
            << QTime(14, 5, 9, 120) << 45 << int(LogLevel::warn)
            << QStringLiteral("[2026-03-07T14:05:09.120045] [WARN] hello");
        QTest::newRow("zero milliseconds")
            << QTime(0, 0, 0, 0) << 0 << int(LogLevel::error)
            << QStringLiteral("[2026-03-07T00:00:00.000] [ERROR] hello");
    }

    void lineFormat()
    {
        QFETCH(QTime, time);
        QFETCH(int, extraMicros);
        QFETCH(int, level);
        QFETCH(QString, expected);
        // _format is given no time, so the stamp comes from the time source and has to be set
        // first. Neither initialize nor a file is involved.
        setNow(QDateTime(QDate(2026, 3, 7), time), extraMicros);
        QCOMPARE(AppLogger::_format(LogLevel(level), QStringLiteral("hello")), expected);
    }

    // A stack is cut to its first 20 lines, each indented by two spaces. Of the 50 frames passed
    // in, #0 to #19 are written under one heading line, which makes 21 lines after the
    // initialisation line that mid(1) skips.
    void errorEntryWithContextAndStack()
    {
        AppLogger::initialize(QStringLiteral("v"));
        QStringList stack;
        for (int i = 0; i < 50; ++i)
            stack << QStringLiteral("#%1 frame").arg(i);
        AppLogger::logError(QStringLiteral("boom"),
            stack.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("_appMain startup"));
        const QStringList written = lines(*AppLogger::logFilePath()).mid(1);
        QCOMPARE(written.size(), 21);
        QCOMPARE(written.first(),
            QStringLiteral("[2026-03-07T14:05:09.120] [ERROR] [_appMain startup] boom"));
        QCOMPARE(written.at(1), QStringLiteral("  #0 frame"));
        QCOMPARE(written.last(), QStringLiteral("  #19 frame"));
    }

    // An empty context leaves out its brackets as well, and blank lines at the end of a stack are
    // not written: "one\n\n" yields the single line "  one".
    void errorEntryWithEmptyContextAndEmptyStack()
    {
        AppLogger::initialize(QStringLiteral("v"));
        AppLogger::logError(QStringLiteral("plain"), QString(), QString());
        AppLogger::logError(QStringLiteral("short"), QStringLiteral("one\n\n"), QString());
        const QStringList written = lines(*AppLogger::logFilePath()).mid(1);
        QCOMPARE(written,
            (QStringList {QStringLiteral("[2026-03-07T14:05:09.120] [ERROR] plain"),
                QStringLiteral("[2026-03-07T14:05:09.120] [ERROR] short"),
                QStringLiteral("  one")}));
    }

    // The limit is tested against the size before the entry is added. At 1048575 bytes the file
    // still takes the whole line and ends above the limit; from 1048576 on the line goes to the
    // file with the suffix _2.
    void rollsOverAtExactlyOneMebibyte_data()
    {
        QTest::addColumn<qint64>("firstSize");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("one byte below")
            << qint64(1048575) << QStringLiteral("error_2026-03-07.log");
        QTest::newRow("exactly full")
            << qint64(1048576) << QStringLiteral("error_2026-03-07_2.log");
        QTest::newRow("over full") << qint64(1048577) << QStringLiteral("error_2026-03-07_2.log");
    }

    void rollsOverAtExactlyOneMebibyte()
    {
        QFETCH(qint64, firstSize);
        QFETCH(QString, expectedName);
        QDir().mkpath(m_logs);
        writeFile(m_logs + QStringLiteral("/error_2026-03-07.log"), firstSize);
        AppLogger::initialize(QStringLiteral("v"));
        // The initialisation line went to the expected file, and only there.
        const bool intoFirst = expectedName == QStringLiteral("error_2026-03-07.log");
        // Growth beyond firstSize also shows that the existing file was appended to and not
        // truncated.
        QCOMPARE(QFileInfo(m_logs + QStringLiteral("/error_2026-03-07.log")).size() > firstSize,
            intoFirst);
        QCOMPARE(QFile::exists(m_logs + QStringLiteral("/error_2026-03-07_2.log")), !intoFirst);
        if (!intoFirst)
            QVERIFY(lines(m_logs + QStringLiteral("/error_2026-03-07_2.log"))
                        .first()
                        .contains(QStringLiteral("AppLogger initialised")));
    }

    // The search goes on past the first full file: with the day's file and _2 both at the limit,
    // _3 is taken. The sizes come from kMaxFileBytes here, while the test above spells out the
    // bytes and so notices a changed constant.
    void fullFilesAreSkippedInTurn()
    {
        QDir().mkpath(m_logs);
        writeFile(m_logs + QStringLiteral("/error_2026-03-07.log"), AppLogger::kMaxFileBytes);
        writeFile(m_logs + QStringLiteral("/error_2026-03-07_2.log"), AppLogger::kMaxFileBytes);
        AppLogger::initialize(QStringLiteral("v"));
        QCOMPARE(QFileInfo(*AppLogger::logFilePath()).fileName(),
            QStringLiteral("error_2026-03-07_3.log"));
    }

    // The date is taken at each write, not kept from initialize, which ran on 7 March. The new
    // file holds this entry alone, as the initialisation line is not repeated.
    void aNewDayStartsANewFile()
    {
        AppLogger::initialize(QStringLiteral("v"));
        setNow(QDateTime(QDate(2026, 3, 8), QTime(0, 0, 1)));
        AppLogger::log(QStringLiteral("next day"));
        QCOMPARE(lines(m_logs + QStringLiteral("/error_2026-03-08.log")),
            QStringList {QStringLiteral("[2026-03-08T00:00:01.000] [INFO] next day")});
    }

    // Of 16 files the one with the oldest modification time goes. i = 0 gives error_2026-02-28.log
    // the date 1 January, and i = 14 gives error_2026-02-14.log the date 15 January, so pruning by
    // name would remove the wrong file.
    void keepsAtMostFifteenLogFilesByModificationTime()
    {
        QDir().mkpath(m_logs);
        const QDateTime base(QDate(2026, 1, 1), QTime(12, 0));
        // Names in the opposite order of their ages, so that only the time can decide.
        for (int i = 0; i < 15; ++i) {
            const QString path = m_logs
                + QStringLiteral("/error_2026-02-%1.log").arg(28 - i, 2, 10, QLatin1Char('0'));
            writeFile(path, 10);
            QFile file(path);
            // setFileTime needs an open file, and ReadWrite opens it without truncating. The time
            // is set after the size, since changing the file later would renew it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(base.addDays(i), QFileDevice::FileModificationTime));
        }
        // Neither name ends in .log, so both stay out of the count and have to survive the
        // pruning.
        writeFile(m_logs + QStringLiteral("/notes.txt"), 10);
        writeFile(m_logs + QStringLiteral("/error_2026-01-01.log.bak"), 10);
        AppLogger::initialize(QStringLiteral("v")); // 16 with today's file
        const QStringList logs = QDir(m_logs).entryList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(logs.size(), 15);
        QVERIFY(!logs.contains(QStringLiteral("error_2026-02-28.log"))); // the oldest
        QVERIFY(logs.contains(QStringLiteral("error_2026-02-27.log")));
        QVERIFY(logs.contains(QStringLiteral("error_2026-03-07.log")));
        QVERIFY(QFile::exists(m_logs + QStringLiteral("/notes.txt")));
        QVERIFY(QFile::exists(m_logs + QStringLiteral("/error_2026-01-01.log.bak")));
    }

    void unusableFolderLeavesConsoleOnly()
    {
        // A file where the logs folder should be: the folder cannot be made.
        QDir(m_logs).removeRecursively();
        writeFile(m_logs, 3);
        AppLogger::initialize(QStringLiteral("v"));
        QVERIFY(!AppLogger::logFilePath().has_value());
        AppLogger::log(QStringLiteral("still fine"));
        AppLogger::logError(
            QStringLiteral("and this"), QStringLiteral("stack"), QStringLiteral("ctx"));
        // The blocking file still has its 3 bytes, so no entry was written into it.
        QCOMPARE(QFileInfo(m_logs).size(), 3);
        // init() removes m_logs as a folder, which does nothing to a plain file; left here, it
        // would keep the next test from creating its logs.
        QFile::remove(m_logs);
    }

    // A failed write leaves no lasting error state. The entry is dropped and not queued, and the
    // next one creates the file anew, so "kept" stands there alone, without an initialisation
    // line.
    void failedWriteLosesOnlyThatEntry()
    {
        AppLogger::initialize(QStringLiteral("v"));
        const QString path = *AppLogger::logFilePath();
        // The day's file turns into a folder: appending fails, nothing is raised.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        AppLogger::log(QStringLiteral("lost"));
        QVERIFY(QDir(path).removeRecursively());
        AppLogger::log(QStringLiteral("kept"));
        QCOMPARE(
            lines(path), QStringList {QStringLiteral("[2026-03-07T14:05:09.120] [INFO] kept")});
    }

    // Every line of the process passes the kiosk's handler once: the log's entries as they
    // stand, console and file alike; other lines on the console only, under their area.
    void theHandlerWritesEveryLineOnce()
    {
        AppLogger::initialize(QStringLiteral("v"));
        // The capture starts after initialize, so the initialisation line is in the file but not
        // among the captured lines: three lines on the console, two in the file.
        LogCapture capture;
        AppLogger::log(QStringLiteral("entry"), LogLevel::warn);
        corvanta::diag(core::lcMqtt(), QStringLiteral("Connected"));
        qDebug() << "plain" << 42;
        QCOMPARE(capture.lines(),
            QStringList({QStringLiteral("[2026-03-07T14:05:09.120] [WARN] entry"),
                QStringLiteral("kiosk.mqtt: Connected"), QStringLiteral("kiosk: plain 42")}));
        const QStringList written = lines(*AppLogger::logFilePath());
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.last(), capture.lines().first());
    }

    // A line that names no area takes the one of the file it was written in.
    void aPlainLineTakesTheAreaOfItsFile_data()
    {
        // The paths come absolute, relative and as a qrc URL, so the area has to be found from
        // parts of the path and not from a fixed root.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("area");
        QTest::newRow("service") << QByteArray("/src/corvantakiosk/services/mqtt_service.cpp")
                                 << QStringLiteral("kiosk.mqtt");
        QTest::newRow("printing library")
            << QByteArray("../thermal_printing/receipt/logo_cache_manager.cpp")
            << QStringLiteral("kiosk.printing");
        QTest::newRow("local store") << QByteArray("core_package/services/database_service.cpp")
                                     << QStringLiteral("kiosk.store");
        QTest::newRow("screen") << QByteArray("qrc:/qt/qml/Corvanta/views/home/HomeScreen.qml")
                                << QStringLiteral("kiosk.ui");
        QTest::newRow("unknown file") << QByteArray("elsewhere.cpp") << QStringLiteral("kiosk");
        // A null array, which the test turns into a null pointer, as in a message that carries no
        // source file.
        QTest::newRow("no file") << QByteArray() << QStringLiteral("kiosk");
    }

    void aPlainLineTakesTheAreaOfItsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, area);
        LogCapture capture;
        // QMessageLogger takes the file name that the qDebug macros would fill in from the call
        // site. No category is given, so the path alone decides the area.
        QMessageLogger(file.isNull() ? nullptr : file.constData(), 1, nullptr).info("line");
        QCOMPARE(capture.lines(), QStringList {area + QStringLiteral(": line")});
    }

    // The logging rules silence an area on the console; the log file keeps every entry.
    void rulesSilenceAreasButNotTheFile()
    {
        AppLogger::initialize(QStringLiteral("v"));
        LogCapture capture;
        // Each rule names an area and a message type. The printing rule has to match a line that
        // has no category of its own, through the area taken from its path; the logfile rule hides
        // the logger's own entries on the console.
        QLoggingCategory::setFilterRules(QStringLiteral("kiosk.mqtt.info=false\n"
                                                        "kiosk.printing.debug=false\n"
                                                        "kiosk.logfile.info=false"));
        corvanta::diag(core::lcMqtt(), QStringLiteral("hidden"));
        QMessageLogger("thermal_printing/core/printer_manager.cpp", 1, nullptr).debug("hidden");
        corvanta::diag(core::lcSync(), QStringLiteral("shown"));
        AppLogger::log(QStringLiteral("still on disk"));
        QCOMPARE(capture.lines(), QStringList {QStringLiteral("kiosk.sync: shown")});
        QVERIFY(lines(*AppLogger::logFilePath()).last().endsWith(QStringLiteral("still on disk")));
    }

    // Broken UTF-8 and lone surrogates reach console and file as U+FFFD, never as bad bytes.
    void brokenTextIsWrittenWithReplacementCharacters()
    {
        AppLogger::initialize(QStringLiteral("v"));
        LogCapture capture;
        // Three kinds of damage: \xc3 opens a two-byte sequence that the space cuts short, \xff
        // never occurs in UTF-8, and 0xD800 is a high surrogate without its partner. fromUtf8
        // already replaces the first two, so only the surrogate reaches the logger unpaired.
        const QString broken = QString::fromUtf8("caf\xc3 \xff!") + QChar(0xD800) + u'.';
        AppLogger::log(broken);
        // Qt reads the %s argument as UTF-8 while it formats the message, so this byte takes
        // another way to the handler than AppLogger::log.
        qDebug("%s", "raw \xfe bytes");
        const QString mark(QChar::ReplacementCharacter);
        QCOMPARE(capture.lines().size(), 2);
        QVERIFY(capture.lines().at(0).endsWith(
            QStringLiteral("caf") + mark + u' ' + mark + u'!' + mark + u'.'));
        QCOMPARE(
            capture.lines().at(1), QStringLiteral("kiosk: raw ") + mark + QStringLiteral(" bytes"));
        QFile file(*AppLogger::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // QString::fromUtf8 would hide bad bytes by replacing them; the decoder reports them
        // through hasError.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        QVERIFY(!decoder.hasError());
        QVERIFY(text.contains(capture.lines().at(0)));
    }
};

// No test here needs a window, so an application without a GUI is enough. The test class is
// defined in a .cpp file, which is why its moc file is included below.
QTEST_GUILESS_MAIN(TestAppLogger)
#include "tst_app_logger.moc"
