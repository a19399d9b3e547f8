#include "core_package/json/json_value.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/services/order_session.h"
#include "corvantakiosk/services/printer_service.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "corvantakiosk/utils/with_timeout.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/payment_controller.h"
#include "corvantakiosk/view_models/pin_entry_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

using namespace corvanta;
using Json = core::json::Json;

namespace {

platform::Preferences &prefs()
{
    return platform::Preferences::instance();
}

platform::ServiceRegistry &registry()
{
    return platform::ServiceRegistry::instance();
}

} // namespace

// The banner settings of the settings controller.
class TestSettingsController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    void init()
    {
        registry().reset();
        prefs().clear();
    }

    void bannerSettingsDefaults()
    {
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
        QSignalSpy changed(settings, &SettingsController::bannerSettingsChanged);
        settings->setSlideDuration(3);
        settings->setBannerType(QStringLiteral("slideshow"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(prefs().getInt(QStringLiteral("slide_duration")), std::optional<qint64>(3));
        QCOMPARE(prefs().getString(QStringLiteral("banner_type")),
            std::optional<QString>(QStringLiteral("slideshow")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsController)
#include "tst_settings_controller.moc"
