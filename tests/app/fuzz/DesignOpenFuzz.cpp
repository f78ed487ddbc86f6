// Feeds arbitrary bytes to the designer as a design file the user opens: read through the
// document as File > Open reads it (every class the program registers, map pages and their
// controls, control panels, the network check after the read and the login of a secured
// design), then saved again as File > Save writes it, then every map page and control panel
// drawn as its window draws it and every configuration layout as a configuration window shows
// it (which also checks its resources), then closed. Open either refuses the file with a
// message or gives a design that saves, draws and closes; never a crash, a read out of bounds,
// an overflow in the drawing arithmetic on stored numbers, a leak, a hang or an allocation the
// file's size cannot explain.
#include "app/DesignerApp.h"
#include "document/KorvalinDoc.h"
#include "document/User.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "diagram/CDiagramItem.h"
#include "diagram/CDiagramWire.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "model/UndoHistory.h"
#include "platform/RecordingUiServices.h"
#include "tests/support/RecordingWindowHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace korvalin;

/// Answers a secured design's login once with its first user and no password, then cancels,
/// so that the check of a login runs without the fuzzer waiting on a user.
struct OneLoginAttempt : LoginPrompt {
    bool asked = false;
    bool Ask(const std::vector<std::string>& names, std::string& name, std::string& password) override
    {
        if (std::exchange(asked, true))
            return false;
        name = names.empty() ? std::string() : names.front();
        password.clear();
        return true;
    }
};

struct Program {
    Program()
        : folder(fs::temp_directory_path() / ("korvalin-design-open-" + std::to_string(::getpid()))),
          throttle([](std::chrono::milliseconds) {})
    {
        // The program's undo history is made on first use and lives to the exit; made before the
        // designer, it goes after it, as it does where the designer lives in main().
        UndoHistory::Instance();
        fs::create_directories(folder);
        // The designer's own state (recent files, window places) stays in the fuzzer's folder.
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
        platform::SetUi(&ui);
        app = std::make_unique<CAPPDesignerApp>((folder / "Korvalin.INI").string());
        app->SetProgramDirectory(KORVALIN_BINARY_DIR "/bin");
        app->SetLoginPrompt(&login);
        app->SetLoginThrottle(&throttle);
        loaded = app->LoadClassLibrary();
        if (loaded) {
            app->CompleteClassLibrary();
            app->NewDocument();
        }
    }
    ~Program()
    {
        app.reset();
        platform::SetUi(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    platform::RecordingUiServices ui;
    OneLoginAttempt login;
    LoginThrottle throttle;
    std::unique_ptr<CAPPDesignerApp> app;
    bool loaded = false;
};

/// The size of the window the pages are drawn in.
constexpr gfx::Size kWindow{640, 480};

/// The window-sized part of a page that a rectangle starts in (a part left of or above the
/// page's origin counts as the first, which the window shows from its top left).
std::pair<int, int> PartOf(const gfx::Rect& r)
{
    return {std::max(r.left, 0) / kWindow.cx, std::max(r.top, 0) / kWindow.cy};
}

/// Draws a view as its window draws it on the screen: from the top left, then scrolled to each
/// part of the page an object or a wire of `objects` starts in, so that everything the user
/// could scroll to is drawn once, and no part of an empty expanse is drawn at all.
void DrawEveryPart(uikit::ScrollView& view, diagram::CDiagramModel* objects)
{
    std::set<std::pair<int, int>> parts{{0, 0}};
    if (objects) {
        for (diagram::CDiagramItem* item : objects->ItemList())
            parts.insert(PartOf(item->DisplayRect()));
        for (diagram::CDiagramWire* wire : objects->WireList())
            parts.insert(PartOf(wire->GetRect()));
    }
    for (const auto& [column, row] : parts) {
        view.ScrollToPosition({column * kWindow.cx, row * kWindow.cy});
        gfx::RecordingDeviceContext dc(kWindow);
        dc.SetRecordState(false);
        view.OnPaint(dc);
    }
}

/// Draws every map page and control panel of the design in a map view of its own.
void DrawMapPages(CAPPKorvalinDoc& doc)
{
    std::vector<mapwin::CCVSDataSet*> maps;
    for (const auto& page : doc.pages)
        if (auto* map = dynamic_cast<mapwin::CCVSDataSet*>(page.get()))
            maps.push_back(map);
    for (mapwin::CCVSDataSet* page : maps) {
        mapwin::CCVSView view(doc, *page);
        {
            uikit::RecordingWindowHost host(view, kWindow);
            view.OnInitialUpdate();
            DrawEveryPart(view, view.Container());
        }
        // Let go of the page as a window closed by the design's closing does: the page stays.
        view.ForgetPage();
    }
}

/// Draws every configuration layout of every device in a configuration window of the device,
/// each configuration chosen in turn as the window's configuration list chooses it.
void DrawConfigurationLayouts(CAPPKorvalinDoc& doc)
{
    CDEVInfo* network = doc.Network();
    if (!network)
        return;
    const std::vector<CDEVDeviceInstance*> devices = network->GetDevices();
    for (CDEVDeviceInstance* device : devices) {
        if (!network->SelectDevice(device))
            continue;
        cfgwin::CCFGFrame frame(doc.Registry());
        uikit::RecordingWindowHost layoutHost(frame.LayoutView(), kWindow);
        uikit::RecordingWindowHost gaugeHost(frame.ObjectsPane().Gauge(), {150, 20});
        uikit::RecordingWindowHost treeHost(frame.ObjectsPane().Tree(), {150, 300});
        frame.InitialUpdate(100);
        const int configurations = static_cast<int>(frame.ControlPane().ConfigurationNames().size());
        for (int index = 0; index < configurations; ++index) {
            frame.ControlPane().SelectConfiguration(index);
            DrawEveryPart(frame.LayoutView(), frame.LayoutView().Model());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program program;
    if (!program.loaded)
        std::abort();  // no class library beside the program: nothing would be tested
    program.ui.Clear();
    program.login.asked = false;
    const fs::path path = program.folder / "Design.kdf";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CAPPDesignerApp& app = *program.app;
    if (app.OpenDocumentFile(path.string())) {
        app.OnFileSave();
        DrawMapPages(app.Document());
        DrawConfigurationLayouts(app.Document());
        app.OnFileClose();
    }
    return 0;
}
