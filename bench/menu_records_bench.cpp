// The menu's records at the size of a large outlet: a 5,000-product menu reply parsed into
// Product records, and the same products turned into the local store's rows and back.
//
// recordsToStoredRows makes the local store's rows of the records read from the reply, as a
// menu save does.
//
// Reported per benchmark: products per second (items_per_second), the peak heap held while
// one pass runs (peak_heap_MiB, counted by the allocation hooks below) and the process's
// peak resident memory (max_rss_MiB).
//
// replyBytesToRecords is the way the menu load takes (the reply reader, straight from the text
// into records); parseMenuReply the way through the JSON tree, which the reader leaves unusual
// replies to. Both report the median of their passes beside simdjson's plain parse of the same
// bytes, timed in the same passes (median_ms, simdjson_parse_median_ms, ratio_to_simdjson), and
// the heap the 5,000 records hold once made (record_bytes_per_product).

#include "bench_main.h"
#include "corvantakiosk/models/catalogue_row_conversion.h"
#include "corvantakiosk/models/category.h"
#include "corvantakiosk/models/menu_reply_reader.h"
#include "corvantakiosk/models/product.h"

#include "core_package/json/json.h"
#include "core_package/models/product.h"
#include "core_package/services/product_rows.h"

#include "generated_menu.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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

// 5,000 products; a few in the smoke mode.
const int menuSize = kioskbench::size(5000);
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

// The records of the reply read straight from its text, as the menu load reads each page.
std::vector<Product> readReply(const QByteArray &reply)
{
    MenuReplyReader reader;
    std::optional<MenuReplyReader::ProductPage> page = reader.readProductPage(reply);
    std::vector<Product> products;
    if (!page)
        return products;
    products.reserve(page->items.size());
    for (MenuReplyReader::ProductItem &item : page->items)
        products.push_back(std::move(item.product));
    return products;
}

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
}

// Times `toRecords` on the reply, each pass beside simdjson's plain parse of the same bytes.
template<typename ToRecords>
void timeReplyToRecords(benchmark::State &state, ToRecords toRecords)
{
    const QByteArray &reply = menuReply();
    const simdjson::padded_string padded(reply.constData(), std::size_t(reply.size()));
    simdjson::dom::parser plain;
    simdjson::dom::element root;
    if (plain.parse(padded).get(root)) { // sizes the parser outside the figures
        state.SkipWithError("simdjson refused the reply");
        return;
    }
    std::vector<double> ours;
    std::vector<double> simd;
    const long long before = heapInUse;
    startMemoryCount();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool parsed = !plain.parse(padded).get(root);
        const Clock::time_point parsedAt = Clock::now();
        std::vector<Product> products = toRecords(reply);
        const Clock::time_point done = Clock::now();
        benchmark::DoNotOptimize(products.data());
        if (!parsed || products.size() != std::size_t(menuSize)) {
            state.SkipWithError("the reply did not give every product");
            return;
        }
        simd.push_back(millisecondsBetween(start, parsedAt));
        ours.push_back(millisecondsBetween(parsedAt, done));
        state.SetIterationTime(ours.back() / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
    state.SetBytesProcessed(state.iterations() * reply.size());
    reportMemory(state, before);
    state.counters["median_ms"] = median(ours);
    state.counters["simdjson_parse_median_ms"] = median(simd);
    state.counters["ratio_to_simdjson"] = median(ours) / median(simd);
    state.counters["peak_heap_bytes_per_product"] = double(heapPeak - before) / menuSize;
    const long long held = heapInUse;
    const std::vector<Product> kept = toRecords(reply);
    state.counters["record_bytes_per_product"] = double(heapInUse - held) / double(kept.size());
}

// ---- Benchmarks -------------------------------------------------------------------------

// The whole way from the reply's bytes to the records: the figure the menu load waits for.
void replyBytesToRecords(benchmark::State &state)
{
    timeReplyToRecords(state, readReply);
}

// The same through the JSON tree (the way the reader leaves unusual replies to).
void parseMenuReply(benchmark::State &state)
{
    timeReplyToRecords(state, parseReply);
}

// Opening every product once the records are made: its nested data decoded on first read.
void openEveryProduct(benchmark::State &state)
{
    const QByteArray &reply = menuReply();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Product> products = readReply(reply);
        state.ResumeTiming();
        std::size_t customizable = 0;
        for (const Product &product : products)
            customizable += product.isCustomizable() && product.getEffectivePrice(20) >= 0.0;
        benchmark::DoNotOptimize(customizable);
        state.PauseTiming();
        products.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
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

// The records read from the reply made into the local store's rows, as a menu save makes them
// on one thread: each product converted to its stored record, then written as its row.
void recordsToStoredRows(benchmark::State &state)
{
    const QHash<QString, Category> categories;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Product> products = readReply(menuReply());
        product_rows::Writer writer;
        std::string row;
        state.ResumeTiming();
        for (const Product &product : products) {
            writer.product(CatalogueRowConversion::toStoredProduct(product, categories), row);
            bytes += row.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * menuSize);
    state.counters["row_bytes_per_product"]
        = double(bytes) / double(std::max<long long>(1, state.iterations() * menuSize));
}

} // namespace

BENCHMARK(replyBytesToRecords)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(kioskbench::minTime<3000>);
BENCHMARK(parseMenuReply)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(kioskbench::minTime<3000>);
BENCHMARK(openEveryProduct)->Unit(benchmark::kMillisecond)->Apply(kioskbench::minTime<1000>);
BENCHMARK(decodeMenuReply)->Unit(benchmark::kMillisecond)->Apply(kioskbench::minTime<2000>);
BENCHMARK(buildProductRecords)->Unit(benchmark::kMillisecond)->Apply(kioskbench::minTime<2000>);
BENCHMARK(recordsToStoredRows)->Unit(benchmark::kMillisecond)->Apply(kioskbench::minTime<2000>);
BENCHMARK(productsToStoredRowsAndBack)
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::minTime<2000>);

int main(int argc, char **argv)
{
    return kioskbench::run(&argc, argv);
}
