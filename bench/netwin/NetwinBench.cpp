// The designer online with 20 devices of our comms process, through the network window's form:
// going online (the search, the comparison with the design, the devices' handles) and Load All,
// also of 200 devices (ten times the devices should cost at most about ten times the designer's
// processor time). Each device runs a show's processing (a parametric EQ and a gain on each
// channel), whose values every load sends it; that send is also timed alone
// (`send_values_us_per_device`), as the link's waits in the Load All's processor time would
// hide it: looking for a device's values among all of the design's made it grow with the
// design. Then 10,000 events raised in the devices polled into an event database. Each prints its wall
// time and how much of it the designer's process spent working (its processor time, every
// thread of it) rather than waiting on the devices' replies. Aim: our own code under 10 % of
// each. The event database runs in this process here; its processor time is the viewer's and
// is shown apart. The pauses the form makes on purpose (before and after loads, between the kicks after
// a load) count as waiting: they are the devices' time.
#include "bench/network/BenchDesign.h"
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikSettings.h"
#include "classlib/ChannelPins.h"
#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "comms/SimulationCommands.h"
#include "config/CompileRun.h"
#include "config/ConfigurationInstance.h"
#include "eventlog/LogViewerClient.h"
#include "eventlog/NetworkLogPolling.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "netwin/NetworkView.h"
#include "network/DeviceInstance.h"
#include "network/NetworkClasses.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/CommsSession.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"
#include "platform/WireBytes.h"
#include "presets/GlobalPreset.h"
#include "shell/KitList.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

/// The devices of the design the events are polled from.
const int kDevices = bench::SmokeSize(20, 1);
const int kEvents = bench::SmokeSize(10'000, 100);
constexpr std::uint32_t kDeviceType = 773;   // the 4760II
constexpr std::uint32_t kRetriesEvent = 503;  // "%L retries", every model
constexpr std::uint32_t kGainClass = 300;
constexpr std::uint32_t kParametricEqClass = 310;
/// The channels each device's show takes through its processing: every channel of the 4760II.
constexpr int kShowLanes = 16;
/// Fewer values than this sent to a device in a Load All means the show's values went missing,
/// and the benchmark no longer measures the send.
constexpr long kLeastValuesPerDevice = 20;
/// How many devices are sent their values again in the timing of the send alone.
const int kSendsTimed = bench::SmokeSize(200, 1);

/// The calling thread's processor time in seconds.
double ThreadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

/// Wall time and the process's processor time over a span of work.
class Stopwatch {
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(ProcessorSeconds()) {}
    /// `elsewhere`: processor time of this process that stands for another program's work (the
    /// event database, which is the viewer's), left out of the designer's share. Returns the
    /// designer's processor time.
    double Report(const char* what, benchmark::State& state, double elsewhere = 0) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        const double cpu = ProcessorSeconds() - cpu_ - elsewhere;
        std::printf("%s: %.3f s, the designer's processor time %.3f s (%.1f %%)", what, wall, cpu,
                    100.0 * cpu / wall);
        if (elsewhere > 0)
            std::printf(", the database's %.3f s (%.1f %%)", elsewhere, 100.0 * elsewhere / wall);
        std::printf(", waiting on replies %.1f %%\n", 100.0 * (1.0 - (cpu + elsewhere) / wall));
        state.counters["wall_s"] = wall;
        state.counters["own_share_%"] = 100.0 * cpu / wall;
        return cpu;
    }

private:
    static double ProcessorSeconds()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

/// The input or output pin named `name` of the port blocks the device's connectors gave the
/// layout.
CCFGPin* DevicePin(CCFGLayoutModel& layout, int blockKind, int pinKind, const std::string& name)
{
    for (diagram::CDiagramItem* item : layout.ItemList())
        if (auto* block = dynamic_cast<CCFGPortBlock*>(item); block && block->GetKind() == blockKind)
            if (CCFGPin* pin = FindPin(*block, pinKind, name))
                return pin;
    return nullptr;
}

/// A show's processing on the device, wired as the designer wires it: each of its channels
/// through a parametric EQ and a gain to the output of the same number, some 700 values in all.
/// False when a part of it is missing.
bool AddShow(CDEVInfo& network, CDEVDeviceInstance& device)
{
    CDEVConfigurationInstance* configuration = device.Configurations.front().get();
    auto* layout = dynamic_cast<CCFGLayoutModel*>(configuration->Layout.get());
    if (!layout)
        return false;
    for (int lane = 0; lane < kShowLanes; ++lane) {
        CCFGPin* from = DevicePin(*layout, CCFGInputBlock::kKind, CCFGPin::kOutput, ChannelPinName(lane, false));
        CCFGPin* to = DevicePin(*layout, CCFGOutputBlock::kKind, CCFGPin::kInput, ChannelPinName(lane, true));
        if (!from || !to)
            return false;
        int x = 140;
        for (std::uint32_t classId : {kParametricEqClass, kGainClass}) {
            CDEVProcessingObjectInstance* object = network.AddProcessingObject(classId, configuration, &device);
            if (!object)
                return false;
            const int y = 40 + lane * 80;
            CCFGObjectBox* box = layout->AddObjectBox(*object, {x, y, x + 90, y + 50});
            x += 150;
            CCFGPin* input = FindPin(*box, CCFGPin::kInput, "Input");
            if (!input || !layout->Connect(*from, *input))
                return false;
            from = FindPin(*box, CCFGPin::kOutput, "Output");
            if (!from)
                return false;
        }
        if (!layout->Connect(*from, *to))
            return false;
    }
    return true;
}

/// The link's host with the designer's settings the benchmark needs: no speed warning, no
/// parameter synchronisation, Chronik enabled.
class LinkHost : public bench::LinkHost {
public:
    explicit LinkHost(const std::string& folder) : bench::LinkHost(folder)
    {
        Profile().WriteInt("General", "Warn115200", 0);
        Profile().WriteInt("Preferences", "DoParamSync", 0);
        Profile().WriteInt("Chronik", "Enabled", 1);
    }
};

/// The network's host whose going-online search broadcasts once and waits for every device,
/// as a user would press "Stop Searching" once all were counted.
class SearchingHost : public CDEVSessionHost {
public:
    SearchingHost(CommsSession& session, CDEVNetworkServices*& services, int devices)
        : CDEVSessionHost(session), session_(session), services_(services), devices_(devices)
    {
    }
    void RunGoingOnlineDialog() override
    {
        if (!session_.IsOnline() && !session_.StartComms())
            return;
        services_->BroadcastSearch();
        services_->PumpUntil([this] { return services_->FoundDevices().size() >= static_cast<std::size_t>(devices_); }, 20s);
    }
    /// Runs of values are what a load sends the device of the design's values. Held, a run is
    /// counted and goes no further.
    bool SendRun(const DeviceMessageRun& run) override
    {
        valuesSent += static_cast<long>(run.Count());
        return holdRuns || CDEVSessionHost::SendRun(run);
    }
    long valuesSent = 0;
    bool holdRuns = false;

private:
    CommsSession& session_;
    CDEVNetworkServices*& services_;
    int devices_;
};

/// The form's view of the application.
class FormHost : public NetworkWindowHost {
public:
    FormHost(CommsSession& session, CDEVNetworkServices& services, LinkHost& link, const PRSInfo& library)
        : session_(session), services_(services), link_(link), library_(library)
    {
    }
    CDEVNetworkServices* Services() override { return &services_; }
    bool IsOnline() override { return session_.IsOnline(); }
    bool StartComms() override { return session_.StartComms(); }
    void StopComms() override { session_.StopComms(); }
    platform::Profile& Profile() override { return link_.Profile(); }
    const PRSInfo* Library() override { return &library_; }
    /// The form's pauses for the devices are the devices' time; a smoke run keeps them short.
    void Pause(std::chrono::milliseconds time) override
    {
        NetworkWindowHost::Pause(bench::SmokeSize(time, std::min(time, std::chrono::milliseconds(20))));
    }

private:
    CommsSession& session_;
    CDEVNetworkServices& services_;
    LinkHost& link_;
    const PRSInfo& library_;
};

/// Counts the events the poller files, passing them on to the database's automation object,
/// and the processor time the database takes for them.
class CountingAutomation : public ChronikAutomation {
public:
    CountingAutomation(CChronikDoc& doc, int& count, double& seconds)
        : ChronikAutomation(doc, {}), count_(count), seconds_(seconds)
    {
    }
    void AddEvent(std::int32_t subtypeId, double time, std::int32_t milliseconds, const std::string& device,
                  const std::string& details, std::int32_t kdfId) override
    {
        const double start = ThreadSeconds();
        ChronikAutomation::AddEvent(subtypeId, time, milliseconds, device, details, kdfId);
        seconds_ += ThreadSeconds() - start;
        ++count_;
    }
    /// The design's registration before each event is the database's work too.
    void AddKDF(const std::string& name, std::int32_t kdfId) override
    {
        const double start = ThreadSeconds();
        ChronikAutomation::AddKDF(name, kdfId);
        seconds_ += ThreadSeconds() - start;
    }

private:
    int& count_;
    double& seconds_;
};

/// Configurations take the editor's layout, as in the designer: its port blocks hold the
/// device's connectors, which the shows are wired from. Set before the design makes its devices.
struct EditorLayouts {
    EditorLayouts() { RegisterConfigurationEditorClasses(); }
};

/// A design of `count` devices, each with a show when `shows` is set, compiled, with the link
/// and the network's online side.
struct Design : EditorLayouts, bench::BenchDesign<LinkHost> {
    explicit Design(int count = kDevices, bool shows = false)
        : BenchDesign("korvalin-netwin-bench", count, kDeviceType,
                      "version = 110\noption1 = 1\noption2 = 1\nreportms = 3600000\neventcapacity = 65536\n\n",
                      false),
          count(count)
    {
        if (shows)
            for (CDEVDeviceInstance* device : devices)
                showsMade = AddShow(*network, *device) && showsMade;
        CompileErrorRecord error;
        compiled = CompileOutOfDateDevices(*network, &error);
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<SearchingHost>(*session, servicesRef, count);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        servicesRef = services.get();
        networkHost->Attach(services.get());
        formHost = std::make_unique<FormHost>(*session, *services, linkHost, library);
        form = std::make_unique<CNTWView>(registry, *formHost);
        form->SetReportView(&report);
        form->Initialise();
        form->OnInitialUpdate();
    }
    ~Design()
    {
        form.reset();
        session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
    }
    /// A first time online tells the design the devices' hardware, which recompiles them and
    /// leaves the network: the times are taken once that is settled.
    void Settle()
    {
        form->OnGoOnline();
        form->OnGoOffline();
    }
    bool AllLoaded() const
    {
        for (CDEVDeviceInstance* d : devices)
            if (d->NeedsLoad)
                return false;
        return form->Items(CNTWView::kEverythingOk).size() == static_cast<std::size_t>(count);
    }

    int count;
    bool showsMade = true;
    bool compiled = false;
    std::unique_ptr<CommsSession> session;
    CDEVNetworkServices* servicesRef = nullptr;
    std::unique_ptr<SearchingHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    std::unique_ptr<FormHost> formHost;
    cKITView report;
    std::unique_ptr<CNTWView> form;
};

void BM_GoOnlineAndLoadAll(benchmark::State& state)
{
    const int count = static_cast<int>(bench::SmokeArg(state.range(0), 1));
    for (auto _ : state) {
        Design design(count, true);
        if (!design.showsMade || !design.compiled) {
            state.SkipWithError(design.showsMade ? "the design did not compile" : "a show could not be built");
            return;
        }
        design.Settle();
        const Stopwatch online;
        design.form->OnGoOnline();
        if (!design.services->IsOnline() || design.services->FoundDevices().size() != static_cast<std::size_t>(count)) {
            state.SkipWithError("not every device was found");
            return;
        }
        online.Report("going online (search, compare, handles)", state);
        design.networkHost->valuesSent = 0;
        const Stopwatch load;
        const double threadStart = ThreadSeconds();
        // Run under `valgrind --tool=callgrind --instr-atstart=no`, only the Load All is counted:
        // instructions, which the machine's load does not move.
        CALLGRIND_START_INSTRUMENTATION;
        design.form->OnLoadAll();
        CALLGRIND_STOP_INSTRUMENTATION;
        const double threadCpu = ThreadSeconds() - threadStart;
        const double cpu = load.Report(("Load All of " + std::to_string(count) + " devices").c_str(), state);
        // The user-interface thread's own work, without the link's reader and its wake-ups.
        std::printf("the user-interface thread's processor time: %.3f s (%.2f ms a device)\n", threadCpu,
                    1000.0 * threadCpu / count);
        state.counters["load_ui_thread_cpu_s"] = threadCpu;
        const long sent = design.networkHost->valuesSent;
        std::printf("values sent in the Load All: %ld (%ld a device)\n", sent, sent / count);
        state.counters["load_cpu_s"] = cpu;
        state.counters["load_cpu_ms_per_device"] = 1000.0 * cpu / count;
        state.counters["values_sent_per_device"] = static_cast<double>(sent) / count;
        if (!design.AllLoaded()) {
            state.SkipWithError("not every device was loaded");
            return;
        }
        if (sent < kLeastValuesPerDevice * count) {
            state.SkipWithError("the devices were sent too few values");
            return;
        }
        // The send each load ends with, alone: the designer's own work of finding the device's
        // values, encoding and framing them, which the link's waits and wake-ups in the Load
        // All's processor time would hide. It should not grow with the design. The runs are
        // held back from the link, whose hand-over to its thread varies with the machine's load
        // more than all the rest of the send costs (and the devices have them already). Both
        // sizes send as many devices their values, so that the smaller is timed as long.
        const int rounds = std::max(1, kSendsTimed / count);
        design.networkHost->valuesSent = 0;
        design.networkHost->holdRuns = true;
        const double start = ThreadSeconds();
        for (int round = 0; round < rounds; ++round)
            for (CDEVDeviceInstance* device : design.devices)
                if (!design.services->SendDeviceValues(*device)) {
                    state.SkipWithError("a device's values were not sent");
                    return;
                }
        const double send = ThreadSeconds() - start;
        design.networkHost->holdRuns = false;
        std::printf("sending each device its values: %.1f us a device\n", 1e6 * send / (rounds * count));
        state.counters["send_values_us_per_device"] = 1e6 * send / (rounds * count);
        if (design.networkHost->valuesSent != sent * rounds)
            state.SkipWithError("a send gave the devices other values than the Load All");
    }
}
/// A registration's larger sizes, which a smoke run would shrink to a run it has already made.
void Larger(benchmark::internal::Benchmark* b, std::initializer_list<std::vector<std::int64_t>> sizes)
{
    if (!bench::IsSmokeRun())
        for (const std::vector<std::int64_t>& size : sizes)
            b->Args(size);
}

BENCHMARK(BM_GoOnlineAndLoadAll)
    ->Arg(20)
    ->Arg(200)
    ->Apply([](benchmark::internal::Benchmark* b) { Larger(b, {{2000}}); })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

/// The bytes the allocator holds in use.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// Rounds of a global recall sent to every device, each running a show whose every value the
/// preset holds, straight followed by "Reload All": the devices' reports of the recalled values
/// are still coming in over the link when the loads start, and every device must load all the
/// same. The global preset goes into each device's data as the document puts it there. Counts the
/// devices that failed to load and the heap the rounds after the first left in use.
void BM_LoadAllAfterRecall(benchmark::State& state)
{
    const int count = static_cast<int>(bench::SmokeArg(state.range(0), 1));
    const int rounds = static_cast<int>(bench::SmokeArg(state.range(1), 1));
    for (auto _ : state) {
        Design design(count, true);
        if (!design.showsMade || !design.compiled) {
            state.SkipWithError("the design could not be built");
            return;
        }
        CCOMPreset preset("Show", &design.registry);
        // The parameter-preset stores stay out: every device's presets file holds a record for
        // each store of the design, and the shows' stores of 200 devices make it larger than a
        // device takes ("Preset data is too large for device").
        design.network->SetDataSources([&](CDEVDeviceInstance& device) {
            DeviceDataSources sources;
            sources.designPresets.push_back(preset.DeviceBlockFor(device));
            return sources;
        });
        design.Settle();
        design.form->OnGoOnline();
        for (CDEVDeviceInstance* device : design.devices)
            preset.AddRecordForDevice(*device);
        preset.Store();
        design.form->OnLoadAll();
        if (!design.AllLoaded()) {
            for (const auto& box : design.ui.Boxes())
                std::printf("told: %s\n", box.text.c_str());
            state.SkipWithError("the first Load All did not load every device");
            return;
        }
        std::printf("a preset of %zu values over %d devices\n", preset.stores.size(), count);
        // The recording user interface keeps every status text and box it is given (a load
        // gives several): counted and let go each round, they are not the designer's heap.
        design.ui.Clear();
        std::size_t boxes = 0;
        int failed = 0;
        std::size_t heapAfterFirst = 0;
        const Stopwatch watch;
        for (int round = 0; round < rounds; ++round) {
            preset.Recall(true);
            if (!preset.SendToDevices(*design.services).empty()) {
                state.SkipWithError("a device did not take the recall");
                return;
            }
            design.form->UserSelects(CNTWView::kEverythingOk, 0);
            design.form->OnLoadAll();
            for (CDEVDeviceInstance* device : design.devices)
                failed += device->NeedsLoad ? 1 : 0;
            boxes += design.ui.Boxes().size();
            for (const auto& box : design.ui.Boxes())
                std::printf("told: %s\n", box.text.c_str());
            design.ui.Clear();
            if (round == 0)
                heapAfterFirst = HeapInUse();
            std::printf("round %d: %d devices failed so far, %zu message boxes\n", round + 1, failed, boxes);
        }
        watch.Report(("recall and Reload All of " + std::to_string(count) + " devices, " + std::to_string(rounds) +
                      " rounds")
                         .c_str(),
                     state);
        state.counters["devices_failed"] = failed;
        state.counters["message_boxes"] = static_cast<double>(boxes);
        if (rounds > 1)
            state.counters["heap_growth_bytes_per_round"] =
                (static_cast<double>(HeapInUse()) - static_cast<double>(heapAfterFirst)) / (rounds - 1);
        design.network->SetDataSources({});
        if (failed > 0)
            state.SkipWithError("a device failed to load after the recall");
    }
}
BENCHMARK(BM_LoadAllAfterRecall)
    ->Args({20, 10})
    ->Apply([](benchmark::internal::Benchmark* b) { Larger(b, {{200, 5}}); })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

bool Raise(std::uint8_t device, std::uint32_t count)
{
    std::vector<std::uint8_t> arguments(8);
    wire::PutBe32(arguments.data(), kRetriesEvent);
    wire::PutBe32(arguments.data() + 4, count);
    const std::array<std::uint8_t, 8> id{0x4B, 0x56, 0, 0, 0, 0, 0, device};
    auto bytes = comms::MakeSimulationCommand(comms::kSimLogEvent, id, arguments);
    return CommsEndpoint::Route(CommsEndpoint::kLinkId, CommsMessage(bytes.data(), bytes.size()));
}

void BM_PollEventsIntoTheDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        Design design;
        design.Settle();
        design.form->OnGoOnline();
        if (!design.services->IsOnline()) {
            state.SkipWithError("the design did not go online");
            return;
        }
        // The shipped database (its event vocabulary), copied for this run.
        const std::string database = design.folder + "/Chronik.sqlite";
        std::filesystem::copy_file(KORVALIN_BINARY_DIR "/bin/Chronik.sqlite", database);
        MemoryChronikSettings settings;
        SystemChronikClock clock;
        CChronikDoc doc(settings, clock, database);
        doc.OnNewDocument();
        int filed = 0;
        double databaseSeconds = 0;
        CLogViewerClient client(
            [&] { return std::make_unique<CountingAutomation>(doc, filed, databaseSeconds); },
            design.linkHost.Profile(), {});
        if (!client.Create()) {
            state.SkipWithError("no event database");
            return;
        }
        CDEVNetworkLogPolling polling(*design.services,
                                      LogPollingDesign{[] { return std::string("Bench"); }, {}}, client);
        design.services->SetLogPolling(&polling);
        CDEVLogPoller::SetPollFrequency(100);
        for (CDEVDeviceInstance* d : design.devices)
            d->Live = 1;
        for (int i = 0; i < kEvents; ++i)
            Raise(static_cast<std::uint8_t>(1 + i % kDevices), static_cast<std::uint32_t>(i));
        // The events are in the devices' files once their last command is through.
        design.services->PumpUntil([] { return false; }, bench::SmokeSize(500ms, 50ms));

        const Stopwatch poll;
        databaseSeconds = 0;
        polling.Start();
        const auto end = std::chrono::steady_clock::now() + 600s;
        // The main frame's tick, back to back: each starts a read or collects one.
        while (filed < kEvents && std::chrono::steady_clock::now() < end) {
            design.services->OnTimerTick();
            design.services->PumpUntil([] { return false; }, 1ms);
        }
        poll.Report((std::to_string(kEvents) + " events polled into the database").c_str(), state, databaseSeconds);
        polling.Stop();
        design.services->SetLogPolling(nullptr);
        state.counters["events"] = filed;
        if (filed < kEvents)
            state.SkipWithError("not every event arrived");
    }
}
BENCHMARK(BM_PollEventsIntoTheDatabase)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
