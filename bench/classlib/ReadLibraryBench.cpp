// Reading the class library is on the start-up path: this compares reading a generated
// library of 500 classes from memory with a plain copy of the same bytes.
#include "BenchLibrary.h"

#include "classlib/PRSInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

const std::vector<std::uint8_t>& Library()
{
    static const std::vector<std::uint8_t> bytes = korvalin::bench::GenerateLibrary(korvalin::bench::SmokeSize(500, 20));
    return bytes;
}

void BM_ReadClassLibrary(benchmark::State& state)
{
    using namespace korvalin;
    platform::MemFile file(Library());
    for (auto _ : state) {
        file.SeekToBegin();
        auto library = std::make_unique<PRSInfo>();
        ByteOrderArchive archive(file, platform::Archive::Mode::Load);
        archive.SetSwap(true);
        library->FileName = "bench.KDI";
        if (!library->ReadFile(archive))
            state.SkipWithError("the generated library did not read");
        benchmark::DoNotOptimize(library->Strings.HighestNumber());
        state.PauseTiming();  // emptying the library is not part of loading it
        library.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Library().size()));
    state.counters["MB"] = static_cast<double>(Library().size()) / 1e6;
}
BENCHMARK(BM_ReadClassLibrary)->Unit(benchmark::kMillisecond);

void BM_CopySameBytes(benchmark::State& state)
{
    const auto& bytes = Library();
    std::vector<std::uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
