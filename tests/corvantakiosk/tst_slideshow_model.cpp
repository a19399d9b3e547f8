/*
 * Checks how the slideshow's list reports its changes and how its pictures are decoded and kept.
 * The model turns a new list of paths into row signals and each path into a source address; the
 * provider takes the id from that address, finds the path again and serves a scaled picture.
 * Decoded pictures stay in a cache with a byte limit. The provider's cache is static and so shared
 * by the whole process, while the limit test uses a cache of its own.
 */
#include "corvantakiosk/views/home/slide_image_provider.h"
#include "corvantakiosk/views/home/slideshow_model.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

// The attract slideshow's list of pictures and the provider that decodes each picture once.
class TestSlideshowModel : public QObject
{
    Q_OBJECT

private slots:
    void changesOfTheListAreReportedAsRows()
    {
        SlideshowModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // A reset would make a view rebuild every slide, so the count at the end has to be zero.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.setPaths(
            {QStringLiteral("/a.png"), QStringLiteral("/b.png"), QStringLiteral("/c.png")});
        QCOMPARE(inserted.count(), 1);
        // The signal carries the parent, the first row and the last row, so arguments 1 and 2 are
        // the range: three paths into an empty list give one insertion of 0 to 2.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);

        // One picture swapped: that row changes, the others keep their place.
        model.setPaths(
            {QStringLiteral("/a.png"), QStringLiteral("/x.png"), QStringLiteral("/c.png")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 0);

        // One taken out of the middle, one added at the end.
        model.setPaths({QStringLiteral("/a.png"), QStringLiteral("/c.png")});
        QCOMPARE(removed.count(), 1);
        // The list was a, x, c and becomes a, c, so only row 1 goes.
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 1);
        model.setPaths(
            {QStringLiteral("/a.png"), QStringLiteral("/c.png"), QStringLiteral("/d.png")});
        // The spy counts from the start of the test: this is the second insertion, and its first
        // row is 2.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 2);

        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.data(model.index(2), SlideshowModel::PathRole).toString(),
            QStringLiteral("/d.png"));
    }

    void aRowOutOfRangeGivesNothing()
    {
        SlideshowModel model;
        model.setPaths({QStringLiteral("/a.png")});
        QVERIFY(!model.data(model.index(5), SlideshowModel::PathRole).isValid());
        QVERIFY(!model.data(QModelIndex(), SlideshowModel::SourceRole).isValid());
        QVERIFY(model.sourceAt(1).isEmpty());
        QVERIFY(model.sourceAt(-1).isEmpty());
    }

    void aPictureIsReadOnceAtTheSizeShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A space, '#' and '?' on purpose: unescaped, the last two would start a fragment and a
        // query and cut the path short.
        const QString path = dir.filePath(QStringLiteral("slide #1 ?.png"));
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path));
        SlideImageProvider::cache().setByteLimit(64 * 1024 * 1024);

        // Drops the leading slash of the address's path; what remains is the id given to the
        // provider.
        const QString id = SlideshowModel::slideSource(path).path().mid(1);
        QCOMPARE(SlideImageProvider::pathFor(id), path);
        SlideImageProvider provider;
        QSize size;
        const QImage first = provider.requestImage(id, &size, QSize(960, 540));
        // Covers the size shown with room for the zoom, not the file's full size.
        QCOMPARE(size, QSize(1076, 605));
        QCOMPARE(first.size(), size);

        // The next change of picture reads nothing from disk.
        QVERIFY(QFile::remove(path));
        QCOMPARE(provider.requestImage(id, &size, QSize(960, 540)).size(), QSize(1076, 605));

        // A picture that does not decode gives no picture; the slideshow then shows its icon.
        QVERIFY(provider.requestImage(id, &size, QSize(100, 100)).isNull());
        // Keeps this test's picture out of the shared cache for whatever runs next.
        SlideImageProvider::cache().clear();
    }

    void theCacheKeepsToItsByteLimit()
    {
        SlideImageCache cache;
        QImage picture(100, 100, QImage::Format_RGB32); // 40,000 bytes
        cache.setByteLimit(100'000);
        cache.insert(SlideImageCache::key(QStringLiteral("/a"), {}), picture);
        cache.insert(SlideImageCache::key(QStringLiteral("/b"), {}), picture);
        cache.insert(SlideImageCache::key(QStringLiteral("/c"), {}), picture);
        // Three pictures need 120,000 bytes, so at least one has to go; two take 80,000 and fit.
        // The newest must be among those kept.
        QVERIFY(cache.bytes() <= 100'000);
        QVERIFY(cache.find(SlideImageCache::key(QStringLiteral("/c"), {})));
        // Takes the path alone, not a key made of path and size.
        cache.forget(QStringLiteral("/c"));
        QVERIFY(!cache.find(SlideImageCache::key(QStringLiteral("/c"), {})));
    }
};

QTEST_MAIN(TestSlideshowModel)
#include "tst_slideshow_model.moc"
