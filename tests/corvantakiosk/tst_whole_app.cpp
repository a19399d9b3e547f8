// The whole application in this process, as the host starts it: the start-up routine, the
// registry, the app root and its screens, against the sample outlet served by the fake
// back-office on loopback. A production build ends on the attract screen with the outlet's
// menu stored; a demo build ends on the outlet selector, and a touch there leads on to the
// attract screen of the chosen kind of outlet.
#include "core_package/services/database_service.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/core/qml_module.h"
#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/services/store_info_manager.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/plugins/plugins.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using corvanta::AppMain;
using kiosktest::findItem;
using namespace std::chrono_literals;

namespace {

QString sampleOutlet()
{
    return qEnvironmentVariable("KIOSK_SOURCE_DIR")
        + QStringLiteral("/tools/sample_backoffice/data");
}

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestWholeApp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_assets;
    std::unique_ptr<platform::Engine> m_engine;
    std::unique_ptr<kiosktest::FakeBackoffice> m_office;

    void start(bool demo)
    {
        writeText(m_assets + QStringLiteral("/.env.prod"),
            "API_BASE_URL=" + m_office->baseUrl().toUtf8()
                + "\nMQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=9\nENVIRONMENT=production\nDEMO_MODE="
                + (demo ? "true" : "false") + "\n");
        AppMain::Options options;
        options.engine = m_engine.get();
        options.assetsPath = m_assets;
        options.exitProcess = [](int code) {
            QFAIL(qPrintable(QStringLiteral("the kiosk asked to exit with %1").arg(code)));
        };
        options.durations.updateFirstCheck = 1h;
        options.durations.updateCheckEvery = 1h;
        options.durations.logUploadFirst = 1h;
        options.durations.logUploadEvery = 1h;
        AppMain::setOptions(std::move(options));
        kiosktest::waitFor(AppMain::_appMain());
        QVERIFY(AppMain::app());
        QVERIFY(AppMain::app()->rootItem());
    }

    // The screen on top, once the navigation has settled on `route`.
    QQuickItem *screenFor(const QString &route, const QString &screen)
    {
        auto &navigator = platform::Navigator::instance();
        if (!QTest::qWaitFor([&] { return navigator.currentRoute() == route; }, 15000))
            return nullptr;
        QQuickItem *found = nullptr;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                found = findItem(AppMain::app()->rootItem(), screen);
                return found && found->isVisible();
            },
            5000);
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        writeText(m_dir.filePath(QStringLiteral("installation.json")),
            R"({"secure_storage_backend": "file",
                "reachability_primary_endpoint": "127.0.0.1:9",
                "reachability_secondary_endpoint": "127.0.0.1:9",
                "reachability_lookup_host": "127.0.0.1"})");
        qputenv("KIOSK_INSTALLATION_FILE",
            QFile::encodeName(m_dir.filePath(QStringLiteral("installation.json"))));
        qputenv("KIOSK_STORE_CONFIG_FILE",
            QFile::encodeName(sampleOutlet() + QStringLiteral("/store_config.json")));
        m_assets = m_dir.filePath(QStringLiteral("assets"));
        // The real assets: the logo, the built-in banner and the fonts' folder.
        const QString source = qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/assets");
        QDir().mkpath(m_assets + QStringLiteral("/images/tavoni/fnb"));
        QFile::copy(source + QStringLiteral("/images/burger-banner.png"),
            m_assets + QStringLiteral("/images/burger-banner.png"));
        QFile::copy(source + QStringLiteral("/images/tavoni/fnb/logo.png"),
            m_assets + QStringLiteral("/images/tavoni/fnb/logo.png"));
        corvanta::linkQmlModule();
        platform::EngineProject project;
        project.assetsPath = m_assets;
        m_engine = std::make_unique<platform::Engine>(project);
        QVERIFY(m_engine->createView(QSize(1280, 900)));
        RegisterWindowManagerPlugin(reinterpret_cast<KioskPluginRegistrarRef>(
            m_engine->registrarForPlugin(QStringLiteral("WindowManagerPlugin"))));
    }

    void init()
    {
        AppMain::reset();
        corvanta::AppLogger::reset();
        corvanta::LogUploaderService::reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        platform::DotEnv::instance().clear();
        m_office = std::make_unique<kiosktest::FakeBackoffice>();
        m_office->serveOutlet(sampleOutlet());
    }

    void cleanup()
    {
        AppMain::reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        m_office.reset();
    }

    void cleanupTestCase() { AppMain::reset(); }

    void aProductionStartReachesTheAttractScreenWithTheMenuStored()
    {
        start(false);
        QQuickItem *home = screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"));
        QVERIFY2(home, qPrintable(platform::Navigator::instance().currentRoute()));
        QCOMPARE(platform::Navigator::instance().stack(), QStringList({"/home"}));
        QCOMPARE(
            StoreInfoManager::branchName(), QStringLiteral("Harbour Street Kitchen - MG Road"));
        auto *database = platform::ServiceRegistry::instance().find<DatabaseService>();
        QVERIFY(!kiosktest::waitFor(database->getProducts()).isEmpty());
        QVERIFY(!m_office->requestsTo("/frontend/item").empty());
        QVERIFY(m_office->requestsTo("/demo/session").empty());
    }

    void aDemoStartOffersTheOutletTypesAndLeadsToTheAttractScreen()
    {
        start(true);
        QQuickItem *selector
            = screenFor(QStringLiteral("/demo-selector"), QStringLiteral("DemoSelectorScreen"));
        QVERIFY2(selector, qPrintable(platform::Navigator::instance().currentRoute()));
        QCOMPARE(platform::Navigator::instance().depth(), 1);
        // The demo build never reads the provisioned record.
        QVERIFY(m_office->requestsTo("/frontend/branch/show/1").empty());

        QVERIFY(findItem(selector, QStringLiteral("demoOutlet_apparel")));
        // The card's touch itself is exercised with the screen alone; here the presenter's
        // choice goes straight to the screen's controller.
        auto *controller = selector->property("controller").value<QObject *>();
        QVERIFY(controller);
        QVERIFY(QMetaObject::invokeMethod(
            controller, "selectOutlet", Q_ARG(QString, QStringLiteral("apparel"))));

        QQuickItem *home = screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"));
        QVERIFY2(home, qPrintable(platform::Navigator::instance().currentRoute()));
        const auto sessions = m_office->requestsTo("/demo/session");
        QCOMPARE(int(sessions.size()), 1);
        QCOMPARE(sessions[0].param("outlet_type").value_or(""), std::string("apparel"));
        QCOMPARE(StoreInfoManager::outletType(), QStringLiteral("apparel"));
        QVERIFY(StoreInfoManager::isRetailOutlet());
        QCOMPARE(StoreInfoManager::tenantId(), 1);
    }
};

QTEST_MAIN(TestWholeApp)
#include "tst_whole_app.moc"
