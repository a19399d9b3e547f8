// The real kiosk at the size of a large outlet, offscreen, against the sample back-office on
// loopback serving a 5,000-product menu:
//
// - StartToAttractScreen: from starting tavonikiosk to the first frame drawn on the attract
//   screen ("/home"), through the whole start-up (store record, branch, settings, the paged
//   menu saved into the local store); the resident set size (VmRSS) at that frame.
// - RestartToAttractScreen: the same for a restart whose store already holds the menu the
//   back-office sends (aim: under 250 ms; a first start under 400 ms).
// - AttractSlideshowMemory: VmRSS on the attract screen while the banner slideshow cycles over
//   five full-HD pictures for a minute (--slideshow_seconds=600 for ten) at a 1 s slide time;
//   first, last and highest reading, and the growth per image change and the creep between
//   whole-picture steps once every picture has been shown; and what the kiosk still reads per
//   minute once every picture has been shown (aim: near nothing).
//
// The kiosk tells what it shows through its development trace (KIOSK_ROUTE_TRACE): each route
// and the first frame after it, on the monotonic clock this program reads too. Everything runs
// in a scratch folder of its own (program folder, outlet data, pictures, one home per run) and
// talks to 127.0.0.1 only. Every process started here is ended and reaped, also when a run
// fails or this program is stopped with Ctrl+C or SIGTERM; a child that outlives this program
// anyway is killed by the system (parent-death signal).

#include "bench_main.h"
#include "generated_menu.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// 5,000 products; a few in the smoke mode.
const int menuSize = kioskbench::size(5000);
constexpr int slideSeconds = 1; // the shortest whole-second slide time
constexpr double crossfadeSeconds = 1.1; // each image change fades over this
// How long the slideshow is watched: a minute unless --slideshow_seconds=N says otherwise (600
// for the ten minutes a kiosk idles between customers).
std::chrono::seconds g_slideshowWatch = 60s;
// Readings more often than the 2.1 s image change, and out of step with it, so that they fall
// at every point of a change (one picture held, or two during the cross-fade) alike.
constexpr auto sampleEvery = 1s;
constexpr auto startLimit = 30s;
// Full-HD banner pictures; a quarter of the size each way in the smoke mode.
const int pictureWidth = kioskbench::smoke() ? 480 : 1920;
const int pictureHeight = kioskbench::smoke() ? 270 : 1080;
constexpr double kibPerMib = 1024.0;

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Ctrl+C or SIGTERM: the run in progress ends as a failure, so that every process is ended and
// the scratch folder removed before this program exits.
volatile std::sig_atomic_t g_stopRequested = 0;

void onStopSignal(int)
{
    g_stopRequested = 1;
}

void throwIfStopRequested()
{
    if (g_stopRequested)
        throw Failure("interrupted");
}

long long monotonicMs(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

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

void writeFile(const fs::path &path, const std::string &text, fs::perms perms = fs::perms::none)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw Failure("cannot write " + path.string());
    if (perms != fs::perms::none)
        fs::permissions(path, perms);
}

// ---- Child processes ----------------------------------------------------------------------

// A program started as a child process with its own environment and its console in a file.
// Killed and reaped when the object goes.
class ChildProcess
{
public:
    ChildProcess(const fs::path &program, const std::vector<std::string> &arguments,
        const std::vector<std::string> &environment, const fs::path &console)
    {
        std::vector<std::string> args {program.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int output = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0)
            throw Failure("cannot open " + console.string());
        const pid_t parent = ::getpid();
        started = Clock::now();
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child goes with this program, however this program ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            // Only async-signal-safe calls between the fork and the program's start.
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(output);
        if (m_pid < 0)
            throw Failure("cannot start a child process");
    }

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess() { stop(SIGKILL); }

    pid_t pid() const { return m_pid; }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return false;
        }
        return true;
    }

    // Sends the signal and reaps the process; a process that ignores a gentle signal for two
    // seconds is killed.
    void stop(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        const auto deadline = Clock::now() + 2s;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        m_pid = 0;
    }

    Clock::time_point started;

private:
    pid_t m_pid = -1;
};

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Processor seconds the process has used (user and system).
double cpuSeconds(pid_t pid)
{
    std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // The second field, the program's name in parentheses, holds no spaces here.
    std::vector<std::string> fields;
    while (stat >> field)
        fields.push_back(field);
    if (fields.size() < 15)
        return 0;
    return double(std::stoll(fields[13]) + std::stoll(fields[14])) / double(::sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/io: "rchar" (bytes the process has read through read calls, from
// files and sockets, whether or not the page cache held them) or "read_bytes" (bytes fetched from
// the storage device for it).
long long ioCounter(pid_t pid, const std::string &field)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string line;
    const std::string prefix = field + ":";
    while (std::getline(io, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return 0;
}

long long bytesRead(pid_t pid)
{
    return ioCounter(pid, "rchar");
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

// Whether something on 127.0.0.1 accepts connections on the port.
bool acceptsConnections(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted
        = s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return accepted;
}

// This program's environment without what would point a child elsewhere: the kiosk's own
// variables, the display, folders and proxies are set per run.
std::vector<std::string> baseEnvironment()
{
    static const char *dropped[] = {"KIOSK_", "QT_", "HOME=", "XDG_", "TMPDIR=", "DISPLAY=",
        "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "http_proxy=", "https_proxy=",
        "all_proxy=", "no_proxy=", "HTTP_PROXY=", "HTTPS_PROXY=", "ALL_PROXY=", "NO_PROXY="};
    std::vector<std::string> variables;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(dropped), std::end(dropped),
                [&entry](const char *prefix) { return entry.rfind(prefix, 0) == 0; }))
            variables.push_back(entry);
    }
    return variables;
}

// ---- The scratch folder: program, outlet, pictures -----------------------------------------

// The outlet's product pages: the sample outlet's files with 5,000 generated products spread
// over its categories and sub-categories, and its menu windows listing them.
void writeOutlet(const fs::path &folder)
{
    fs::create_directories(folder);
    // The whole data folder, its picture folder included.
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
    Json someIds = Json::array();
    for (int i = 0; i < menuSize; ++i) {
        Json item = generatedmenu::menuItem(random, i);
        const auto &[category, subs] = places[std::size_t(i) % places.size()];
        item["category_id"] = category;
        item["item_category_id"] = category;
        item["item_sub_category_id"] = subs.empty()
            ? Json(nullptr)
            : subs[std::size_t(i / int(places.size())) % subs.size()];
        // Pictures stay empty as in the sample outlet: nothing may be fetched from elsewhere.
        item["cover"] = "";
        item["preview"] = "";
        item["thumb"] = "";
        allIds.push_back(100000 + i);
        if (i % 5 == 0)
            someIds.push_back(100000 + i);
        products.push_back(std::move(item));
    }
    writeFile(folder / "products.json", products.dump());

    Json menus = Json::parse(readFile(folder / "outlet_menus.json"));
    for (std::size_t m = 0; m < menus.size(); ++m)
        menus[m]["item_ids"] = m == 0 ? allIds : someIds;
    writeFile(folder / "outlet_menus.json", menus.dump(2));
}

// Banner pictures of a real photograph's weight: soft colour fields, shapes and grain.
std::vector<std::string> writePictures(const fs::path &folder)
{
    fs::create_directories(folder);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<std::string> paths;
    for (int n = 0; n < 5; ++n) {
        QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, pictureWidth, pictureHeight);
        sky.setColorAt(0, QColor(channel(random), channel(random), channel(random)));
        sky.setColorAt(1, QColor(channel(random), channel(random), channel(random)));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        std::uniform_int_distribution<int> x(0, pictureWidth), y(0, pictureHeight),
            r(pictureHeight / 27, pictureHeight * 7 / 18);
        for (int shape = 0; shape < 60; ++shape) {
            const QPointF centre(x(random), y(random));
            const int radius = r(random);
            QRadialGradient glow(centre, radius);
            glow.setColorAt(0, QColor(channel(random), channel(random), channel(random), 200));
            glow.setColorAt(1, QColor(channel(random), channel(random), channel(random), 0));
            painter.setBrush(glow);
            painter.drawEllipse(centre, radius, radius * 0.7);
        }
        painter.end();
        std::uniform_int_distribution<int> grain(-10, 10);
        for (int row = 0; row < image.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col) {
                const int d = grain(random);
                const QRgb p = line[col];
                line[col] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                    std::clamp(qBlue(p) + d, 0, 255));
            }
        }
        const bool jpeg = n % 2 == 0;
        const fs::path path
            = folder / ("banner-" + std::to_string(n + 1) + (jpeg ? ".jpg" : ".png"));
        if (!image.save(
                QString::fromStdString(path.string()), jpeg ? "JPG" : "PNG", jpeg ? 85 : -1))
            throw Failure("cannot write the picture " + path.string());
        paths.push_back(path.string());
    }
    return paths;
}

// The kiosk's program folder: the built host program and module, the built assets, and an
// environment file naming the back-office's port on 127.0.0.1.
fs::path writeProgramFolder(const fs::path &folder, int backofficePort, int brokerPort)
{
    const fs::path assets = folder / "data" / "app_assets";
    fs::create_directories(assets);
    const fs::path program = folder / "tavonikiosk";
    std::error_code error;
    fs::create_hard_link(KIOSK_HOST_PROGRAM, program, error);
    if (error)
        fs::copy_file(KIOSK_HOST_PROGRAM, program);
    fs::create_symlink(fs::path(KIOSK_DATA_DIR) / "app.so", folder / "data" / "app.so");
    for (const auto &entry : fs::directory_iterator(fs::path(KIOSK_DATA_DIR) / "app_assets")) {
        if (entry.path().filename() != ".env.prod")
            fs::create_symlink(entry.path(), assets / entry.path().filename());
    }
    std::istringstream shipped(readFile(fs::path(KIOSK_DATA_DIR) / "app_assets" / ".env.prod"));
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
    writeFile(assets / ".env.prod", env);
    return program;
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

// The scratch folder, the outlet's back-office and the kiosk's program folder and installation
// file naming it, made once and removed with the object.
class Stage
{
public:
    Stage()
        : m_root(fs::temp_directory_path() / ("kiosk-attract-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        try {
            writeOutlet(m_root / "outlet");
            startBackoffice();
            pictures = writePictures(m_root / "pictures");
            const int brokerPort = freeLoopbackPort(); // nothing listens: no broker is needed
            program = writeProgramFolder(m_root / "program", m_backofficePort, brokerPort);
            installation = m_root / "installation.json";
            writeInstallation(installation, m_backofficePort);
        } catch (...) {
            m_backoffice.reset();
            std::error_code ignored;
            fs::remove_all(m_root, ignored);
            throw;
        }
    }
    ~Stage()
    {
        m_backoffice.reset();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    const fs::path &root() const { return m_root; }

    std::vector<std::string> pictures;
    fs::path program;
    fs::path installation;

private:
    void startBackoffice()
    {
        // A port taken between the look and the bind makes the back-office end at once: retry.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_backofficePort = freeLoopbackPort();
            m_backoffice = std::make_unique<ChildProcess>(SAMPLE_BACKOFFICE_PROGRAM,
                std::vector<std::string> {"--port", std::to_string(m_backofficePort), "--data",
                    (m_root / "outlet").string()},
                baseEnvironment(), m_root / "backoffice.log");
            const auto deadline = Clock::now() + 10s;
            while (Clock::now() < deadline && m_backoffice->running()) {
                throwIfStopRequested();
                if (acceptsConnections(m_backofficePort))
                    return;
                std::this_thread::sleep_for(10ms);
            }
            m_backoffice.reset();
        }
        throw Failure(
            "the sample back-office did not start: " + readFile(m_root / "backoffice.log"));
    }

    fs::path m_root;
    int m_backofficePort = 0;
    std::unique_ptr<ChildProcess> m_backoffice;
};

// ---- One kiosk run ------------------------------------------------------------------------

struct TraceLine
{
    long long ms = 0;
    std::string what; // "route /home", "frame"
};

std::vector<TraceLine> readTrace(const fs::path &path)
{
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        lines.push_back({std::atoll(line.c_str()), line.substr(space + 1)});
    }
    return lines;
}

// A kiosk started in a home of its own, with the sample outlet's store record provisioned and
// the given preferences.
class KioskRun
{
public:
    KioskRun(const Stage &stage, int number, const Json &preferences = Json())
        : m_home(stage.root() / ("run-" + std::to_string(number)))
    {
        fs::remove_all(m_home);
        const fs::path support = m_home / "data" / "Tavoni" / "corvantakiosk";
        fs::create_directories(support);
        fs::copy_file(fs::path(SAMPLE_BACKOFFICE_DATA_DIR) / "store_config.json",
            support / "store_config.json");
        fs::permissions(
            support / "store_config.json", fs::perms::owner_read | fs::perms::owner_write);
        if (!preferences.is_null())
            writeFile(support / "shared_preferences.json", preferences.dump(2));
        fs::create_directories(m_home / "runtime");
        fs::permissions(m_home / "runtime", fs::perms::owner_all);
        fs::create_directories(m_home / "tmp");

        std::vector<std::string> environment = baseEnvironment();
        const auto set = [&environment](const std::string &name, const fs::path &value) {
            environment.push_back(name + "=" + value.string());
        };
        set("QT_QPA_PLATFORM", "offscreen");
        set("QT_QUICK_BACKEND", "software");
        set("HOME", m_home);
        set("XDG_DATA_HOME", m_home / "data");
        set("XDG_CONFIG_HOME", m_home / "config");
        set("XDG_CACHE_HOME", m_home / "cache");
        set("XDG_RUNTIME_DIR", m_home / "runtime");
        set("TMPDIR", m_home / "tmp");
        set("KIOSK_INSTALLATION_FILE", stage.installation);
        set("KIOSK_ROUTE_TRACE", trace());
        m_program = stage.program;
        m_environment = environment;
        m_process = std::make_unique<ChildProcess>(
            m_program, std::vector<std::string> {}, m_environment, console());
    }

    // Ends the kiosk as its window closing would, and starts it again on the same home: the
    // store holds the menu the last run saved.
    void restart()
    {
        m_process->stop(SIGTERM);
        fs::remove(trace());
        m_process = std::make_unique<ChildProcess>(
            m_program, std::vector<std::string> {}, m_environment, console());
    }
    ~KioskRun()
    {
        m_process.reset();
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }
    KioskRun(const KioskRun &) = delete;
    KioskRun &operator=(const KioskRun &) = delete;

    fs::path trace() const { return m_home / "trace.txt"; }
    fs::path console() const { return m_home / "console.log"; }
    ChildProcess &process() { return *m_process; }

    // Waits for the first frame drawn on the attract screen; its time since the start.
    std::chrono::milliseconds waitForAttractScreen()
    {
        while (Clock::now() - m_process->started < startLimit) {
            throwIfStopRequested();
            bool onHome = false;
            for (const TraceLine &line : readTrace(trace())) {
                if (line.what.rfind("route ", 0) == 0)
                    onHome = line.what == "route /home";
                else if (line.what == "frame" && onHome)
                    return std::chrono::milliseconds(line.ms - monotonicMs(m_process->started));
            }
            if (!m_process->running())
                throw Failure("the kiosk ended before the attract screen:\n" + tail());
            std::this_thread::sleep_for(1ms);
        }
        throw Failure("no attract screen within 30 s:\n" + tail());
    }

    // The products the start-up loaded, from the kiosk's console.
    int loadedProducts() const
    {
        static const std::regex ready(R"(Menu ready: \d+ categories, (\d+) products)");
        const std::string text = readFile(console());
        std::smatch match;
        return std::regex_search(text, match, ready) ? std::stoi(match[1]) : -1;
    }

    int homeVisits() const
    {
        const auto lines = readTrace(trace());
        return int(std::count_if(lines.begin(), lines.end(),
            [](const TraceLine &line) { return line.what == "route /home"; }));
    }

    std::string tail() const
    {
        const std::string text = readFile(console());
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

private:
    fs::path m_home;
    fs::path m_program;
    std::vector<std::string> m_environment;
    std::unique_ptr<ChildProcess> m_process;
};

// Made by the first benchmark that runs, ended by main() when all have run.
std::unique_ptr<Stage> g_stage;

Stage &stage()
{
    throwIfStopRequested();
    if (!g_stage)
        g_stage = std::make_unique<Stage>();
    return *g_stage;
}

// ---- Benchmarks ---------------------------------------------------------------------------

void startToAttractScreen(benchmark::State &state)
{
    static int runs = 0;
    try {
        Stage &s = stage();
        long rss = 0;
        for (auto _ : state) {
            KioskRun run(s, ++runs);
            const auto elapsed = run.waitForAttractScreen();
            rss = residentKiB(run.process().pid());
            run.process().stop(SIGKILL);
            const int products = run.loadedProducts();
            if (products != menuSize)
                throw Failure("the kiosk loaded " + std::to_string(products) + " products, not "
                    + std::to_string(menuSize) + ":\n" + run.tail());
            state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        }
        state.counters["rss_MiB"] = double(rss) / kibPerMib;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

// A restart whose store already holds the menu the back-office sends: the first start (not
// timed) saves it, the second finds it the same and writes nothing before "/home".
void restartToAttractScreen(benchmark::State &state)
{
    static int runs = 50;
    try {
        Stage &s = stage();
        long rss = 0;
        for (auto _ : state) {
            KioskRun run(s, ++runs);
            run.waitForAttractScreen();
            run.restart();
            const auto elapsed = run.waitForAttractScreen();
            rss = residentKiB(run.process().pid());
            run.process().stop(SIGKILL);
            const int products = run.loadedProducts();
            if (products != menuSize)
                throw Failure("the restarted kiosk loaded " + std::to_string(products)
                    + " products, not " + std::to_string(menuSize) + ":\n" + run.tail());
            state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        }
        state.counters["rss_MiB"] = double(rss) / kibPerMib;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Least-squares slope of the readings against their times.
double slope(const std::vector<std::pair<double, double>> &points)
{
    if (points.size() < 2)
        return 0;
    double mx = 0, my = 0;
    for (const auto &[x, y] : points) {
        mx += x;
        my += y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto &[x, y] : points) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

void attractSlideshowMemory(benchmark::State &state)
{
    static int runs = 100;
    try {
        Stage &s = stage();
        Json preferences = Json::object();
        preferences["banner_type"] = "slideshow";
        preferences["slide_duration"] = slideSeconds;
        preferences["banner_images"] = s.pictures;
        const double cycle = slideSeconds + crossfadeSeconds;
        const double firstPass = cycle * double(s.pictures.size());
        for (auto _ : state) {
            KioskRun run(s, ++runs, preferences);
            const auto elapsed = run.waitForAttractScreen();
            const pid_t pid = run.process().pid();
            const auto home = Clock::now();
            const double cpuAtHome = cpuSeconds(pid);
            const long long readAtHome = bytesRead(pid);
            std::vector<std::pair<double, double>> samples; // seconds on /home, MiB
            double cpu = 0;
            long long read = 0;
            // The reads once every picture has been shown once.
            std::optional<std::pair<double, long long>> readAfterFirstPass;
            std::optional<long long> diskAfterFirstPass;
            long long readLater = 0;
            long long diskLater = 0;
            double laterSeconds = 0;
            for (auto next = home;; next += sampleEvery) {
                std::this_thread::sleep_until(next);
                throwIfStopRequested();
                if (!run.process().running())
                    throw Failure("the kiosk ended on the attract screen:\n" + run.tail());
                const double at = std::chrono::duration<double>(Clock::now() - home).count();
                samples.emplace_back(at, double(residentKiB(pid)) / kibPerMib);
                if (!readAfterFirstPass && at >= firstPass) {
                    readAfterFirstPass = std::pair(at, bytesRead(pid));
                    diskAfterFirstPass = ioCounter(pid, "read_bytes");
                }
                if (Clock::now() - home >= g_slideshowWatch) {
                    cpu = cpuSeconds(pid) - cpuAtHome;
                    read = bytesRead(pid) - readAtHome;
                    if (readAfterFirstPass) {
                        const double now
                            = std::chrono::duration<double>(Clock::now() - home).count();
                        laterSeconds = now - readAfterFirstPass->first;
                        readLater = bytesRead(pid) - readAfterFirstPass->second;
                        diskLater = ioCounter(pid, "read_bytes") - *diskAfterFirstPass;
                    }
                    break;
                }
            }
            const int visits = run.homeVisits();
            run.process().stop(SIGKILL);

            // Once every picture has been shown, the readings should stay level: the slope
            // of a straight line through them, and the lowest reading of the first and of the
            // last change-cycles-worth of readings, tell growth apart from the swing of one
            // picture more or less in memory.
            std::vector<std::pair<double, double>> settled;
            double highest = 0;
            for (const auto &sample : samples) {
                highest = std::max(highest, sample.second);
                if (sample.first >= firstPass)
                    settled.push_back(sample);
            }
            const double window = 10 * cycle;
            double floorFirst = 1e9, floorLast = 1e9;
            for (const auto &[at, mib] : settled) {
                if (at < settled.front().first + window)
                    floorFirst = std::min(floorFirst, mib);
                if (at > settled.back().first - window)
                    floorLast = std::min(floorLast, mib);
            }
            std::vector<double> settledValues;
            for (const auto &sample : settled)
                settledValues.push_back(sample.second);
            const double watched = std::chrono::duration<double>(g_slideshowWatch).count();

            state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
            state.counters["rss_first_MiB"] = samples.front().second;
            state.counters["rss_last_MiB"] = samples.back().second;
            state.counters["rss_max_MiB"] = highest;
            state.counters["settled_median_MiB"] = median(settledValues);
            state.counters["growth_KiB_per_cycle"] = slope(settled) * cycle * 1024.0;
            state.counters["floor_growth_KiB"] = (floorLast - floorFirst) * 1024.0;
            // The readings move in whole decoded pictures (width x height x 4 bytes) as the
            // allocator keeps or returns a freed one; what creeps up between such steps is
            // what would pile up over hours.
            const double pictureMiB
                = double(pictureWidth) * pictureHeight * 4.0 / (1024.0 * 1024.0);
            double creep = 0;
            for (std::size_t i = 1; i < settled.size(); ++i) {
                const double step = settled[i].second - settled[i - 1].second;
                if (std::abs(step) < pictureMiB / 2)
                    creep += step;
            }
            const double settledCycles
                = settled.size() > 1 ? (settled.back().first - settled.front().first) / cycle : 0;
            state.counters["creep_KiB_per_cycle"]
                = settledCycles > 0 ? creep * 1024.0 / settledCycles : 0;
            state.counters["cycles"] = watched / cycle;
            state.counters["home_visits"] = visits;
            state.counters["cpu_percent"] = 100.0 * cpu / watched;
            // Each image change reads its picture file anew unless the image cache keeps it.
            state.counters["read_MiB"] = double(read) / (1024.0 * 1024.0);
            // After the first pass over the pictures: what the kiosk still reads per minute,
            // through read calls (cached or not) and from the storage device.
            const double laterMinutes = laterSeconds / 60.0;
            state.counters["read_KiB_per_min_after_first_pass"]
                = laterMinutes > 0 ? double(readLater) / 1024.0 / laterMinutes : 0;
            state.counters["disk_read_KiB_per_min_after_first_pass"]
                = laterMinutes > 0 ? double(diskLater) / 1024.0 / laterMinutes : 0;
            state.counters["watched_s"] = watched;
            double pictureBytes = 0;
            for (const std::string &picture : s.pictures)
                pictureBytes += double(fs::file_size(picture));
            state.counters["pictures_MiB"] = pictureBytes / (1024.0 * 1024.0);
            std::string series;
            for (const auto &[at, mib] : samples) {
                char text[48];
                std::snprintf(text, sizeof text, " %.0fs:%.1f", at, mib);
                series += text;
            }
            std::fprintf(stderr, "VmRSS on the attract screen (MiB):%s\n", series.c_str());
        }
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto minimum = [](const std::vector<double> &v) {
        return *std::min_element(v.begin(), v.end());
    };
    const auto maximum = [](const std::vector<double> &v) {
        return *std::max_element(v.begin(), v.end());
    };
    const std::string products = std::to_string(menuSize) + "_products";
    benchmark::RegisterBenchmark(("StartToAttractScreen/" + products).c_str(), startToAttractScreen)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(kioskbench::iterations<1>)
        ->Apply(kioskbench::repetitions<7>)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum);
    benchmark::RegisterBenchmark(
        ("RestartToAttractScreen/" + products + "_same_menu_stored").c_str(),
        restartToAttractScreen)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(kioskbench::iterations<1>)
        ->Apply(kioskbench::repetitions<7>)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum);
    benchmark::RegisterBenchmark("AttractSlideshowMemory/5_pictures_1s", attractSlideshowMemory)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(kioskbench::iterations<1>);
    // Our own option, taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string option = "--slideshow_seconds=";
        if (argument.rfind(option, 0) == 0)
            g_slideshowWatch
                = std::chrono::seconds(std::max(10, std::atoi(argv[i] + option.size())));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (kioskbench::smoke())
        g_slideshowWatch = 2s;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    int code = 0;
    try {
        code = kioskbench::runSpecified();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "attract_bench: %s\n", error.what());
        code = 1;
    }
    g_stage.reset();
    benchmark::Shutdown();
    return g_stopRequested ? 130 : code;
}
