/*
 * Drives the attract screen in a fixture window and checks which banner medium it shows, how the
 * slideshow moves and where taps lead. A case writes the banner preferences, has the
 * SettingsController reload them and opens /home, then finds items by object name and polls their
 * properties. The fixture is started and stopped around each case with the preferences cleared,
 * while pictures made once in a temporary folder serve the whole run. Durations are shortened for
 * the process, so the waits below are counted in scaled banner seconds.
 */
#include "corvantakiosk/core/theme/app_theme.h"
#include "corvantakiosk/utils/bundled_fonts.h"
#include "support/screen_fixture.h"

#include <QImage>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

using corvanta::HomeScreenSupport;
using corvanta::SettingsController;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class TestAttractScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    QStringList m_images;
    // Path of a file that exists and is named .png but holds plain text, so a slide showing it
    // fails at decoding and not at finding the file.
    QString m_broken;

    // Looked up again at each call, because the fixture is stopped and started between cases and a
    // kept pointer could outlive its controller.
    SettingsController *settings() { return m_fx.registry().find<SettingsController>(); }

    // Writes all four banner keys, so nothing from an earlier call in the same case lingers, and
    // then has the controller read them: the values are put straight into the preferences, and
    // _loadSettings() brings them in. slideDuration counts banner seconds of 60 ms, so 1 means 60
    // ms and 3 means 180 ms. It works before showHome() as well as with the screen already up.
    void setBanner(
        const QString &type, const QStringList &images, const QString &video, int slideDuration = 1)
    {
        auto &prefs = platform::Preferences::instance();
        QVERIFY(prefs.setString(QStringLiteral("banner_type"), type));
        QVERIFY(prefs.setStringList(QStringLiteral("banner_images"), images));
        QVERIFY(prefs.setString(QStringLiteral("banner_video"), video));
        QVERIFY(prefs.setInt(QStringLiteral("slide_duration"), slideDuration));
        settings()->_loadSettings();
    }

    QQuickItem *home() const { return m_fx.item(QStringLiteral("HomeScreen")); }
    QQuickItem *slideshow() const { return m_fx.item(QStringLiteral("slideshow")); }

    // Gives the name of the first of the three media items that exists, or an empty string when
    // there is none, as happens while the attract screen lies beneath another. It goes by
    // existence alone: a player whose video cannot play still counts as "videoPlayer".
    QString mediaShown() const
    {
        for (const char *name : {"builtInBanner", "slideshow", "videoPlayer"}) {
            if (m_fx.item(QString::fromLatin1(name)))
                return QString::fromLatin1(name);
        }
        return {};
    }

    // Fetched anew at each call, so a width or a "current" flag is read from the marks present at
    // that moment. The list is expected in image order: index 1 is the second image's mark.
    QList<QQuickItem *> marks() const { return m_fx.items(QStringLiteral("positionMark")); }

    // Waits between the taps but not before the first or after the last, so three taps with a 100
    // ms gap hold 200 ms of waiting. A caller that needs a pause after the last tap adds it
    // itself.
    void tapMedia(int times, std::chrono::milliseconds gap)
    {
        QQuickItem *media = m_fx.item(QStringLiteral("mediaArea"));
        for (int i = 0; i < times; ++i) {
            if (i > 0)
                QTest::qWait(int(gap.count()));
            m_fx.click(media);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        const QList<QColor> colours {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < colours.size(); ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colours[i]);
            // Gives "slide 0.png" to "slide 2.png". The name holds a space, so the slideshow cases
            // also depend on such a path reaching the image unharmed.
            const QString path = m_dir.filePath(QStringLiteral("slide %1.png").arg(i));
            QVERIFY(image.save(path));
            m_images << path;
        }
        m_broken = m_dir.filePath(QStringLiteral("broken.png"));
        QFile broken(m_broken);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        // A banner second lasts 60 ms here, a cross-fade 120 ms.
        HomeScreenSupport::instance().setDurations({500ms, 120ms, 30ms, 60ms});
    }

    // The fixture starts first, because settings() looks in its registry. Clearing the preferences
    // does not change what the controller has already read, hence the reload after it. The outlet
    // is a restaurant unless a case stores another type before tapping the bar.
    void init()
    {
        m_fx.start(QStringLiteral("/splash"));
        QVERIFY(platform::Preferences::instance().clear());
        settings()->_loadSettings();
        StoreInfoManager::setCachedStoreInfo(Json {{"outletType", "restaurant"}});
    }

    void cleanup() { m_fx.stop(); }

    // Replaces the whole stack with the attract screen and returns once it takes taps. Banner
    // settings are normally written before it, so the screen opens with them. As a private slot
    // without arguments it is also run as a case by itself, on the cleared settings.
    void showHome()
    {
        platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
        QTRY_VERIFY(home());
        QTRY_VERIFY(home()->isVisible());
        // Taps reach the screen once its entrance has finished.
        QTRY_VERIFY(!m_fx.item(QStringLiteral("pageHost"))->property("busy").toBool());
    }

    // The media framework is read the first time an outlet's video is shown, not at every
    // start: the attract screen's other media do without it. Runs before the other cases,
    // which show a video in this process.
    void theMediaFrameworkWaitsForAVideo()
    {
        // qmlTypeId() gives -1 for a type that is not registered, so this tells whether
        // QtMultimedia has been loaded without loading it. Registration lasts as long as the
        // process, which is why one earlier video would spoil the check.
        const auto frameworkRead = [] {
            return qmlTypeId("QtMultimedia", 6, 0, "MediaPlayer") >= 0;
        };
        QVERIFY(!frameworkRead());
        setBanner(QStringLiteral("slideshow"), m_images.mid(0, 2), {});
        showHome();
        QTRY_COMPARE(mediaShown(), QStringLiteral("slideshow"));
        setBanner(QStringLiteral("slideshow"), {}, {});
        QTRY_COMPARE(mediaShown(), QStringLiteral("builtInBanner"));
        QVERIFY(!frameworkRead());
        // No such file is made; having a path set is enough for the player to appear, and with it
        // the framework.
        setBanner(QStringLiteral("video"), {}, m_dir.filePath(QStringLiteral("missing.mp4")));
        QTRY_COMPARE(mediaShown(), QStringLiteral("videoPlayer"));
        QVERIFY(frameworkRead());
    }

    // "images" is how many of the prepared pictures are set and "video" whether a path is set. The
    // type alone picks the medium: a slideshow with no images shows the built-in banner even when
    // a video path is there, and a video without a path does so even with two images.
    void theMediaFollowTheBannerSettings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing set") << "slideshow" << 0 << false << "builtInBanner";
        QTest::newRow("slideshow without images") << "slideshow" << 0 << true << "builtInBanner";
        QTest::newRow("video without a path") << "video" << 2 << false << "builtInBanner";
        QTest::newRow("slideshow") << "slideshow" << 2 << true << "slideshow";
        QTest::newRow("video, never the images") << "video" << 2 << true << "videoPlayer";
    }

    void theMediaFollowTheBannerSettings()
    {
        QFETCH(QString, type);
        QFETCH(int, images);
        QFETCH(bool, video);
        QFETCH(QString, shown);
        setBanner(type, m_images.mid(0, images),
            video ? m_dir.filePath(QStringLiteral("missing.mp4")) : QString());
        showHome();
        QTRY_COMPARE(mediaShown(), shown);
        // A change of the settings is seen at once.
        setBanner(QStringLiteral("slideshow"), {}, {});
        QTRY_COMPARE(mediaShown(), QStringLiteral("builtInBanner"));
        QCOMPARE(m_fx.item(QStringLiteral("tapToOrderText"))->property("text").toString(),
            QStringLiteral("Tap to Order"));
    }

    // Loads the fonts from the assets folder two levels above this test's sources and applies them
    // before the screen is made. The family is checked twice, in the loaded list and on the text
    // item, as a loaded font that the theme does not use would pass the first check alone.
    void theBarsFaceIsBundled()
    {
        const QStringList families
            = corvanta::loadBundledFonts(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../assets"));
        corvanta::AppTheme::applyFonts();
        QVERIFY2(
            families.contains(QStringLiteral("Alfa Slab One")), qPrintable(families.join(',')));
        showHome();
        QQuickItem *text = m_fx.item(QStringLiteral("tapToOrderText"));
        const QFont font = text->property("font").value<QFont>();
        QCOMPARE(font.family(), QStringLiteral("Alfa Slab One"));
        QCOMPARE(font.pointSizeF(), 50.0);
        QCOMPARE(m_fx.item(QStringLiteral("tapToOrderBar"))->height(), 60.0);
    }

    // With two images of one banner second each, the slideshow keeps applying motions. Twelve of
    // them are gathered within 8 seconds and each index, 0 to 3, is compared with the one before
    // it. A repeat such as 2, 2 fails; 2, 0, 2 is fine.
    void theSameMotionNeverRunsTwiceInARow()
    {
        setBanner(QStringLiteral("slideshow"), m_images.mid(0, 2), {}, 1);
        showHome();
        QTRY_VERIFY(slideshow());
        QSignalSpy motions(slideshow(), SIGNAL(motionApplied(int)));
        QTRY_VERIFY_WITH_TIMEOUT(motions.count() >= 12, 8000);
        int previous = slideshow()->property("lastConfigIndex").toInt();
        QVERIFY(previous >= 0 && previous <= 3);
        // Outside the range of real indices, so the first recorded motion has nothing to clash
        // with.
        previous = -1;
        for (const auto &motion : std::as_const(motions)) {
            const int index = motion.at(0).toInt();
            QVERIFY(index >= 0 && index <= 3);
            QVERIFY(index != previous);
            previous = index;
        }
    }

    // Follows one change from image 0 to image 1. During the fade currentIndex stays 0 and
    // nextIndex is 1; when isTransitioning drops, currentIndex becomes 1 and the wide mark
    // follows, 32 against 8. The duration of 2 gives 120 ms for reading the resting state before
    // the fade begins.
    void theMarkMovesWhenTheCrossFadeEnds()
    {
        setBanner(QStringLiteral("slideshow"), m_images, {}, 2);
        showHome();
        QTRY_VERIFY(slideshow());
        QCOMPARE(marks().size(), 3);
        QTRY_COMPARE(marks().at(0)->width(), 32.0);
        QCOMPARE(marks().at(1)->width(), 8.0);
        QTRY_VERIFY(slideshow()->property("isTransitioning").toBool());
        // Mid-fade: the next image shows through, the mark has not moved.
        QCOMPARE(slideshow()->property("currentIndex").toInt(), 0);
        QCOMPARE(slideshow()->property("nextIndex").toInt(), 1);
        QVERIFY(marks().at(0)->property("current").toBool());
        QVERIFY(m_fx.item(QStringLiteral("nextSlide"))->isVisible());
        QTRY_VERIFY(!slideshow()->property("isTransitioning").toBool());
        QCOMPARE(slideshow()->property("currentIndex").toInt(), 1);
        QVERIFY(marks().at(1)->property("current").toBool());
        QTRY_COMPARE(marks().at(1)->width(), 32.0);
        QCOMPARE(marks().at(0)->width(), 8.0);
        // And round again from the last image to the first.
        QTRY_COMPARE_WITH_TIMEOUT(slideshow()->property("currentIndex").toInt(), 0, 3000);
    }

    // With one image there is nothing to fade to, so the position marks are hidden. The spies are
    // attached once the slideshow exists and therefore count what comes after its start: in 500
    // ms, more than eight banner seconds, neither a motion nor a fade may follow, and the scale
    // rests at 1.0.
    void oneImageMovesOnceAndStays()
    {
        setBanner(QStringLiteral("slideshow"), m_images.mid(0, 1), {}, 1);
        showHome();
        QTRY_VERIFY(slideshow());
        QSignalSpy motions(slideshow(), SIGNAL(motionApplied(int)));
        QSignalSpy fades(slideshow(), SIGNAL(isTransitioningChanged()));
        QVERIFY(!m_fx.item(QStringLiteral("positionMarks"))->isVisible());
        QTest::qWait(500);
        QCOMPARE(motions.count(), 0);
        QCOMPARE(fades.count(), 0);
        QCOMPARE(slideshow()->property("kenBurns").toDouble(), 1.0);
    }

    // The broken file comes first, with 3 banner seconds so that its icon can be seen before the
    // slideshow goes on. Icon and image are looked up inside the current slide, because the next
    // slide is an item of its own. The same icon must hide again once that slide has the readable
    // picture.
    void anUnreadableImageShowsTheIcon()
    {
        setBanner(QStringLiteral("slideshow"), {m_broken, m_images.at(0)}, {}, 3);
        showHome();
        QTRY_VERIFY(slideshow());
        QQuickItem *slide = m_fx.item(QStringLiteral("currentSlide"));
        QQuickItem *icon = kiosktest::findItem(slide, QStringLiteral("unsupportedImageIcon"));
        QVERIFY(icon);
        QTRY_VERIFY(icon->isVisible());
        QCOMPARE(icon->width(), 48.0);
        QVERIFY(!kiosktest::findItem(slide, QStringLiteral("currentImage"))->isVisible());
        // The slideshow goes on to the readable image.
        QTRY_COMPARE_WITH_TIMEOUT(slideshow()->property("currentIndex").toInt(), 1, 3000);
        QTRY_VERIFY(!icon->isVisible());
    }

    // The path names a file that is never made. The error is reported some time after the player
    // appears, hence the longer wait; from then on the sign takes the spinner's place.
    void aVideoThatCannotPlayShowsTheErrorSign()
    {
        setBanner(QStringLiteral("video"), {}, m_dir.filePath(QStringLiteral("missing.mp4")));
        showHome();
        QTRY_VERIFY(m_fx.item(QStringLiteral("videoPlayer")));
        QQuickItem *player = m_fx.item(QStringLiteral("videoPlayer"));
        QTRY_VERIFY_WITH_TIMEOUT(player->property("hasError").toBool(), 5000);
        QVERIFY(m_fx.item(QStringLiteral("videoErrorIcon"))->isVisible());
        QVERIFY(!m_fx.item(QStringLiteral("videoSpinner"))->isVisible());
    }

    // Grocery and salon go straight to the menu with takeaway already chosen. A restaurant goes to
    // the service selection, where no service may be set yet; the empty text stands for that.
    void theBarStartsAnOrder_data()
    {
        QTest::addColumn<QString>("outletType");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("service");
        QTest::newRow("grocery") << "grocery_store"
                                 << "/menu"
                                 << "TAKEAWAY";
        QTest::newRow("salon") << "salon"
                               << "/menu"
                               << "TAKEAWAY";
        QTest::newRow("restaurant") << "restaurant"
                                    << "/service-selection"
                                    << "";
    }

    // Stores the outlet type before the screen opens, then taps the bar. The new route is pushed
    // on top, so the depth is 2, and the QPointer would turn null if the attract screen were
    // destroyed. A tap on the bar must not count towards the taps that open the PIN dialog.
    void theBarStartsAnOrder()
    {
        QFETCH(QString, outletType);
        QFETCH(QString, route);
        QFETCH(QString, service);
        StoreInfoManager::setCachedStoreInfo(Json {{"outletType", outletType.toStdString()}});
        showHome();
        QPointer<QQuickItem> screen = home();
        m_fx.click(m_fx.item(QStringLiteral("tapToOrderBar")));
        QTRY_COMPARE(m_fx.route(), route);
        QCOMPARE(platform::Navigator::instance().depth(), 2);
        QVERIFY(screen); // the attract screen stays beneath
        QCOMPARE(screen->property("tapCount").toInt(), 0);
        auto *selection = m_fx.registry().find<corvanta::ServiceSelectionController>();
        QCOMPARE(selection->serviceType().value_or(QString()), service);

        // Beneath, it lets its full-screen picture go; back on top it has it again.
        QTRY_VERIFY(!screen->isVisible());
        QCOMPARE(mediaShown(), QString());
        platform::Navigator::instance().pop();
        QTRY_VERIFY(screen->isVisible());
        QCOMPARE(mediaShown(), QStringLiteral("builtInBanner"));
    }

    // A press on the bar sends a wave out from the finger across the whole bar; it fades when
    // the finger lifts.
    void thePressOnTheBarSpreadsFromTheFinger()
    {
        showHome();
        QQuickItem *bar = m_fx.item(QStringLiteral("tapToOrderBar"));
        QQuickItem *band = m_fx.item(QStringLiteral("pressWaveBand"));
        QVERIFY(bar);
        QVERIFY(band);
        QCOMPARE(band->opacity(), 0.0);
        // Rounded to whole pixels for the mouse event and mapped back into the bar, so the wave's
        // centre is compared with the point really pressed and not with the exact 20 percent.
        const QPoint inScene
            = bar->mapToScene(QPointF(bar->width() * 0.2, bar->height() / 2)).toPoint();
        const QPointF at = bar->mapFromScene(inScene);
        QTest::mousePress(m_fx.window(), Qt::LeftButton, {}, inScene);
        QCOMPARE(band->opacity(), 1.0);
        // The band is centred on the finger, so it must be twice as wide as the distance to the
        // farther edge. On a bar 1000 wide, pressed at 200, that is 1600, reaching from -600 to
        // 1000.
        QTRY_VERIFY(band->width() >= 2 * (bar->width() - at.x()));
        const QRectF covered = band->mapRectToItem(bar, band->boundingRect());
        QVERIFY(covered.contains(bar->boundingRect()));
        QCOMPARE(covered.center(), at);
        QTest::mouseRelease(m_fx.window(), Qt::LeftButton, {}, inScene);
        QTRY_COMPARE(band->opacity(), 0.0);
    }

    // Three taps 100 ms apart open the dialog, and the count is back at 0 for the next round. The
    // barrier behind this dialog is expected fully transparent, so the attract screen is not
    // darkened.
    void threeQuickTapsOpenThePinDialogUndimmed()
    {
        showHome();
        tapMedia(3, 100ms);
        QTRY_VERIFY(m_fx.pins->dialogOpen());
        QTRY_VERIFY(m_fx.item(QStringLiteral("PinEntryDialog")));
        QCOMPARE(home()->property("tapCount").toInt(), 0);
        QQuickItem *barrier = m_fx.item(QStringLiteral("dialogBarrier"));
        QVERIFY(barrier);
        QCOMPARE(barrier->property("color").value<QColor>().alpha(), 0);
    }

    // Two taps, a pause of 900 ms and a third make a count of 1, not 3, so the pause discards the
    // first two. The third tap begins a new round, which two more quick ones complete.
    void slowTapsDoNotOpenIt()
    {
        showHome();
        tapMedia(2, 100ms);
        QTest::qWait(900);
        tapMedia(1, 0ms);
        QTest::qWait(100);
        QVERIFY(!m_fx.pins->dialogOpen());
        QCOMPARE(home()->property("tapCount").toInt(), 1);
        // The count started again from the third tap: two more quick ones open it.
        tapMedia(2, 100ms);
        QTRY_VERIFY(m_fx.pins->dialogOpen());
    }
};

QTEST_MAIN(TestAttractScreen)
#include "tst_attract_screen.moc"
