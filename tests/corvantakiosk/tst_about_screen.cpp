#include "corvantakiosk/config/installation_settings.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/views/about/about_application_controller.h"
#include "platform/channels/method_channel.h"
#include "platform/engine/engine.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/notices.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "test_folders.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using corvanta::AboutApplicationController;
using kiosktest::FakeBackoffice;
using Json = nlohmann::ordered_json;

class TestAboutScreen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScreenFixture m_fx;
    std::unique_ptr<FakeBackoffice> m_office;
    // Addresses in the order they were launched. It grows within a test, so a second link is found
    // at index 1.
    QStringList m_launched;
    // The handler's answer to "canLaunch"; false plays a device with nothing to open the link.
    bool m_canLaunch = true;

    QQuickItem *loadAbout()
    {
        return m_fx.load(QStringLiteral("views/about/AboutApplicationScreen.qml"), QSize(800, 900));
    }

    // Adds "Value" to the entry's name, so "versionEntry" reads the item "versionEntryValue". A
    // missing item reads as an empty string.
    static QString valueOf(QQuickItem *root, const char *entry)
    {
        auto *item
            = root->findChild<QQuickItem *>(QString::fromLatin1(entry) + QStringLiteral("Value"));
        return item ? item->property("text").toString() : QString();
    }

    // Clicks the window at the item's centre in scene coordinates: for a 200 by 40 item that is
    // its point (100, 20). The click passes through normal hit testing, so an item lying on top
    // would receive it instead.
    void tap(QQuickItem *item)
    {
        QTest::mouseClick(m_fx.window(), Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Call before loadAbout(). The settings are wrapped under "data", the shape the page's request
    // gets back.
    void serveSettings(const Json &settings)
    {
        m_office->setJson("GET", "/frontend/setting", 200, {{"data", settings}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ScreenFixture::prepareProcess(m_dir);
        QVERIFY(m_fx.openView(QSize(800, 900)));
        platform::MethodChannel(QStringLiteral("url_launcher"))
            .setMethodCallHandler([this](platform::MethodCall call) -> QCoro::Task<QVariant> {
                const QString url = call.arguments.toMap().value(QStringLiteral("url")).toString();
                // Only this question depends on m_canLaunch. Any other method on the channel
                // counts as a launch: its url is noted and success reported.
                if (call.method == QLatin1String("canLaunch"))
                    co_return QVariant(m_canLaunch);
                m_launched << url;
                co_return QVariant(true);
            });
    }

    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object goes away.
        platform::MethodChannel(QStringLiteral("url_launcher")).setMethodCallHandler({});
        m_fx.stop();
    }

    void init()
    {
        m_office = std::make_unique<FakeBackoffice>();
        auto &registry = platform::ServiceRegistry::instance();
        // The registry outlives a single test, so the service is added the first time and reused
        // afterwards.
        if (!registry.isRegistered<corvanta::ApiService>())
            registry.put(std::make_unique<corvanta::ApiService>(), true);
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=") + m_office->baseUrl());
        m_launched.clear();
        // One test switches this off, so it is set back for the next.
        m_canLaunch = true;
    }

    void cleanup()
    {
        m_fx.unload();
        platform::DotEnv::instance().clear();
        m_office.reset();
        // A notice is process-wide and would otherwise still be showing in the next test, so its
        // disappearance is awaited for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!platform::Notices::instance().noticeVisible(), 5000);
    }

    void showsTheCompanyAndOpensItsLinks()
    {
        serveSettings({{"company_name", "Harbour Street Kitchen"},
            {"company_email", "hello@harbour.example"}, {"company_website", "harbour.example"}});
        QQuickItem *root = loadAbout();
        QVERIFY(root);
        QCOMPARE(valueOf(root, "versionEntry"), QStringLiteral(KIOSK_APP_VERSION));
        // The name is awaited because it arrives with the reply. The email comes in the same reply
        // and can then be compared at once.
        QTRY_COMPARE(valueOf(root, "companyNameEntry"), QStringLiteral("Harbour Street Kitchen"));
        QCOMPARE(valueOf(root, "companyEmailEntry"), QStringLiteral("hello@harbour.example"));
        auto *website = root->findChild<QQuickItem *>(QStringLiteral("websiteEntry"));
        QTRY_VERIFY(website->isVisible());
        // tap() works out its point from the current layout, so a page still moving could make the
        // click miss.
        QVERIFY(kiosktest::waitUntilStill(m_fx.window()));
        tap(root->findChild<QQuickItem *>(QStringLiteral("companyEmailEntry")));
        QTRY_COMPARE(m_launched, QStringList({"mailto:hello@harbour.example"}));
        tap(website);
        QTRY_COMPARE(m_launched.size(), 2);
        // The setting was the bare "harbour.example"; the scheme was added on the way to the
        // launcher.
        QCOMPARE(m_launched.at(1), QStringLiteral("https://harbour.example"));
    }

    void emptyCompanyGivesTheDefaults()
    {
        // Covers two kinds of absence: name and email are present but empty, while the website key
        // is left out altogether.
        serveSettings({{"company_name", ""}, {"company_email", ""}});
        QQuickItem *root = loadAbout();
        QVERIFY(root);
        QTRY_COMPARE(valueOf(root, "companyNameEntry"), QStringLiteral("Corvanta"));
        QCOMPARE(valueOf(root, "companyEmailEntry"),
            InstallationSettings::current().aboutFallbackSupportEmail);
        QVERIFY(!root->findChild<QQuickItem *>(QStringLiteral("websiteEntry"))->isVisible());
    }

    void failedLoadKeepsLoadingAndLinkFailureShowsNotice()
    {
        m_office->setJson("GET", "/frontend/setting", 500, Json::object());
        m_canLaunch = false;
        QQuickItem *root = loadAbout();
        QVERIFY(root);
        QTRY_VERIFY(!m_office->requests().empty());
        // The request reaching the server does not mean its reply has reached the page. Nothing
        // visible should change, so there is no condition to wait for, only a short pause.
        QTest::qWait(100);
        QCOMPARE(valueOf(root, "companyNameEntry"), QStringLiteral("Loading..."));
        QCOMPARE(valueOf(root, "companyEmailEntry"), QStringLiteral("Loading..."));
        QCOMPARE(valueOf(root, "versionEntry"), QStringLiteral(KIOSK_APP_VERSION));
        // The link is built from the text on show, so the placeholder turns up in the notice as
        // "mailto:Loading...". With canLaunch answering false, no launch follows and m_launched
        // stays empty.
        tap(root->findChild<QQuickItem *>(QStringLiteral("companyEmailEntry")));
        QTRY_COMPARE(platform::Notices::instance().noticeTitle(),
            QStringLiteral("Could not launch mailto:Loading..."));
        QVERIFY(m_launched.isEmpty());
    }

    void websiteAddress_data()
    {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("address");
        QTest::newRow("bare") << "shop.example"
                              << "https://shop.example";
        // An address that already names a scheme is kept as it is: http is not raised to https.
        QTest::newRow("http") << "http://shop.example"
                              << "http://shop.example";
        QTest::newRow("https") << "https://shop.example"
                               << "https://shop.example";
    }

    void websiteAddress()
    {
        QFETCH(QString, website);
        QFETCH(QString, address);
        QCOMPARE(AboutApplicationController::websiteAddress(website), address);
    }

    void dividerDrawsDashesUpToItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dashes");
        // Both counts agree with the width divided by 8 and rounded up: 300 / 8 = 37.5 gives 38,
        // and 4 / 8 = 0.5 gives 1.
        QTest::newRow("300") << 300 << 38;
        QTest::newRow("4") << 4 << 1;
    }

    void dividerDrawsDashesUpToItsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, dashes);
        QVERIFY(loadAbout());
        QQmlComponent component(m_fx.engine->qmlEngine());
        // The divider is given a height but no width, so the last check shows that it takes the
        // width of its parent.
        component.setData(QByteArray("import QtQuick\nimport Corvanta\nItem { width: ")
                + QByteArray::number(width) + " ; DashedDivider { objectName: \"d\"; height: 2 } }",
            QUrl());
        // Null when the snippet fails to compile or create, in which case the component's error
        // text becomes the failure message. The divider belongs to this root and goes with it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *divider = root->findChild<QQuickItem *>(QStringLiteral("d"));
        QCOMPARE(divider->property("dashCount").toInt(), dashes);
        QCOMPARE(divider->width(), double(width));
    }
};

// The window needs a GUI application, which this macro sets up. The include after it brings in the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestAboutScreen)
#include "tst_about_screen.moc"
