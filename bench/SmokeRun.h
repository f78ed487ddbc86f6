#pragma once
// Included before every benchmark source. The test build runs each benchmark program once as a
// test (KORVALIN_BENCH_SMOKE set), so that a benchmark that crashes or leaks fails the tests:
// then every benchmark runs one iteration, whatever count or time its registration asks, and
// the benchmarks that build large designs build small ones (`SmokeSize`). Figures of such a run
// mean nothing; they are taken from the Release build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace korvalin::bench {

inline bool IsSmokeRun()
{
    static const bool smoke = std::getenv("KORVALIN_BENCH_SMOKE") != nullptr;
    return smoke;
}

/// In a smoke run, the processes the benchmarks start (our comms) skip the leak check at their
/// exit: no one reads their exit status (the link stops them and moves on, killing one that
/// lingers), so the check could fail nothing, and it was nearly a third of each one's cost. A
/// fault that aborts one still fails the run by its report on the shared error output (see
/// CMakeLists.txt). Set before any benchmark runs; this process read its own options at its
/// start, so its own leak check stays.
inline const bool kChildLeakCheckSkipped = [] {
    if (!IsSmokeRun())
        return false;
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string quiet = (options && *options ? std::string(options) + ":" : std::string()) + "detect_leaks=0";
    return ::setenv("ASAN_OPTIONS", quiet.c_str(), 1) == 0;
}();

/// `full` in a measuring run, `small` in a smoke run.
template <class T>
T SmokeSize(T full, T small)
{
    return IsSmokeRun() ? small : full;
}

/// A registration's size argument: itself in a measuring run, at most `most` in a smoke run (a
/// smoke run still runs every registration, so the sizes above the smallest shrink to it).
inline std::int64_t SmokeArg(std::int64_t arg, std::int64_t most) { return IsSmokeRun() && arg > most ? most : arg; }

inline benchmark::IterationCount SmokeIterations(benchmark::IterationCount n) { return IsSmokeRun() ? 1 : n; }
/// A registration's time must be above zero: the least time any one iteration exceeds.
inline double SmokeMinTime(double seconds) { return IsSmokeRun() ? 1e-9 : seconds; }

}  // namespace korvalin::bench

// A registration's fixed iteration count or time gives way to a smoke run's single iteration.
// (Google Benchmark 1.7 has no way to change a registered benchmark afterwards.)
#define Iterations(n) Iterations(::korvalin::bench::SmokeIterations(n))
#define MinTime(t) MinTime(::korvalin::bench::SmokeMinTime(t))
