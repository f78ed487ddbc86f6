// A design of 20 devices online through our comms process: the time to bring it to the
// devices, then 10,000 value changes moved in the design, each sent, stored by its device and
// reported back into the design, beside the same number of bare link round trips (a value set
// written to the link and its report read from the queue). Aim: a value change costs at most
// 1.5 times a bare round trip, and stays far below a 60 Hz frame (16.7 ms).
#include "BenchDesign.h"
#include "OnlineBenchLoad.h"

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "network/NetworkClasses.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/CommsSession.h"
#include "online/DeviceMessageQueue.h"
#include "online/DeviceMessageTypes.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"
#include "platform/WireBytes.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

const int kDevices = bench::SmokeSize(20, 2);
constexpr std::uint32_t kDeviceType = 773;  // the 4760II
// Seconds per bare trip, left by the first benchmark for the second to compare with; it stays zero
// if the first did not run to its end.
double g_bareSeconds = 0;

/// Counts the notices a value's holders get.
class Counter : public Possessor {
public:
    explicit Counter(ObjectRegistry& registry) : Possessor(&registry) {}
    // One counter is attached to every level, so `changes` is a total over all devices; notices of
    // other kinds are let through uncounted.
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        if (notice.kind == kNoticeValueChanged)
            ++changes;
        return true;
    }
    long changes = 0;
};

/// The design, the link and the network's online side, online with 20 devices.
struct OnlineDesign : bench::BenchDesign<> {
    // The check value equals the data check word that the base gives devices made as loaded, here
    // 0x55 on both sides. The empty line at the end closes each device's description.
    OnlineDesign()
        : BenchDesign("korvalin-bench", kDevices, kDeviceType,
                      "option1 = 1\noption2 = 1\ncheck = 0x55\nreportms = 3600000\n\n", true)
    {
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<CDEVSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        networkHost->Attach(services.get());
    }
    // The order matters: the services refer to the network host, which refers to the session, so
    // they go in that sequence, after the link has stopped. The counter goes first, while the
    // registry it was made with still exists; the base destroys that afterwards.
    ~OnlineDesign()
    {
        counter.reset();
        session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
    }

    /// Starts the link, finds the devices, reconciles and loads them; the time of the load.
    bool GoOnline(std::string& error, double& loadSeconds)
    {
        if (!session->StartComms()) {
            error = "comms did not start";
            return false;
        }
        services->BroadcastSearch();
        if (!services->PumpUntil([&] { return services->FoundDevices().size() >= static_cast<std::size_t>(kDevices); }, 10s)) {
            error = "not every device answered the search";
            return false;
        }
        // The lists are refreshed from what the search found, so this must follow the wait above
        // and precede the load. The clock starts after it: the load time leaves out starting the
        // link and searching.
        RefreshDeviceLists(*network, services->FoundDevices(), true, true);
        const auto start = std::chrono::steady_clock::now();
        if (!bench::LoadDevicesForBench(*services, devices, error)) {
            if (!ui.Boxes().empty())
                error += ": " + ui.Boxes().back().text;
            return false;
        }
        loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Made only after the load, so notices sent while loading are not counted.
        counter = std::make_unique<Counter>(registry);
        for (CDEVDeviceInstance* d : devices) {
            for (CCOMManagedAES24Link* v : network->GetValues())
                if (v->GetDevice() == d && (v->methodCode & 0xFFFF) == 1)
                    levels.push_back(static_cast<CCOMManagedContinuous*>(v));
        }
        for (CCOMManagedContinuous* level : levels) {
            registry.Lookup(*level, counter.get());
            services->SubscribeValue(*level);
        }
        // The benchmarks need as many levels as devices; any other number makes going online fail.
        return levels.size() == devices.size();
    }

    std::vector<CCOMManagedContinuous*> levels;
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<CDEVSessionHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    std::unique_ptr<Counter> counter;
};

void BM_BareLinkRoundTrip(benchmark::State& state)
{
    OnlineDesign design;
    std::string error;
    double loadSeconds = 0;
    if (!design.GoOnline(error, loadSeconds)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The trips here use the first device's level only and read the queue directly, bypassing the
    // design's services, so the figure holds the cost of the link without the design's work.
    DeviceMessageQueue* queue = design.session->Queue();
    const auto handle = static_cast<std::uint32_t>(design.levels[0]->parameterAddress);
    const std::uint32_t key = design.levels[0]->GetValueKey();
    std::uint8_t value[2] = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        wire::PutBe16(value, static_cast<std::uint16_t>(state.iterations()));
        CommsEndpoint::Route(CommsEndpoint::kLinkId, DeviceMessage(handle, 0, key, value, 2));
        bool reported = false;
        while (!reported) {
            if (!queue->WaitForMessage(1s)) {
                state.SkipWithError("value report lost");
                return;
            }
            // The queue is emptied completely before the flag is looked at again. Messages of
            // other kinds are dropped, and a report anywhere in the batch ends the trip.
            while (auto m = queue->Pop())
                reported |= m->Type() == kMsgValueReport;
        }
    }
    g_bareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations());
    state.counters["us_per_trip"] = g_bareSeconds * 1e6;
}

void BM_DesignValueRoundTrip(benchmark::State& state)
{
    OnlineDesign design;
    std::string error;
    double loadSeconds = 0;
    if (!design.GoOnline(error, loadSeconds)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Counting starts from the present total, so notices caused by subscribing and heard by now do
    // not pass for reports.
    long expected = design.counter->changes;
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CCOMManagedContinuous* level = design.levels[i % design.levels.size()];
        // Values run from 0 down to -9.9 in steps of 0.1. With 20 levels, step 37 sets level 17 to
        // -3.7, and its next turn, step 57, sets -5.7, so a level never gets the value it was last
        // given.
        const double real = -static_cast<double>(i % 100) / 10.0;
        ++i;
        // Moved as a fader moves it; its holders hear the move, then the device's report.
        level->law.SetValue(real);
        PossessionValueNotice moved(kNoticeValueChanged, 0);
        moved.isReal = 1;
        moved.realValue = real;
        level->Notify(moved, nullptr, true);
        // One notice comes from the call above and one from the device's report: starting at 0,
        // the third change waits for a total of 6. Waiting each time keeps a single change under
        // way, so this measures delay and not throughput.
        expected += 2;
        if (!design.services->PumpUntil([&] { return design.counter->changes >= expected; }, 1s)) {
            state.SkipWithError("value report lost");
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.counters["us_per_change"] = seconds * 1e6;
    state.counters["load_ms"] = loadSeconds * 1e3;
    std::printf("load of %d devices: %.1f ms (%s)\n", kDevices, loadSeconds * 1e3, bench::LoadDescription());
    // Without a bare figure there is nothing to compare with, and the ratio would divide by zero.
    if (g_bareSeconds > 0)
        std::printf("value change with report %.1f us, bare link round trip %.1f us, ratio %.2f (aim: at most 1.5); "
                    "a 60 Hz frame is 16667 us\n",
                    seconds * 1e6, g_bareSeconds * 1e6, seconds / g_bareSeconds);
}

}  // namespace

// Real time is used because most of a trip may be spent waiting on another process, which
// processor time would miss. This benchmark is registered first so that its figure is ready for
// the next one.
BENCHMARK(BM_BareLinkRoundTrip)->Iterations(10000)->UseRealTime();
BENCHMARK(BM_DesignValueRoundTrip)->Iterations(10000)->UseRealTime();
