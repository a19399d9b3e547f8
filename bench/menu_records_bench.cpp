// The menu's records at the size of a large outlet: a 5,000-product menu reply parsed into
// Product records, and the same products turned into the local store's rows and back.
//
// Reported per benchmark: products per second (items_per_second), the peak heap held while
// one pass runs (peak_heap_MiB, counted by the allocation hooks below) and the process's
// peak resident memory (max_rss_MiB).

#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json.h"
#include "core_package/models/product.h"

#include "generated_menu.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

// ---- Heap accounting: every allocation of the process goes through these -------------------

namespace {

// The benchmarks run on one thread; plain counters keep the accounting cheap.
long long heapInUse = 0;
long long heapPeak = 0;

void *allocate(std::size_t size)
{
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    heapInUse += static_cast<long long>(malloc_usable_size(block));
    if (heapInUse > heapPeak)
        heapPeak = heapInUse;
    return block;
}

void release(void *block)
{
    if (!block)
        return;
    heapInUse -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void *pointer) noexcept
{
    release(pointer);
}
void operator delete[](void *pointer) noexcept
{
    release(pointer);
}
void operator delete(void *pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void *pointer, std::size_t) noexcept
{
    release(pointer);
}

namespace {

using core::json::Json;

constexpr int menuSize = 5000;
constexpr double mebibyte = 1024.0 * 1024.0;

double maxRssMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// ---- A realistic menu reply (items from generated_menu.h), the same on every run -----------

const QByteArray &menuReply()
{
    static const QByteArray reply = [] {
        std::mt19937 random(20240501);
        Json items = Json::array();
        for (int i = 0; i < menuSize; ++i)
            items.push_back(generatedmenu::menuItem(random, i));
        return core::json::dumpUtf8(Json::object(
            {{"success", true}, {"message", "Products fetched"}, {"data", std::move(items)}}));
    }();
    return reply;
}

// The records of a decoded reply, built as the REST client builds them: each item is handed
// over to its record.
std::vector<Product> productsOf(Json &decoded)
{
    Json &items = decoded["data"];
    std::vector<Product> products;
    products.reserve(items.size());
    for (Json &item : items)
        products.push_back(Product::fromJson(std::move(item)));
    return products;
}

std::vector<Product> parseReply(const QByteArray &reply)
{
    Json decoded = core::json::parse(reply);
    return productsOf(decoded);
}

void startMemoryCount()
{
    heapPeak = heapInUse;
}

void reportMemory(benchmark::State &state, long long heapBefore)
{
    state.counters["peak_heap_MiB"] = double(heapPeak - heapBefore) / mebibyte;
    state.counters["max_rss_MiB"] = maxRssMiB();
    state.counters["reply_MiB"] = double(menuReply().size()) / mebibyte;
}

// ---- Benchmarks -------------------------------------------------------------------------

// The whole way from the reply's bytes to the records: the figure the menu load waits for.
void parseMenuReply(benchmark::State &state)
{
    const QByteArray &reply = menuReply();
    const long long before = heapInUse;
    startMemoryCount();
    for (auto _ : state) {
        std::vector<Product> products = parseReply(reply);
        benchmark::DoNotOptimize(products.data());
        if (products.size() != menuSize)
            state.SkipWithError("the reply did not give every product");
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
    state.SetBytesProcessed(state.iterations() * reply.size());
    reportMemory(state, before);
}

// Its first half: the JSON text decoded into the ordered JSON value.
void decodeMenuReply(benchmark::State &state)
{
    const QByteArray &reply = menuReply();
    for (auto _ : state) {
        Json decoded = core::json::parse(reply);
        benchmark::DoNotOptimize(decoded.size());
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
    state.SetBytesProcessed(state.iterations() * reply.size());
}

// Its second half: the records built from the decoded reply.
void buildProductRecords(benchmark::State &state)
{
    const QByteArray &reply = menuReply();
    for (auto _ : state) {
        state.PauseTiming();
        Json decoded = core::json::parse(reply);
        state.ResumeTiming();
        std::vector<Product> products = productsOf(decoded);
        benchmark::DoNotOptimize(products.data());
        state.PauseTiming();
        products.clear();
        decoded = Json();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
}

// The products into the local store's rows (as the sync service saves them) and back into
// menu records (as the offline menu reads them).
void productsToStoredRowsAndBack(benchmark::State &state)
{
    const std::vector<Product> products = parseReply(menuReply());
    QHash<QString, Category> categories;
    for (int id = 1; id <= 60; ++id) {
        Category category;
        category.id = QString::number(id);
        category.taxType = QStringLiteral("inclusive");
        categories.insert(category.id, category);
    }
    const long long before = heapInUse;
    startMemoryCount();
    for (auto _ : state) {
        std::vector<Json> rows;
        rows.reserve(products.size());
        for (const Product &product : products)
            rows.push_back(
                CatalogueRowConversion::toStoredProduct(product, categories).toDatabase());
        std::vector<Product> back;
        back.reserve(rows.size());
        for (const Json &row : rows)
            back.push_back(CatalogueRowConversion::toMenuProduct(core::Product::fromDatabase(row)));
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
    reportMemory(state, before);
}

} // namespace

BENCHMARK(parseMenuReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(decodeMenuReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(buildProductRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(productsToStoredRowsAndBack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
