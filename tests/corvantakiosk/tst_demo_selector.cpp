/*
 * Drives the demo outlet selector against a scripted back office, from the choice of an outlet
 * through the session request, the local store and the menu load to the "/home" route. Before a
 * test runs, init() builds a new outlet case and seeds the device as tenant 1, with preferences, a
 * token and a marker record whose survival shows whether the store was cleared. A test then
 * scripts the replies, selects an outlet and polls, because the work goes on after selectOutlet()
 * returns. Output capture serves the failure cases, where the screen shows one fixed text and the
 * specific reason goes to standard output.
 */
#include "core_package/services/database_service.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/views/demo/demo_outlet.h"
#include "corvantakiosk/views/demo/demo_selector_controller.h"
#include "menu_services_fixture.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/fake_backoffice.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

#include <cstdio>
#include <memory>
#include <unistd.h>

using corvanta::DemoOutlet;
using corvanta::DemoSelectorController;
using kiosktest::FakeBackoffice;
using kiosktest::findItem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// Wraps data in the envelope of an accepted session. The refusal cases write their bodies by hand,
// because they need a false status or malformed data.
Json session(Json data)
{
    return {{"status", true}, {"data", std::move(data)}};
}

// Tenant 1 matches the seeded store record and any other number counts as a change of tenant.
// Passing 0 for device stands for a session without a device.
Json demoTenant(int tenant, int device = 4)
{
    return {{"tenant_id", tenant}, {"subdomain", "demo-bakery"}, {"branch_id", 21},
        {"device_id", device}, {"device_type", "KIOSK"}};
}

// What the process writes to its standard output while it lives: the diagnostic lines.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // The file has to be open first, since handle() has no valid descriptor to give dup2()
        // before that.
        m_file.open();
        // Text still buffered from earlier belongs to the old output; without this flush it would
        // land in the capture file.
        std::fflush(stdout);
        // Keeps a second descriptor for the real output, because dup2() replaces STDOUT_FILENO and
        // the way back would be lost.
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    // Restores the output also when a failed check returns early from the test and text() was
    // never called.
    ~StdoutCapture() { release(); }
    // Ends the capture and returns what was collected. Output written after this call goes to the
    // real standard output again.
    QString text()
    {
        release();
        // The redirected output shares its file offset with this handle, so after writing it
        // stands at the end and must go back to the start before reading.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    // Can be called twice: text() releases first, and the destructor then finds -1 and returns.
    void release()
    {
        if (m_saved < 0)
            return;
        // Flushes while the redirection still holds, so that buffered lines reach the file and not
        // the restored output.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestDemoSelector : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the tests share one folder while the outlet case inside
    // it is rebuilt for each of them.
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    // Set by init() and cleared by cleanup() before the case goes away; use it only between the
    // two.
    DatabaseService *m_database = nullptr;

    // Dereferences m_case, so it must not be called before init() or after cleanup().
    FakeBackoffice &office() { return m_case->office(); }

    // The kiosk as a presenter finds it: a store record of tenant 1 and a signed-in user.
    void seedDevice()
    {
        // A failed QVERIFY returns from this helper only; init() carries on, but the test is
        // already marked as failed.
        QVERIFY(menufixture::saveRestaurantRecord());
        auto &preferences = platform::Preferences::instance();
        // Keep these keys in step with the list in preferencesLeft(), which looks for the same
        // four.
        for (const char *key : {"auth_token", "user_data", "user_mobile", "branch_id"})
            QVERIFY(preferences.setString(QString::fromLatin1(key), QStringLiteral("kept")));
        // Removes a choice left by an earlier test; otherwise the failure cases could not show
        // that a refused session records no outlet type.
        preferences.remove(QStringLiteral("demo_selected_outlet_type"));
        AppConfig::setAuthToken(QStringLiteral("signed-in"));
        // A branch that the demo tenant never has: only a cleared store loses it.
        kiosktest::waitFor(m_database->saveBranchSettings(4242, Json {{"marker", true}}));
    }

    // Blocks until the read has finished. True means the seeded branch settings are still there,
    // so the store was not cleared.
    bool storeStillHoldsMarker()
    {
        return kiosktest::waitFor(m_database->getBranchSettings(4242)).has_value();
    }

    // Names the seeded keys that still exist: an empty list after a switch to another tenant, four
    // entries after a failed session.
    QStringList preferencesLeft()
    {
        QStringList left;
        for (const char *key : {"auth_token", "user_data", "user_mobile", "branch_id"}) {
            if (platform::Preferences::instance().contains(QString::fromLatin1(key)))
                left << QString::fromLatin1(key);
        }
        return left;
    }

    // Returns a controller that appends its status text to the list at each change. The list must
    // outlive the controller, so declare it first in the test.
    static std::unique_ptr<DemoSelectorController> controllerWithStatuses(QStringList *statuses)
    {
        auto controller = std::make_unique<DemoSelectorController>();
        auto *raw = controller.get();
        // The lambda holds the raw pointer because the unique_ptr is moved to the caller. With the
        // controller as context, the connection ends when it is destroyed.
        QObject::connect(raw, &DemoSelectorController::statusChanged, raw,
            [raw, statuses] { statuses->append(raw->statusText()); });
        return controller;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
    }

    void init()
    {
        m_case = std::make_unique<menufixture::OutletCase>(m_dir);
        QVERIFY(m_case->begin(true, QStringLiteral("DEMO_MODE=true\n")));
        // The durations are static and outlast a test, so a shortened deadline from an earlier one
        // is put back to the defaults here.
        DemoSelectorController::setDurations({});
        // The services must be registered before seedDevice(), which writes the marker through
        // this pointer.
        m_database = m_case->registerServices();
        seedDevice();
        // Starts on the selector's own route, so an unchanged current route later proves that
        // nothing navigated.
        platform::Navigator::instance().offAllNamed(
            QString::fromLatin1(corvanta::DemoSelectorController::kRoute));
    }

    void cleanup()
    {
        m_database = nullptr;
        m_case.reset();
    }

    // Pins both the keys and their order. An outlet type that is added, renamed or moved must be
    // changed here too.
    void thirteenOutletTypesInOrder()
    {
        const QList<DemoOutlet> &outlets = DemoOutlet::all();
        QStringList types;
        for (const DemoOutlet &outlet : outlets)
            types << outlet.outletType;
        QCOMPARE(types,
            QStringList({"restaurant", "fast_food_qsr", "cafe_coffee_shop", "bakery", "sweet_shop",
                "cloud_kitchen", "bar_restaurant", "salon", "apparel", "dry_fruit_shop",
                "grocery_store", "electronics_store", "meat_store"}));
        // The icon is two code points, the plate symbol and the variation selector U+FE0F that
        // asks for its emoji form; dropping the second fails the comparison.
        QCOMPARE(outlets.first().icon, QStringLiteral("\U0001F37D\uFE0F"));
        QCOMPARE(outlets.at(2).title, QStringLiteral("Caf\u00e9 & Coffee Shop"));
        QVERIFY(!DemoOutlet::find(QStringLiteral("casino")));
    }

    void sessionRequestNamesTheDeviceInOrder()
    {
        const QUrl url = DemoSelectorController::sessionAddress(QStringLiteral("dry_fruit_shop"));
        QCOMPARE(url.path(), QStringLiteral("/api/demo/session"));
        // queryItems() keeps the order of the address, and the comparison of names below must pass
        // before the fixed indexes are used.
        const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto &item : items)
            names << item.first;
        QCOMPARE(names,
            QStringList({"outlet_type", "device_type", "device_name", "os_info", "app_version"}));
        QCOMPARE(items[0].second, QStringLiteral("dry_fruit_shop"));
        QCOMPARE(items[1].second, QStringLiteral("kiosk"));
        QVERIFY(!items[2].second.isEmpty());
        QVERIFY(items[3].second.startsWith(QStringLiteral("linux ")));
        QVERIFY(items[4].second.contains(QLatin1Char('+')));
        // Form encoding: a blank and the "+" of the version travel escaped.
        QVERIFY(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("os_info=linux%20")));
        // Looks at the encoded address because QUrlQuery leaves a bare "+" alone, while a form
        // decoder reads it as a blank: "1.0+5" would arrive as "1.0 5".
        QVERIFY(!url.toString(QUrl::FullyEncoded)
                     .contains(QStringLiteral("app_version=") + items[4].second));
    }

    void selectionSeedsTheTenantAndOpensTheAttractScreen()
    {
        // Tenant 77 differs from the seeded tenant 1, which takes the path that clears the store
        // and the sign-in data.
        office().setJson("GET", "/demo/session", 200, session(demoTenant(77)));
        QStringList statuses;
        auto controller = controllerWithStatuses(&statuses);
        controller->selectOutlet(QStringLiteral("bakery"));
        // Checked without waiting: the chosen type must be set by the time selectOutlet() returns.
        QCOMPARE(controller->preparingType(), QStringLiteral("bakery"));
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().stack(), QStringList({"/home"}), 10000);

        const auto requests = office().requestsTo("/demo/session");
        QCOMPARE(int(requests.size()), 1);
        QCOMPARE(requests[0].param("outlet_type").value_or(""), std::string("bakery"));
        // The device was seeded with a token, yet the session request must carry neither an API
        // key nor that token.
        QVERIFY(!requests[0].header("x-api-key"));
        QVERIFY(!requests[0].header("Authorization"));

        // Compared as text, so the order of the keys counts as well. The outlet type comes from
        // the selected card, since the session reply holds none.
        const Json record = StoreInfoManager::storeInfo();
        QCOMPARE(QString::fromStdString(record.dump()),
            QStringLiteral("{\"branchId\":21,\"tenantId\":77,\"subdomain\":\"demo-bakery\","
                           "\"outletType\":\"bakery\",\"device\":{\"id\":4,\"type\":\"KIOSK\"}}"));
        QCOMPARE(platform::Preferences::instance().getString(
                     QStringLiteral("demo_selected_outlet_type")),
            std::optional<QString>(QStringLiteral("bakery")));
        QCOMPARE(preferencesLeft(), QStringList());
        QCOMPARE(AppConfig::authToken(), QString());
        QVERIFY(!kiosktest::waitFor(SecureAppStorage::instance().getAuthToken()));
        QVERIFY2(!storeStillHoldsMarker(), "another tenant's data must be cleared");
        // Together with the missing marker this shows the order of work: the old store is emptied
        // first and the new menu is loaded after it.
        QVERIFY(!kiosktest::waitFor(m_database->getProducts()).isEmpty());

        QVERIFY2(statuses.size() >= 4, qPrintable(statuses.join(" | ")));
        // Only the first three texts are compared by position; the product step is looked for
        // anywhere in the list.
        QCOMPARE(statuses.mid(0, 3),
            QStringList({"Connecting to demo server...", "Preparing your environment...",
                "Loading menu items..."}));
        QVERIFY(statuses.contains(QStringLiteral("Fetching products...")));
    }

    void sameTenantKeepsTheStoreAndNoDeviceMeansNoDeviceEntry()
    {
        // Tenant 1 equals the seeded record, so the marker must survive, and device id 0 must
        // leave the device information empty.
        office().setJson("GET", "/demo/session", 200, session(demoTenant(1, 0)));
        auto controller = std::make_unique<DemoSelectorController>();
        controller->selectOutlet(QStringLiteral("grocery_store"));
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().stack(), QStringList({"/home"}), 10000);
        QVERIFY(storeStillHoldsMarker());
        QCOMPARE(StoreInfoManager::deviceId(), 0);
        QVERIFY(StoreInfoManager::deviceInfo().empty());
        QVERIFY(StoreInfoManager::isRetailOutlet());
    }

    void failedSettingsStillLoadTheMenu()
    {
        office().setJson("GET", "/demo/session", 200, session(demoTenant(1)));
        // A failure of the settings request is not fatal: the items are still requested, "/home"
        // is reached and no error is shown.
        office().setJson("GET", "/frontend/setting", 500, {{"message", "down"}});
        auto controller = std::make_unique<DemoSelectorController>();
        controller->selectOutlet(QStringLiteral("restaurant"));
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().stack(), QStringList({"/home"}), 10000);
        QVERIFY(!office().requestsTo("/frontend/item").empty());
        QVERIFY(controller->errorText().isEmpty());
    }

    void aScreenClosedMidwayStillLoadsTheTenantsMenu()
    {
        office().setJson("GET", "/demo/session", 200, session(demoTenant(77)));
        kiosktest::ScriptedReply slowSettings;
        slowSettings.status = 503;
        // The delay keeps the settings request open long enough for the controller to be destroyed
        // in the middle of the preparation.
        slowSettings.delay = 300ms;
        office().setReply("GET", "/frontend/setting", slowSettings);
        auto controller = std::make_unique<DemoSelectorController>();
        controller->selectOutlet(QStringLiteral("bakery"));
        // Waiting for this text makes sure the session was accepted before the controller goes; an
        // earlier reset would test a different case.
        QTRY_COMPARE(controller->statusText(), QStringLiteral("Preparing your environment..."));
        controller.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!kiosktest::waitFor(m_database->getProducts()).isEmpty(), 10000);
        QCOMPARE(StoreInfoManager::tenantId(), 77);
        // Gives a late navigation time to happen, so that the check of the route below means
        // something.
        QTest::qWait(50);
        QCOMPARE(platform::Navigator::instance().currentRoute(),
            QString::fromLatin1(corvanta::DemoSelectorController::kRoute));
    }

    // Supplies the rows for the test of the same name; init() and cleanup() run around each row.
    // The reason is a part of the printed output, not the text on the screen.
    void failuresShowTheFixedTextAndKeepTheDevice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused without message") << 200 << QByteArray(R"({"status": false})")
                                                 << QStringLiteral("Demo session failed (200)");
        QTest::newRow("refused with message")
            << 403 << QByteArray(R"({"status": false, "message": "Demo disabled"})")
            << QStringLiteral("Demo disabled");
        // The body claims success, but the HTTP status decides: 500 is refused although a tenant
        // is given.
        QTest::newRow("server error, status true")
            << 500 << QByteArray(R"({"status": true, "data": {"tenant_id": 3}})")
            << QStringLiteral("Demo session failed (500)");
        QTest::newRow("no tenant")
            << 200 << QByteArray(R"({"status": true, "data": {"tenant_id": 0}})")
            << QStringLiteral("Demo tenant not configured for outlet type \"bakery\".");
        QTest::newRow("null data fields mean no tenant")
            << 200 << QByteArray(R"({"status": true, "data": {"tenant_id": null}})")
            << QStringLiteral("Demo tenant not configured for outlet type \"bakery\".");
        // The string "77" is not converted to a number; the printed reason has to name the field.
        QTest::newRow("tenant of the wrong kind")
            << 200 << QByteArray(R"({"status": true, "data": {"tenant_id": "77"}})")
            << QStringLiteral("tenant_id");
        QTest::newRow("data is no object")
            << 200 << QByteArray(R"({"status": true, "data": [1]})") << QStringLiteral("no data");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>")
                                  << QStringLiteral("not a JSON object");
    }

    void failuresShowTheFixedTextAndKeepTheDevice()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        kiosktest::ScriptedReply reply;
        reply.status = status;
        reply.body = body.toStdString();
        office().setReply("GET", "/demo/session", reply);
        auto controller = std::make_unique<DemoSelectorController>();
        // Starts just before the selection, so the captured text holds the lines of this attempt
        // and not those of the setup.
        StdoutCapture output;
        controller->selectOutlet(QStringLiteral("bakery"));
        QTRY_COMPARE(
            controller->errorText(), QString::fromLatin1(DemoSelectorController::kConnectFailed));
        // Reading the text also restores the output, so the results of the checks below are
        // printed normally.
        const QString printed = output.text();
        QVERIFY2(printed.contains(reason), qPrintable(printed));
        QVERIFY(!controller->preparing());
        QCOMPARE(controller->statusText(), QString());
        // Tenant 1 and "restaurant" are the seeded values: a failed session must leave the store
        // record as it was.
        QCOMPARE(StoreInfoManager::tenantId(), 1);
        QCOMPARE(StoreInfoManager::outletType(), QStringLiteral("restaurant"));
        QVERIFY(!platform::Preferences::instance().contains(
            QStringLiteral("demo_selected_outlet_type")));
        QCOMPARE(preferencesLeft().size(), 4);
        QCOMPARE(AppConfig::authToken(), QStringLiteral("signed-in"));
        QVERIFY(storeStillHoldsMarker());
        QCOMPARE(platform::Navigator::instance().currentRoute(),
            QString::fromLatin1(corvanta::DemoSelectorController::kRoute));
    }

    void silentServerTimesOutAndTheCardsComeBack()
    {
        // Shortens the wait for a reply that never comes to 300 ms, which lets the deadline pass
        // within the polling time below.
        DemoSelectorController::setDurations({.sessionDeadline = 300ms});
        kiosktest::ScriptedReply silent;
        silent.hang = true;
        office().setReply("GET", "/demo/session", silent);
        auto controller = std::make_unique<DemoSelectorController>();
        controller->selectOutlet(QStringLiteral("salon"));
        // A second touch while the first is prepared, on the same card or another, does nothing.
        controller->selectOutlet(QStringLiteral("salon"));
        controller->selectOutlet(QStringLiteral("apparel"));
        QCOMPARE(controller->preparingType(), QStringLiteral("salon"));
        QTRY_COMPARE(
            controller->errorText(), QString::fromLatin1(DemoSelectorController::kConnectFailed));
        // Three selections were made, but only the first may have sent a request.
        QCOMPARE(int(office().requestsTo("/demo/session").size()), 1);
        QVERIFY(!controller->preparing());

        // The presenter can try again.
        DemoSelectorController::setDurations({});
        office().setJson("GET", "/demo/session", 200, session(demoTenant(1)));
        controller->selectOutlet(QStringLiteral("apparel"));
        // A new selection clears the old error at once, before any reply has arrived.
        QCOMPARE(controller->errorText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(
            platform::Navigator::instance().stack(), QStringList({"/home"}), 10000);
    }

    void screenDimsTheOtherCardsWhilePreparing()
    {
        platform::EngineProject project;
        // The bundled logo is loaded from the source tree, so KIOSK_SOURCE_DIR must be set for the
        // logo check to pass.
        project.assetsPath = qEnvironmentVariable("KIOSK_SOURCE_DIR") + QStringLiteral("/assets");
        ScreenFixture screen;
        QQuickItem *root = screen.load(
            QStringLiteral("views/demo/DemoSelectorScreen.qml"), {1280, 900}, project);
        QVERIFY(root);
        QQuickWindow *view = screen.window();

        auto *logo = root->findChild<QQuickItem *>(QStringLiteral("demoLogo"));
        QVERIFY(logo);
        QTRY_COMPARE(logo->property("status").toInt(), 1); // Image.Ready: the bundled logo
        auto *bakery = findItem(root, QStringLiteral("demoOutlet_bakery"));
        auto *salon = findItem(root, QStringLiteral("demoOutlet_salon"));
        QVERIFY(bakery && salon);
        QVERIFY(bakery->width() <= 280);
        // Tests a width to height ratio of about 1.1 without exact floating point: 275 by 250
        // gives 1.1, times 10 is 11.
        QCOMPARE(qRound(bakery->width() / bakery->height() * 10), 11);

        kiosktest::ScriptedReply slowRefusal;
        slowRefusal.body = R"({"status": false})";
        // Holds the refusal back for 400 ms so that the dimmed cards can be seen and the second
        // click falls into the preparation.
        slowRefusal.delay = 400ms;
        office().setReply("GET", "/demo/session", slowRefusal);
        // The click needs window coordinates, so the middle of the card is mapped from the card to
        // the scene.
        QTest::mouseClick(view, Qt::LeftButton, {},
            bakery->mapToScene(QPointF(bakery->width() / 2, bakery->height() / 2)).toPoint());
        auto *progress = findItem(bakery, QStringLiteral("outletProgress"));
        QTRY_VERIFY(progress->isVisible());
        QTRY_COMPARE(salon->opacity(), 0.4);
        QCOMPARE(bakery->opacity(), 1.0);
        // The border is a grouped QML property, reached as an object of its own before its width
        // can be read.
        QCOMPARE(bakery->property("border").value<QObject *>()->property("width").toReal(), 1.5);
        auto *statusRow = root->findChild<QQuickItem *>(QStringLiteral("demoStatusRow"));
        QVERIFY(statusRow->isVisible());

        // A touch on another card while preparing sends nothing.
        QTest::mouseClick(view, Qt::LeftButton, {},
            salon->mapToScene(QPointF(salon->width() / 2, salon->height() / 2)).toPoint());

        auto *errorBox = root->findChild<QQuickItem *>(QStringLiteral("demoErrorBox"));
        // The refusal ends the preparation: the error box appears, the other card returns to full
        // opacity, and progress and status row disappear.
        QTRY_VERIFY(errorBox->isVisible());
        QTRY_COMPARE(salon->opacity(), 1.0);
        QVERIFY(!progress->isVisible());
        QVERIFY(!statusRow->isVisible());
        // One request in total proves that the click on the salon card was ignored.
        QCOMPARE(int(office().requestsTo("/demo/session").size()), 1);
        // Optional: the variable holds the path of the image, which shows the screen in its error
        // state.
        if (qEnvironmentVariableIsSet("KIOSK_SCREENSHOT"))
            view->grabWindow().save(qEnvironmentVariable("KIOSK_SCREENSHOT"));
    }
};

// Generates main() with an application object and runs the slots. The include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDemoSelector)
#include "tst_demo_selector.moc"
