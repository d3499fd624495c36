#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>

// What the benchmark programs share: the editor's tick as the unit of paint and plan times, a
// hub of their own, and the usual main.
namespace benchsupport
{
/** The editor's repaint tick. */
inline constexpr double tickSeconds = 0.033;

/** CPU time of this thread: a loaded machine's waits for a core do not count. */
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

/** Time per iteration, from the seconds all iterations took, as a share of the tick. */
inline void setTickShare (benchmark::State& state, double seconds)
{
    state.counters["tick_share"] = seconds
        / static_cast<double> (std::max<benchmark::IterationCount> (1, state.iterations())) / tickSeconds;
}

/** Wall time per iteration as a fraction of the tick, as the counter name. */
inline void setTickFraction (benchmark::State& state, const char* name = "tick_fraction")
{
    state.counters[name] = benchmark::Counter (static_cast<double> (state.iterations()) * tickSeconds,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Keeps the benchmark's hub apart from any plug-in the user has open. */
inline void useOwnHubNamespace()
{
    if (std::getenv ("HALVERNIX_HUB_NAMESPACE") == nullptr)
        setenv ("HALVERNIX_HUB_NAMESPACE", ("bench" + std::to_string (getpid())).c_str(), 1);
}

/** Runs the benchmarks the command line selects. */
inline int runBenchmarks (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace benchsupport
