// Cold start of the host program to the first frame of the application's root, offscreen,
// and the program's resident memory at that moment.
//
// Each iteration starts tavonikiosk as a new process and waits for the window to be shown:
// the host shows it at the engine's first frame, which the engine draws only once the
// application has put its root into the view. The time and the resident set size (VmRSS)
// come from the Win32 layer's trace and /proc. Runs with the application module when it has
// been built (data/app.so beside the program), and always with the small test module.

#include "bench_main.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Installation
{
    fs::path program;
    fs::path scratch; // trace file and per-run home folders
};

fs::path makeScratch(const std::string &name)
{
    fs::path dir
        = fs::temp_directory_path() / ("kiosk-startup-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The test module needs a program of its own: data/ lies beside the program file.
Installation testModuleInstallation()
{
    Installation installation;
    installation.scratch = makeScratch("test-module");
    const fs::path folder = installation.scratch / "install";
    fs::create_directories(folder / "data" / "app_assets");
    installation.program = folder / "tavonikiosk";
    std::error_code error;
    fs::create_hard_link(KIOSK_HOST_PROGRAM, installation.program, error);
    if (error)
        fs::copy_file(KIOSK_HOST_PROGRAM, installation.program);
    fs::create_symlink(KIOSK_TEST_APP_MODULE, folder / "data" / "app.so");
    return installation;
}

Installation builtInstallation()
{
    return {KIOSK_HOST_PROGRAM, makeScratch("app")};
}

bool traceShowsWindow(const fs::path &trace)
{
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"call\":\"ShowWindow\"") != std::string::npos)
            return true;
    }
    return false;
}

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

void startToFirstFrame(benchmark::State &state, bool testModule)
{
    const Installation installation = testModule ? testModuleInstallation() : builtInstallation();
    const fs::path trace = installation.scratch / "trace.jsonl";
    long totalRss = 0;
    int runs = 0;
    std::vector<double> times;
    for (auto _ : state) {
        const fs::path home = installation.scratch / ("home-" + std::to_string(runs));
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        fs::remove(trace);

        std::vector<std::string> variables;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("KIOSK_", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0
                && entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
                variables.push_back(entry);
        }
        variables.push_back("QT_QPA_PLATFORM=offscreen");
        variables.push_back("QT_QUICK_BACKEND=software");
        variables.push_back("HOME=" + home.string());
        variables.push_back("XDG_DATA_HOME=" + (home / "data").string());
        variables.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        variables.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
        variables.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
        variables.push_back("KIOSK_WIN32_TRACE=" + trace.string());
        std::vector<char *> envp;
        for (std::string &v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string programPath = installation.program.string();
        char *argv[] = {programPath.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const auto started = Clock::now();
        pid_t pid = 0;
        const int spawned
            = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("cannot start the host program");
            break;
        }

        bool shown = false;
        int status = 0;
        while (Clock::now() - started < std::chrono::seconds(30)) {
            if (traceShowsWindow(trace)) {
                shown = true;
                break;
            }
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto elapsed = Clock::now() - started;
        if (shown)
            totalRss += residentKiB(pid);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        fs::remove_all(home);
        if (!shown) {
            state.SkipWithError("the host program never showed its window");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        times.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        ++runs;
    }
    if (runs > 0)
        state.counters["rss_MiB"] = static_cast<double>(totalRss) / runs / 1024.0;
    if (!times.empty()) {
        // The median, which one start slowed by the rest of the machine does not move.
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times.size() % 2
            ? times[times.size() / 2]
            : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    }
    fs::remove_all(installation.scratch);
}

} // namespace

int main(int argc, char **argv)
{
    if (fs::exists(KIOSK_APP_MODULE)) {
        benchmark::RegisterBenchmark("StartToFirstFrame/app", startToFirstFrame, false)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(kioskbench::iterations<10>);
    }
    benchmark::RegisterBenchmark("StartToFirstFrame/test_module", startToFirstFrame, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(kioskbench::iterations<10>);
    benchmark::Initialize(&argc, argv);
    const int code = kioskbench::runSpecified();
    benchmark::Shutdown();
    return code;
}
