// The local store with the menu of a large outlet: 5,000 and 20,000 products, each with two
// variation rows and two add-on rows, a barcode and a PLU code, in box files on disk.
//
// Reported per benchmark: products per second (items_per_second) and stored rows per second
// (rows_per_second: product, variation, add-on and index rows). The offline menu load reads
// the categories and then the products, as the menu does when the server cannot be reached.
// The generated menu (the products as the menu API sends them, made into the store's rows by
// the catalogue conversion) is saved too, with the bytes each save hands to the files
// (written_MiB_per_save) beside the rows' own size (rows_MiB).
// Aims: 20,000 products read back in under 60 ms, reported beside a plain SQLite scan of the
// same rows (the floor: ratio_to_scan); a 5,000-product save in under 500 ms. Every benchmark
// runs repeatedly and reports its median (median_ms).

#include "bench_main.h"
#include "core_package/services/database_service.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "generated_menu.h"
#include "platform/boxstore/box_store.h"
#include "support/task_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kVariationsPerProduct = 2;
constexpr int kAddonsPerProduct = 2;
constexpr int kIndexRowsPerProduct = 2;

QList<core::Product> makeMenu(int count, double priceShift = 0.0)
{
    QList<core::Product> products;
    products.reserve(count);
    for (int i = 1; i <= count; ++i) {
        core::Product p;
        p.id = i;
        p.categoryId = 1 + i % 40;
        p.name = QStringLiteral("Product %1 with a name of usual length").arg(i);
        p.description = QStringLiteral("A short description of the dish, as menus carry one.");
        p.basePrice = 100.0 + i % 250 + priceShift;
        p.imageUrl = QStringLiteral("https://images.example.invalid/items/%1.png").arg(i);
        p.isAvailable = true;
        p.isVeg = i % 2 == 0;
        p.sortOrder = i % 100;
        p.barcode = QStringLiteral("89%1").arg(i, 10, 10, QLatin1Char('0'));
        p.pluCode = QStringLiteral("P%1").arg(i);
        p.taxType = QStringLiteral("inclusive");
        p.extrasJson = core::json::Json::parse(R"({"spice_level":2,"tags":["new","popular"]})");
        QList<core::ProductVariation> variations;
        for (int v = 1; v <= kVariationsPerProduct; ++v)
            variations.append({i * 10 + v, i, QStringLiteral("Size %1").arg(v), 10.0 * v, v == 1});
        p.variations = variations;
        QList<core::ProductAddon> addons;
        for (int a = 1; a <= kAddonsPerProduct; ++a)
            addons.append({i * 10 + a, i, QStringLiteral("Add-on %1").arg(a), 15.0 * a, true});
        p.addons = addons;
        products.append(std::move(p));
    }
    return products;
}

QList<core::Category> makeCategories()
{
    QList<core::Category> categories;
    for (int i = 1; i <= 40; ++i) {
        core::Category c;
        c.id = i;
        c.name = QStringLiteral("Category %1").arg(i);
        c.sortOrder = i;
        c.isActive = true;
        categories.append(c);
    }
    return categories;
}

// A fresh store in a folder of its own on disk.
struct Store
{
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> service;

    Store()
    {
        DatabaseService::resetForTests();
        service = std::make_unique<DatabaseService>(DatabaseService::KeyStorage {}, dir.path());
        kiosktest::waitFor(service->initialize());
    }
    ~Store() { DatabaseService::resetForTests(); }
};

void setRates(benchmark::State &state, int products)
{
    const double rowsPerProduct
        = 1 + kVariationsPerProduct + kAddonsPerProduct + kIndexRowsPerProduct;
    state.SetItemsProcessed(state.iterations() * products);
    state.counters["rows_per_second"] = benchmark::Counter(
        double(state.iterations()) * products * rowsPerProduct, benchmark::Counter::kIsRate);
}

// Times each run of `work` and reports the median in milliseconds.
class Medians
{
public:
    template<typename Work>
    void time(Work work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        m_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    double median()
    {
        if (m_ms.empty())
            return 0.0;
        std::sort(m_ms.begin(), m_ms.end());
        return m_ms[m_ms.size() / 2];
    }

private:
    std::vector<double> m_ms;
};

// A plain SQLite scan of the rows the menu read reads (products, variations and add-ons):
// every key and value touched, nothing decoded.
void scanRows(const QString &folder)
{
    qint64 bytes = 0;
    for (const char *name : {"products", "product_variations", "product_addons"}) {
        sqlite3 *db = nullptr;
        const QByteArray path
            = QFile::encodeName(folder + QStringLiteral("/corvanta/") + name + ".sqlite");
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *all = nullptr;
        sqlite3_prepare_v2(db, "SELECT kind, ikey, tkey, value FROM kv ORDER BY kind, ikey, tkey",
            -1, &all, nullptr);
        while (sqlite3_step(all) == SQLITE_ROW) {
            bytes += sqlite3_column_int64(all, 1) + sqlite3_column_bytes(all, 2);
            const auto *value = static_cast<const char *>(sqlite3_column_blob(all, 3));
            bytes += sqlite3_column_bytes(all, 3) + (value ? value[0] : 0);
        }
        sqlite3_finalize(all);
        sqlite3_close(db);
    }
    benchmark::DoNotOptimize(bytes);
}

// A changed menu each time (the price of every product moves), as a sync that finds changes.
void BM_SaveProducts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto menu = makeMenu(count);
    const auto changed = makeMenu(count, 1.0);
    Store store;
    Medians medians;
    int run = 0;
    for (auto _ : state)
        medians.time(
            [&] { kiosktest::waitFor(store.service->saveProducts(run++ % 2 ? changed : menu)); });
    setRates(state, count);
    state.counters["median_ms"] = medians.median();
}

// Bytes this process has handed to write() so far, to any file.
qint64 writtenBytes()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    qint64 value = 0;
    while (io >> name >> value) {
        if (name == "wchar:")
            return value;
    }
    return 0;
}

// The generated menu's products as the store's rows; `shift` moves every price.
QList<core::Product> generatedRows(int count, double shift)
{
    std::mt19937 random(20260301);
    const QHash<QString, Category> categories;
    QList<core::Product> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        core::Product row = CatalogueRowConversion::toStoredProduct(
            Product::fromJson(generatedmenu::menuItem(random, i)), categories);
        row.basePrice += shift;
        rows.append(std::move(row));
    }
    return rows;
}

// The rows in an order unrelated to their ids, as a real menu's are: the kiosk saves them in
// the order of their names, which the generated menu gives in the order of its ids.
QList<core::Product> inNameOrder(QList<core::Product> rows)
{
    std::mt19937 random(20261218);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// A changed generated menu each time, with the bytes written per save; with `shuffled`, its
// rows come in an order unlike their ids.
void saveGeneratedMenu(benchmark::State &state, bool shuffled)
{
    const int count = int(state.range(0));
    auto menu = generatedRows(count, 0.0);
    auto changed = generatedRows(count, 1.0);
    if (shuffled) {
        menu = inNameOrder(std::move(menu));
        changed = inNameOrder(std::move(changed));
    }
    Store store;
    Medians medians;
    qint64 written = 0;
    int run = 0;
    for (auto _ : state) {
        const qint64 before = writtenBytes();
        medians.time(
            [&] { kiosktest::waitFor(store.service->saveProducts(run++ % 2 ? changed : menu)); });
        written += writtenBytes() - before;
    }
    qint64 rowBytes = 0;
    for (const char *name : {"products", "product_variations", "product_addons"}) {
        sqlite3 *db = nullptr;
        const QByteArray path = QFile::encodeName(
            store.dir.path() + QStringLiteral("/corvanta/") + name + QStringLiteral(".sqlite"));
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *sum = nullptr;
        sqlite3_prepare_v2(db, "SELECT sum(length(value)) FROM kv", -1, &sum, nullptr);
        if (sqlite3_step(sum) == SQLITE_ROW)
            rowBytes += sqlite3_column_int64(sum, 0);
        sqlite3_finalize(sum);
        sqlite3_close(db);
    }
    setRates(state, count);
    state.counters["median_ms"] = medians.median();
    state.counters["written_MiB_per_save"]
        = double(written) / double(std::max<qint64>(state.iterations(), 1)) / (1024.0 * 1024.0);
    state.counters["rows_MiB"] = double(rowBytes) / (1024.0 * 1024.0);
}

void BM_SaveGeneratedMenu(benchmark::State &state)
{
    saveGeneratedMenu(state, false);
}

void BM_SaveGeneratedMenuInNameOrder(benchmark::State &state)
{
    saveGeneratedMenu(state, true);
}

// A restart whose store holds the menu the server sends again: nothing is written.
void BM_SaveSameMenu(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto menu = makeMenu(count);
    Store store;
    kiosktest::waitFor(store.service->saveProducts(menu));
    Medians medians;
    for (auto _ : state)
        medians.time([&] { kiosktest::waitFor(store.service->saveProducts(menu)); });
    setRates(state, count);
    state.counters["median_ms"] = medians.median();
}

void BM_GetProducts(benchmark::State &state)
{
    const int count = int(state.range(0));
    Store store;
    kiosktest::waitFor(store.service->saveProducts(makeMenu(count)));
    Medians medians;
    Medians scans;
    for (auto _ : state) {
        // The scan beside each read, so that both see the same load of the machine.
        scans.time([&] { scanRows(store.dir.path()); });
        // The records are let go outside the timed part: the figure is the read alone.
        QList<core::Product> products;
        medians.time([&] { products = kiosktest::waitFor(store.service->getProducts()); });
        if (products.size() != count)
            state.SkipWithError("not every product was read back");
        benchmark::DoNotOptimize(products);
    }
    setRates(state, count);
    const double median = medians.median();
    const double scan = scans.median();
    state.counters["median_ms"] = median;
    state.counters["scan_ms"] = scan;
    state.counters["ratio_to_scan"] = scan > 0 ? median / scan : 0.0;
}

void BM_OfflineMenuLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    Store store;
    kiosktest::waitFor(store.service->saveCategories(makeCategories()));
    kiosktest::waitFor(store.service->saveProducts(makeMenu(count)));
    Medians medians;
    Medians scans;
    for (auto _ : state) {
        scans.time([&] { scanRows(store.dir.path()); });
        QList<core::Category> categories;
        QList<core::Product> products;
        medians.time([&] {
            categories = kiosktest::waitFor(store.service->getCategories());
            products = kiosktest::waitFor(store.service->getProducts());
        });
        benchmark::DoNotOptimize(categories);
        benchmark::DoNotOptimize(products);
    }
    setRates(state, count);
    const double median = medians.median();
    const double scan = scans.median();
    state.counters["median_ms"] = median;
    state.counters["scan_ms"] = scan;
    state.counters["ratio_to_scan"] = scan > 0 ? median / scan : 0.0;
}

// The two parts of a read: walking the product box (decoding each stored value) and making
// records of the rows.
void BM_WalkProductBox(benchmark::State &state)
{
    const int count = int(state.range(0));
    Store store;
    kiosktest::waitFor(store.service->saveProducts(makeMenu(count)));
    auto &box = platform::BoxStore::instance().box(QStringLiteral("products"));
    for (auto _ : state) {
        qint64 entries = 0;
        box.forEach([&](const platform::BoxKey &, const core::json::Json &row) {
            entries += qint64(row.size());
        });
        benchmark::DoNotOptimize(entries);
    }
    setRates(state, count);
}

void BM_ProductFromRow(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::vector<core::json::Json> rows;
    for (const auto &product : makeMenu(count))
        rows.push_back(product.toDatabase());
    for (auto _ : state) {
        for (const auto &row : rows) {
            auto product = core::Product::fromDatabase(row);
            benchmark::DoNotOptimize(product);
        }
    }
    setRates(state, count);
}

} // namespace

BENCHMARK(BM_SaveProducts)
    ->Apply(kioskbench::sizes<5000, 20000>)
    ->Apply(kioskbench::minTime<5000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGeneratedMenu)
    ->Apply(kioskbench::sizes<5000>)
    ->Apply(kioskbench::minTime<3000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGeneratedMenuInNameOrder)
    ->Apply(kioskbench::sizes<5000>)
    ->Apply(kioskbench::minTime<3000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSameMenu)
    ->Apply(kioskbench::sizes<5000>)
    ->Apply(kioskbench::minTime<1000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetProducts)
    ->Apply(kioskbench::sizes<5000, 20000>)
    ->Apply(kioskbench::minTime<2000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfflineMenuLoad)
    ->Apply(kioskbench::sizes<20000>)
    ->Apply(kioskbench::minTime<2000>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkProductBox)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);
BENCHMARK(BM_ProductFromRow)
    ->Apply(kioskbench::sizes<20000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::once);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int code = kioskbench::runSpecified();
    benchmark::Shutdown();
    return code;
}
