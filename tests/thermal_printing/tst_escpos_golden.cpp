/*
 * Renders stored receipt cases and compares the result byte for byte with golden files. The data
 * function turns each case file into a test row, and the test derives the .bin and .txt paths from
 * the row's path. ESC/POS bytes are hard to read, so a mismatch is reported through their text
 * listings.
 */
#include "escpos_listing.h"
#include "receipt_case.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// With KIOSK_SOURCE_DIR unset the path starts at the file system root, and the check for an empty
// case list then fails the run.
QString goldenFolder()
{
    return qEnvironmentVariable("KIOSK_SOURCE_DIR") + "/tests/thermal_printing/data/escpos";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers treat missing and empty alike.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every *.case.json in the golden folder, rendered now, must give exactly its .bin file.
// receipt-bytes writes both the .bin and the readable .txt listing beside it.
class TestEscPosGolden : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheGoldenBytes_data();
    void matchesTheGoldenBytes();
};

void TestEscPosGolden::matchesTheGoldenBytes_data()
{
    QTest::addColumn<QString>("casePath");
    const QDir dir(goldenFolder());
    const QStringList cases = dir.entryList({"*.case.json"}, QDir::Files, QDir::Name);
    QVERIFY2(!cases.isEmpty(), qPrintable("no golden cases in " + dir.path()));
    for (const QString &name : cases)
        QTest::newRow(qPrintable(name.chopped(10))) << dir.filePath(name);
}

void TestEscPosGolden::matchesTheGoldenBytes()
{
    QFETCH(QString, casePath);
    // Ten characters is the length of ".case.json": "a.case.json" gives the stem "a".
    const QString stem = casePath.chopped(10);
    const QByteArray expected = readAll(stem + ".bin");
    QVERIFY2(!expected.isEmpty(), qPrintable("missing " + stem + ".bin"));

    const QByteArray actual
        = receipt_bytes::renderCaseNow(receipt_bytes::ReceiptCase::fromFile(casePath));
    if (actual != expected) {
        const QStringList want = receipt_bytes::escposListing(expected).split(u'\n');
        const QStringList got = receipt_bytes::escposListing(actual).split(u'\n');
        // value() yields an empty string past the end, so listings of unequal length can be
        // compared.
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
            if (want.value(i) != got.value(i)) {
                QFAIL(qPrintable(QStringLiteral(
                    "first difference at listing line %1:\n  expected: %2\n  actual:   %3")
                                     .arg(i + 1)
                                     .arg(want.value(i), got.value(i))));
            }
        }
        // Reached when the bytes differ but their listings do not.
        QFAIL("bytes differ");
    }
    // The listing beside the golden file is the one its bytes give.
    QCOMPARE(QString::fromUtf8(readAll(stem + ".txt")), receipt_bytes::escposListing(expected));
}

QTEST_GUILESS_MAIN(TestEscPosGolden)
#include "tst_escpos_golden.moc"
