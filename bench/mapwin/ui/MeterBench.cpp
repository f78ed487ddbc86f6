// 200 meters on one map page on its Qt host (offscreen), bound to values of devices on our comms
// process, each value changed at its device 20 times a second and reported back. Prints the
// processor time of the UI thread (pumping the link, the meters' notices and the repaints) as a
// share of one core, less the time the benchmark itself spends telling the devices to change.
// Aim: under 10 %.
#include "../../network/BenchDesign.h"

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "comms/SimulationCommands.h"
#include "controls/ControlClasses.h"
#include "controls/cCVSMeter.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/cCVSObjectList.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "network/NetworkClasses.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "online/CommsEndpoint.h"
#include "online/DeviceMessageTypes.h"
#include "platform/WireBytes.h"
#include "uikit/ScrollView.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace korvalin;
using namespace std::chrono_literals;

namespace {

const int kDevices = bench::SmokeSize(10, 2);
const int kMeters = bench::SmokeSize(200, 20);
constexpr int kColumns = 25;
constexpr int kRateHz = 20;
// The type is spelled out because 5s and 300ms are different chrono types; both become
// milliseconds here.
const std::chrono::milliseconds kRun = bench::SmokeSize<std::chrono::milliseconds>(5s, 300ms);

double ThreadSeconds()
{
    // Counts only the time the calling thread spends running, so its sleeps and the work of other
    // threads stay out. For example, 2 s and 500,000,000 ns give 2.5.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::array<std::uint8_t, 8> DeviceId(int n)
{
    // The device number fills the last byte alone, so ids stay distinct only up to 255. Numbers
    // start at 1.
    return {0x4B, 0x56, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(n)};
}

struct PageView : uikit::ScrollView {};

/// The design online with its devices, and the page of meters on its window.
struct MeteredDesign : bench::BenchDesign<> {
    // Built in order of dependence: the network host needs the session, and the services need the
    // network host. The host learns of the services last, through Attach, because each refers to
    // the other.
    MeteredDesign()
        : BenchDesign("korvalin-meters", kDevices, 773,
                      "option1 = 1\noption2 = 1\ncheck = 0x55\nreportms = 3600000\n\n", true)
    {
        RegisterMapWindowClasses();
        RegisterControlClasses();
        session = std::make_unique<CommsSession>(linkHost);
        networkHost = std::make_unique<CDEVSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*network, *networkHost);
        networkHost->Attach(services.get());
    }
    // The page lets go of the view while both still exist, then the comms stop before the objects
    // built on the session go, in reverse order of their making. The page is null when GoOnline
    // failed, as ShowMeters then never ran.
    ~MeteredDesign()
    {
        if (page)
            page->AttachView(nullptr);
        host.reset();
        page.reset();
        session->StopComms();
        services.reset();
        networkHost.reset();
        session.reset();
    }

    bool GoOnline(std::string& error)
    {
        // The comma expression stores the message and then returns false; the failures below use
        // the same form.
        if (!session->StartComms())
            return error = "comms did not start", false;
        services->BroadcastSearch();
        if (!services->PumpUntil([&] { return services->FoundDevices().size() >= static_cast<std::size_t>(kDevices); }, 10s))
            return error = "not every device answered the search", false;
        RefreshDeviceLists(*network, services->FoundDevices(), true, true);
        // Device numbers start at 1 and the vector at 0, so id 1 belongs to devices[0]. The
        // message goes to the broadcast handle, with a payload of 12 bytes: the eight of the id,
        // then the handle in big-endian order.
        for (int i = 1; i <= kDevices; ++i) {
            CDEVDeviceInstance* d = devices[static_cast<std::size_t>(i - 1)];
            const auto id = DeviceId(i);
            std::vector<std::uint8_t> payload(id.begin(), id.end());
            std::uint8_t word[4];
            wire::PutBe32(word, d->BaseHandle);
            payload.insert(payload.end(), word, word + 4);
            // Registered before the message leaves, so that the reply cannot come ahead of the
            // expectation.
            services->ExpectAck(CDEVNetworkServices::AckKind::Handle, d->BaseHandle);
            CommsEndpoint::Route(CommsEndpoint::kLinkId, DeviceMessage(kBroadcastHandle, network->GetPcHandle(),
                                                                       kMsgSetHandle, payload.data(), payload.size()));
            if (!services->WaitForAck(CDEVNetworkServices::AckKind::Handle, 5s))
                return error = "a device took no handle", false;
        }
        network->RecomputeValueHandles();
        // Only the low 16 bits of the method code decide: 0x00020001 would be taken, 0x00010002
        // not.
        for (CCOMManagedAES24Link* v : network->GetValues())
            if (auto* c = dynamic_cast<CCOMManagedContinuous*>(v); c != nullptr && (v->methodCode & 0xFFFF) == 1)
                levels.push_back(c);
        for (CCOMManagedContinuous* level : levels)
            services->SubscribeValue(*level);
        // An empty list must fail here, since ShowMeters takes a remainder by its size.
        return !levels.empty() || (error = "no levels", false);
    }

    /// 200 meters, bound to the levels in turn, on a window of their own.
    void ShowMeters()
    {
        page = std::make_unique<mapwin::cCVSObjectList>();
        for (int i = 0; i < kMeters; ++i) {
            auto* meter = new controls::cCVSMeter;
            // Levels are shared when there are fewer of them than meters: with 20 levels, meter 23
            // shows the same one as meter 3.
            meter->AssignIdentity(levels[static_cast<std::size_t>(i) % levels.size()]->GetIdentity());
            // Cells are 36 by 170 and meters 32 by 160, which leaves gaps of 4 and 10. Meter 30
            // falls in column 5 of row 1, at x 180, y 170.
            const int x = (i % kColumns) * 36, y = (i / kColumns) * 170;
            meter->SetRect({x, y, x + 32, y + 160});
            page->AddItem(meter, {});
        }
        view.SetScrollSizes({kColumns * 36, (kMeters / kColumns) * 170});
        host = std::make_unique<uikit::ui::QtScrollViewHost>(view);
        host->resize(kColumns * 36 + 20, (kMeters / kColumns) * 170 + 20);
        host->show();
        page->AttachView(&view);
        // Handles the pending show and paint events now, so that they do not fall into the
        // measured loop.
        QApplication::processEvents();
    }

    // Borrowed pointers to the network's own values.
    std::vector<CCOMManagedContinuous*> levels;
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<CDEVSessionHost> networkHost;
    std::unique_ptr<CDEVNetworkServices> services;
    std::unique_ptr<mapwin::cCVSObjectList> page;
    PageView view;
    std::unique_ptr<uikit::ui::QtScrollViewHost> host;
};

/// Each level changed at its device 20 times a second for five seconds, sweeping -40 to +10 dB.
void BM_MetersAt20Hz(benchmark::State& state)
{
    MeteredDesign design;
    std::string error;
    if (!design.GoOnline(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    design.ShowMeters();
    for (auto _ : state) {
        double driving = 0;
        long reports = 0;
        const double start = ThreadSeconds();
        const auto began = std::chrono::steady_clock::now();
        auto next = began;
        int step = 0;
        while (std::chrono::steady_clock::now() - began < kRun) {
            if (std::chrono::steady_clock::now() >= next) {
                const double before = ThreadSeconds();
                // Since 7 and 51 share no factor, the sweep visits all 51 whole numbers from -40
                // to 10 before repeating, and each step differs from the one before. Steps 0, 1, 7
                // and 8 give -40, -33, 9 and -35.
                const auto high = static_cast<std::uint8_t>(static_cast<std::int8_t>(-40 + (step * 7) % 51));
                for (CCOMManagedContinuous* level : design.levels) {
                    const int device = static_cast<int>(
                        std::find(design.devices.begin(), design.devices.end(), level->GetDevice()) - design.devices.begin()) + 1;
                    // The arguments come to 10 bytes: address and key, four each in big-endian
                    // order, then the level's byte and a zero.
                    std::vector<std::uint8_t> args(8);
                    wire::PutBe32(args.data(), static_cast<std::uint32_t>(level->parameterAddress));
                    wire::PutBe32(args.data() + 4, level->GetValueKey());
                    args.push_back(high);
                    args.push_back(0);
                    const auto bytes = comms::MakeSimulationCommand(comms::kSimSetValue, DeviceId(device), args);
                    CommsEndpoint::Route(CommsEndpoint::kLinkId, CommsMessage(bytes.data(), bytes.size()));
                    ++reports;
                }
                driving += ThreadSeconds() - before;
                ++step;
                // Advances from the planned time, not from now, so a late pass is made up for:
                // after a stall of 120 ms the missed steps follow on successive passes, and the
                // average rate holds.
                next += std::chrono::milliseconds(1000 / kRateHz);
            }
            // The condition is never true, so this pumps the link for the full 2 ms; the repaints
            // the reports cause then run in processEvents.
            design.services->PumpUntil([] { return false; }, 2ms);
            QApplication::processEvents();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // With 0.30 s used in all, 0.05 s of it driving, over 5 s of wall time, the share is 0.25
        // / 5, or 5 %.
        const double ui = ThreadSeconds() - start - driving;
        state.counters["ui_core_percent"] = 100.0 * ui / wall;
        // Counts the commands sent, not the reports received.
        state.counters["value_changes_per_s"] = static_cast<double>(reports) / wall;
        state.counters["meters"] = kMeters;
        state.counters["levels"] = static_cast<double>(design.levels.size());
    }
}
// One iteration is enough, as the body itself loops for kRun.
BENCHMARK(BM_MetersAt20Hz)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
