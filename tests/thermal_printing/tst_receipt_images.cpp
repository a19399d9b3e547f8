/*
 * Draws QR codes and logos with receipt_images and checks the pictures by their content. Each QR
 * picture goes out through zbarimg and has to come back as the text it was made from. One test
 * takes the longer road: the drawn code goes through ReceiptGenerator, rasterFromBytes rebuilds
 * the picture from the printer bytes, and that picture is decoded. The remaining tests check texts
 * that yield no code and the size limit for logos.
 */
#include "support/task_wait.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/receipt_images.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace thermal_printing;

namespace {

// Decodes the QR code of a picture with zbarimg. The paper around a printed code is its
// quiet zone, so the picture is laid on a white margin first.
QString decodeQr(const QImage &picture)
{
    QTemporaryDir dir;
    QImage page(picture.width() + 80, picture.height() + 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The unnamed painter is destroyed at the end of this statement, so painting is finished
    // before the page is saved.
    QPainter(&page).drawImage(40, 40, picture);
    const QString path = dir.filePath("qr.png");
    page.save(path);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sbinary", path});
    if (!zbar.waitForFinished(10000) || zbar.exitCode() != 0)
        return QStringLiteral("<zbarimg failed: %1>")
            .arg(QString::fromUtf8(zbar.readAllStandardError()));
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}

// Reads the column bit-image stripes of an ESC/POS stream back into a picture.
QImage rasterFromBytes(const QByteArray &bytes)
{
    QList<QByteArray> stripes;
    int width = 0;
    // Jumping over a stripe's data keeps pixel bytes that happen to look like the marker from
    // being counted as a stripe.
    for (qsizetype i = bytes.indexOf("\x1b*!"); i >= 0; i = bytes.indexOf("\x1b*!", i + 1)) {
        // The width comes low byte first: 250 is 250 + 256 * 0, and 300 would be 44 + 256 * 1.
        // Each column then takes 3 bytes.
        width = quint8(bytes[i + 3]) + 256 * quint8(bytes[i + 4]);
        stripes << bytes.mid(i + 5, 3 * width);
        i += 5 + 3 * width;
    }
    // The last stripe's width sets the whole picture, so the stream must hold stripes of one width
    // only.
    QImage picture(width, 24 * int(stripes.size()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The top dot is the highest bit: dy 10 reads byte 3 * x + 1 with mask 0x80 >> 2.
    for (int s = 0; s < stripes.size(); ++s)
        for (int x = 0; x < width; ++x)
            for (int dy = 0; dy < 24; ++dy)
                if (quint8(stripes[s][3 * x + dy / 8]) & (0x80 >> (dy % 8)))
                    picture.setPixel(x, 24 * s + dy, qRgb(0, 0, 0));
    return picture;
}

} // namespace

class TestReceiptImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsQrCodesThatDecodeBack_data();
    void drawsQrCodesThatDecodeBack();
    void printsAQrCodeThatStillDecodes();
    void refusesTextsThatMakeNoQrCode();
    void limitsLogoWidth();
};

void TestReceiptImages::initTestCase()
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QFAIL("zbarimg (zbar-tools) is needed to decode the drawn QR codes");
}

void TestReceiptImages::drawsQrCodesThatDecodeBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("payment address") << "upi://pay?pa=outlet@bank&pn=Outlet&am=120.00&cu=INR";
    QTest::newRow("UTF-8 text") << QString::fromUtf8("Grüße, ₹ 120 — 東京");
    QTest::newRow("600 characters") << QString(600, u'7') + "tail";
    QTest::newRow("one character") << "x";
}

void TestReceiptImages::drawsQrCodesThatDecodeBack()
{
    QFETCH(QString, text);
    const auto picture = kiosktest::waitFor(receipt_images::generateQRImage(text));
    QVERIFY(picture);
    QCOMPARE(picture->size(), QSize(250, 250));
    QCOMPARE(decodeQr(*picture), text);
}

void TestReceiptImages::printsAQrCodeThatStillDecodes()
{
    const QString text = QStringLiteral("https://outlet.example/bill/A-1024");
    PrintElement element;
    element.qrCodeImage = receipt_images::drawQrCode(text);
    const QByteArray bytes
        = ReceiptGenerator::receiptBytes({element}, std::nullopt, PaperSize::mm80);
    const QImage printed = rasterFromBytes(bytes);
    // Ten stripes cover 240 dots; the last 10 dots need an eleventh, whose remainder stays white.
    QCOMPARE(printed.size(), QSize(250, 264)); // 11 stripes of 24 dots
    QCOMPARE(decodeQr(printed), text);
}

void TestReceiptImages::refusesTextsThatMakeNoQrCode()
{
    QVERIFY(!kiosktest::waitFor(receipt_images::generateQRImage(QString())));
    // 3000 bytes exceed the 2953 that the largest QR code can hold.
    QVERIFY(!kiosktest::waitFor(receipt_images::generateQRImage(QString(3000, u'x'))));
}

void TestReceiptImages::limitsLogoWidth()
{
    QCOMPARE(receipt_images::limitLogoWidth(QImage(600, 300, QImage::Format_RGB32)).size(),
        QSize(200, 100));
    QCOMPARE(receipt_images::limitLogoWidth(QImage(150, 90, QImage::Format_RGB32)).size(),
        QSize(150, 90));
    // The height works out at 200 / 201, just under 1, and must not drop to 0, which would leave
    // an empty picture.
    QCOMPARE(
        receipt_images::limitLogoWidth(QImage(201, 1, QImage::Format_RGB32)).size(), QSize(200, 1));
    QVERIFY(!receipt_images::decodeLogo("GIF89a broken"));
}

QTEST_GUILESS_MAIN(TestReceiptImages)
#include "tst_receipt_images.moc"
