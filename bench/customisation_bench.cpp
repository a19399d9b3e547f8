// The customisation sheet at its heaviest, offscreen:
//
// - OpenSheetToFirstFrame: a product with four attribute groups of a dozen options, three
//   modifier groups of a dozen, a dozen add-ons and half-and-half, over a 5,000-product menu of
//   which every tenth product is a candidate: making the sheet's state and page to the first
//   frame drawn.
// - ChoiceToFrame: one tap on a topping to the frame that shows the new total.

#include "bench_main.h"
#include "generated_menu.h"

#include "corvantakiosk/core/routes/app_routes.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/views/menu/customization_sheet_state.h"
#include "corvantakiosk/views/menu/sheet_row_model.h"
#include "platform/engine/engine.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace corvanta;
using Json = core::json::Json;

namespace {

// Gives option `i` the price `i * step`, so a step of 25 puts option 3 at 75. Ids restart at 9000
// in each call, so options of different groups share ids and are told apart by name. `type`
// becomes the item attribute's name, which may differ from the group's key, as with "Veg Toppings"
// under "Toppings".
Json options(const char *type, const char *prefix, int count, double step)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", 9000 + i}, {"name", std::string(prefix) + " " + std::to_string(i)},
            {"price", i * step}, {"item_attribute", {{"name", type}}}});
    return list;
}

Product heavyProduct()
{
    Json groups = Json::array();
    for (int g = 0; g < 3; ++g) {
        Json modifiers = Json::array();
        for (int i = 0; i < 12; ++i)
            modifiers.push_back({{"name", "Option " + std::to_string(g) + "." + std::to_string(i)},
                {"convert_price", 10 + i}});
        // Only group 0 is required, with at least one selection; the other two may stay empty, and
        // each allows up to three.
        groups.push_back({{"id", g + 1}, {"name", "Group " + std::to_string(g)},
            {"is_required", g == 0 ? 1 : 0}, {"min_selections", g == 0 ? 1 : 0},
            {"max_selections", 3}, {"modifiers", modifiers}});
    }
    Json addons = Json::array();
    for (int i = 0; i < 12; ++i)
        addons.push_back(
            {{"addon_item_name", "Add-on " + std::to_string(i)}, {"total_convert_price", 20 + i}});
    // Category 3 and the half-and-half flag match what `menu()` gives every tenth product. The key
    // "Toppings" and the option prefix "Topping" also form the row key that `ChoiceToFrame` looks
    // up, so rename them together.
    return Product::fromJson(Json {{"id", "1"}, {"name", "Everything Pizza"}, {"flat_price", "400"},
        {"category_id", 3}, {"allow_half_half", true},
        {"variations",
            {{"Size", options("Size", "Size", 12, 30)},
                {"Crust", options("Crust", "Crust", 12, 15)},
                {"Toppings", options("Veg Toppings", "Topping", 12, 25)},
                {"Sauce", options("Sauce", "Sauce", 12, 5)}}},
        {"modifierGroups", groups}, {"addons", addons}});
}

QList<Product> menu()
{
    // A fixed seed, so that runs measure the same menu.
    std::mt19937 random(7);
    QList<Product> products;
    for (int i = 0; i < kioskbench::size(5000); ++i) {
        Json item = generatedmenu::menuItem(random, i);
        // Index 0 counts too, so 5,000 products hold 500 of these. The fields are overwritten
        // after the item is generated, which leaves the random sequence for the other items
        // unchanged, and any generated sizes or crusts are replaced by the twelve sizes.
        if (i % 10 == 0) {
            item["category_id"] = 3;
            item["allow_half_half"] = true;
            item["variations"] = Json {{"Size", options("Size", "Size", 12, 30)}};
        }
        products.append(Product::fromJson(item));
    }
    return products;
}

// Runs a local event loop that ends at the next swapped frame or after two seconds, whichever
// comes first. Both end it the same way, so the elapsed time tells them apart: 2000 ms or more
// counts as no frame.
bool waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QElapsedTimer guard;
    guard.start();
    // Asks for a frame explicitly, so the wait does not depend on something in the scene having
    // changed.
    window->requestUpdate();
    loop.exec();
    return guard.elapsed() < 2000;
}

// The customisation sheet page in the view, showing `sheet`; false (its errors on the console)
// when the page did not load.
bool showSheet(QQuickView *view, CustomizationSheetState *sheet)
{
    view->setSource(AppRoutes::screenUrl(QStringLiteral("views/menu/CustomizationSheet.qml")));
    if (!view->rootObject()) {
        for (const QQmlError &error : view->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    // The page receives a plain pointer while the callers own the sheet, so they unload the page
    // before a shown sheet is destroyed.
    view->rootObject()->setProperty("sheet", QVariant::fromValue<QObject *>(sheet));
    return true;
}

// The fixture both benchmarks share. The product and menu are generated as members, before the
// constructor body makes the window, and none of this falls inside a timed section.
struct Setup
{
    Product product = heavyProduct();
    QList<Product> products = menu();
    std::unique_ptr<platform::Engine> engine;
    QQuickView *view = nullptr;

    Setup()
    {
        engine = std::make_unique<platform::Engine>(platform::EngineProject {});
        if (!engine->createView(QSize(1080, 1920)))
            throw std::runtime_error("the engine made no view");
        // `setSource()` and `rootObject()` belong to QQuickView, so any other kind of view is
        // refused here.
        view = qobject_cast<QQuickView *>(engine->view());
        if (!view)
            throw std::runtime_error("the engine's view is no QQuickView");
        view->show();
    }

    CustomizationSheetState::Context context() const
    {
        CustomizationSheetState::Context c;
        // The callback captures `this`, so the Setup must outlive every sheet made from the
        // context. Returning the QList by value shares its data instead of copying 5,000 products.
        c.candidates = [this] {
            return products;
        };
        return c;
    }
};

// Made on first use and released before the application object goes: its window and engine
// must not outlive the application.
std::unique_ptr<Setup> g_setup;

Setup &setup()
{
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void OpenSheetToFirstFrame(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Built after the timer starts, because making the state is part of the cost being
        // measured.
        auto sheet = std::make_unique<CustomizationSheetState>(s.product, s.context());
        if (!showSheet(s.view, sheet.get())) {
            state.SkipWithError("the customisation sheet did not load");
            break;
        }
        if (!waitForFrame(s.view)) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Unloads the page while its sheet still exists, and after the time was recorded, so the
        // next iteration loads the page anew and teardown is not counted.
        s.view->setSource({});
    }
}

void ChoiceToFrame(benchmark::State &state)
{
    Setup &s = setup();
    CustomizationSheetState sheet(s.product, s.context());
    if (!showSheet(s.view, &sheet) || !waitForFrame(s.view)) {
        state.SkipWithError("the customisation sheet did not load");
        return;
    }
    // Looked up once, before the loop, so the taps rely on this row keeping its index while
    // choices change.
    const int row = static_cast<SheetRowModel *>(sheet.rows())
                        ->indexOf(QStringLiteral("attr:Toppings:Topping 3"));
    if (row < 0) {
        state.SkipWithError("no \"Topping 3\" on the sheet");
        return;
    }
    // The sheet is not remade between iterations: each tap acts on the state the previous one
    // left.
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sheet.tap(row);
        if (!waitForFrame(s.view)) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    // `sheet` is a local, so the page has to go before this function returns.
    s.view->setSource({});
}

} // namespace

// Manual time makes the reported figure the one passed to `SetIterationTime()`, in seconds:
// 25,000,000 ns is handed over as 0.025.
BENCHMARK(OpenSheetToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(kioskbench::minTime<2000>);
BENCHMARK(ChoiceToFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(kioskbench::minTime<2000>);

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    corvanta::linkQmlModule();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const int code = kioskbench::runSpecified();
    // Left to static destruction, the window would go only after `main` had returned and `app` was
    // already destroyed.
    g_setup.reset();
    benchmark::Shutdown();
    return code;
}
