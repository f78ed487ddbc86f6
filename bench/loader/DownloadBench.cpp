// Speed of a flash download through the link: a 256 KiB image in records of 32 and of 250
// data bytes, sent packet by packet to a device simulated by our comms process, each packet
// waiting for its acknowledge. Counters: bytes_per_second (image bytes), and the shares of the
// time spent waiting for the device's replies (the round trip through the pipes, the pacing
// events, comms and the reader thread), handing packets to the link (which waits for the
// process to have read the previous frame), and in our own code (everything else: reading
// records, building packets, pumping, the record file's extraction).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "loader/DistributionWriter.h"
#include "loader/LoaderSession.h"
#include "tests/loader/LoaderRoadSupport.h"
#include "tests/loader/SRecordText.h"

namespace korvalin {
namespace {

using Clock = std::chrono::steady_clock;
const std::size_t kImageBytes = bench::SmokeSize<std::size_t>(256 * 1024, 1024);
constexpr std::uint32_t kBase = 0x20000;

/// The session with its host operations timed.
class TimedSession : public LoaderSession {
public:
    using LoaderSession::LoaderSession;

    void Send(const std::uint8_t* bytes, std::size_t count) override
    {
        auto start = Clock::now();
        LoaderSession::Send(bytes, count);
        sending += Clock::now() - start;
    }
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) override
    {
        auto start = Clock::now();
        std::size_t got = LoaderSession::Receive(buffer, capacity);
        waiting += Clock::now() - start;
        return got;
    }

    Clock::duration sending{};
    Clock::duration waiting{};
};

std::string MakeDistribution(testing::TestFolder& folder, std::size_t blockSize)
{
    std::vector<std::uint8_t> image(kImageBytes);
    std::uint32_t seed = 4760;
    for (auto& b : image) {
        seed = seed * 1664525 + 1013904223;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    std::ofstream(folder.File("image.s28"), std::ios::binary)
        << testing::TextImage(testing::ImageRecords(image, kBase, blockSize, '2'));
    EncoderOptions options;
    options.inputName = folder.File("image.s28");
    options.outputName = folder.File("image.dis");
    options.productCode = 0x1A3;
    options.unitType = 4760;
    options.applicationVersion = 105;
    options.designerVersion = 200;
    std::ostringstream ignored;
    if (WriteDistributionFile(options, ignored) != 0)
        throw std::runtime_error("cannot make the distribution file");
    return options.outputName;
}

void BM_DownloadThroughLink(benchmark::State& state)
{
    testing::TestFolder images;
    const std::string distribution = MakeDistribution(images, static_cast<std::size_t>(state.range(0)));
    testing::RoadFixture road("[device]\ntype = 4760\nname = Stage\nid = 4B56000000000001\n");
    TimedSession session(road.hub, road.LoaderIni());
    session.Open();
    if (!session.ChooseFile(distribution)) {
        state.SkipWithError("no distribution file");
        return;
    }
    Clock::duration total{};
    for (auto _ : state) {
        auto start = Clock::now();
        if (!session.Transfer({1})) {
            state.SkipWithError("download failed");
            break;
        }
        total += Clock::now() - start;
    }
    session.Close();
    const double all = std::chrono::duration<double>(total).count();
    const double waiting = std::chrono::duration<double>(session.waiting).count();
    const double sending = std::chrono::duration<double>(session.sending).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
    state.counters["wait_share"] = waiting / all;
    state.counters["send_share"] = sending / all;
    state.counters["our_share"] = (all - waiting - sending) / all;
}
BENCHMARK(BM_DownloadThroughLink)->Arg(32)->Arg(250)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvalin
