// Speed of the loader's formats on a 4 MB firmware image: checking and encoding the S-record
// text, extracting the image from a distribution file, and scanning the binary records, each
// beside a plain read of the same file in the same run (MB/s counters).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "loader/DistributionFile.h"
#include "loader/DistributionWriter.h"
#include "loader/SRecord.h"
#include "loader/TemporaryFile.h"
#include "platform/File.h"
#include "tests/loader/SRecordText.h"

namespace korvalin {
namespace {

const std::size_t kImageBytes = bench::SmokeSize<std::size_t>(4 * 1024 * 1024, 64 * 1024);

/// The files every benchmark reads, made once: the S-record text, its distribution file and
/// the extracted binary records.
struct Files {
    TemporaryFile text{"loader-bench", ".s28"};
    TemporaryFile dis{"loader-bench", ".dis"};
    TemporaryFile records{"loader-bench", ".tmp"};

    Files()
    {
        std::vector<std::uint8_t> image(kImageBytes);
        std::uint32_t seed = 4760;
        for (auto& b : image) {
            seed = seed * 1664525 + 1013904223;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
        std::ofstream(text.Path(), std::ios::binary)
            << testing::TextImage(testing::ImageRecords(image, 0x10000, 32, '2'), "\r\n");
        EncoderOptions options;
        options.inputName = text.Path();
        options.outputName = dis.Path();
        options.productCode = 0x1A3;
        options.unitType = 4760;
        options.applicationVersion = 105;
        options.designerVersion = 200;
        std::ostringstream ignored;
        if (WriteDistributionFile(options, ignored) != 0 || ExtractDataChunk(dis.Path(), records.Path()) != 0)
            throw std::runtime_error("cannot make the benchmark files");
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

/// Bytes per iteration as a rate: bytes_per_second (binary units) and MB/s (10^6 bytes).
void CountBytes(benchmark::State& state, std::uint64_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

std::uint64_t PlainRead(const std::string& path)
{
    platform::DiskFile in(path, platform::DiskFile::Mode::Read);
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    while (std::size_t got = in.Read(buffer.data(), buffer.size()))
        total += got;
    return total;
}

const std::string& PathOf(int which)
{
    Files& files = TheFiles();
    return which == 0 ? files.text.Path() : which == 1 ? files.dis.Path() : files.records.Path();
}

/// Reference: reading the file and doing nothing with it. 0 text, 1 distribution, 2 records.
void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    std::uint64_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = PlainRead(path));
    CountBytes(state, bytes);
}
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ValidateSRecordText(benchmark::State& state)
{
    platform::DiskFile in(TheFiles().text.Path(), platform::DiskFile::Mode::Read);
    for (auto _ : state) {
        FlashSectorFlags sectors{};
        if (ValidateSRecordFile(in, sectors) != 0)
            state.SkipWithError("image refused");
    }
    CountBytes(state, in.GetLength());
}
BENCHMARK(BM_ValidateSRecordText)->Unit(benchmark::kMillisecond);

void BM_EncodeDistribution(benchmark::State& state)
{
    TemporaryFile out("loader-bench-out", ".dis");
    EncoderOptions options;
    options.inputName = TheFiles().text.Path();
    options.outputName = out.Path();
    options.productCode = 0x1A3;
    options.unitType = 4760;
    options.applicationVersion = 105;
    options.designerVersion = 200;
    for (auto _ : state) {
        std::ostringstream ignored;
        if (WriteDistributionFile(options, ignored) != 0)
            state.SkipWithError("encoding failed");
    }
    CountBytes(state, platform::DiskFile(options.inputName, platform::DiskFile::Mode::Read).GetLength());
}
BENCHMARK(BM_EncodeDistribution)->Unit(benchmark::kMillisecond);

void BM_ExtractDataChunk(benchmark::State& state)
{
    TemporaryFile out("loader-bench-out", ".tmp");
    for (auto _ : state)
        if (ExtractDataChunk(TheFiles().dis.Path(), out.Path()) != 0)
            state.SkipWithError("extraction failed");
    CountBytes(state, platform::DiskFile(TheFiles().dis.Path(), platform::DiskFile::Mode::Read).GetLength());
}
BENCHMARK(BM_ExtractDataChunk)->Unit(benchmark::kMillisecond);

/// What a download does with the records: the sector scan, then every record read once.
void BM_ScanAndReadRecords(benchmark::State& state)
{
    platform::DiskFile in(TheFiles().records.Path(), platform::DiskFile::Mode::Read);
    const std::uint64_t size = in.GetLength();
    std::uint8_t record[kMaxBinaryRecord];
    for (auto _ : state) {
        FlashSectorFlags sectors{};
        if (MapFlashSectors(in, sectors) != 0)
            state.SkipWithError("image refused");
        int length = 0;
        for (std::uint64_t at = 0; at < size && ReadSRecord(in, record, length) == 0;)
            at += static_cast<std::uint64_t>(length);
    }
    CountBytes(state, size);
}
BENCHMARK(BM_ScanAndReadRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
