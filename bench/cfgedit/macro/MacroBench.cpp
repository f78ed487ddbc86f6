// Building and writing a macro of 100 processing objects wired in a chain, with a control panel
// of 50 faders on their levels: one compile of the macro should take well under 200 ms.
#include "bench/network/OfflineDesign.h"
#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/macro/MacroBuilder.h"
#include "cfgedit/macro/MacroCompile.h"
#include "cfgedit/macro/MacroEntry.h"
#include "config/ConfigurationInstance.h"
#include "controls/cCVSFader.h"
#include "mapwin/MapWinClasses.h"
#include "mapwin/cCVSObjectList.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "values/ValueKinds.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace korvalin {
namespace {

constexpr std::uint32_t kDevice = 768;  // 4760
constexpr std::uint32_t kGain = 300;    // "Input", "Output"
constexpr int kObjects = 100;
constexpr int kFaders = 50;

// An input block, the gain objects in a chain and an output block, with a fader on `page` for each
// of the first 50 objects that has a continuous value.
struct MacroDesign : bench::OfflineDesign {
    MacroDesign()
        : OfflineDesign([] {
              RegisterConfigurationEditorClasses();
              RegisterMapWindowClasses();
          })
    {
        device = network->CreateDevice(kDevice, CAES24Path("Net", "U1", ""));
        config = device->Configurations[0].get();
        config->Name = "Chain";
        auto& layout = dynamic_cast<CCFGLayoutModel&>(*config->Layout);
        // `from` is the open end of the chain: it starts at the input block's pin and moves to the
        // output of each box added.
        CCFGPin* from = static_cast<CCFGPin*>(layout.AddInputBlock("Inputs", {"In1"}, {0, 0, 40, 40})->ports.front().get());
        for (int i = 0; i < kObjects; ++i) {
            // Rows of 20 boxes: number 45 lies in column 5 of row 2, at (560, 180).
            const int x = 60 + (i % 20) * 100, y = 20 + (i / 20) * 80;
            CDEVProcessingObjectInstance* object = network->AddProcessingObject(kGain, config, device);
            if (!object)
                break;
            CCFGObjectBox* box = layout.AddObjectBox(*object, {x, y, x + 60, y + 60});
            layout.Connect(*from, *FindPin(*box, CCFGPin::kInput, "Input"));
            from = FindPin(*box, CCFGPin::kOutput, "Output");
            if (i < kFaders)
                for (CCOMManagedAES24Link* v : network->GetValues())
                    if (v->GetProcessingObject() == object && dynamic_cast<CCOMManagedContinuous*>(v)) {
                        auto* fader = new controls::cCVSFader;
                        fader->AssignIdentity(v->GetIdentity());
                        // Faders stand side by side, 30 wide with a gap of 10: the third spans 80
                        // to 110.
                        fader->SetRect({i * 40, 0, i * 40 + 30, 160});
                        page.AddItem(fader, {});
                        // Stops at the object's first continuous value, so no object gets two
                        // faders.
                        break;
                    }
        }
        // Wires whatever box came last, so the chain is closed even if the loop ended early.
        layout.Connect(*from, *static_cast<CCFGPin*>(
                                   layout.AddOutputBlock("Outputs", {"Out1"}, {2200, 0, 2240, 40})->ports.front().get()));
        UndoHistory::Instance().Clear();
    }
    // Runs before the members and the base class are destroyed, so the page is emptied while the
    // panel and the network still exist.
    ~MacroDesign() { page.Clear(); }

    CDEVDeviceInstance* device = nullptr;
    CDEVConfigurationInstance* config = nullptr;
    mapwin::cCVSObjectList page;
    // Keeps to its place after `page`, from which it is constructed.
    PagePanel panel{page};
};

void BM_BuildAndWriteMacro(benchmark::State& state)
{
    // Built outside the timed loop, so only building and writing the macro are measured.
    MacroDesign design;
    const std::string path = (std::filesystem::temp_directory_path() / "korvalin-bench-macro.KMC").string();
    for (auto _ : state) {
        // A new builder each time, so every iteration does the whole work, overwriting the same
        // file.
        MacroBuilder builder(*design.network);
        AddConfigurationMacro(builder, *design.config);
        builder.SetPage(&design.panel);
        // An empty string means the file was written; otherwise the text is reported as the
        // benchmark's error.
        const std::string failure = builder.WriteFile(path);
        if (!failure.empty())
            state.SkipWithError(failure.c_str());
    }
    // Counted from the design rather than taken from the constants, so a chain that stopped short
    // shows in the figures.
    state.counters["objects"] = static_cast<double>(design.config->GetProcessingObjects().size());
    state.counters["faders"] = static_cast<double>(design.page.ItemList().size());
    // Read before the file is removed below; it is the size the last iteration left.
    state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_BuildAndWriteMacro)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin
