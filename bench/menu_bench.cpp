// The menu page of a large outlet: the whole application in this process, as the host starts
// it (engine, native plugins, start-up routine), offscreen with the software renderer, against
// the sample back-office on 127.0.0.1 serving a 5,000-product menu with a picture of its own for
// every product.
//
// - TapToMenu: the "Tap to Order" tap on the attract screen to the first frame drawn on "/menu",
//   told by the development trace (KIOSK_ROUTE_TRACE) the engine writes. Where the outlet asks
//   for the service first, the two legs are timed apart: the tap to the first frame of
//   "/service-selection", and the tap on the take-away card to the first frame of "/menu"
//   (which includes the screen's deliberate pause before it opens the menu, and the page's
//   making, which the navigator finishes before it tells the new route), and the first frame
//   that shows product cards. Five rounds; each ends with the page's start-over.
// - GridScrollMemory: on "/menu" with "All Items", the product grid scrolled steadily from top
//   to bottom twice, one step a display frame (60 Hz, --scroll_px_per_frame pixels, 60 unless
//   said otherwise). The time of each frame that shows a step: the step itself (the grid
//   laying out and making cells) and the frame's own work (polish, sync, render); its median,
//   95th percentile and highest, the frames and the frames over 16.7 ms. The resident set size
//   (VmRSS) on the attract screen after the start, on the loaded page, after the first and
//   after the second pass, and once settled; its private part (RssAnon) on the loaded page.
//
// Everything runs in a scratch folder of its own that is removed at the end; the back-office
// is ended with this program (also on Ctrl+C) and dies with it should this program be killed.
// Run: build/bin/menu_bench [--size=1080x1920] [--scroll_px_per_frame=N]; the kiosk's own log
// goes to the console as well (--benchmark_out=FILE keeps the figures apart). With
// KIOSK_BENCH_SMOKE=1: 200 products, one round, 1200 px a frame and short pauses.

#include "bench_main.h"
#include "dish_picture.h"
#include "generated_menu.h"

#include "corvantakiosk/main/app_main.h"
#include "corvantakiosk/utils/qml_module.h"
#include "corvantakiosk/view_models/menu_locator.h"
#include "corvantakiosk/view_models/menu_view_model.h"
#include "corvantakiosk/views/menu/menu_page_controller.h"
#include "native_plugins.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigator.h"

#include <benchmark/benchmark.h>

#include <QBasicTimer>
#include <QColor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// 5,000 products; a few in the smoke mode.
const int menuSize = kioskbench::size(5000);
constexpr double frameBudgetMs = 1000.0 / 60.0;
constexpr double kibPerMib = 1024.0;

int g_width = 1920;
int g_height = 1080;
int g_scrollPxPerFrame = 60;

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The whole file; a file that cannot be read fails the run.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw Failure("cannot write " + path.string());
}

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double monotonicMs(Clock::time_point at)
{
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

// A field of /proc/self/status in KiB: "VmRSS" (all resident memory), "RssAnon" (the heap
// and other private memory), "RssFile" (mapped files: libraries, fonts, the store).
long residentKiB(const std::string &field = "VmRSS")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = field + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[at];
}

// Runs the event loop until `done` holds (checked at every frame and every few milliseconds)
// or the time is up. The loop waits in the event dispatcher, so nothing the kiosk does is held
// back by the waiting.
bool waitUntil(
    QQuickWindow *view, const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QMetaObject::Connection frames;
    if (view) {
        frames = QObject::connect(view, &QQuickWindow::frameSwapped, &loop, [&] {
            if (done())
                loop.quit();
        });
    }
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    QObject::disconnect(frames);
    return done();
}

// A deliberate pause (a customer's reading, the page settling), cut short in the smoke mode.
void pause(std::chrono::milliseconds time)
{
    if (kioskbench::smoke())
        time = std::min(time, 100ms);
    waitUntil(
        nullptr, [] { return false; }, time);
}

// ---- The scratch folder -------------------------------------------------------------------

// The sample outlet's files with 5,000 generated products spread over its categories and
// sub-categories, each with a picture the back-office serves, and its menu windows listing them.
void writeOutlet(const fs::path &folder)
{
    fs::create_directories(folder);
    fs::copy(SAMPLE_BACKOFFICE_DATA_DIR, folder, fs::copy_options::recursive);

    const Json categories = Json::parse(readFile(folder / "categories.json"));
    std::vector<std::pair<Json, std::vector<Json>>> places; // category id, sub-category ids
    for (const Json &category : categories) {
        std::vector<Json> subs;
        for (const Json &sub : category.value("sub_categories", Json::array()))
            subs.push_back(sub.at("id"));
        places.emplace_back(category.at("id"), subs);
    }
    if (places.empty())
        throw Failure("the sample outlet has no categories");

    std::mt19937 random(20240501);
    Json products = Json::array();
    Json allIds = Json::array();
    for (int i = 0; i < menuSize; ++i) {
        Json item = generatedmenu::menuItem(random, i);
        const auto &[category, subs] = places[std::size_t(i) % places.size()];
        item["category_id"] = category;
        item["item_category_id"] = category;
        item["item_sub_category_id"] = subs.empty()
            ? Json(nullptr)
            : subs[std::size_t(i / int(places.size())) % subs.size()];
        const std::string picture = "item-" + std::to_string(i) + ".jpg";
        benchpictures::writeDishPicture(folder / "pictures" / picture, random);
        item["thumb"] = "sample-picture:" + picture;
        item["preview"] = "sample-picture:" + picture;
        item["cover"] = "";
        allIds.push_back(100000 + i);
        products.push_back(std::move(item));
    }
    writeFile(folder / "products.json", products.dump());

    // Every window lists the whole menu, whichever is in force at the hour the bench runs.
    Json menus = Json::parse(readFile(folder / "outlet_menus.json"));
    for (Json &menu : menus)
        menu["item_ids"] = allIds;
    writeFile(folder / "outlet_menus.json", menus.dump(2));
}

// The assets folder: the built assets, with an environment file naming the back-office.
void writeAssets(const fs::path &folder, int backofficePort, int brokerPort)
{
    fs::create_directories(folder);
    const fs::path built = fs::path(KIOSK_DATA_DIR) / "app_assets";
    for (const auto &entry : fs::directory_iterator(built)) {
        if (entry.path().filename() != ".env.prod")
            fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    std::istringstream shipped(readFile(built / ".env.prod"));
    std::string env;
    for (std::string line; std::getline(shipped, line);) {
        if (line.rfind("API_BASE_URL=", 0) == 0)
            line = "API_BASE_URL=http://127.0.0.1:" + std::to_string(backofficePort) + "/api";
        else if (line.rfind("MQTT_BROKER_HOST=", 0) == 0)
            line = "MQTT_BROKER_HOST=127.0.0.1";
        else if (line.rfind("MQTT_PORT=", 0) == 0)
            line = "MQTT_PORT=" + std::to_string(brokerPort);
        env += line + "\n";
    }
    writeFile(folder / ".env.prod", env);
}

// Every address and reachability probe of the installation on this machine.
void writeInstallation(const fs::path &path, int backofficePort)
{
    const std::string origin = "http://127.0.0.1:" + std::to_string(backofficePort);
    const std::string endpoint = "127.0.0.1:" + std::to_string(backofficePort);
    Json installation = Json::parse(readFile(SAMPLE_INSTALLATION_FILE));
    installation["production_api_base_urls"]
        = {{"in", origin + "/api"}, {"co.uk", origin + "/api"}};
    installation["staging_api_base_url"] = origin + "/api";
    installation["update_server_url"] = origin;
    installation["default_mqtt_broker_host"] = "127.0.0.1";
    installation["reachability_primary_endpoint"] = endpoint;
    installation["reachability_secondary_endpoint"] = endpoint;
    installation["reachability_lookup_host"] = "localhost";
    installation["secure_storage_backend"] = "file";
    for (const char *key : {"directions_service_host", "map_search_host"})
        installation[key] = "";
    writeFile(path, installation.dump(2));
}

// A port on 127.0.0.1 that nothing listens on now.
int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    if (port == 0)
        throw Failure("no free port on 127.0.0.1");
    return port;
}

// The scratch root, chosen before the application exists: its folders go into the environment
// the application reads at its start.
fs::path scratchRoot()
{
    // Chosen once: the kiosk's own temporary folder (TMPDIR) lies inside it.
    static const fs::path root
        = fs::temp_directory_path() / ("kiosk-menu-" + std::to_string(::getpid()));
    return root;
}

// The scratch folder goes at every end; files the kiosk's threads write while it goes can make
// one removal fall short.
void removeScratch()
{
    std::error_code error;
    for (int attempt = 0; attempt < 50; ++attempt) {
        fs::remove_all(scratchRoot(), error);
        if (!fs::exists(scratchRoot()))
            return;
        std::this_thread::sleep_for(20ms);
    }
    std::fprintf(
        stderr, "menu_bench: %s is left: %s\n", scratchRoot().c_str(), error.message().c_str());
}

// Set once the benchmarks have run: the kiosk ends the process as its window closes.
bool g_finishing = false;
int g_exitCode = 0;

fs::path tracePath()
{
    return scratchRoot() / "trace.txt";
}

// The process environment of a kiosk in the scratch folder, offscreen at the bench's size.
void prepareEnvironment(int backofficePort)
{
    const fs::path root = scratchRoot();
    fs::remove_all(root);
    for (const char *folder : {"home", "data", "config", "cache", "runtime", "tmp"})
        fs::create_directories(root / folder);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    Json screens = {{"screens",
        {{{"name", "kiosk"}, {"x", 0}, {"y", 0}, {"width", g_width}, {"height", g_height},
            {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}}}}};
    writeFile(root / "screens.json", screens.dump());
    writeInstallation(root / "installation.json", backofficePort);
    const auto set = [](const char *name, const std::string &value) {
        ::setenv(name, value.c_str(), 1);
    };
    set("QT_QPA_PLATFORM", "offscreen:configfile=" + (root / "screens.json").string());
    set("QT_QUICK_BACKEND", "software");
    // Frames follow the display's 60 Hz instead of as fast as the processor allows.
    set("QT_QPA_UPDATE_IDLE_TIME", "16");
    set("QT_QUICK_CONTROLS_STYLE", "Material");
    set("HOME", (root / "home").string());
    set("XDG_DATA_HOME", (root / "data").string());
    set("XDG_CONFIG_HOME", (root / "config").string());
    set("XDG_CACHE_HOME", (root / "cache").string());
    set("XDG_RUNTIME_DIR", (root / "runtime").string());
    set("TMPDIR", (root / "tmp").string());
    set("KIOSK_INSTALLATION_FILE", (root / "installation.json").string());
    set("KIOSK_STORE_CONFIG_FILE",
        (fs::path(SAMPLE_BACKOFFICE_DATA_DIR) / "store_config.json").string());
    set("KIOSK_ROUTE_TRACE", tracePath().string());
    for (const char *name : {"KIOSK_OPEN_ROUTE", "KIOSK_FORCE_DPI", "http_proxy", "https_proxy",
             "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "DISPLAY", "WAYLAND_DISPLAY"})
        ::unsetenv(name);
}

// ---- The trace ----------------------------------------------------------------------------

struct TraceLine
{
    double ms = 0;
    std::string what; // "route /home", "frame"
};

std::vector<TraceLine> readTrace()
{
    std::vector<TraceLine> lines;
    std::ifstream in(tracePath());
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos)
            lines.push_back({std::atof(line.c_str()), line.substr(space + 1)});
    }
    return lines;
}

// The time of the first frame drawn on `route` after the trace line `from` (its index).
std::optional<double> firstFrameOn(const std::string &route, std::size_t from)
{
    const auto lines = readTrace();
    bool on = false;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].what.rfind("route ", 0) == 0)
            on = lines[i].what == "route " + route;
        else if (lines[i].what == "frame" && on)
            return lines[i].ms;
    }
    return std::nullopt;
}

std::string traceTail()
{
    const auto lines = readTrace();
    std::string text;
    for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        text += std::to_string(std::int64_t(lines[i].ms)) + " " + lines[i].what + "\n";
    return text + "(route now " + platform::Navigator::instance().currentRoute().toStdString()
        + ")";
}

// The time of the first trace line "route <route>" after the line `from` (its index).
std::optional<double> routeShown(const std::string &route, std::size_t from)
{
    const auto lines = readTrace();
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].what == "route " + route)
            return lines[i].ms;
    }
    return std::nullopt;
}

// ---- The kiosk ----------------------------------------------------------------------------

QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name && from->isVisible())
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The back-office, the engine and the application, made once and ended at the end.
class Kiosk
{
public:
    Kiosk(int backofficePort)
    {
        const fs::path root = scratchRoot();
        std::fprintf(stderr, "menu_bench: writing %d products and their pictures...\n", menuSize);
        writeOutlet(root / "outlet");
        // What writing the outlet left on the heap is not the kiosk's.
        ::malloc_trim(0);
        startBackoffice(backofficePort, root);
        writeAssets(root / "assets", backofficePort, freeLoopbackPort());

        corvanta::linkQmlModule();
        platform::EngineProject project;
        project.assetsPath = QString::fromStdString((root / "assets").string());
        m_engine = std::make_unique<platform::Engine>(project);
        if (!m_engine->createView(QSize(g_width, g_height)))
            throw Failure("the engine made no view");
        RegisterNativePlugins(
            [](void *engine, const char *name) {
                return reinterpret_cast<KioskPluginRegistrarRef>(
                    static_cast<platform::Engine *>(engine)->registrarForPlugin(
                        QString::fromLatin1(name)));
            },
            m_engine.get());
        view()->show();

        corvanta::AppMain::Options options;
        options.engine = m_engine.get();
        options.assetsPath = project.assetsPath;
        options.exitProcess = [this](int code) {
            if (!g_finishing) {
                std::fprintf(stderr, "menu_bench: the kiosk asked to exit with %d\n", code);
                g_exitCode = code == 0 ? 1 : code;
            }
            std::fflush(stderr);
            endBackoffice();
            removeScratch();
            std::_Exit(g_exitCode);
        };
        corvanta::AppMain::main(std::move(options));
        if (!waitUntil(
                view(), [] { return firstFrameOn("/home", 0).has_value(); }, 60s))
            throw Failure("no attract screen within 60 s");
        pause(2000ms);
        homeMiB = double(residentKiB()) / kibPerMib;
    }

    // VmRSS on the attract screen after the start.
    double homeMiB = 0;

    ~Kiosk() { endBackoffice(); }

    void endBackoffice()
    {
        if (m_backoffice) {
            m_backoffice->terminate();
            if (!m_backoffice->waitForFinished(2000)) {
                m_backoffice->kill();
                m_backoffice->waitForFinished(2000);
            }
            m_backoffice.reset();
        }
    }

    QQuickWindow *view() const { return m_engine->view(); }
    QQuickItem *find(const QString &name) const { return findItem(view()->contentItem(), name); }
    static QString route() { return platform::Navigator::instance().currentRoute(); }

    // The visible, enabled item `name`, once the page stack is still (it takes no taps while a
    // page moves in or out) and the item stands in the same place; fails after `limit`.
    QQuickItem *tappable(const QString &name, std::chrono::milliseconds limit = 15s) const
    {
        QQuickItem *item = nullptr;
        QPointF last;
        const bool found = waitUntil(
            view(),
            [&] {
                QQuickItem *host = find(QStringLiteral("pageHost"));
                QQuickItem *now = find(name);
                if (!host || host->property("busy").toBool() || !now || !now->isEnabled()
                    || now->width() <= 0 || now->height() <= 0) {
                    item = nullptr;
                    return false;
                }
                const QPointF centre
                    = now->mapToScene(QPointF(now->width() / 2, now->height() / 2));
                const bool still = now == item && centre == last;
                item = now;
                last = centre;
                return still;
            },
            limit);
        if (!found)
            throw Failure("no \"" + name.toStdString() + "\" to tap within "
                + std::to_string(limit.count()) + " ms; the trace ends with:\n" + traceTail());
        return item;
    }

    // A tap at the centre of the item, as the touch screen's mouse events bring it.
    void tap(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view(), Qt::LeftButton, {}, centre.toPoint());
    }

    QQuickItem *grid() const { return find(QStringLiteral("productGrid")); }

    bool gridShowsCards() const
    {
        QQuickItem *g = grid();
        return g && g->property("count").toInt() > 0;
    }

    corvanta::MenuPageController *menuPage() const
    {
        QQuickItem *screen = find(QStringLiteral("MenuScreen"));
        return screen ? screen->findChild<corvanta::MenuPageController *>() : nullptr;
    }

    // The whole menu in the grid: the "All Items" entry selected.
    void showAllItems()
    {
        corvanta::MenuViewModel *menu = corvanta::MenuLocator::instance().live();
        if (!menu)
            throw Failure("no menu on the page");
        for (const corvanta::MenuEntry &entry : menu->categoryModel()->entries()) {
            if (entry.name == QLatin1String("All Items") && !entry.isSpecialGroup)
                menu->selectCategory(entry.id);
        }
        if (!waitUntil(
                view(),
                [this] {
                    QQuickItem *g = grid();
                    return g && g->property("count").toInt() >= menuSize * 9 / 10;
                },
                15s)) {
            QQuickItem *g = grid();
            throw Failure("\"All Items\" shows "
                + std::to_string(g ? g->property("count").toInt() : -1) + " products, not the "
                + std::to_string(menuSize) + " of the menu, after 15 s");
        }
    }

    // Back to the attract screen as the page's start-over does it.
    void startOver()
    {
        // The way back may be drawn before this returns.
        const std::size_t from = readTrace().size();
        if (auto *page = menuPage())
            page->startOver();
        else
            platform::Navigator::instance().offAllNamed(QStringLiteral("/home"));
        if (!waitUntil(
                view(), [from] { return firstFrameOn("/home", from).has_value(); }, 15s))
            throw Failure(
                "no attract screen after the start-over; the trace ends with:\n" + traceTail());
    }

private:
    void startBackoffice(int port, const fs::path &root)
    {
        m_backoffice = std::make_unique<QProcess>();
        m_backoffice->setProgram(QStringLiteral(SAMPLE_BACKOFFICE_PROGRAM));
        m_backoffice->setArguments({QStringLiteral("--port"), QString::number(port),
            QStringLiteral("--data"), QString::fromStdString((root / "outlet").string())});
        m_backoffice->setStandardOutputFile(
            QString::fromStdString((root / "backoffice.log").string()));
        m_backoffice->setStandardErrorFile(
            QString::fromStdString((root / "backoffice.log").string()));
        // The back-office goes with this program, however this program ends.
        m_backoffice->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_backoffice->start();
        if (!m_backoffice->waitForStarted(5000))
            throw Failure("the sample back-office did not start");
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && m_backoffice->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(100))
                return;
            QThread::msleep(20);
        }
        throw Failure(
            "the sample back-office did not answer: " + readFile(root / "backoffice.log"));
    }

    std::unique_ptr<QProcess> m_backoffice;
    std::unique_ptr<platform::Engine> m_engine;
};

std::unique_ptr<Kiosk> g_kiosk;

// The legs of one way from the attract screen to the menu, in milliseconds.
struct TapToMenu
{
    double toService = 0; // the tap to the first frame of "/service-selection" (0: none)
    double serviceToMenu = 0; // the tap on a service card to the first frame of "/menu"
    double toMenu = 0; // the one tap to "/menu" where no service is asked
    double toCards = 0; // the last tap to the first frame with product cards
    // The last tap to the route "/menu" taken (the navigator tells it once the page is made),
    // and from there to the page's first frame.
    double tapToMenuRoute = 0;
    double menuRouteToFrame = 0;
};

TapToMenu tapToMenu(Kiosk &kiosk)
{
    TapToMenu legs;
    QQuickItem *bar = kiosk.tappable(QStringLiteral("tapToOrderArea"));
    std::size_t from = readTrace().size();
    auto tapped = Clock::now();
    kiosk.tap(bar);
    std::optional<double> menuFrame;
    const bool moved = waitUntil(
        kiosk.view(),
        [&] {
            menuFrame = firstFrameOn("/menu", from);
            return menuFrame || firstFrameOn("/service-selection", from);
        },
        15s);
    if (!moved)
        throw Failure(
            "the tap left the attract screen for nothing within 15 s; the trace ends with:\n"
            + traceTail());
    if (!menuFrame) {
        legs.toService = *firstFrameOn("/service-selection", from) - monotonicMs(tapped);
        // A customer reads the two cards before choosing.
        pause(1000ms);
        QQuickItem *card = kiosk.tappable(QStringLiteral("serviceCard_TAKEAWAY"));
        from = readTrace().size();
        tapped = Clock::now();
        kiosk.tap(card);
        if (!waitUntil(
                kiosk.view(), [&] { return (menuFrame = firstFrameOn("/menu", from)).has_value(); },
                15s))
            throw Failure("no menu within 15 s of the service card's tap; the trace ends with:\n"
                + traceTail());
        legs.serviceToMenu = *menuFrame - monotonicMs(tapped);
    } else {
        legs.toMenu = *menuFrame - monotonicMs(tapped);
    }
    legs.menuRouteToFrame = *menuFrame - routeShown("/menu", from).value_or(*menuFrame);
    legs.tapToMenuRoute = routeShown("/menu", from).value_or(*menuFrame) - monotonicMs(tapped);
    if (!waitUntil(
            kiosk.view(), [&] { return kiosk.gridShowsCards(); }, 15s))
        throw Failure("no product cards on the menu within 15 s");
    legs.toCards = msSince(tapped, Clock::now());
    return legs;
}

void tapToMenuBench(benchmark::State &state)
{
    try {
        Kiosk &kiosk = *g_kiosk;
        std::vector<TapToMenu> rounds;
        for (auto _ : state) {
            if (Kiosk::route() != QLatin1String("/home"))
                kiosk.startOver();
            pause(1500ms); // the attract screen settles, as between two customers
            const TapToMenu legs = tapToMenu(kiosk);
            rounds.push_back(legs);
            state.SetIterationTime((legs.toMenu + legs.toService + legs.serviceToMenu) / 1000.0);
            std::fprintf(stderr,
                "  round %zu: to /service-selection %.0f ms, service card to /menu %.0f ms, "
                "tap to /menu %.0f ms, last tap to cards %.0f ms; last tap to the route "
                "\"/menu\" %.0f ms, the route to its frame %.0f ms\n",
                rounds.size(), legs.toService, legs.serviceToMenu, legs.toMenu, legs.toCards,
                legs.tapToMenuRoute, legs.menuRouteToFrame);
            kiosk.startOver();
        }
        const auto median = [&](auto field) {
            std::vector<double> v;
            for (const TapToMenu &r : rounds)
                v.push_back(r.*field);
            return percentile(v, 0.5);
        };
        state.counters["to_service_ms"] = median(&TapToMenu::toService);
        state.counters["service_to_menu_ms"] = median(&TapToMenu::serviceToMenu);
        state.counters["tap_to_menu_ms"] = median(&TapToMenu::toMenu);
        state.counters["last_tap_to_cards_ms"] = median(&TapToMenu::toCards);
        state.counters["tap_to_menu_route_ms"] = median(&TapToMenu::tapToMenuRoute);
        state.counters["menu_route_to_frame_ms"] = median(&TapToMenu::menuRouteToFrame);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

// Steps the grid down one display frame at a time and times the frame that shows each step.
class ScrollDriver : public QObject
{
public:
    ScrollDriver(QQuickWindow *view, QQuickItem *grid)
        : m_view(view)
        , m_grid(grid)
    {
        m_view->installEventFilter(this);
        connect(m_view, &QQuickWindow::frameSwapped, this, &ScrollDriver::onFrame);
    }

    // From the top to the bottom; the frame times in milliseconds. A pass that has not reached
    // the bottom in several times the time its steps need at 60 Hz fails.
    std::vector<double> pass()
    {
        m_frames.clear();
        m_grid->setProperty("contentY", top());
        pause(500ms);
        const double steps = std::max(0.0, bottom() - top()) / g_scrollPxPerFrame;
        const auto limit = 10s
            + std::chrono::duration_cast<std::chrono::milliseconds>(
                6 * steps * std::chrono::duration<double, std::milli>(frameBudgetMs));
        QEventLoop loop;
        bool reached = false;
        m_done = [&loop, &reached] {
            reached = true;
            loop.quit();
        };
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        m_running = true;
        m_next = Clock::now();
        QTimer::singleShot(0, this, &ScrollDriver::step);
        loop.exec();
        m_running = false;
        m_watchdog.stop();
        m_done = nullptr;
        if (!reached)
            throw Failure("the grid's pass did not reach the bottom within "
                + std::to_string(limit.count()) + " ms: at "
                + std::to_string(m_grid->property("contentY").toDouble()) + " px of "
                + std::to_string(bottom()) + " px after " + std::to_string(m_frames.size())
                + " frames");
        return m_frames;
    }

    double contentHeight() const { return m_grid->property("contentHeight").toDouble(); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The frame begins on the window's update request.
        if (object == m_view && event->type() == QEvent::UpdateRequest && m_stepped
            && !m_frameStart)
            m_frameStart = Clock::now();
        return false;
    }

private:
    double top() const
    {
        return m_grid->property("originY").toDouble() - m_grid->property("topMargin").toDouble();
    }
    double bottom() const
    {
        return m_grid->property("originY").toDouble() + contentHeight()
            + m_grid->property("bottomMargin").toDouble() - m_grid->height();
    }

    void step()
    {
        if (!m_running)
            return;
        const double y = m_grid->property("contentY").toDouble();
        if (y >= bottom() - 0.5) {
            m_done();
            return;
        }
        const auto started = Clock::now();
        m_grid->setProperty("contentY", std::min(bottom(), y + g_scrollPxPerFrame));
        m_stepMs = msSince(started, Clock::now());
        m_stepped = true;
        m_frameStart.reset();
        m_next += std::chrono::microseconds(16667);
        // A step no frame shows (nothing moved) does not stop the pass.
        m_watchdog.start(1000, this);
    }

    void onFrame()
    {
        if (!m_running || !m_stepped)
            return;
        m_stepped = false;
        m_watchdog.stop();
        const auto now = Clock::now();
        m_frames.push_back(m_stepMs + (m_frameStart ? msSince(*m_frameStart, now) : 0.0));
        scheduleStep();
    }

    void scheduleStep()
    {
        const auto wait
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_next - Clock::now());
        if (wait.count() <= 0)
            m_next = Clock::now();
        QTimer::singleShot(std::max(wait, 0ms), Qt::PreciseTimer, this, &ScrollDriver::step);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_watchdog.timerId())
            return;
        m_watchdog.stop();
        m_stepped = false;
        if (m_running)
            scheduleStep();
    }

    QQuickWindow *m_view;
    QQuickItem *m_grid;
    std::vector<double> m_frames;
    std::function<void()> m_done;
    Clock::time_point m_next;
    bool m_running = false;
    bool m_stepped = false;
    double m_stepMs = 0;
    std::optional<Clock::time_point> m_frameStart;
    QBasicTimer m_watchdog;
};

void gridScrollMemory(benchmark::State &state)
{
    try {
        Kiosk &kiosk = *g_kiosk;
        for (auto _ : state) {
            if (Kiosk::route() != QLatin1String("/menu")) {
                if (Kiosk::route() != QLatin1String("/home"))
                    kiosk.startOver();
                pause(1000ms);
                tapToMenu(kiosk);
            }
            kiosk.showAllItems();
            QQuickItem *grid = kiosk.grid();
            if (!grid)
                throw Failure("no product grid on the menu");
            // Weighed products that need a scale the kiosk lacks stay out of the grid.
            const int cards = grid->property("count").toInt();
            if (cards < menuSize * 9 / 10)
                throw Failure("the grid holds " + std::to_string(cards) + " products, not the "
                    + std::to_string(menuSize) + " of \"All Items\"");
            // The first screen's pictures come in.
            pause(3000ms);
            const double loaded = double(residentKiB()) / kibPerMib;
            const double loadedAnon = double(residentKiB("RssAnon")) / kibPerMib;

            ScrollDriver driver(kiosk.view(), grid);
            std::vector<double> frames;
            std::vector<double> after;
            const auto started = Clock::now();
            const double cpuBefore = cpuSeconds();
            for (int pass = 0; pass < 2; ++pass) {
                const std::vector<double> these = driver.pass();
                frames.insert(frames.end(), these.begin(), these.end());
                after.push_back(double(residentKiB()) / kibPerMib);
                std::fprintf(stderr,
                    "  pass %d: %zu frames, p50 %.1f ms, p95 %.1f ms, max %.1f ms, VmRSS %.1f "
                    "MiB\n",
                    pass + 1, these.size(), percentile(these, 0.5), percentile(these, 0.95),
                    percentile(these, 1.0), after.back());
            }
            const double seconds = msSince(started, Clock::now()) / 1000.0;
            const double cpu = cpuSeconds() - cpuBefore;
            pause(3000ms);
            const double settled = double(residentKiB()) / kibPerMib;
            const double settledAnon = double(residentKiB("RssAnon")) / kibPerMib;

            state.SetIterationTime(percentile(frames, 0.95) / 1000.0);
            state.counters["frames"] = double(frames.size());
            state.counters["products"] = cards;
            state.counters["frame_p50_ms"] = percentile(frames, 0.5);
            state.counters["frame_p95_ms"] = percentile(frames, 0.95);
            state.counters["frame_max_ms"] = percentile(frames, 1.0);
            state.counters["frames_over_16.7ms"] = double(std::count_if(
                frames.begin(), frames.end(), [](double ms) { return ms > frameBudgetMs; }));
            state.counters["content_height_px"] = driver.contentHeight();
            state.counters["cpu_percent"] = 100.0 * cpu / seconds;
            state.counters["rss_home_MiB"] = kiosk.homeMiB;
            state.counters["rss_loaded_MiB"] = loaded;
            state.counters["rss_after_pass1_MiB"] = after[0];
            state.counters["rss_after_pass2_MiB"] = after[1];
            state.counters["rss_settled_MiB"] = settled;
            state.counters["rss_anon_loaded_MiB"] = loadedAnon;
            state.counters["rss_anon_settled_MiB"] = settledAnon;
        }
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

// Ctrl+C or SIGTERM: noticed on the event loop, which every wait runs; the back-office is
// ended and the scratch folder removed before this program exits.
volatile std::sig_atomic_t g_stopRequested = 0;

void onStopSignal(int)
{
    g_stopRequested = 1;
}

void stopWhenAsked()
{
    auto *watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, [] {
        if (!g_stopRequested)
            return;
        std::fprintf(stderr, "menu_bench: interrupted\n");
        if (g_kiosk)
            g_kiosk->endBackoffice();
        removeScratch();
        std::_Exit(130);
    });
    watch->start(100);
}

} // namespace

int main(int argc, char **argv)
{
    // The smoke mode scrolls in big steps: a few frames a pass.
    if (kioskbench::smoke())
        g_scrollPxPerFrame = 1200;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--size=", 0) == 0
            && std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height) == 2) {
            continue;
        }
        if (argument.rfind("--scroll_px_per_frame=", 0) == 0) {
            g_scrollPxPerFrame = std::max(1, std::atoi(argv[i] + 22));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const int backofficePort = freeLoopbackPort();
    prepareEnvironment(backofficePort);
    platform::Engine::ensureApplication();
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    stopWhenAsked();

    int code = 0;
    try {
        g_kiosk = std::make_unique<Kiosk>(backofficePort);
        const std::string products = std::to_string(menuSize) + "_products";
        benchmark::RegisterBenchmark(("TapToMenu/" + products).c_str(), tapToMenuBench)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(kioskbench::iterations<5>);
        benchmark::RegisterBenchmark(
            ("GridScrollMemory/" + products + "_two_passes").c_str(), gridScrollMemory)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(kioskbench::iterations<1>);
        code = kioskbench::runSpecified();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "menu_bench: %s\n", error.what());
        code = 1;
    }
    benchmark::Shutdown();
    g_finishing = true;
    g_exitCode = code;
    if (g_kiosk)
        g_kiosk->endBackoffice();
    // The kiosk writes its last log lines as its window closes.
    g_kiosk.reset();
    removeScratch();
    return code;
}
