// A fader bound to a device's level, dragged 1,000 steps through the real map window (offscreen)
// in Operate mode: each step a mouse move over the window, the fader's new position sent along
// the online road to our comms process, and the window repainted. Prints the time per step and
// the share of it in our code (the step less the time the link's write takes). Aim: under 1 ms
// per step in our code, far under a frame.
#include "../../network/CommsBenchNetwork.h"
#include "../../network/OnlineBenchLoad.h"
#include "../../network/TimedSessionHost.h"

#include "classlib/LoadClassLibrary.h"
#include "classlib/NameCounter.h"
#include "controls/ControlClasses.h"
#include "controls/ControlClock.h"
#include "controls/cCVSFader.h"
#include "document/DocClasses.h"
#include "document/DocCommands.h"
#include "document/KorvalinDoc.h"
#include "document/MapWindowRecord.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/ui/MapWindow.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "mapwin/view/MapViewClasses.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/ModelClasses.h"
#include "network/NetworkClasses.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "values/LawTable.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace korvalin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using bench::TimedSessionHost;

/// A new design with one device online through comms and a map window with a fader bound to
/// the device's level, in Operate mode.
struct FaderOnline {
    // The folder is made first: the link's host keeps its profile there.
    FaderOnline()
        : folder(bench::MakeCommsNetwork("korvalin-bench-fader", 1,
                                         "option1 = 1\noption2 = 1\ncheck = 0x55\nreportms = 3600000\n\n"))
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        RegisterNetworkClasses();
        RegisterDocClasses();
        RegisterMapWindowClasses();
        RegisterMapViewClasses();
        RegisterControlClasses();
        laws.BuildLawTable();
        LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}});
        library.CompleteLoad();
        DeviceNameCounter().Reset();
        doc = std::make_unique<CAPPKorvalinDoc>(&library);
        doc->OnNewDocument();
        SetDesignRegistry(&doc->Registry());
        device = doc->Network()->CreateDevice(773, CAES24Path("", "D1", ""));
        device->NeedsLoad = 0;
        device->DataCheckWord = 0x55;
        session = std::make_unique<CommsSession>(linkHost);
        link = std::make_unique<TimedSessionHost>(*session);
        services = std::make_unique<CDEVNetworkServices>(*doc->Network(), *link);
        link->Attach(services.get());
    }
    ~FaderOnline()
    {
        controls::SetControlClock({});
        if (doc)
            mapwin::ui::CloseMapWindows(*doc);
        session->StopComms();
        services.reset();
        link.reset();
        session.reset();
        doc.reset();
        SetDesignRegistry(nullptr);
        library.RemoveAll();
        laws.Clear();
        platform::SetUi(nullptr);
        bench::RemoveCommsNetwork(folder);
    }

    /// Online, the window open and the fader placed, bound and in Operate mode.
    bool Start(std::string& error)
    {
        if (!session->StartComms()) {
            error = "comms did not start";
            return false;
        }
        services->BroadcastSearch();
        if (!services->PumpUntil([&] { return !services->FoundDevices().empty(); }, 10s)) {
            error = "the device did not answer the search";
            return false;
        }
        RefreshDeviceLists(*doc->Network(), services->FoundDevices(), true, true);
        if (!bench::LoadDevicesForBench(*services, {device}, error))
            return false;
        for (CCOMManagedAES24Link* v : doc->Network()->GetValues())
            if (v->GetDevice() == device && (v->methodCode & 0xFFFF) == 1)
                level = dynamic_cast<CCOMManagedContinuous*>(v);
        if (level == nullptr) {
            error = "the device has no level";
            return false;
        }
        doc->RouteCommand(doc_cmd::kNewWindow);
        window = mapwin::ui::OpenMapWindow(nullptr, *doc, *doc->nextFrameRecord, nullptr);
        mapwin::CCVSView& view = window->Frame().ViewAt(0);
        fader = new controls::cCVSFader;
        fader->SetRect({20, 20, 50, 180});
        view.Container()->AddItem(fader, {});
        fader->AssignIdentity(level->GetIdentity());
        fader->AttachView(&view);
        view.RouteCommand(mapwin::view_cmd::kOperate);
        viewport = &window->HostAt(0).Viewport();
        QApplication::processEvents();
        controls::SetControlClock([this] { return now; });
        return true;
    }

    void Mouse(QEvent::Type type, int y)
    {
        const QPointF at(35, y);
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    std::string folder;
    bench::QuietUi ui;
    LawTable laws;
    PRSInfo library;
    std::unique_ptr<CAPPKorvalinDoc> doc;
    CDEVDeviceInstance* device = nullptr;
    bench::LinkHost linkHost{folder};
    std::unique_ptr<CommsSession> session;
    std::unique_ptr<TimedSessionHost> link;
    std::unique_ptr<CDEVNetworkServices> services;
    CCOMManagedContinuous* level = nullptr;
    mapwin::ui::MapWindow* window = nullptr;
    controls::cCVSFader* fader = nullptr;
    QWidget* viewport = nullptr;
    std::int64_t now = 1000;
};

void BM_DragBoundFaderThroughTheWindow(benchmark::State& state)
{
    FaderOnline online;
    std::string error;
    if (!online.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Pressed on the thumb of a level at the middle of its range, then moved a pixel a step up
    // and down the groove; each step is 100 ms later, so each one sends.
    online.level->law.SetPosition(500);
    online.fader->current = 500;
    int y = 100;
    online.Mouse(QEvent::MouseButtonPress, y);
    if (!online.fader->IsOperateTracking()) {
        state.SkipWithError("the press did not start a drag");
        return;
    }
    int direction = -1;
    const long before = online.link->messages;
    online.link->inLink = {};
    const auto start = Clock::now();
    for (auto _ : state) {
        if (y <= 40 || y >= 160)
            direction = -direction;
        y += direction;
        online.now += 100;
        online.Mouse(QEvent::MouseMove, y);
        QApplication::processEvents();
    }
    const auto total = Clock::now() - start;
    online.Mouse(QEvent::MouseButtonRelease, y);
    const double steps = static_cast<double>(state.iterations());
    const double stepUs = std::chrono::duration<double, std::micro>(total).count() / steps;
    const double linkUs = std::chrono::duration<double, std::micro>(online.link->inLink).count() / steps;
    state.counters["us_per_step"] = stepUs;
    state.counters["us_in_link"] = linkUs;
    state.counters["us_in_our_code"] = stepUs - linkUs;
    state.counters["sends_per_step"] = static_cast<double>(online.link->messages - before) / steps;
}
BENCHMARK(BM_DragBoundFaderThroughTheWindow)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvalin
