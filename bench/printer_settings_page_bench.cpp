// The printer settings page with 50 saved printers, in this process on the real QML offscreen
// with the software renderer, in the settings area at 1920x1080.
// - OpenPrinterSettings: "Printer Settings" chosen in the sidebar to the first frame drawn with
//   its printer cards. Aim: under 200 ms.
// The printers sit in the printer box and in the provider; no printer is reached and the
// kitchens request finds no back-office (it fails on a closed loopback port).
// Run: build/bin/printer_settings_page_bench [--benchmark_repetitions=N]

#include "bench_main.h"
#include "corvantakiosk/providers/printer_provider.h"
#include "corvantakiosk/views/settings/settings_screen_controller.h"
#include "platform/boxstore/box_store.h"
#include "platform/env/dotenv.h"
#include "platform/navigation/navigator.h"
#include "support/screen_fixture.h"
#include "support/task_wait.h"
#include "thermal_printing/core/printer_manager.h"
#include "thermal_printing/storage/printer_storage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace corvanta;
using namespace std::chrono_literals;
using thermal_printing::PrinterConnectionType;
using thermal_printing::PrinterPurpose;
using thermal_printing::ThermalPrinter;

QList<ThermalPrinter> fiftyPrinters()
{
    QList<ThermalPrinter> printers;
    for (int i = 1; i <= 50; ++i) {
        ThermalPrinter p;
        p.id = QStringLiteral("10.0.0.%1").arg(i);
        p.deviceName = QStringLiteral("Printer %1").arg(i);
        p.address = p.id;
        p.port = QStringLiteral("9100");
        p.connectionType = PrinterConnectionType::network;
        p.purpose = i % 3 == 0 ? PrinterPurpose::kot
            : i % 3 == 1       ? PrinterPurpose::receipt
                               : PrinterPurpose::custom;
        if (i % 3 == 0)
            p.kitchenName = QStringLiteral("Kitchen %1").arg(i % 5);
        printers.append(p);
    }
    return printers;
}

struct Page
{
    QTemporaryDir dir;
    // The printer box stays open in the process's box store, and the registered controllers
    // save their settings as they go: after the page and the manager, while `dir` is still
    // there, the controllers go and the box is closed (its lock file released).
    struct BoxCloser
    {
        ~BoxCloser()
        {
            platform::ServiceRegistry::instance().reset();
            platform::BoxStore::instance().closeAll();
        }
    } boxCloser;
    ScreenFixture fx;
    std::unique_ptr<thermal_printing::PrinterManager> manager;
    bool ready = false;

    Page()
    {
        ScreenFixture::prepareProcess(dir);
        platform::DotEnv::instance().loadFromString(
            QStringLiteral("API_BASE_URL=http://127.0.0.1:1/api"));
        auto &registry = platform::ServiceRegistry::instance();
        fx.start(QStringLiteral("/home"));
        fx.close();
        StoreInfoManager::setCachedStoreInfo(
            nlohmann::ordered_json {{"outletType", "restaurant"}, {"kioskSettings", {}}});
        const auto printers = fiftyPrinters();
        auto storage = kiosktest::waitFor(thermal_printing::PrinterStorage::create());
        kiosktest::waitFor(storage->saveConnectedPrinters(printers));
        manager = std::make_unique<thermal_printing::PrinterManager>(
            [] { return thermal_printing::PrinterManager::AdapterTable {}; },
            thermal_printing::PrinterManager::StorageFactory(
                &thermal_printing::PrinterStorage::create));
        auto *provider = registry.put(std::make_unique<PrinterProvider>(*manager), true);
        kiosktest::waitFor(provider->init());
        provider->replaceConnectedPrinters(printers);
        fx.openApp(QStringLiteral("/settings"), {}, QSize(1920, 1080));
        ready = QTest::qWaitFor(
                    [&] { return fx.item(QStringLiteral("settingsEntry_banner"), true); }, 5000)
            && kiosktest::waitUntilStill(fx.window());
    }

    QQuickWindow *window() { return fx.window(); }

    SettingsScreenController *shell()
    {
        QQuickItem *screen = fx.item(QStringLiteral("SettingsScreen"));
        return screen ? screen->findChild<SettingsScreenController *>() : nullptr;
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

void BM_OpenPrinterSettings(benchmark::State &state)
{
    Page &p = page();
    SettingsScreenController *shell = p.shell();
    if (!p.ready || !shell) {
        state.SkipWithError("no settings screen");
        return;
    }
    int printers = -1;
    for (int row = 0; row < int(shell->entries()->entries().size()); ++row) {
        if (shell->entries()->entries().at(row).key == QLatin1String("printerSettings"))
            printers = row;
    }
    if (printers < 0) {
        state.SkipWithError("no printer settings entry");
        return;
    }
    for (auto _ : state) {
        p.window()->update();
        QSignalSpy swapped(p.window(), &QQuickWindow::frameSwapped);
        QElapsedTimer timer;
        timer.start();
        shell->select(printers);
        // The first frame that shows the cards.
        while (!p.fx.item(QStringLiteral("printerCard_10.0.0.1"), true) || swapped.isEmpty()) {
            swapped.clear();
            if (!swapped.wait(5000)) {
                state.SkipWithError("no frame with the printer cards");
                return;
            }
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        shell->select(0);
        if (!QTest::qWaitFor(
                [&] { return !p.fx.item(QStringLiteral("PrinterSettingsScreen")); }, 5000)) {
            state.SkipWithError("the printer page stayed");
            return;
        }
        QSignalSpy next(p.window(), &QQuickWindow::frameSwapped);
        p.window()->update();
        if (!next.wait(5000)) {
            state.SkipWithError("no frame after the printer page went");
            return;
        }
    }
}
BENCHMARK(BM_OpenPrinterSettings)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(kioskbench::iterations<10>);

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
