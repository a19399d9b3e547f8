// Reading JSON text at the size of a large outlet: the generated 5,000-product menu reply
// (about 7 MiB) read by simdjson alone, as a plain walk that builds nothing, and by the kiosk's
// reading into the ordered JSON value (the same parser underneath, plus the value's maps, lists
// and texts). Each is also reported as a ratio to the plain walk (ratio_to_simdjson, from the
// medians of the run), with the JSON library's own reader beside them for scale.
//
// Also local date-times read per second: each one is a local-time conversion, which must not
// look at the system's zone file every time.

#include "bench_main.h"
#include "core_package/json/iso_date_time.h"
#include "kioskjson/json_text.h"
#include "kioskjson/simd_parse.h"

#include "generated_menu.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using core::json::Json;
namespace ondemand = simdjson::ondemand;

// 5,000 products; a few in the smoke mode.
const int menuSize = kioskbench::size(5000);

const std::string &menuReply()
{
    static const std::string reply = [] {
        std::mt19937 random(20240501);
        Json items = Json::array();
        for (int i = 0; i < menuSize; ++i)
            items.push_back(generatedmenu::menuItem(random, i));
        return Json::object(
            {{"success", true}, {"message", "Products fetched"}, {"data", std::move(items)}})
            .dump();
    }();
    return reply;
}

// Median seconds per pass of each reading, for the ratios.
std::map<std::string, double> &medians()
{
    static std::map<std::string, double> values;
    return values;
}

// Runs one reading often enough for a stable median and reports it with its ratio.
template<class Read>
void measure(benchmark::State &state, const std::string &name, Read read)
{
    const std::string &reply = menuReply();
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        read(reply);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + long(seconds.size() / 2), seconds.end());
    const double median = seconds[seconds.size() / 2];
    medians()[name] = median;
    state.counters["median_ms"] = median * 1000.0;
    if (const auto plain = medians().find("simdjson"); plain != medians().end())
        state.counters["ratio_to_simdjson"] = median / plain->second;
    state.SetBytesProcessed(state.iterations() * std::int64_t(reply.size()));
    state.SetItemsProcessed(state.iterations() * menuSize);
}

// Every value visited and nothing kept: what simdjson itself costs.
std::size_t walk(ondemand::value value)
{
    switch (value.type().value_unsafe()) {
    case ondemand::json_type::array: {
        std::size_t count = 1;
        for (auto item : value.get_array())
            count += walk(item.value_unsafe());
        return count;
    }
    case ondemand::json_type::object: {
        std::size_t count = 1;
        for (auto field : value.get_object()) {
            benchmark::DoNotOptimize(field.unescaped_key().value_unsafe());
            count += walk(field.value().value_unsafe());
        }
        return count;
    }
    case ondemand::json_type::string:
        benchmark::DoNotOptimize(value.get_string().value_unsafe());
        return 1;
    case ondemand::json_type::number:
        benchmark::DoNotOptimize(value.get_double().value_unsafe());
        return 1;
    case ondemand::json_type::boolean:
        benchmark::DoNotOptimize(value.get_bool().value_unsafe());
        return 1;
    case ondemand::json_type::null:
        benchmark::DoNotOptimize(value.is_null().value_unsafe());
        return 1;
    }
    return 0;
}

void simdjsonPlainWalk(benchmark::State &state)
{
    measure(state, "simdjson", [](const std::string &reply) {
        core::json::SimdText text(reply);
        ondemand::document document = text.iterate().value_unsafe();
        benchmark::DoNotOptimize(walk(document.get_value().value_unsafe()));
    });
}

void kioskReading(benchmark::State &state)
{
    measure(state, "kiosk", [](const std::string &reply) {
        std::optional<Json> value = core::json::readJsonText(reply);
        if (!value)
            throw std::runtime_error("the kiosk's reader refused the reply");
        benchmark::DoNotOptimize(value->size());
    });
}

void jsonLibraryReader(benchmark::State &state)
{
    measure(state, "library", [](const std::string &reply) {
        Json value = Json::parse(reply);
        benchmark::DoNotOptimize(value.size());
    });
}

// Two local date-times per stored product row, 20,000 rows.
void localDateTimes(benchmark::State &state)
{
    const QString text = QStringLiteral("2026-03-07T14:05:09.120");
    for (auto _ : state) {
        for (int i = 0; i < 40'000; ++i)
            benchmark::DoNotOptimize(core::json::parseIsoDateTime(text));
    }
    state.SetItemsProcessed(state.iterations() * 40'000);
}

} // namespace

BENCHMARK(simdjsonPlainWalk)->Unit(benchmark::kMillisecond)->Apply(kioskbench::iterations<60>);
BENCHMARK(kioskReading)->Unit(benchmark::kMillisecond)->Apply(kioskbench::iterations<30>);
BENCHMARK(jsonLibraryReader)->Unit(benchmark::kMillisecond)->Apply(kioskbench::iterations<15>);
BENCHMARK(localDateTimes)->Unit(benchmark::kMillisecond)->Apply(kioskbench::minTime<1000>);

int main(int argc, char **argv)
{
    return kioskbench::run(&argc, argv);
}
