#pragma once

// What every benchmark program shares.
//
// - kioskbench::run() (a whole main) and runSpecified() (for a main of its own, after
//   benchmark::Initialize) run the registered benchmarks and give 1 when any of them reported an
//   error (SkipWithError), threw or none matched, so that a broken benchmark fails whoever ran
//   it. A main of its own returns that, and releases what its benchmarks made (windows, engines,
//   registered controllers) before its application object goes.
// - With KIOSK_BENCH_SMOKE=1 in the environment every benchmark runs once (one iteration, one
//   repetition) at its smallest size through the shapes below: scripts/test runs each program
//   so, to learn in seconds that it still works, not how fast it is.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace kioskbench {

inline bool smoke()
{
    const char *value = std::getenv("KIOSK_BENCH_SMOKE");
    return value && *value && std::string(value) != "0";
}

using Benchmark = benchmark::internal::Benchmark;

// The most products, rows or records a benchmark makes in the smoke mode.
constexpr int smokeSize = 200;

// A size the benchmark works at: as given, or at most smokeSize in the smoke mode.
inline int size(int n)
{
    return smoke() ? std::min(n, smokeSize) : n;
}

// A length of time the benchmark waits or watches: as given, or `smokeTime` in the smoke mode.
template<typename Duration>
Duration duration(Duration full, Duration smokeTime)
{
    return smoke() ? smokeTime : full;
}

// Shape for Apply(): the sizes (Arg) the benchmark runs at; in the smoke mode only the
// smallest, cut to smokeSize.
template<int... N>
void sizes(Benchmark *b)
{
    if (smoke())
        b->Arg(size(std::min({N...})));
    else
        (b->Arg(N), ...);
}

// Shapes for Apply(): the run's iterations, repetitions or least time; once in the smoke mode.
template<int N>
void iterations(Benchmark *b)
{
    b->Iterations(smoke() ? 1 : N);
}

template<int N>
void repetitions(Benchmark *b)
{
    b->Repetitions(smoke() ? 1 : N);
}

template<int Milliseconds>
void minTime(Benchmark *b)
{
    if (smoke())
        b->Iterations(1);
    else
        b->MinTime(Milliseconds / 1000.0);
}

// The library's own shape; once in the smoke mode.
inline void once(Benchmark *b)
{
    if (smoke())
        b->Iterations(1);
}

// The report the command line asked for (console, JSON or CSV, coloured or not), noting whether
// any run ended in an error.
class ErrorWatch : public benchmark::BenchmarkReporter
{
public:
    // Call after benchmark::Initialize: the report follows its options.
    ErrorWatch()
        : m_shown(benchmark::CreateDefaultDisplayReporter())
    { }

    bool failed = false;

    bool ReportContext(const Context &context) override { return m_shown->ReportContext(context); }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                failed = true;
                std::fprintf(stderr, "benchmark %s: %s\n", run.benchmark_name().c_str(),
                    run.error_message.c_str());
            }
        }
        m_shown->ReportRuns(runs);
    }

    void Finalize() override { m_shown->Finalize(); }

private:
    BenchmarkReporter *m_shown; // the library's own, kept for the whole program
};

// Runs the benchmarks the command line selected (after benchmark::Initialize); 0 when every one
// ran without an error, else 1.
inline int runSpecified()
{
    ErrorWatch reporter;
    try {
        if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0) {
            std::fprintf(stderr, "no benchmark matched\n");
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    return reporter.failed ? 1 : 0;
}

// The whole run of a benchmark program: its options, its benchmarks, the exit status.
inline int run(int *argc, char **argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return 1;
    const int code = runSpecified();
    benchmark::Shutdown();
    return code;
}

} // namespace kioskbench
