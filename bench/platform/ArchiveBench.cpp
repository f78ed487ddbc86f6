// Storing and loading numbers and counted strings through the framework archive, beside the
// same bytes written and read with plain file streams. Aim: the archive within 2x of the stream.
#include "model/ArchiveText.h"
#include "platform/Archive.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace korvalin;
using platform::Archive;
using platform::DiskFile;

namespace {

const int kNumbers = bench::SmokeSize(1'000'000, 10'000);
const int kStrings = bench::SmokeSize(100'000, 1'000);
// 20 characters, so 21 bytes with the terminator.
const std::string kText = "Parametric EQ 4 band";

std::string TempPath(const char* name)
{
    // The process id keeps two runs at the same time from sharing a file.
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))).string();
}

void ArchiveStoreLoad(benchmark::State& state)
{
    std::string path = TempPath("kv_bench_archive");
    for (auto _ : state) {
        {
            // The file is declared before the archive and so outlives it; the block's end releases
            // both before the path is opened for reading.
            DiskFile f(path, DiskFile::Mode::Write);
            Archive ar(f, Archive::Mode::Store);
            for (std::int32_t i = 0; i < kNumbers; ++i)
                ar << i;
            // A copy that can be changed, because the same function serves both directions and
            // fills the string when the archive loads.
            std::string s = kText;
            for (int i = 0; i < kStrings; ++i)
                SerializeCountedString(ar, s);
            ar.Close();
        }
        {
            DiskFile f(path, DiskFile::Mode::Read);
            Archive ar(f, Archive::Mode::Load);
            // 64 bits are needed: the numbers 0 to 999,999 add up to 499,999,500,000, far beyond a
            // 32-bit integer.
            std::int64_t sum = 0;
            for (int i = 0; i < kNumbers; ++i) {
                std::int32_t v = 0;
                ar >> v;
                sum += v;
            }
            std::string s;
            // Loading must follow the order of storing, all numbers and then all strings, as
            // nothing read here marks where one group ends.
            for (int i = 0; i < kStrings; ++i)
                SerializeCountedString(ar, s);
            // Keeps the compiler from dropping the loads as unused work.
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(s);
        }
    }
    std::remove(path.c_str());
}

void PlainStreamStoreLoad(benchmark::State& state)
{
    std::string path = TempPath("kv_bench_stream");
    for (auto _ : state) {
        {
            std::ofstream out(path, std::ios::binary);
            for (std::int32_t i = 0; i < kNumbers; ++i)
                out.write(reinterpret_cast<const char*>(&i), sizeof i);
            // The count includes the terminator: 21 for this text, so each string takes 4 + 21 =
            // 25 bytes in the file.
            std::int32_t n = static_cast<std::int32_t>(kText.size() + 1);
            for (int i = 0; i < kStrings; ++i) {
                out.write(reinterpret_cast<const char*>(&n), sizeof n);
                out.write(kText.c_str(), n);
            }
        }
        {
            // The output stream was closed by its block's end, which flushed its buffer, so
            // everything written can be read here.
            std::ifstream in(path, std::ios::binary);
            std::int64_t sum = 0;
            for (int i = 0; i < kNumbers; ++i) {
                std::int32_t v = 0;
                in.read(reinterpret_cast<char*>(&v), sizeof v);
                sum += v;
            }
            std::string s;
            // Must hold the longest string with its terminator; 21 bytes are used.
            char buf[256];
            for (int i = 0; i < kStrings; ++i) {
                std::int32_t n = 0;
                in.read(reinterpret_cast<char*>(&n), sizeof n);
                in.read(buf, n);
                // Drops the terminator again: 21 bytes read give a string of 20.
                s.assign(buf, static_cast<std::size_t>(n - 1));
            }
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(s);
        }
    }
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(ArchiveStoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainStreamStoreLoad)->Unit(benchmark::kMillisecond);

// benchmark_main prints both times; the ratio is ArchiveStoreLoad / PlainStreamStoreLoad.
