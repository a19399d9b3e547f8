/*
 * Checks how SettingsController reads, writes and clears the banner settings, without a screen.
 * Each case clears the preferences, makes its own controller and calls onInit(), then compares the
 * controller's values with the stored keys and the files on disk. Picked media are copied into the
 * banners folder under names stamped by a manual clock, so the names can be foretold. Preferences,
 * notices and the clock are shared by the whole process.
 */
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/clock/clock.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "test_folders.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using corvanta::SettingsController;

class TestBannerSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Stands still unless a case advances it, so files added in one go carry the same stamp.
    platform::ManualClock m_clock {QDateTime(QDate(2026, 3, 7), QTime(9, 0))};
    platform::Preferences &prefs() { return platform::Preferences::instance(); }

    // Makes a file to be picked, holding its own name as content, and gives its path. The folder
    // is made on demand. The path comes back even if the file could not be written, and the copy
    // that follows would then fail.
    QString picked(const QString &name)
    {
        const QString path = m_dir.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(name.toUtf8());
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        platform::Clock::install(&m_clock);
    }

    // The installed clock is a member of this object, so it is taken out before the object goes.
    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init()
    {
        prefs().reload();
        QVERIFY(prefs().clear());
    }

    // With no key stored the controller supplies the values itself: a slideshow, 5 seconds a
    // slide, no images and no video.
    void absentKeysGiveTheDefaults()
    {
        SettingsController settings(nullptr);
        settings.onInit();
        QCOMPARE(settings.bannerType(), QStringLiteral("slideshow"));
        QCOMPARE(settings.slideDuration(), 5);
        QVERIFY(settings.bannerImages().isEmpty());
        QVERIFY(settings.bannerVideo().isEmpty());
        QCOMPARE(SettingsController::bannerTypeLabels().value("video").toString(),
            QStringLiteral("Video"));
    }

    // None of these paths exists, yet they come back unchanged: reading the settings does not look
    // at the files.
    void storedValuesAreReadAsTheyAre()
    {
        QVERIFY(prefs().setString("banner_type", "video"));
        QVERIFY(prefs().setInt("slide_duration", 11));
        QVERIFY(prefs().setStringList("banner_images", {"/a.png", "/b.png"}));
        QVERIFY(prefs().setString("banner_video", "/v.mp4"));
        SettingsController settings(nullptr);
        settings.onInit();
        QCOMPARE(settings.bannerType(), QStringLiteral("video"));
        QCOMPARE(settings.slideDuration(), 11);
        QCOMPARE(settings.bannerImages(), (QStringList {"/a.png", "/b.png"}));
        QCOMPARE(settings.bannerVideo(), QStringLiteral("/v.mp4"));
    }

    // An empty type is ignored without a signal; each of the two real choices gives one signal and
    // is in the preferences straight after the call.
    void choicesAreWrittenAtOnceAndNoneIsIgnored()
    {
        SettingsController settings(nullptr);
        settings.onInit();
        QSignalSpy changes(&settings, &SettingsController::bannerSettingsChanged);
        settings.setBannerType(QString());
        QCOMPARE(changes.count(), 0);
        settings.setBannerType(QStringLiteral("video"));
        settings.setSlideDuration(7);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(prefs().getString("banner_type").value_or(QString()), QStringLiteral("video"));
        QCOMPARE(prefs().getInt("slide_duration").value_or(0), 7);
    }

    // The banner type is left at its default, a slideshow, so the files become images. Each copy
    // is named by the stamp, an underscore and the picked name, and list, folder and preferences
    // must agree in the picked order.
    void pickedImagesAreCopiedInOrder()
    {
        SettingsController settings(nullptr);
        settings.onInit();
        const QStringList files {picked("one.png"), picked("two.png"), picked("three.png")};
        QVERIFY(settings.addMediaFiles(files));
        const QStringList images = settings.bannerImages();
        QCOMPARE(images.size(), 3);
        const QString stamp = QString::number(m_clock.now().toMSecsSinceEpoch());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QFileInfo(images[i]).fileName(), stamp + "_" + QFileInfo(files[i]).fileName());
            QCOMPARE(QFileInfo(images[i]).path(), SettingsController::bannersFolder());
            QVERIFY(QFile::exists(images[i]));
        }
        QCOMPARE(prefs().getStringList("banner_images").value_or(QStringList()), images);

        // Removal deletes the copy; a copy already gone only drops its entry.
        QVERIFY(QFile::remove(images[1]));
        // This copy is already deleted, so only the entry goes, and the check at the end requires
        // that no notice was shown for it.
        settings.removeImage(images[1]);
        settings.removeImage(images[0]);
        QVERIFY(!QFile::exists(images[0]));
        QCOMPARE(settings.bannerImages(), (QStringList {images[2]}));
        QCOMPARE(prefs().getStringList("banner_images").value_or(QStringList()),
            (QStringList {images[2]}));
        QVERIFY(!platform::Notices::instance().noticeVisible());
    }

    // The type is set to video before anything is added, and the file then lands in bannerVideo. A
    // second file takes over the setting while the first copy stays on disk; clearVideo() deletes
    // the copy that is set at that moment.
    void aSecondVideoReplacesTheFirstAndClearingDeletesIt()
    {
        SettingsController settings(nullptr);
        settings.onInit();
        settings.setBannerType(QStringLiteral("video"));
        QVERIFY(settings.addMediaFiles({picked("first.mp4")}));
        const QString first = settings.bannerVideo();
        // Moves the stamp on by 5 ms, so the two copies differ in stamp as well as in picked name.
        m_clock.advance(std::chrono::milliseconds(5));
        QVERIFY(settings.addMediaFiles({picked("second.mp4")}));
        const QString second = settings.bannerVideo();
        QVERIFY(first != second);
        QVERIFY(QFile::exists(first));
        QCOMPARE(prefs().getString("banner_video").value_or(QString()), second);
        settings.clearVideo();
        QVERIFY(!QFile::exists(second));
        QVERIFY(settings.bannerVideo().isEmpty());
        // The fallback "x" tells an absent key from an empty one: the key must still be there,
        // holding an empty text.
        QCOMPARE(prefs().getString("banner_video").value_or(QStringLiteral("x")), QString());
    }

    // The picked path does not exist, so the copy fails, the list stays empty and a notice is
    // shown. init() does not clear notices, which matters to pickedImagesAreCopiedInOrder: it
    // expects none and is declared earlier.
    void aFailedCopySaysSo()
    {
        SettingsController settings(nullptr);
        settings.onInit();
        QVERIFY(!settings.addMediaFiles({m_dir.filePath("nowhere.png")}));
        QVERIFY(settings.bannerImages().isEmpty());
        QCOMPARE(platform::Notices::instance().noticeMessage(),
            QStringLiteral("Failed to add media. Please try again."));
    }
};

QTEST_MAIN(TestBannerSettings)
#include "tst_banner_settings.moc"
