// The cart's money and offers.
// - Totals: a 100-line cart (order-type prices; inclusive and exclusive lines; fixed and
//   percentage taxes; a packaging charge; rounding to the nearest 0.05) read once: total,
//   tax, tax breakdown, grand total, subtotal and the rounded payable total. Aim: under 1 ms.
// - Analysis: one cart-analysis reply of 50 offers (discounts and free items) for that cart,
//   from its bytes to the offers applied in the cart. Aim: under 16 ms.

#include "bench_main.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/config/app_config.h"
#include "corvantakiosk/models/settings.h"
#include "corvantakiosk/storage/store_info_manager.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "platform/registry/service_registry.h"
#include "support/task_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace corvanta;
using Json = core::json::Json;

// Builds products 1 to 100 so that the cart meets several price and tax cases. Even ids are
// tax-inclusive, odd ones exclusive, and each order type has its own price. Product 10, for
// example, is inclusive, costs 65 for takeaway and 60 for dine-in, and has a flat price of 60.50.
QList<Product> catalogue()
{
    QList<Product> products;
    for (int i = 1; i <= 100; ++i) {
        const bool inclusive = i % 2 == 0;
        Json taxes = Json::array({{{"name", "CGST"}, {"tax_rate", 2.5}, {"type", 1}},
            {{"name", "SGST"}, {"tax_rate", 2.5}, {"type", 1}}});
        // Every fifth product gets a third tax of another type, so its rates add up to 7 instead
        // of 5.
        if (i % 5 == 0)
            taxes.push_back({{"name", "Cess"}, {"tax_rate", 2}, {"type", 5}});
        products.append(Product::fromJson(
            Json {{"id", std::to_string(i)}, {"name", "Product " + std::to_string(i)},
                {"flat_price", std::to_string(50 + i) + ".50"},
                {"section_prices", {{"takeaway", 55 + i}, {"dine_in", 50 + i}}},
                {"tax_type", inclusive ? "inclusive" : "exclusive"},
                {"tax_group", {{"id", i % 3}, {"taxes", taxes}}}}));
    }
    return products;
}

// The registry owns the two controllers and the pointers here only borrow them: destroying the
// fixture does not free them, and they must not be used once the registry is reset.
struct Fixture
{
    QTemporaryDir dir;
    CartController *cart = nullptr;
    OffersController *offers = nullptr;
    QList<Product> products = catalogue();

    // The order matters: the environment points into the temporary folder before anything else is
    // set up, the process-wide registry is emptied, and the branch settings and rounding method
    // are in place before the controllers are made.
    Fixture()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("HOME", QFile::encodeName(dir.path()));
        auto &registry = platform::ServiceRegistry::instance();
        registry.reset();
        StoreInfoManager::setCachedBranchSettings(
            Json {{"packaging_charge_type", "fixed_per_item"}, {"packaging_charge_value", 2}});
        Settings settings;
        settings.siteRoundingMethod = QStringLiteral("nearest_0.05");
        kiosktest::waitFor(AppConfig::initializeSettings(settings));
        auto *selection = registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
        cart = registry.put(std::make_unique<CartController>(nullptr), true);
        // The readers hold their own copies of the list, not references to the fixture, because
        // main destroys the fixture while the registry still holds the controllers.
        const QList<Product> copy = products;
        cart->setCatalogueReader([copy] { return std::optional(copy); });
        const QList<Product> loaded = products;
        offers = registry.put(std::make_unique<OffersController>(nullptr,
                                  OffersController::Durations {std::chrono::hours(1)},
                                  [loaded]() -> QCoro::Task<QList<Product>> { co_return loaded; }),
            false);
        selection->selectService(QStringLiteral("TAKEAWAY"));
        QList<CartItem> lines;
        for (const Product &product : products) {
            CartItem line = CartItem::fromProduct(product, product.getEffectivePrice(10));
            // Quantities run from 1 to 3: product 1 gets 2, product 2 gets 3, product 3 gets 1.
            // Over the 100 lines they add up to 200, the `total_items` of the generated reply.
            line.quantity = 1 + product.id.toInt() % 3;
            lines.append(line);
        }
        cart->setItems(lines);
        // Delivers the events posted during the setup here, so that they do not run inside a timed
        // loop.
        QCoreApplication::processEvents();
    }
};

// Made on first use and released before the application object goes, with the controllers it
// registered.
std::unique_ptr<Fixture> g_fixture;

// Both benchmarks share this one cart, so each must leave it fit for the other. Call it ahead of
// the timed loop, or the first iteration pays for the setup.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The same 50 offers go in twice, with the first once more as the best offer, so the parser reads
// 101 offer objects although only the automatic list is applied.
std::string replyOf50Offers()
{
    Json offers = Json::array();
    const char *types[] = {"percentage", "fixed_amount", "tiered", "bogo", "free_item", "combo"};
    for (int i = 1; i <= 50; ++i) {
        Json freeItems = Json::array();
        // The index starts at 1, so offer 1 is "fixed_amount" and offer 6 wraps round to
        // "percentage".
        const std::string type = types[i % 6];
        // The last three types carry a free item, the others an empty list. Offer 4 is a
        // "free_item" giving product 5 and saving 9.5; the ids run from 2 to 51 at most, so each
        // is in the catalogue.
        if (type == "bogo" || type == "free_item" || type == "combo")
            freeItems.push_back({{"item_id", 1 + i % 100}, {"name", "Product"}, {"quantity", 1},
                {"value", 50}, {"savings", 50}});
        offers.push_back({{"id", i}, {"name", "Offer " + std::to_string(i)}, {"type", type},
            {"savings_amount", 5.5 + i}, {"free_items", freeItems}, {"total_benefit", 5.5 + i},
            {"display_text", "SAVE"}, {"user_message", "Saved"}, {"stackable", true},
            {"status", "eligible"}, {"urgency_level", "normal"}, {"discount_value", "10"}});
    }
    return Json({{"status", true}, {"message", "ok"},
                    {"data",
                        {{"offers", offers}, {"auto_apply_offers", offers},
                            {"best_offer", offers[0]}, {"recommendations", Json::array()},
                            {"cart_valid", true}, {"total_items", 200}, {"subtotal", 12345.5}}}})
        .dump();
}

void BM_CartTotals(benchmark::State &state)
{
    CartController *cart = fixture().cart;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cart->totalAmount());
        benchmark::DoNotOptimize(cart->totalTax());
        benchmark::DoNotOptimize(cart->taxBreakdown());
        benchmark::DoNotOptimize(cart->grandTotal());
        benchmark::DoNotOptimize(cart->subtotal());
        benchmark::DoNotOptimize(cart->roundedPayableTotal());
    }
}
BENCHMARK(BM_CartTotals)->Unit(benchmark::kMicrosecond)->Apply(kioskbench::once);

void BM_AnalysisReply(benchmark::State &state)
{
    Fixture &f = fixture();
    // The reply is generated and turned into bytes once, outside the loop; parsing it is part of
    // every timed iteration.
    const QByteArray bytes = QByteArray::fromStdString(replyOf50Offers());
    const QList<CartItem> lines = f.cart->items();
    for (auto _ : state) {
        const CartAnalysisResponse reply = CartAnalysisResponse::fromJson(core::json::parse(bytes));
        f.offers->processAutoApplyOffers(reply.data.autoApplyOffers);
        benchmark::DoNotOptimize(f.cart->totalOfferDiscount());
        // Clearing is left out of the time, but it has to happen: otherwise the next iteration
        // would start with these offers already applied.
        state.PauseTiming();
        f.offers->clearAllOffers();
        state.ResumeTiming();
    }
    // A plain label in the report, not a rate; keep it equal to the number of offers the reply is
    // built with.
    state.counters["offers"] = 50;
}
BENCHMARK(BM_AnalysisReply)->Unit(benchmark::kMicrosecond)->Apply(kioskbench::once);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The status is kept rather than returned at once, so the releases below also happen after a
    // failed run.
    const int code = kioskbench::runSpecified();
    g_fixture.reset();
    platform::ServiceRegistry::instance().reset();
    benchmark::Shutdown();
    return code;
}
