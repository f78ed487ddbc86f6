// A global preset recalled over 20 devices of 1,000 values each, online through our comms
// process: the design's values put back, every device sent its values, and the last device's
// answer to a value set after them (the link keeps order, so that answer means every device
// has taken the preset). Printed: the time of a recall and the share of it spent waiting on
// the devices (the comms process taking each frame, and the fence's answer); the link's own
// work (framing, the writes) counts as ours. Aim: our own code under 10 % of the recall.
#include "BenchDesign.h"
#include "OnlineBenchLoad.h"
#include "TimedSessionHost.h"

#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/CommsSession.h"
#include "platform/WireBytes.h"
#include "presets/GlobalPreset.h"
#include "values/ValueKinds.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

const int kDevices = bench::SmokeSize(20, 2);
const std::size_t kValuesPerDevice = bench::SmokeSize<std::size_t>(1000, 100);
constexpr std::uint32_t kDeviceType = 773;  // the 4760II
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

using Clock = std::chrono::steady_clock;

using bench::TimedSessionHost;

/// 20 devices of at least 1,000 values each, online and loaded, and one preset of them all.
struct RecallDesign : bench::BenchDesign<> {
    RecallDesign()
        : BenchDesign("korvalin-preset-bench", kDevices, kDeviceType,
                      "option1 = 1\noption2 = 1\ncheck = 0x55\nreportms = 3600000\n\n", true)
    {
        // Each device's own values, then processing objects until it has 1,000 or more.
        for (CDEVDeviceInstance* device : devices) {
            const std::size_t own = ValuesOf(device);
            const std::size_t before = network->GetValues().size();
            std::size_t values = own;
            for (int o = 0; values < kValuesPerDevice; ++o) {
                network->AddProcessingObject(kClasses[o % 4], device->Configurations.front().get(), device);
                values = own + network->GetValues().size() - before;
            }
            fewest = std::min(fewest, values);
        }
        network->RecomputeValueHandles();
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<TimedSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        networkHost->Attach(services.get());
    }
    ~RecallDesign()
    {
        preset.reset();
        session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
    }

    /// The device's own values (those of its processing objects not counted).
    std::size_t ValuesOf(const CDEVDeviceInstance* device) const
    {
        std::size_t count = 0;
        for (CCOMManagedAES24Link* value : network->GetValues())
            count += value->GetDevice() == device ? 1 : 0;
        return count;
    }
    /// Every device found and matched with the design.
    bool Search(std::string& error)
    {
        services->ClearFoundDevices();
        services->BroadcastSearch();
        if (!services->PumpUntil([&] { return services->FoundDevices().size() >= static_cast<std::size_t>(kDevices); }, 10s)) {
            error = "not every device answered the search";
            return false;
        }
        RefreshDeviceLists(*network, services->FoundDevices(), true, true);
        return true;
    }
    /// Online, every device loaded with the design and found again as loaded, and the preset
    /// stored.
    bool GoOnline(std::string& error)
    {
        if (!session->StartComms()) {
            error = "comms did not start";
            return false;
        }
        if (!Search(error) || !bench::LoadDevicesForBench(*services, devices, error) || !Search(error))
            return false;
        for (CDEVDeviceInstance* device : devices)
            if (!device->Live) {
                error = device->Path.GetText() + " is not live after its load";
                return false;
            }
        for (CCOMManagedAES24Link* value : network->GetValues())
            if (value->GetDevice() == devices.back() && (value->methodCode & 0xFFFF) == 1)
                fence = dynamic_cast<CCOMManagedContinuous*>(value);
        if (fence == nullptr) {
            error = "the last device has no level";
            return false;
        }
        services->SubscribeValue(*fence);
        preset = std::make_unique<CCOMPreset>("Show", &registry);
        for (CDEVDeviceInstance* device : devices)
            preset->AddRecordForDevice(*device);
        preset->Store();
        return true;
    }
    /// A value set on the last device after everything else, and its report awaited.
    bool Fence(double real)
    {
        fence->law.SetValue(real);
        if (!services->SendValue(*fence))
            return false;
        fence->law.SetValue(real - 1.0);  // only the device's report brings it back
        return services->PumpUntil([&] { return fence->law.GetValue() == real; }, 10s);
    }

    std::unique_ptr<CommsSession> session;
    std::unique_ptr<TimedSessionHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    std::unique_ptr<CCOMPreset> preset;
    CCOMManagedContinuous* fence = nullptr;
    std::size_t fewest = kValuesPerDevice * 10;
};

void BM_RecallGlobalPresetOnline(benchmark::State& state)
{
    RecallDesign design;
    std::string error;
    if (!design.GoOnline(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Clock::duration total{}, fenceWait{}, local{};
    design.networkHost->inLink = {};
    design.networkHost->messages = 0;
    const CommsClient& link = *design.session->Client();
    std::chrono::nanoseconds peerWait{};
    long missed = 0;
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto peerWaitAtStart = link.PeerWait();
        design.preset->Recall(true);
        const auto recalled = Clock::now();
        missed += static_cast<long>(design.preset->SendToDevices(*design.services).size());
        const auto sent = Clock::now();
        // The fence's own wait is in fenceWait.
        peerWait += link.PeerWait() - peerWaitAtStart;
        if (!design.Fence(-20.0 - (i++ % 10))) {
            state.SkipWithError("the devices did not answer");
            return;
        }
        const auto end = Clock::now();
        total += end - start;
        local += recalled - start;
        fenceWait += end - sent;
    }
    using ms = std::chrono::duration<double, std::milli>;
    const double n = static_cast<double>(state.iterations());
    const double totalMs = ms(total).count() / n;
    const double peerMs = ms(peerWait).count() / n;
    const double linkMs = ms(design.networkHost->inLink).count() / n;
    const double waitMs = peerMs + ms(fenceWait).count() / n;
    const double waitShare = totalMs > 0 ? waitMs / totalMs : 0;
    state.counters["recall_ms"] = totalMs;
    state.counters["waiting_share"] = waitShare;
    std::printf("recall of a preset of %zu values over %d devices (at least %zu values each): %.1f ms, of which "
                "%.1f ms putting the design's values back; %ld messages, %.1f ms in the link of which %.1f ms "
                "waiting for the devices to take them; waiting on the devices %.1f ms (%.0f %%), our own code "
                "%.0f %% (aim: under 10 %%); devices missed: %ld\n",
                design.preset->stores.size(), kDevices, design.fewest, totalMs, ms(local).count() / n,
                design.networkHost->messages / static_cast<long>(n), linkMs, peerMs, waitMs, waitShare * 100,
                (1 - waitShare) * 100, missed);
}

}  // namespace

BENCHMARK(BM_RecallGlobalPresetOnline)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
