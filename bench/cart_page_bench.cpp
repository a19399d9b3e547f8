// The cart page of a 100-line cart (customised, weighed and free lines, four taxes, two applied
// offers), in this process on the real QML offscreen with the software renderer.
// - OpenCart: "/cart" asked for to the first frame drawn with the page. Aim: under 200 ms.
// - QuantityChange: one more of a line to the next frame drawn. Aim: within one 16 ms frame.
// No back-office is reached: the offers controller analyses nothing while the figures are taken.
// Run: build/bin/cart_page_bench [--benchmark_repetitions=N]

#include "bench_main.h"
#include "core_package/json/json_value.h"
#include "corvantakiosk/view_models/cart_controller.h"
#include "corvantakiosk/view_models/contact_controller.h"
#include "corvantakiosk/view_models/offers_controller.h"
#include "corvantakiosk/view_models/service_selection_controller.h"
#include "corvantakiosk/view_models/settings_controller.h"
#include "platform/navigation/navigator.h"
#include "support/quick_items.h"
#include "support/screen_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace corvanta;
using namespace std::chrono_literals;
using Json = core::json::Json;

Json taxGroup(bool inclusive)
{
    const double rate = inclusive ? 2.5 : 9;
    return {{"id", inclusive ? 1 : 2},
        {"taxes",
            Json::array({{{"name", "CGST"}, {"tax_rate", rate}, {"type", 1}},
                {{"name", "SGST"}, {"tax_rate", rate}, {"type", 1}}})}};
}

QList<Product> catalogue()
{
    QList<Product> products;
    for (int i = 1; i <= 100; ++i) {
        const bool inclusive = i % 3 != 0;
        products.append(Product::fromJson(Json {{"id", std::to_string(i)},
            {"name", "Dish number " + std::to_string(i)},
            {"flat_price", std::to_string(100 + i) + ".00"},
            {"tax_type", inclusive ? "inclusive" : "exclusive"}, {"tax_group", taxGroup(inclusive)},
            {"unit_type_name", i % 10 == 0 ? "Weight" : "piece"}, {"unit", "kg"},
            {"spice_level", i % 4},
            {"extras", Json::array({{{"name", "Extra Cheese"}, {"convert_price", 30}}})}}));
    }
    return products;
}

QList<CartItem> lines(const QList<Product> &products)
{
    QList<CartItem> made;
    for (const Product &product : products) {
        const int i = product.id.toInt();
        if (i % 10 == 0) {
            made.append(CartItem::fromProductWithWeight(
                product, 0.25 * (i / 10), QStringLiteral("\u20B9")));
        } else if (i % 7 == 0) {
            CartItem free = CartItem::fromProduct(product);
            free.flatPrice = QStringLiteral("0.0");
            free.customizations = {{"offerName", "Combo treat"}, {"isRewardItem", true}};
            made.append(free);
        } else if (i % 2 == 0) {
            made.append(CartItem::fromProductWithCustomizations(product,
                Json {{"size", "Large"}, {"extras", Json::array({"Extra Cheese"})},
                    {"spiceLevel", 2}},
                product.flatPrice, QStringLiteral("\u20B9")));
        } else {
            made.append(CartItem::fromProduct(product));
        }
        made.last().quantity = 1 + i % 3;
    }
    return made;
}

CartOffer discount(qint64 id, const char *type, double amount)
{
    CartOffer offer;
    offer.id = id;
    offer.name = QStringLiteral("Offer %1").arg(id);
    offer.type = QString::fromLatin1(type);
    offer.savingsAmount = amount;
    return offer;
}

// The kiosk's root offscreen with the 100-line cart, two offers applied, on "/payment".
struct Page
{
    QTemporaryDir dir;
    // The registered controllers save their settings as they go: they go after the page and
    // before `dir`, whose preferences file they write.
    struct RegistryReset
    {
        ~RegistryReset() { platform::ServiceRegistry::instance().reset(); }
    } registryReset;
    ScreenFixture fx;
    CartController *cart = nullptr;

    Page()
    {
        ScreenFixture::prepareProcess(dir);
        platform::Navigator::instance().setRoutes(AppRoutes::allPages());
        auto &registry = platform::ServiceRegistry::instance();
        registry.reset();
        StoreInfoManager::setCachedStoreInfo(
            Json {{"tenantId", 1}, {"branchId", 1}, {"outletType", "restaurant"}});
        registry.put(std::make_unique<SettingsController>(nullptr), true);
        registry.put(std::make_unique<ServiceSelectionController>(nullptr), true);
        registry.put(std::make_unique<ContactController>(nullptr), true);
        // No analysis while the figures are taken.
        cart = registry.put(
            std::make_unique<CartController>(nullptr, CartController::Durations {1h}), true);
        const QList<Product> products = catalogue();
        cart->setCatalogueReader([products] { return std::optional<QList<Product>>(products); });
        auto *offers = registry.put(
            std::make_unique<OffersController>(nullptr, OffersController::Durations {1h},
                [products]() -> QCoro::Task<QList<Product>> { co_return products; }),
            false);
        cart->setItems(lines(products));
        offers->applyOffer(discount(1, "fixed_amount", 50));
        offers->applyOffer(discount(2, "percentage", 120));
        fx.openApp(QStringLiteral("/payment"), {}, QSize(1080, 1920));
    }

    QQuickWindow *window() { return fx.window(); }

    // Waits for the next frame; false after 5 s without one.
    bool nextFrame()
    {
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        return swapped.wait(5000);
    }
};

// Made on first use and released before the application object goes: its window must not
// outlive the application.
std::unique_ptr<Page> g_page;

Page &page()
{
    if (!g_page)
        g_page = std::make_unique<Page>();
    return *g_page;
}

void BM_OpenCart(benchmark::State &state)
{
    Page &p = page();
    for (auto _ : state) {
        p.window()->update();
        QSignalSpy swapped(p.window(), &QQuickWindow::frameSwapped);
        QElapsedTimer timer;
        timer.start();
        platform::Navigator::instance().replaceNamed(QStringLiteral("/cart"));
        // The first frame that shows the page.
        while (!p.fx.item(QStringLiteral("cartLine_0"), true) || swapped.isEmpty()) {
            swapped.clear();
            if (!swapped.wait(5000)) {
                state.SkipWithError("no frame with the cart page");
                return;
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        platform::Navigator::instance().replaceNamed(QStringLiteral("/payment"));
        if (!QTest::qWaitFor([&] { return !p.fx.item(QStringLiteral("CartScreen")); }, 5000)) {
            state.SkipWithError("the cart page stayed");
            return;
        }
        if (!p.nextFrame()) {
            state.SkipWithError("no frame after the cart page went");
            return;
        }
    }
}
BENCHMARK(BM_OpenCart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::iterations<10>);

void BM_QuantityChange(benchmark::State &state)
{
    Page &p = page();
    platform::Navigator::instance().replaceNamed(QStringLiteral("/cart"));
    if (!QTest::qWaitFor([&] { return p.fx.item(QStringLiteral("cartLine_0"), true); }, 5000)) {
        state.SkipWithError("no cart page");
        return;
    }
    if (!kiosktest::waitUntilStill(p.window())) {
        state.SkipWithError("the cart page did not settle");
        return;
    }
    for (auto _ : state) {
        const CartItem line = p.cart->items().at(1);
        QSignalSpy swapped(p.window(), &QQuickWindow::frameSwapped);
        QElapsedTimer timer;
        timer.start();
        p.cart->raiseQuantity(line);
        if (!swapped.wait(5000)) {
            state.SkipWithError("no frame after the change");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_QuantityChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::iterations<30>);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int code = kioskbench::runSpecified();
    g_page.reset();
    platform::ServiceRegistry::instance().reset();
    benchmark::Shutdown();
    return code;
}
