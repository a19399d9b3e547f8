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

// ---- A realistic menu reply, the same on every run ----------------------------------------
//
// Every item carries the fields the menu API always sends (texts, three picture addresses,
// prices, flags, tax group). As in a large outlet's catalogue, only some items are customisable:
// about 35 % have sizes (a tenth of them also crusts, with item attributes to match), 25 %
// extras, 20 % one or two modifier groups, 15 % add-ons, 30 % per-channel prices and 4 % are
// weighed.

Json option(std::mt19937 &random, int id, const std::string &name, int groupId)
{
    std::uniform_int_distribution<int> price(0, 120);
    return Json::object(
        {{"id", id}, {"name", name}, {"status", 5}, {"convert_price", price(random)},
            {"flat_price", std::to_string(price(random)) + ".00"}, {"modifier_group_id", groupId}});
}

bool chance(std::mt19937 &random, int percent)
{
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

int between(std::mt19937 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

Json menuItem(std::mt19937 &random, int index)
{
    const std::string id = std::to_string(100000 + index);
    const int basePrice = between(random, 40, 900);

    Json variations = Json::array();
    Json attributes = Json::array();
    if (chance(random, 35)) {
        Json sizes = Json::array();
        const char *names[] = {"Regular", "Medium", "Large"};
        const int count = between(random, 2, 3);
        for (int v = 0; v < count; ++v) {
            sizes.push_back(Json::object({{"id", index * 10 + v}, {"name", names[v]},
                {"price", std::to_string(between(random, 0, 90))}, {"item_variation_id", index},
                {"item_attribute", Json::object({{"id", v + 1}, {"name", "Size"}})}}));
            attributes.push_back(Json::object({{"id", v + 1}, {"name", names[v]}, {"status", 1}}));
        }
        variations = Json::object({{"Size", std::move(sizes)}});
        if (chance(random, 10)) {
            Json crusts = Json::array();
            for (const char *crust : {"Thin", "Pan", "Stuffed"})
                crusts.push_back(Json::object({{"id", index * 10 + 5 + int(crusts.size())},
                    {"name", crust}, {"price", between(random, 0, 60)}}));
            variations["Crust"] = std::move(crusts);
        }
    }

    Json extras = Json::array();
    if (chance(random, 25)) {
        for (int e = between(random, 2, 4); e > 0; --e)
            extras.push_back(
                Json::object({{"id", index * 100 + e}, {"name", "Extra " + std::to_string(e)},
                    {"convert_price", std::to_string(10 + e * 5)}, {"online_price", 12 + e * 5},
                    {"modifier_group_id", nullptr}}));
    }

    Json groups = Json::array();
    if (chance(random, 20)) {
        for (int g = between(random, 1, 2) - 1; g >= 0; --g) {
            const int groupId = index * 10 + g;
            Json modifiers = Json::array();
            for (int m = between(random, 3, 5); m > 0; --m)
                modifiers.push_back(
                    option(random, groupId * 10 + m, "Choice " + std::to_string(m), groupId));
            groups.push_back(Json::object({{"id", groupId}, {"name", g == 0 ? "Sauce" : "Toppings"},
                {"status", 5}, {"is_required", g == 0}, {"min_selections", g == 0 ? 1 : 0},
                {"max_selections", g == 0 ? "1" : "3"}, {"modifiers", std::move(modifiers)}}));
        }
    }

    Json addons = Json::array();
    if (chance(random, 15)) {
        for (int a = between(random, 1, 3); a > 0; --a)
            addons.push_back(Json::object({{"addon_item_name", "Side " + std::to_string(a)},
                {"total_convert_price", 30 + a}, {"addon_item_convert_price", "30.00"},
                {"variation_names", Json::array({"Regular"})}}));
    }

    const bool channelPrices = chance(random, 30);
    const bool weighed = chance(random, 4);
    return Json::object({
        {"id", index % 3 == 0 ? Json(100000 + index) : Json(id)},
        {"name", "Menu item " + id},
        {"slug", "menu-item-" + id},
        {"description", "A generous plate of house favourite number " + id + ", made to order."},
        {"cover", "https://cdn.kiosk.test/items/" + id + "/cover.jpg"},
        {"preview", "https://cdn.kiosk.test/items/" + id + "/preview.jpg"},
        {"thumb", "https://cdn.kiosk.test/items/" + id + "/thumb.jpg"},
        {"flat_price", std::to_string(basePrice) + ".00"},
        {"currency_price", "₹" + std::to_string(basePrice) + ".00"},
        {"convert_price", basePrice},
        {"status", "5"},
        {"is_available", 1},
        {"item_type", chance(random, 50) ? 5 : 10},
        {"addons", std::move(addons)},
        {"extras", std::move(extras)},
        {"modifierGroups", std::move(groups)},
        {"variations", std::move(variations)},
        {"itemAttributes", std::move(attributes)},
        {"order_types", Json::array({10, 20, "5"})},
        {"short_code", "S" + std::to_string(index)},
        {"barcode", "890" + id},
        {"plu_code", id},
        {"sku", "SKU-" + id},
        {"unit_type_name", weighed ? "Weight" : "Pcs"},
        {"unit", weighed ? Json("kg") : Json(nullptr)},
        {"track_inventory", index % 4 == 0},
        {"is_low_stock", false},
        {"available_stock", index % 50},
        {"inventory_status", Json::object({{"state", "ok"}, {"quantity", index % 50}})},
        {"weight_config",
            weighed ? Json::object({{"is_weight_based", true}, {"requires_scale", true},
                {"has_fixed_variants", false}, {"variant_weights", Json::array()}})
                    : Json()},
        {"category_id", between(random, 1, 60)},
        {"item_sub_category_id", index % 7},
        {"tax_type", index % 2 ? "inclusive" : "exclusive"},
        {"tax_group",
            Json::object({{"id", 3}, {"name", "GST 5%"},
                {"taxes",
                    Json::array({Json::object({{"name", "CGST"}, {"rate", 2.5}}),
                        Json::object({{"name", "SGST"}, {"rate", 2.5}})})}})},
        {"is_combo", 0},
        {"combo_groups", Json::array()},
        {"section_prices",
            channelPrices ? Json::object({{"dine_in", basePrice + 10}, {"takeaway", basePrice}})
                          : Json()},
        {"outlet_prices",
            channelPrices ? Json::object({{"0:dine_in:0", std::to_string(basePrice + 5)}})
                          : Json()},
        {"offer", Json::array()},
        {"spice_level", index % 6},
        {"price_by_choice", index % 40 == 0 ? Json("1") : Json(nullptr)},
        {"allow_half_half", index % 30 == 0 ? 1 : 0},
    });
}

const QByteArray &menuReply()
{
    static const QByteArray reply = [] {
        std::mt19937 random(20240501);
        Json items = Json::array();
        for (int i = 0; i < menuSize; ++i)
            items.push_back(menuItem(random, i));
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
