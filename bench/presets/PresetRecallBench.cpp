// A global preset recalled over 20 devices of 1,000 values each, online through our comms
// process: the design's values put back, every device sent its values, and the last device's
// answer to a value set after them (the link keeps order, so that answer means every device
// has taken the preset). Printed: the time of a recall and the designer's share of it, the CPU
// time of this process (every thread, user and system: the link's own framing and writes are
// ours) against the recall's wall time; the rest is waiting on comms and the devices, which
// run in their own process; comms's own CPU time (every thread) is printed beside it. Aim: the
// designer's share under 10 % of the recall.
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
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

const int kDevices = bench::SmokeSize(20, 2);
const std::size_t kValuesPerDevice = bench::SmokeSize<std::size_t>(1000, 100);
constexpr std::uint32_t kDeviceType = 773;  // the 4760II
constexpr std::uint32_t kClasses[] = {300, 310, 302, 360};

using Clock = std::chrono::steady_clock;

using bench::TimedSessionHost;

/// The CPU time of this process so far, user and system apart; the comms process is a child
/// and not counted.
struct CpuTime {
    Clock::duration user{}, system{};

    static CpuTime Now()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        auto time = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
        return {time(usage.ru_utime), time(usage.ru_stime)};
    }
    CpuTime& operator+=(const CpuTime& other)
    {
        user += other.user;
        system += other.system;
        return *this;
    }
    CpuTime operator-(const CpuTime& other) const { return {user - other.user, system - other.system}; }
};

/// The CPU time a process of ours has used so far, every thread of it, to the nanosecond
/// (/proc's scheduler figures); zero where they are not shown.
Clock::duration ProcessCpuTime(pid_t pid)
{
    std::error_code ec;
    std::chrono::nanoseconds total{};
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        long long onCpu = 0;
        if (stat >> onCpu)
            total += std::chrono::nanoseconds(onCpu);
    }
    return std::chrono::duration_cast<Clock::duration>(total);
}

/// How many write calls this process has made (its "syscw" in /proc); -1 where that is not shown.
long WriteCalls()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long value = 0;
    while (io >> field >> value)
        if (field == "syscw:")
            return value;
    return -1;
}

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
    Clock::duration total{}, local{};
    CpuTime busy, busyLocal;
    design.networkHost->messages = 0;
    long missed = 0;
    long writes = 0;
    int i = 0;
    const pid_t comms = design.session->Client()->ProcessId();
    const Clock::duration commsAtStart = ProcessCpuTime(comms);
    for (auto _ : state) {
        const auto start = Clock::now();
        const CpuTime busyAtStart = CpuTime::Now();
        const long writesAtStart = WriteCalls();
        design.preset->Recall(true);
        const auto recalled = Clock::now();
        busyLocal += CpuTime::Now() - busyAtStart;
        missed += static_cast<long>(design.preset->SendToDevices(*design.services).size());
        if (!design.Fence(-20.0 - (i++ % 10))) {
            state.SkipWithError("the devices did not answer");
            return;
        }
        const auto end = Clock::now();
        busy += CpuTime::Now() - busyAtStart;
        writes += WriteCalls() - writesAtStart;
        total += end - start;
        local += recalled - start;
    }
    if (missed > 0) {
        state.SkipWithError("a device did not take the preset");
        return;
    }
    using ms = std::chrono::duration<double, std::milli>;
    const double n = static_cast<double>(state.iterations());
    // comms's own work for a recall: reading the writes, the devices taking the values.
    const double commsMs = ms(ProcessCpuTime(comms) - commsAtStart).count() / n;
    state.counters["comms_cpu_ms"] = commsMs;
    const double totalMs = ms(total).count() / n;
    const double userMs = ms(busy.user).count() / n;
    const double systemMs = ms(busy.system).count() / n;
    const double share = totalMs > 0 ? (userMs + systemMs) / totalMs : 0;
    // The devices' part alone: the values sent and the last device's answer awaited.
    const double onlineMs = totalMs - ms(local).count() / n;
    const double onlineBusyMs = userMs + systemMs - ms(busyLocal.user + busyLocal.system).count() / n;
    const double onlineShare = onlineMs > 0 ? onlineBusyMs / onlineMs : 0;
    state.counters["recall_ms"] = totalMs;
    state.counters["designer_share"] = share;
    state.counters["online_share"] = onlineShare;
    std::printf("recall of a preset of %zu values over %d devices (at least %zu values each): %.1f ms, of which "
                "%.1f ms putting the design's values back; %ld messages in %ld writes; the designer busy %.1f ms "
                "(%.1f ms user, %.1f ms system): %.1f %% of the recall (aim: under 10 %%), the rest waiting on "
                "comms and the devices; sending and the devices' answer %.1f ms, the designer busy %.1f ms of it "
                "(%.1f %%); comms busy %.1f ms\n",
                design.preset->stores.size(), kDevices, design.fewest, totalMs, ms(local).count() / n,
                design.networkHost->messages / static_cast<long>(n), writes / static_cast<long>(n),
                userMs + systemMs, userMs, systemMs, share * 100, onlineMs, onlineBusyMs, onlineShare * 100, commsMs);
}

}  // namespace

BENCHMARK(BM_RecallGlobalPresetOnline)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
