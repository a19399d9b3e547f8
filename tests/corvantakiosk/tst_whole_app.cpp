// The whole application in this process, as the host starts it: the start-up routine, the
// registry, the app root and its screens, against the sample outlet served by the fake
// back-office on loopback. A production build ends on the attract screen with the outlet's
// menu stored; a demo build ends on the outlet selector, and a touch there leads on to the
// attract screen of the chosen kind of outlet. From the attract screen a customer's touches lead
// through the service selection to the menu, and a product added there shows in the cart bar.
#include "core_package/services/database_service.h"
#include "corvantakiosk/core/my_app.h"
#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/services/app_logger.h"
#include "corvantakiosk/services/log_uploader_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/notices.h"
#include "platform/plugins/plugins.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QDeadlineTimer>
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

    // The screen on top, once the navigation has settled on `route` and the page has come in
    // (the page stack takes no touch while a page comes or goes).
    QQuickItem *screenFor(const QString &route, const QString &screen)
    {
        auto &navigator = platform::Navigator::instance();
        if (!QTest::qWaitFor([&] { return navigator.currentRoute() == route; }, 15000))
            return nullptr;
        QQuickItem *found = nullptr;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                QQuickItem *root = AppMain::app()->rootItem();
                QQuickItem *pages = findItem(root, QStringLiteral("pageHost"));
                found = findItem(root, screen);
                return found && found->isVisible() && pages && !pages->property("busy").toBool();
            },
            15000);
        return found;
    }

    // The visible item `name` below `from`, once it is there, inside the window and no longer
    // moving (pages slide in and cards rise into place).
    QQuickItem *settledItem(QQuickItem *from, const QString &name)
    {
        const QRectF window(QPointF(0, 0), m_engine->view()->size());
        QQuickItem *previous = nullptr;
        QPointF last;
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            QQuickItem *item = findItem(from, name, true);
            if (item && item->width() > 0 && item->height() > 0) {
                const QPointF centre
                    = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                if (item == previous && centre == last && window.contains(centre))
                    return item;
                last = centre;
            }
            previous = item;
            QTest::qWait(50);
        }
        return nullptr;
    }

    // A touch in the middle of the visible item `name` below `from`, once it has settled and no
    // notice banner lies over the screen (a touch on the banner dismisses it).
    bool tap(QQuickItem *from, const QString &name)
    {
        QQuickItem *target = settledItem(from, name);
        auto &notices = platform::Notices::instance();
        if (!target || !QTest::qWaitFor([&] { return !notices.noticeVisible(); }, 15000))
            return false;
        QTest::mouseClick(m_engine->view(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }

    static QString textOf(QQuickItem *from, const QString &name)
    {
        QQuickItem *item = findItem(from, name, true);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        QVERIFY(!useHeadlessInstallation(m_dir).isEmpty());
        qputenv("KIOSK_STORE_CONFIG_FILE",
            QFile::encodeName(outletFixtureFolder() + QStringLiteral("/store_config.json")));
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
        m_office->serveOutlet(outletFixtureFolder());
    }

    void cleanup()
    {
        AppMain::reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        m_office.reset();
        // What the services said as they closed ("Settings saved successfully") is not the next
        // case's to show.
        auto &notices = platform::Notices::instance();
        while (notices.noticeVisible())
            notices.noticeFinished();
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

    // "Tap to Order", take-away, a search, and a drink that is added straight from its card
    // (nothing to choose, stock not tracked): the card and the bar show its take-away price
    // (its flat price is 120.00), the bar with the cart's exclusive tax on top.
    void aTouchedProductReachesTheCartBar()
    {
        start(false);
        auto &navigator = platform::Navigator::instance();
        QQuickItem *home = screenFor(QStringLiteral("/home"), QStringLiteral("HomeScreen"));
        QVERIFY2(home, qPrintable(navigator.currentRoute()));
        QVERIFY(tap(home, QStringLiteral("tapToOrderArea")));

        QQuickItem *services = screenFor(
            QStringLiteral("/service-selection"), QStringLiteral("ServiceSelectionScreen"));
        QVERIFY2(services, qPrintable(navigator.currentRoute()));
        QVERIFY(tap(services, QStringLiteral("serviceCard_TAKEAWAY")));

        QQuickItem *menu = screenFor(QStringLiteral("/menu"), QStringLiteral("MenuScreen"));
        QVERIFY2(menu, qPrintable(navigator.currentRoute()));
        QCOMPARE(navigator.stack(), QStringList({"/home", "/service-selection", "/menu"}));
        auto &registry = platform::ServiceRegistry::instance();
        QCOMPARE(registry.find<corvanta::ServiceSelectionController>()->selectedServiceText(),
            QStringLiteral("TAKEAWAY"));
        auto *cart = registry.find<corvanta::CartController>();
        QCOMPARE(cart->totalQuantity(), 0);
        QVERIFY(settledItem(menu, QStringLiteral("cartEmpty")));

        // The drinks lie below the fold of the category column: once the menu has loaded, the
        // search finds the lassi.
        auto *catalogue = registry.find<corvanta::MenuViewModel>();
        QTRY_VERIFY_WITH_TIMEOUT(catalogue->windowResolved() && !catalogue->isLoading()
                && !catalogue->isLoadingCategories() && !catalogue->products().isEmpty(),
            20000);
        QVERIFY(tap(menu, QStringLiteral("menuSearchField")));
        QQuickItem *field = findItem(menu, QStringLiteral("menuSearchField"));
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char letter : QByteArrayLiteral("lassi"))
            QTest::keyClick(m_engine->view(), letter);
        QTRY_COMPARE(catalogue->searchQuery(), QStringLiteral("lassi"));
        QQuickItem *card = settledItem(menu, QStringLiteral("productCard_704"));
        QVERIFY(card);
        QTRY_COMPARE_WITH_TIMEOUT(
            textOf(card, QStringLiteral("cardPrice")), QStringLiteral("\u20B9110.00"), 10000);
        QVERIFY(tap(card, QStringLiteral("cardAdd")));

        QTRY_COMPARE_WITH_TIMEOUT(cart->totalQuantity(), 1, 10000);
        QCOMPARE(cart->getItemQuantity(QStringLiteral("704")), 1);
        QCOMPARE(cart->totalAmount(), 110.0);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(menu, QStringLiteral("cartSummary")),
            QStringLiteral("1 items \u2022 \u20B9%1")
                .arg(110.0 + cart->exclusiveTaxTotal(), 0, 'f', 2),
            10000);
        QVERIFY(!findItem(menu, QStringLiteral("cartEmpty"), true));
    }
};

QTEST_MAIN(TestWholeApp)
#include "tst_whole_app.moc"
