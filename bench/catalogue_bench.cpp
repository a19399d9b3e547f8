// The menu view model at the size of a large outlet, on generated menus: what the customer
// waits for between a tap and the updated grid model.
//
// - one more search letter over 20,000 products (aim under 8 ms, half a frame);
// - one filter toggle over 20,000 products (aim under 8 ms);
// - a menu-window switch with 5,000 products (aim under 30 ms);
// - the offline load: 20,000 products from the local store on disk to the grid's model (aim
//   under 80 ms, the store's own read included);
// - a later visit: the same with the stored menu already in memory.

#include "bench_main.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/services/network_connectivity_service.h"
#include "corvantakiosk/view_models/menu_catalogue.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/view_models/user_activity_tracker.h"
#include "generated_menu.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preferences.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using corvanta::MenuViewModel;

namespace {

QList<Product> generatedProducts(int count)
{
    std::mt19937 random(20260301);
    QList<Product> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i)
        products.append(Product::fromJson(generatedmenu::menuItem(random, i)));
    return products;
}

// A menu view model over a local store in a temporary folder holding `count` generated
// products, offline, with two menu windows (the first half of the items from 06:00 to 12:00,
// the second half from 12:00 to 23:00).
struct Kiosk
{
    QTemporaryDir dir;
    platform::ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    std::unique_ptr<MenuViewModel> menu;
    DatabaseService *database = nullptr;

    explicit Kiosk(int count)
    {
        platform::Clock::install(&clock);
        auto &registry = platform::ServiceRegistry::instance();
        registry.reset();
        DatabaseService::resetForTests();
        MenuViewModel::resetProcessStateForTests();
        auto *connectivity
            = registry.put(std::make_unique<corvanta::NetworkConnectivityService>(), true);
        kiosktest::waitFor(connectivity->_updateConnectionStatus({QStringLiteral("none")}));
        database = registry.put(std::make_unique<DatabaseService>(
                                    DatabaseService::KeyStorage {}, dir.filePath("store")),
            true);
        kiosktest::waitFor(database->initialize());

        const QList<Product> products = generatedProducts(count);
        QList<core::Product> rows;
        rows.reserve(products.size());
        for (const Product &product : products)
            rows.append(CatalogueRowConversion::toStoredProduct(product, {}));
        kiosktest::waitFor(database->saveProducts(rows));

        core::json::Json first = core::json::Json::array();
        core::json::Json second = core::json::Json::array();
        for (int i = 0; i < count; ++i)
            (i < count / 2 ? first : second).push_back(100000 + i);
        const core::json::Json windows
            = core::json::Json::array({{{"id", 1}, {"name", "Morning"}, {"start_time", "06:00:00"},
                                           {"end_time", "12:00:00"}, {"item_ids", first}},
                {{"id", 2}, {"name", "Evening"}, {"start_time", "12:00:00"},
                    {"end_time", "23:00:00"}, {"item_ids", second}}});
        platform::Preferences::instance().setString(
            QString::fromLatin1(MenuViewModel::kMenusCacheKey),
            QString::fromStdString(windows.dump()));

        menu = std::make_unique<MenuViewModel>(nullptr);
        kiosktest::waitFor(menu->fetchProducts());
        kiosktest::waitFor(menu->fetchEligibleOutletMenus());
    }

    ~Kiosk()
    {
        menu.reset();
        platform::ServiceRegistry::instance().reset();
        DatabaseService::resetForTests();
        platform::Clock::install(nullptr);
    }
};

void reportMedian(benchmark::State &state)
{
    state.counters["products"] = double(state.range(0));
}

void BM_SearchLetter(benchmark::State &state)
{
    Kiosk kiosk(int(state.range(0)));
    MenuViewModel &menu = *kiosk.menu;
    menu.selectCategory(QStringLiteral("0"));
    menu.filterProductsByCategory();
    state.counters["shown"] = double(menu.productModel()->rowCount());
    for (auto _ : state) {
        state.PauseTiming();
        menu.setSearchQuery(QStringLiteral("a"));
        menu.searchProducts();
        state.ResumeTiming();
        // The search text's watcher (installed at the start, not run here) searches at once.
        menu.setSearchQuery(QStringLiteral("ar"));
        menu.searchProducts();
        benchmark::DoNotOptimize(menu.productModel()->rowCount());
    }
    reportMedian(state);
}

void BM_FilterToggle(benchmark::State &state)
{
    Kiosk kiosk(int(state.range(0)));
    MenuViewModel &menu = *kiosk.menu;
    menu.selectCategory(QStringLiteral("0"));
    bool on = false;
    for (auto _ : state) {
        on = !on;
        menu.toggleVegFilter(on);
        benchmark::DoNotOptimize(menu.productModel()->rowCount());
    }
    reportMedian(state);
}

void BM_WindowSwitch(benchmark::State &state)
{
    Kiosk kiosk(int(state.range(0)));
    MenuViewModel &menu = *kiosk.menu;
    menu.selectCategory(QStringLiteral("0"));
    corvanta::UserActivityTracker::instance().start();
    bool evening = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A day later each time, so the kiosk has been idle long enough for the switch.
        evening = !evening;
        kiosk.clock.setNow(kiosk.clock.now().addDays(1));
        kiosk.clock.setNow(QDateTime(kiosk.clock.now().date(), QTime(evening ? 15 : 9, 0)));
        state.ResumeTiming();
        kiosktest::waitFor(menu._applyPendingMenuChanges());
        benchmark::DoNotOptimize(menu.productModel()->rowCount());
    }
    if (!menu.currentWindow())
        state.SkipWithError("no window in force");
    reportMedian(state);
}

void BM_OfflineLoad(benchmark::State &state)
{
    Kiosk kiosk(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // A cold load: nothing of the store's menu kept in memory from the run before.
        corvanta::CatalogueHolder::resetForTests();
        auto menu = std::make_unique<MenuViewModel>(nullptr);
        state.ResumeTiming();
        kiosktest::waitFor(menu->fetchProducts());
        benchmark::DoNotOptimize(menu->productModel()->rowCount());
        if (menu->products().isEmpty()) {
            state.SkipWithError("the offline load gave no products");
            break;
        }
        state.PauseTiming();
        menu.reset();
        state.ResumeTiming();
    }
    reportMedian(state);
}

// A visit to the menu page once the stored menu is in memory (read on the home page): a new
// view model over the catalogue kept, to the grid's model.
void BM_RevisitLoad(benchmark::State &state)
{
    Kiosk kiosk(int(state.range(0)));
    kiosktest::waitFor(corvanta::CatalogueHolder::stored(*kiosk.database));
    for (auto _ : state) {
        state.PauseTiming();
        auto menu = std::make_unique<MenuViewModel>(nullptr);
        state.ResumeTiming();
        kiosktest::waitFor(menu->fetchProducts());
        benchmark::DoNotOptimize(menu->productModel()->rowCount());
        if (menu->products().isEmpty()) {
            state.SkipWithError("the menu page's load gave no products");
            break;
        }
        state.PauseTiming();
        menu.reset();
        state.ResumeTiming();
    }
    reportMedian(state);
}

} // namespace

BENCHMARK(BM_SearchLetter)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);
BENCHMARK(BM_FilterToggle)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);
BENCHMARK(BM_WindowSwitch)
    ->Apply(kioskbench::sizes<5000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);
BENCHMARK(BM_OfflineLoad)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);
BENCHMARK(BM_RevisitLoad)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);

int main(int argc, char **argv)
{
    // One home for the process: the preferences stay on the file they first opened, so it
    // must outlive every kiosk made here (each has its own store).
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int code = kioskbench::runSpecified();
    benchmark::Shutdown();
    return code;
}
