/*
 * Checks the banner part of SettingsController against the preferences store, in both directions.
 * A controller is built and handed to the registry, and its getters must then show the defaults or
 * what had been stored before it was built. Afterwards its setters are called and the stored keys
 * read back. No window is opened.
 */
#include "controller_fixture.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "support/registry_test.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

using kiosktest::prefs;
using kiosktest::registry;

// The banner settings of the settings controller.
class TestSettingsController : public ControllerFixture
{
    Q_OBJECT

private slots:
    void bannerSettingsDefaults()
    {
        // The registry takes ownership, so the returned pointer is borrowed and is good only while
        // the registration lasts.
        auto *settings = registry().put(std::make_unique<SettingsController>(nullptr), true);
        QCOMPARE(settings->bannerType(), QStringLiteral("slideshow"));
        QCOMPARE(settings->slideDuration(), 5);
        QCOMPARE(settings->bannerImages(), QStringList());
        QCOMPARE(settings->bannerVideo(), QString());
        QCOMPARE(
            SettingsController::bannerTypeLabels().value(QStringLiteral("slideshow")).toString(),
            QStringLiteral("Image Slideshow"));
        QCOMPARE(SettingsController::bannerTypeLabels().value(QStringLiteral("video")).toString(),
            QStringLiteral("Video"));
    }

    void bannerSettingsFromThePreferences()
    {
        // The keys must be stored before the controller is built, because nothing later in the
        // test asks it to load again.
        prefs().setString(QStringLiteral("banner_type"), QStringLiteral("video"));
        prefs().setInt(QStringLiteral("slide_duration"), 7);
        prefs().setStringList(
            QStringLiteral("banner_images"), {QStringLiteral("/a.png"), QStringLiteral("/b.png")});
        prefs().setString(QStringLiteral("banner_video"), QStringLiteral("/v.mp4"));
        auto *settings = registry().put(std::make_unique<SettingsController>(nullptr), true);
        QCOMPARE(settings->bannerType(), QStringLiteral("video"));
        QCOMPARE(settings->slideDuration(), 7);
        QCOMPARE(settings->bannerImages(),
            (QStringList {QStringLiteral("/a.png"), QStringLiteral("/b.png")}));
        QCOMPARE(settings->bannerVideo(), QStringLiteral("/v.mp4"));
        // Attached after construction, so the count covers the two setters alone: 7 to 3 and
        // "video" to "slideshow" give one signal each.
        QSignalSpy changed(settings, &SettingsController::bannerSettingsChanged);
        settings->setSlideDuration(3);
        settings->setBannerType(QStringLiteral("slideshow"));
        QCOMPARE(changed.count(), 2);
        // The store answers with an optional, so a key that was never written fails here too.
        QCOMPARE(prefs().getInt(QStringLiteral("slide_duration")), std::optional<qint64>(3));
        QCOMPARE(prefs().getString(QStringLiteral("banner_type")),
            std::optional<QString>(QStringLiteral("slideshow")));
    }
};

// A core application is enough, since no GUI type is used here.
QTEST_GUILESS_MAIN(TestSettingsController)
#include "tst_settings_controller.moc"
