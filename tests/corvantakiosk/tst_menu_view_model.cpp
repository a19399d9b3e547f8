#include "core_package/services/database_service.h"
#include "corvantakiosk/common/error_guard.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/services/api_service.h"
#include "corvantakiosk/services/backend_fetch_hooks.h"
#include "corvantakiosk/services/sync_service.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/category_display_controller.h"
#include "corvantakiosk/view_models/menu_catalogue.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/user_activity_tracker.h"
#include "menu_services_fixture.h"
#include "platform/clock/clock.h"
#include "platform/navigation/notices.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"
#include "test_folders.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using corvanta::CatalogueHolder;
using corvanta::CategoryDisplayController;
using corvanta::MenuLocator;
using corvanta::MenuSwitchGate;
using corvanta::MenuViewModel;
using corvanta::UserActivityTracker;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

QDateTime at(const QString &time)
{
    return QDateTime(QDate(2026, 3, 2), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

QStringList ids(const QList<Product> &products)
{
    QStringList list;
    for (const Product &product : products)
        list << product.id;
    return list;
}

QStringList modelIds(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data(Qt::UserRole + 1).toString();
    return list;
}

Json window(int id, const char *name, std::optional<std::string> start,
    std::optional<std::string> end, std::vector<int> items)
{
    Json w {{"id", id}, {"name", name}, {"start_time", nullptr}, {"end_time", nullptr},
        {"item_ids", items}};
    if (start)
        w["start_time"] = *start;
    if (end)
        w["end_time"] = *end;
    return w;
}

// What must survive the trip through the local store for the kiosk to sell a product offline
// as it sells it online.
QString sellingForm(const Product &product)
{
    QStringList types;
    for (int type : product.orderTypes)
        types << QString::number(type);
    return QStringList(
        {product.id, product.name, QString::number(product.price(), 'f', 2),
            QString::number(product.getEffectivePrice(10), 'f', 2),
            QString::number(product.getEffectivePrice(20), 'f', 2), types.join(','),
            product.unitTypeName, product.unit.value_or("-"),
            product.weightConfig ? QString::fromStdString(product.weightConfig->dump())
                                 : QStringLiteral("-"),
            QString::fromStdString(product.variations.get().dump()),
            QString::fromStdString(product.modifierGroups.get().dump()),
            QString::fromStdString(product.addons.get().dump()),
            product.itemSubCategoryId.value_or("-"), product.itemType,
            QString::number(product.spiceLevel)})
        .join(QStringLiteral(" | "));
}

} // namespace

class TestMenuViewModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<menufixture::OutletCase> m_case;
    std::unique_ptr<platform::ManualClock> m_clock;
    DatabaseService *m_database = nullptr;

    static platform::ServiceRegistry &registry() { return platform::ServiceRegistry::instance(); }

    MenuViewModel *menu()
    {
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        return registry().tryFind<MenuViewModel>();
    }

    // Waits until the loads, the window and the first filtering are done.
    static bool settled(MenuViewModel *menu)
    {
        return QTest::qWaitFor(
            [menu] {
                return menu->windowResolved() && !menu->isLoading() && !menu->isLoadingCategories()
                    && !menu->products().isEmpty() && !menu->categories().isEmpty();
            },
            15000);
    }

    void setOnline(bool online)
    {
        auto *connectivity = registry().find<corvanta::NetworkConnectivityService>();
        QTest::qWait(20); // the start-up check (no link monitor here) has ended
        kiosktest::waitFor(connectivity->_updateConnectionStatus(
            {online ? QStringLiteral("ethernet") : QStringLiteral("none")}));
        QCOMPARE(connectivity->isConnected(), online);
    }

    void serveWindows(const Json &windows)
    {
        m_case->office().setJson(
            "GET", "/admin/outlet-menu/eligible", 200, Json {{"success", true}, {"data", windows}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        menufixture::prepareProcess(m_dir);
    }

    void init()
    {
        m_clock = std::make_unique<platform::ManualClock>(at(QStringLiteral("12:00:00")));
        platform::Clock::install(m_clock.get());
        m_case = std::make_unique<menufixture::OutletCase>(m_dir);
        QVERIFY(m_case->begin());
        platform::Preferences::instance().clear();
        QVERIFY(menufixture::saveRestaurantRecord());
        m_database = m_case->registerServices();
        // Online: the reachability service reports a link and reaches the loopback endpoint.
        setOnline(true);
        menufixture::prepareMenu();
    }

    void cleanup()
    {
        m_database = nullptr;
        m_case.reset();
        platform::Clock::install(nullptr);
    }

    // The menu read back from the local store is the menu the server sent: same products at
    // the same prices, weighed items (with their weight data) and order types included.
    void offlineMenuIsTheOnlineMenu()
    {
        MenuViewModel *online = menu();
        QVERIFY(settled(online));
        QVERIFY(online->errorMessage().isEmpty());
        QCOMPARE(online->categories().first().name, QStringLiteral("All Items"));
        QCOMPARE(online->selectedCategoryId(), QStringLiteral("0"));
        // The initial sync fills the store through the hooks; the store keeps the products
        // that can be sold.
        QList<Product> available;
        for (const Product &product : online->products()) {
            if (product.isAvailable)
                available.append(product);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            kiosktest::waitFor(m_database->getProducts()).size() == available.size(), 15000);
        QMap<QString, QString> sold;
        for (const Product &product : available)
            sold.insert(product.id, sellingForm(product));
        QStringList shown;
        for (const Product &product : online->filteredProducts()) {
            if (product.isAvailable)
                shown << product.id;
        }
        QVERIFY(shown.size() > 5);

        // A restart offline, with a server that fails every menu call besides: the store and
        // the cached windows carry the menu.
        registry().remove<MenuViewModel>(true);
        setOnline(false);
        MenuViewModel::resetProcessStateForTests();
        for (const char *path : {"/frontend/item", "/table/item-category"})
            m_case->office().setJson("GET", path, 500, Json {{"success", false}});
        MenuViewModel *offline = menu();
        QVERIFY(offline != nullptr);
        QVERIFY(settled(offline));
        QCOMPARE(offline->errorMessage(), QString());
        QCOMPARE(offline->categories().first().id, QStringLiteral("0"));
        QCOMPARE(ids(offline->filteredProducts()), shown);
        for (const Product &product : offline->products())
            QCOMPARE(sellingForm(product), sold.value(product.id));
        QCOMPARE(offline->products().size(), available.size());
    }

    // A visit within 300 s of the last load takes the catalogue in memory: no menu request,
    // no read of the whole store and no second sync; the home page's read of the stored menu
    // waits until that catalogue is stale. Once the menu is older it is asked for again, as
    // before.
    void freshVisitsReuseTheCatalogue()
    {
        auto *sync = registry().find<corvanta::SyncService>();
        const auto asked = [this](const char *path) {
            return m_case->office().requestsTo(path).size();
        };
        const std::chrono::seconds freshFor(MenuViewModel::kFreshSeconds);
        MenuViewModel *first = menu();
        QVERIFY(settled(first));
        QTRY_VERIFY_WITH_TIMEOUT(sync->lastMenuStored() && !sync->isSyncing(), 15000);
        // The first view model goes with the first visit below.
        const QStringList firstIds = ids(first->products());
        const auto syncs = sync->lastMenuStored();
        const auto fetched = CatalogueHolder::fetchedWithin(MenuViewModel::kFreshSeconds);
        QVERIFY(fetched && !fetched->products.isEmpty());
        // Back on the home page: the fetched catalogue is fresh, so the store is not read.
        const auto storedBefore = CatalogueHolder::storedIfCurrent(*m_database);
        CatalogueHolder::preloadStored(std::chrono::milliseconds(0), freshFor);
        const auto productCalls = asked("/frontend/item");
        const auto categoryCalls = asked("/table/item-category");
        QVERIFY(productCalls > 0);

        for (int visit = 0; visit < 3; ++visit) {
            registry().remove<MenuViewModel>(true);
            MenuViewModel *again = menu();
            QVERIFY(settled(again));
            // The very catalogue fetched before: nothing was read or copied for the visit.
            QCOMPARE(again->catalogue(), fetched);
            const Product *shown = again->productModel()->productAt(0);
            QVERIFY(shown >= again->products().constData()
                && shown < again->products().constData() + again->products().size());
        }
        // Whatever the visits and the home page queued runs now; none of it may ask for the
        // menu or read the stored one.
        QCoreApplication::processEvents();
        QCOMPARE(asked("/frontend/item"), productCalls);
        QCOMPARE(asked("/table/item-category"), categoryCalls);
        QVERIFY(sync->lastMenuStored() == syncs);
        QCOMPARE(CatalogueHolder::storedIfCurrent(*m_database), storedBefore);

        // 301 s later the fetched catalogue is stale: the home page reads the stored menu and
        // lets the stale one go, and the next visit shows the stored one while it asks the
        // back-office and syncs again.
        m_clock->setNow(m_clock->now().addSecs(301));
        CatalogueHolder::preloadStored(std::chrono::milliseconds(0), freshFor);
        QTRY_VERIFY(CatalogueHolder::storedIfCurrent(*m_database) != nullptr);
        const auto stored = CatalogueHolder::storedIfCurrent(*m_database);
        // The store keeps what can be sold of the list: every stored product was fetched.
        QVERIFY(!stored->products.isEmpty());
        for (const QString &id : ids(stored->products))
            QVERIFY2(ids(fetched->products).contains(id), qPrintable(id));
        QTRY_COMPARE(CatalogueHolder::fetchedWithin(1'000'000), nullptr);
        registry().remove<MenuViewModel>(true);
        MenuViewModel *stale = menu();
        QVERIFY(settled(stale));
        QTRY_VERIFY(asked("/frontend/item") > productCalls);
        QTRY_VERIFY(asked("/table/item-category") > categoryCalls);
        QTRY_VERIFY_WITH_TIMEOUT(sync->lastMenuStored() != syncs && !sync->isSyncing(), 15000);
        QVERIFY(stale->catalogue() != stored);
        QVERIFY(stale->catalogue() != fetched);
        QCOMPARE(ids(stale->products()), firstIds);
    }

    // The start-up's prefetch (the menu synced through the fetch hooks, the offers' product
    // list) has just fetched the menu: visits within 300 s ask the back-office for neither the
    // categories nor the products, and show the categories the server sent.
    void visitsAfterThePrefetchAskForNoMenu()
    {
        auto *sync = registry().find<corvanta::SyncService>();
        corvanta::BackendFetchHooks::installMenuFetchHooks(
            *sync, std::make_shared<corvanta::ApiService>());
        QVERIFY(kiosktest::waitFor(sync->syncAll()));
        registry().put(std::make_unique<corvanta::CartController>(nullptr), true);
        auto *offers = registry().put(std::make_unique<corvanta::OffersController>(), false);
        QTRY_VERIFY(offers->productsLoaded());
        const auto fetched = corvanta::BackendFetchHooks::categoriesFetchedWithin(300);
        QVERIFY(fetched && !fetched->isEmpty());
        QStringList sent {QStringLiteral("0")};
        for (const Category &category : *fetched)
            sent << category.id;
        const auto asked = [this](const char *path) {
            return m_case->office().requestsTo(path).size();
        };
        const auto productCalls = asked("/frontend/item");
        const auto categoryCalls = asked("/table/item-category");

        m_clock->setNow(m_clock->now().addSecs(200));
        for (int visit = 0; visit < 2; ++visit) {
            registry().remove<MenuViewModel>(true);
            MenuViewModel *model = menu();
            QVERIFY(settled(model));
            QStringList shown;
            for (const Category &category : model->categories())
                shown << category.id;
            shown.sort();
            QStringList expected = sent;
            expected.sort();
            QCOMPARE(shown, expected);
            QCOMPARE(model->selectedCategoryId(), QStringLiteral("0"));
            QVERIFY(!model->products().isEmpty());
            QCoreApplication::processEvents();
        }
        QCOMPARE(asked("/frontend/item"), productCalls);
        QCOMPARE(asked("/table/item-category"), categoryCalls);
    }

    // The offers controller takes its free items from the list the menu loaded: one list in
    // memory, not a copy and not a second download.
    void offersShareTheMenuCatalogue()
    {
        registry().put(std::make_unique<corvanta::CartController>(nullptr), true);
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        auto *sync = registry().find<corvanta::SyncService>();
        QTRY_VERIFY_WITH_TIMEOUT(sync->lastMenuStored() && !sync->isSyncing(), 15000);
        const auto productCalls = m_case->office().requestsTo("/frontend/item").size();
        auto *offers = registry().put(std::make_unique<corvanta::OffersController>(), false);
        QTRY_VERIFY(offers->productsLoaded());
        QVERIFY(!offers->allProducts().isEmpty());
        QCOMPARE(offers->allProducts().constData(), model->products().constData());
        QCOMPARE(m_case->office().requestsTo("/frontend/item").size(), productCalls);
    }

    // Every load that replaces the products is filtered: the grid never offers an inactive
    // product, a placeholder, one outside the window in force, or a weighed one it cannot sell.
    void everyLoadIsFiltered()
    {
        serveWindows(Json::array({window(1, "Lunch", "11:00:00", "16:00:00", {101, 201, 601})}));
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QCOMPARE(model->currentWindow()->name, QStringLiteral("Lunch"));
        // 601 is weighed without fixed variants: never listed.
        // In the catalogue's order (by name).
        QCOMPARE(ids(model->filteredProducts()), QStringList({"201", "101"}));
        QCOMPARE(modelIds(*model->productModel()), QStringList({"201", "101"}));
    }

    void windowsOverTheDay_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before breakfast") << "06:59:59"
                                          << "All Day";
        QTest::newRow("breakfast opens") << "07:00:00"
                                         << "Breakfast";
        QTest::newRow("last breakfast second") << "10:59:59"
                                               << "Breakfast";
        QTest::newRow("breakfast closes") << "11:00:00"
                                          << "All Day";
        QTest::newRow("late") << "23:30:00"
                              << "All Day";
    }

    // The sample outlet's own windows (as its back-office sends them).
    void windowsOverTheDay()
    {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        m_clock->setNow(at(time));
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QVERIFY(model->currentWindow());
        QCOMPARE(model->currentWindow()->name, expected);
    }

    void windowRules_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("A") << "10:59:59"
                           << "A";
        QTest::newRow("B") << "11:00:00"
                           << "B";
        QTest::newRow("all day after B") << "16:00:00"
                                         << "C";
        QTest::newRow("late window before midnight") << "23:30:00"
                                                     << "Late";
        QTest::newRow("late window after midnight") << "01:30:00"
                                                    << "Late";
        QTest::newRow("late window closed") << "02:00:00"
                                            << "C";
    }

    // Timed windows in list order, a window running past midnight, a window with one time
    // (never), then the first all-day window.
    void windowRules()
    {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        serveWindows(Json::array({window(9, "Half", "00:00:00", std::nullopt, {101}),
            window(1, "A", "08:00:00", "11:00:00", {101}),
            window(2, "B", "11:00:00", "16:00:00", {102}),
            window(3, "Overlapping", "09:00:00", "12:00:00", {103}),
            window(4, "Late", "22:00:00", "02:00:00", {104}),
            window(5, "C", std::nullopt, std::nullopt, {105})}));
        m_clock->setNow(at(time));
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QCOMPARE(model->currentWindow()->name, expected);
    }

    // The clock passes from breakfast into the all-day window while a customer taps: the grid
    // changes only once the kiosk has been idle, and by row insertions, not a reset.
    void gateHoldsTheWindowSwitch()
    {
        m_clock->setNow(at(QStringLiteral("10:59:00")));
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QCOMPARE(model->currentWindow()->name, QStringLiteral("Breakfast"));
        const QStringList breakfast = ids(model->filteredProducts());
        QAbstractItemModelTester tester(model->productModel());
        QSignalSpy resets(model->productModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model->productModel(), &QAbstractItemModel::rowsInserted);

        m_clock->setNow(at(QStringLiteral("11:00:01")));
        UserActivityTracker::instance().noteActivity();
        kiosktest::waitFor(model->_applyPendingMenuChanges());
        QCOMPARE(model->currentWindow()->name, QStringLiteral("Breakfast"));
        QVERIFY(model->pendingSince());

        m_clock->setNow(at(QStringLiteral("11:00:03")));
        UserActivityTracker::instance().noteActivity();
        kiosktest::waitFor(model->_applyPendingMenuChanges());
        QCOMPARE(ids(model->filteredProducts()), breakfast);

        // Idle for 3 s with an empty cart: the switch happens.
        m_clock->setNow(at(QStringLiteral("11:00:06")));
        kiosktest::waitFor(model->_applyPendingMenuChanges());
        QCOMPARE(model->currentWindow()->name, QStringLiteral("All Day"));
        QVERIFY(!model->pendingSince());
        QVERIFY(model->filteredProducts().size() > breakfast.size());
        QCOMPARE(modelIds(*model->productModel()), ids(model->filteredProducts()));
        QCOMPARE(resets.size(), 0);
        QVERIFY(!inserts.isEmpty());
    }

    void gateRules_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("cartEmpty");
        QTest::addColumn<int>("waited");
        QTest::addColumn<int>("idle");
        QTest::addColumn<bool>("applies");
        QTest::newRow("busy") << false << false << 5 << 2 << false;
        QTest::newRow("idle 10 s") << false << false << 12 << 10 << true;
        QTest::newRow("empty cart, idle 3 s") << false << true << 5 << 3 << true;
        QTest::newRow("cart, idle 3 s") << false << false << 5 << 3 << false;
        QTest::newRow("held 300 s") << false << false << 300 << 0 << true;
        QTest::newRow("dialog open") << true << true << 299 << 60 << false;
        QTest::newRow("dialog open 600 s") << true << true << 600 << 60 << false;
        QTest::newRow("dialog open 900 s") << true << false << 900 << 0 << true;
    }

    void gateRules()
    {
        QFETCH(bool, overlay);
        QFETCH(bool, cartEmpty);
        QFETCH(int, waited);
        QFETCH(int, idle);
        QFETCH(bool, applies);
        UserActivityTracker::instance().start();
        const QDateTime start = m_clock->now();
        m_clock->setNow(start.addSecs(waited - idle));
        UserActivityTracker::instance().noteActivity();
        m_clock->setNow(start.addSecs(waited));
        auto &notices = platform::Notices::instance();
        if (overlay) {
            corvanta::runInBackground([]() -> QCoro::Task<> {
                co_await platform::Notices::instance().showDialog(
                    QUrl(QStringLiteral("qrc:/none.qml")));
            }());
        }
        QCOMPARE(notices.openDialogs(), overlay ? 1 : 0);
        const bool decided = MenuSwitchGate::canApplyNow(cartEmpty, start);
        if (overlay) {
            notices.closeTop();
            QTest::qWait(20); // the dialog's task ends here, not in the next case
        }
        QCOMPARE(decided, applies);
    }

    // A pointer press, a wheel turn and a key count as activity; a hovering mouse does not.
    void trackerCountsInput()
    {
        auto &tracker = UserActivityTracker::instance();
        tracker.start();
        m_clock->setNow(m_clock->now().addSecs(30));
        QMouseEvent hover(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        tracker.observe(&hover);
        QCOMPARE(tracker.idleFor(), std::chrono::milliseconds(30s));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        tracker.observe(&key);
        QCOMPARE(tracker.idleFor(), 0ms);
        m_clock->setNow(m_clock->now().addSecs(5));
        QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        tracker.observe(&wheel);
        QCOMPARE(tracker.idleFor(), 0ms);
    }

    // A changed server menu found by the background refresh waits while the customer is
    // busy and then replaces the menu; the selection of a category that is gone falls back.
    void backgroundRefreshDefersTheChange()
    {
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        model->selectCategory(QStringLiteral("3"));
        QVERIFY(!model->filteredProducts().isEmpty());

        QFile file(outletFixtureFolder() + QStringLiteral("/products.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        Json products = Json::parse(file.readAll().toStdString());
        products[0]["flat_price"] = "999.00";
        m_case->office().setJson("GET", "/frontend/item", 200,
            Json {{"success", true}, {"data", products},
                {"meta",
                    {{"current_page", 1}, {"last_page", 1}, {"per_page", 100},
                        {"total", products.size()}}}});
        QFile categoriesFile(outletFixtureFolder() + QStringLiteral("/categories.json"));
        QVERIFY(categoriesFile.open(QIODevice::ReadOnly));
        Json categories = Json::parse(categoriesFile.readAll().toStdString());
        Json kept = Json::array();
        for (const Json &category : categories) {
            if (category["id"] != 3)
                kept.push_back(category);
        }
        m_case->office().setJson(
            "GET", "/table/item-category", 200, Json {{"success", true}, {"data", kept}});

        // Past the spacing of any refresh the start may have run.
        m_clock->setNow(m_clock->now().addSecs(121));
        UserActivityTracker::instance().noteActivity();
        kiosktest::waitFor(model->_backgroundRefreshMenu());
        QVERIFY(model->hasPendingMenu());
        QCOMPARE(model->selectedCategoryId(), QStringLiteral("3"));
        const QString firstId = QString::number(products[0]["id"].get<int>());
        QVERIFY(model->productById(firstId)->flatPrice != QStringLiteral("999.00"));

        // A second refresh within 120 s asks nothing.
        const auto asked = m_case->office().requestsTo("/frontend/item").size();
        kiosktest::waitFor(model->_backgroundRefreshMenu());
        QCOMPARE(m_case->office().requestsTo("/frontend/item").size(), asked);

        m_clock->setNow(m_clock->now().addSecs(11));
        kiosktest::waitFor(model->_applyPendingMenuChanges());
        QVERIFY(!model->hasPendingMenu());
        QCOMPARE(model->productById(firstId)->flatPrice, QStringLiteral("999.00"));
        QCOMPARE(model->selectedCategoryId(), QStringLiteral("0"));
    }

    // Back in the foreground the menu is refreshed in the background; going to the background
    // does nothing.
    void resumingRefreshesTheMenu()
    {
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        const auto asked = m_case->office().requestsTo("/admin/outlet-menu/eligible").size();
        model->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QTest::qWait(100);
        QCOMPARE(m_case->office().requestsTo("/admin/outlet-menu/eligible").size(), asked);
        model->didChangeAppLifecycleState(Qt::ApplicationActive);
        QTRY_VERIFY(m_case->office().requestsTo("/admin/outlet-menu/eligible").size() > asked);
    }

    // Search and filters narrow the selected category; a search letter or a filter updates
    // the grid by row removals and insertions, never a reset.
    void searchAndFilters()
    {
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QAbstractItemModelTester tester(model->productModel());
        QSignalSpy resets(model->productModel(), &QAbstractItemModel::modelReset);

        model->setSearchQuery(QStringLiteral("pa"));
        const QStringList broad = ids(model->searchResults());
        QVERIFY(!broad.isEmpty());
        model->setSearchQuery(QStringLiteral("pan"));
        const QList<Product> hits = model->searchResults();
        QVERIFY(!hits.isEmpty());
        for (const Product &product : hits)
            QVERIFY((product.name + product.description).toLower().contains("pan"));
        QCOMPARE(modelIds(*model->productModel()), ids(hits));
        model->setSearchQuery(QString());
        QVERIFY(model->searchResults().isEmpty());
        QCOMPARE(modelIds(*model->productModel()), ids(model->filteredProducts()));

        model->toggleVegFilter(true);
        for (const Product &product : model->filteredProducts())
            QCOMPARE(product.itemType, QStringLiteral("5"));
        model->toggleNonVegFilter(true);
        QVERIFY(!model->vegOnly());
        QVERIFY(!model->filteredProducts().isEmpty());
        for (const Product &product : model->filteredProducts())
            QCOMPARE(product.itemType, QStringLiteral("10"));
        model->toggleNonVegFilter(false);
        QCOMPARE(modelIds(*model->productModel()), ids(model->filteredProducts()));
        QCOMPARE(resets.size(), 0);

        // Category and sub-category: selecting clears the sub-category, a second tap clears it.
        model->selectCategory(QStringLiteral("1"));
        const QList<SubCategoryInfo> offered = model->visibleSubCategories();
        QVERIFY(!offered.isEmpty());
        QCOMPARE(model->subCategoryModel()->rowCount(), offered.size());
        model->selectSubCategory(offered.first().id);
        for (const Product &product : model->filteredProducts())
            QCOMPARE(product.itemSubCategoryId.value_or(""), offered.first().id);
        model->selectSubCategory(offered.first().id);
        QCOMPARE(model->selectedSubCategoryId(), QString());
        model->selectSubCategory(offered.first().id);
        model->selectCategory(QStringLiteral("2"));
        QCOMPARE(model->selectedSubCategoryId(), QString());
        for (const Product &product : model->filteredProducts())
            QCOMPARE(product.categoryId.value_or(""), QStringLiteral("2"));
    }

    // Special groups come and go with their schedule at the 60 s evaluation, ahead of the
    // categories; an unchanged evaluation touches nothing.
    void specialGroupsFollowTheirSchedule()
    {
        QFile file(outletFixtureFolder() + QStringLiteral("/special_groups.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        Json reply = Json::parse(file.readAll().toStdString());
        reply["utc_offset_minutes"] = 0;
        Json group = reply["data"][0];
        group["id"] = "lunch";
        group["name"] = "  Lunch Deals ";
        group["schedule"] = Json {{"is_active", true}, {"start_time", "12:00:00"},
            {"end_time", "14:00:00"}, {"days_of_week", Json::array()}};
        reply["data"] = Json::array({group});
        m_case->office().setJson("GET", "/pos/special-groups", 200, reply);
        m_clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(11, 59, 0), Qt::UTC).toLocalTime());
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        QTRY_VERIFY_WITH_TIMEOUT(
            kiosktest::waitFor(m_database->getSpecialGroupsSnapshot(1)), 10000);
        kiosktest::waitFor(model->refreshSpecialGroups(false));
        QVERIFY(model->specialGroupCategories().isEmpty());

        m_clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 30), Qt::UTC).toLocalTime());
        kiosktest::waitFor(model->refreshSpecialGroups(false));
        QCOMPARE(model->specialGroupCategories().size(), 1);
        QCOMPARE(model->specialGroupCategories().first().id, QStringLiteral("sg:lunch"));
        QCOMPARE(model->specialGroupCategories().first().name, QStringLiteral("Lunch Deals"));
        QCOMPARE(model->displayCategories().first().id, QStringLiteral("sg:lunch"));
        QCOMPARE(model->categoryModel()->index(0, 0).data(Qt::UserRole + 1).toString(),
            QStringLiteral("sg:lunch"));
        model->selectCategory(QStringLiteral("sg:lunch"));
        QVERIFY(!model->filteredProducts().isEmpty());

        QSignalSpy changes(model, &MenuViewModel::specialGroupCategoriesChanged);
        kiosktest::waitFor(model->refreshSpecialGroups(false));
        QCOMPARE(changes.size(), 0);

        m_clock->setNow(QDateTime(QDate(2026, 3, 2), QTime(14, 0, 30), Qt::UTC).toLocalTime());
        kiosktest::waitFor(model->refreshSpecialGroups(false));
        QVERIFY(model->specialGroupCategories().isEmpty());
        QCOMPARE(model->selectedCategoryId(), QStringLiteral("0"));
    }

    // The kiosk's own order: "All Items" first, the named ones in order, the rest as sent.
    void categoryOrder()
    {
        MenuViewModel *model = menu();
        QVERIFY(settled(model));
        const QStringList sent = [&] {
            QStringList list;
            for (const Category &category : model->categories())
                list << category.id;
            return list;
        }();
        CategoryDisplayController *display = CategoryDisplayController::ensure();
        display->saveOrder({QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("2")});
        QCOMPARE(platform::Preferences::instance().getStringList(
                     QString::fromLatin1(CategoryDisplayController::kOrderKey)),
            std::optional<QStringList>(QStringList({"4", "2"})));
        QStringList shown;
        for (const Category &category : model->categories())
            shown << category.id;
        QStringList expected {"0", "4", "2"};
        for (const QString &id : sent) {
            if (!expected.contains(id))
                expected << id;
        }
        QCOMPARE(shown, expected);
        display->resetOrder();
        shown.clear();
        for (const Category &category : model->categories())
            shown << category.id;
        QCOMPARE(shown, sent);

        QVERIFY(!display->isHorizontal());
        display->setLayout(QStringLiteral("HORIZONTAL"));
        QVERIFY(!display->isHorizontal());
        display->setLayout(QStringLiteral("horizontal"));
        QVERIFY(display->isHorizontal());
    }

    // A closed view model changes nothing any more; after a removal the locator hands the
    // pages the new one.
    void replacedThroughTheLocator()
    {
        MenuViewModel::setDefaultDurations({.pendingCheck = 5ms,
            .backgroundRefresh = 5ms,
            .specialGroupsSync = 5ms,
            .specialGroupsTick = 5ms});
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        MenuLocator &locator = MenuLocator::instance();
        QSignalSpy changed(&locator, &MenuLocator::menuChanged);
        QPointer<MenuViewModel> first = locator.menu();
        QVERIFY(first);
        QVERIFY(settled(first));
        first->onClose();
        QVERIFY(first->isClosed());
        const QString selected = first->selectedCategoryId();
        QTest::qWait(50);
        QCOMPARE(first->selectedCategoryId(), selected);
        registry().remove<MenuViewModel>(true);
        QVERIFY(!first);
        QTRY_VERIFY(!changed.isEmpty());
        MenuViewModel *second = locator.menu();
        QVERIFY(second);
        // Within 300 s of the last load the new one shows the store's menu without asking.
        QVERIFY(settled(second));
    }

    // A page binds to MenuLocator.menu and follows a replacement.
    void pagesFollowTheLocator()
    {
        registry().lazyPut<MenuViewModel>(
            [] { return std::make_unique<MenuViewModel>(nullptr); }, true);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Corvanta
            QtObject {
                property QtObject menu: MenuLocator.menu
                property int rows: MenuLocator.menu ? MenuLocator.menu.productModel.count : -1
                property string selected: MenuLocator.menu ? MenuLocator.menu.selectedCategoryId : ""
            })",
            QUrl());
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        auto *first = qobject_cast<MenuViewModel *>(page->property("menu").value<QObject *>());
        QVERIFY(first);
        QVERIFY(settled(first));
        QTRY_COMPARE(page->property("rows").toInt(), first->productModel()->rowCount());
        QVERIFY(first->productModel()->rowCount() > 0);
        first->selectCategory(QStringLiteral("2"));
        QCOMPARE(page->property("selected").toString(), QStringLiteral("2"));

        registry().remove<MenuViewModel>(true);
        QTRY_VERIFY(page->property("menu").value<QObject *>() != nullptr);
        auto *second = qobject_cast<MenuViewModel *>(page->property("menu").value<QObject *>());
        QVERIFY(second);
        QVERIFY(settled(second));
        QTRY_COMPARE(page->property("selected").toString(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestMenuViewModel)
#include "tst_menu_view_model.moc"
