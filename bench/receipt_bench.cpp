// Receipt throughput: the built-in 80 mm customer receipt for a 30-line order, with the logo
// held by the cache and a QR code drawn for every receipt, parsed and turned into ESC/POS
// bytes. The aim is well under 5 ms a receipt.

#include "bench_main.h"
#include "support/task_wait.h"
#include "thermal_printing/receipt/escpos_receipt_generator.h"
#include "thermal_printing/receipt/logo_cache_manager.h"
#include "thermal_printing/receipt/receipt_template_parser.h"
#include "thermal_printing/receipt/receipt_templates.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

using namespace thermal_printing;
using Json = nlohmann::ordered_json;

// Serves both as the key under which Fixture stores the logo in the cache and as the order's
// logo_url, so the two must stay the same string for the cached logo to be the one used.
const char *kLogoUrl = "https://cdn.tavoni.example/logos/bistro.png";

// Builds a fixed order whose lines differ by index, so that optional parts appear on some lines
// only: extras on every third line (10 of 30), an instruction on every fifth (6 of 30), and
// quantities running through 1 to 3.
Json orderOf30Lines()
{
    Json items = Json::array();
    for (int i = 1; i <= 30; ++i) {
        Json item = {
            {"quantity", std::to_string(1 + i % 3)},
            {"item_name", "Menu item number " + std::to_string(i) + " with a longer name"},
            {"short_code", "ITEM" + std::to_string(i)},
            {"total_currency_price", std::to_string(100 + i) + ".50"},
            {"is_weight_product", false},
            {"is_free", false},
            {"variations", Json::array({{{"name", i % 2 ? "Full" : "Half"}}})},
            {"extras",
                i % 3 ? Json::array()
                      : Json::array({{{"name", "Extra cheese"}, {"price", "30.00"}}})},
            {"instruction", i % 5 ? "" : "Less spicy, no onion"},
        };
        items.push_back(item);
    }
    // The amounts are written out, not computed, but they agree with the lines: prices 101.50 to
    // 130.50 add up to 3480.00, two taxes of 87.00 make 174.00, and 3480 + 174 - 50 gives 3604.00.
    // Changing the line count or prices means changing these too.
    return {
        {"tenant_name", "Tavoni Bistro"},
        {"branch_address", "12 Lake Road, Indiranagar, Bengaluru 560038"},
        {"branch_phone", "080 4000 1234"},
        {"logo_url", kLogoUrl},
        {"food_license", "11223344556677"},
        {"tax_registration", "29ABCDE1234F1Z5"},
        {"order_number", "KIOSK-000123"},
        {"token_number", "17"},
        {"order_type", "Dine In"},
        {"order_time", "31-01-2026 14:05"},
        {"seat_display", "Screen 1 · Row B · Seat 7"},
        {"customer_name", "Asha Rao"},
        {"customer_phone", "9876543210"},
        {"subtotal", "3480.00"},
        {"tax", "174.00"},
        {"tax_breakdown",
            Json::array(
                {{{"tax_name", "CGST"}, {"tax_rate", 2.5}, {"tax_amount_formatted", "87.00"}},
                    {{"tax_name", "SGST"}, {"tax_rate", 2.5}, {"tax_amount_formatted", "87.00"}}})},
        {"discount", "50.00"},
        {"discount_label", "Discount"},
        {"total", "3604.00"},
        {"round_off", "0.00"},
        {"rounded_total", "3604.00"},
        {"payment_status", "PAID"},
        {"bill_url", "https://tavoni.example/bill/KIOSK-000123"},
        {"items", items},
    };
}

// The built-in receipt with a QR code of the bill's address before its last element.
Json receiptWithQr()
{
    Json list = ReceiptTemplates::getTemplate(PaperSize::mm80);
    // The position end() - 1 needs a template with at least one element. The name in braces has to
    // match the bill_url key of the order.
    list.insert(list.end() - 1, Json {{"qr_code", "{bill_url}"}});
    return list;
}

QImage logo()
{
    // A new QImage holds undefined pixels, so the fill has to come before the drawing. It leaves a
    // transparent margin of 20 pixels around a 160 by 60 chequered area.
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 20; y < 80; ++y)
        for (int x = 20; x < 180; ++x)
            picture.setPixel(x, y, (x / 10 + y / 10) % 2 ? qRgb(0, 0, 0) : qRgb(200, 40, 40));
    // The squares are 10 pixels wide: at (20, 20) the sum 2 + 2 is even and gives red, at (30, 20)
    // the sum 3 + 2 is odd and gives black.
    return picture;
}

// Member order matters: the parser is given the cache's address, so the cache is declared first
// and destroyed last. The constructor body runs after the members are built, which puts the logo
// in the cache before a benchmark can parse.
struct Fixture
{
    Fixture() { cache.remember(QString::fromLatin1(kLogoUrl), logo()); }
    LogoCacheManager cache;
    Json data = orderOf30Lines();
    ReceiptTemplateParser parser {receiptWithQr(), {}, &cache};
};

void parseAndGenerate(benchmark::State &state)
{
    // Building the order, template and logo happens ahead of the loop and stays out of the
    // measured time.
    Fixture f;
    std::size_t bytes = 0;
    for (auto _ : state) {
        PrintElementList elements = kiosktest::waitFor(f.parser.parseTemplate(f.data));
        const QByteArray out
            = ReceiptGenerator::receiptBytes(elements, std::nullopt, PaperSize::mm80);
        bytes = std::size_t(out.size());
        // Keeps the compiler from dropping the work, as nothing else reads the bytes themselves.
        benchmark::DoNotOptimize(out.constData());
    }
    // A rate counter is divided by the measured time: 1000 iterations in 2 seconds show as 500.
    state.counters["receipts_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Holds the size of the last receipt, not a sum over the iterations.
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(parseAndGenerate)->Unit(benchmark::kMicrosecond)->Apply(kioskbench::once);

// Measures the parsing half alone, with the same fixture as parseAndGenerate, so the two figures
// can be compared.
void parseOnly(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        PrintElementList elements = kiosktest::waitFor(f.parser.parseTemplate(f.data));
        benchmark::DoNotOptimize(elements.data());
    }
    state.counters["receipts_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(parseOnly)->Unit(benchmark::kMicrosecond)->Apply(kioskbench::once);

void generateOnly(benchmark::State &state)
{
    Fixture f;
    // Parsed once before timing starts; each iteration then turns the same unchanged elements into
    // bytes.
    const PrintElementList elements = kiosktest::waitFor(f.parser.parseTemplate(f.data));
    for (auto _ : state) {
        const QByteArray out
            = ReceiptGenerator::receiptBytes(elements, std::nullopt, PaperSize::mm80);
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["receipts_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(generateOnly)->Unit(benchmark::kMicrosecond)->Apply(kioskbench::once);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes its own flags out of argv, so whatever is left is unknown and ends the
    // program with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int code = kioskbench::runSpecified();
    benchmark::Shutdown();
    return code;
}
