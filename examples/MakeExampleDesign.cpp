// Writes the example design that ships beside the designer: a 4760 "Stage Rack" whose
// configuration runs its first input through a parametric equaliser, a gain and a meter to its
// first output, compiled, with a map window on page 1 holding a fader on the gain, a meter on
// the meter's level and the rack's device block.
//
// usage: korvalin_make_example <program folder> <output file>
// The program folder holds the class library (KORVALIN.KDI) the design is built over.
#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "classlib/CAES24Path.h"
#include "config/CompileRun.h"
#include "config/ConfigurationInstance.h"
#include "document/KorvalinDoc.h"
#include "examples/DesignToolSession.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "network/DeviceInstance.h"
#include "network/LoadDevice.h"
#include "network/NetworkInfo.h"
#include "values/ManagedValue.h"
#include "values/ValueKinds.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace korvalin;

namespace {

constexpr std::uint32_t k4760 = 768;
constexpr std::uint32_t kGainClass = 300;
constexpr std::uint32_t kParametricEqClass = 310;
constexpr std::uint32_t kMeterClass = 340;

/// The first continuous value of the object (a gain's level, a meter's reading).
CCOMManagedAES24Link* FirstContinuousValue(CDEVInfo& network, const CDEVProcessingObjectInstance* object)
{
    for (CCOMManagedAES24Link* value : network.GetValues())
        if (dynamic_cast<CCOMManagedContinuous*>(value) && value->GetProcessingObject() == object)
            return value;
    return nullptr;
}

/// The port block of that kind, built from the device's connectors, that holds the named pin.
CCFGPortBlock* PortBlockWithPin(CCFGLayoutModel& layout, int kind, const std::string& pin)
{
    for (diagram::CDiagramItem* item : layout.ItemList())
        if (auto* block = dynamic_cast<CCFGPortBlock*>(item); block && block->GetKind() == kind && block->HasPinNamed(pin))
            return block;
    return nullptr;
}

/// Moves the block to `at`, its size kept (a new configuration's blocks wait unplaced).
void PlaceAt(CCFGPortBlock& block, gfx::Point at)
{
    const gfx::Rect r = block.ItemRect();
    block.SetRect(gfx::Rect::FromSize(at, {r.Width(), r.Height()}));
}

/// Records the compile's lines for a failure's message.
struct CompileLines : CompileRunView {
    void AddLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

/// A control of the map page's own kind bound to `value`, at `r`.
bool PlaceBound(mapwin::cCVSObjectList& container, std::int32_t type, CCOMManagedAES24Link& value, const gfx::Rect& r)
{
    auto* control = dynamic_cast<mapwin::cCVSControl*>(container.CreateItem(type));
    auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(control);
    if (!control || !ref) {
        delete control;
        return false;
    }
    ref->AssignIdentity(value.GetIdentity());
    control->SetRect(r);
    container.AddItem(control, {});
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const auto session = tools::DesignToolSession::Start("korvalin_make_example", argc, argv, status);
    if (!session)
        return status;
    const fs::path& output = session->Output();
    DesignerApp& app = session->App();
    CAPPKorvalinDoc& design = app.Document();
    CDEVInfo& network = app.Network();
    std::error_code ec;

    // The rack and its configuration: In -> Parametric EQ -> Gain -> Out, the gain's output
    // watched by a meter.
    CDEVDeviceInstance* rack = network.CreateDevice(k4760, CAES24Path("", "Stage Rack", ""));
    if (!rack || rack->Configurations.empty())
        return session->Fail("the class library has no 4760");
    CDEVConfigurationInstance* configuration = rack->Configurations.front().get();
    auto* layout = dynamic_cast<CCFGLayoutModel*>(configuration->Layout.get());
    if (!layout)
        return session->Fail("the 4760's configuration has no layout");
    // The device's first input and first output are pins of the port blocks the new
    // configuration has from the device's connectors: a user copying the example wires those,
    // with no second "In1" or "Out1" of the example's own beside them.
    CCFGPortBlock* inputs = PortBlockWithPin(*layout, CCFGInputBlock::kKind, "In1");
    CCFGPortBlock* outputs = PortBlockWithPin(*layout, CCFGOutputBlock::kKind, "Out1");
    if (!inputs || !outputs)
        return session->Fail("the 4760's configuration has no port block with In1 or Out1");
    PlaceAt(*inputs, {20, 40});
    PlaceAt(*outputs, {560, 40});

    struct Stage {
        std::uint32_t classId;
        gfx::Rect rect;
        CCFGObjectBox* box = nullptr;
        CDEVProcessingObjectInstance* object = nullptr;
    };
    Stage stages[] = {{kParametricEqClass, {140, 40, 250, 90}}, {kGainClass, {290, 40, 380, 90}},
                      {kMeterClass, {420, 140, 510, 190}}};
    for (Stage& stage : stages) {
        stage.object = network.AddProcessingObject(stage.classId, configuration, rack);
        if (!stage.object)
            return session->Fail("the class library has no class " + std::to_string(stage.classId));
        stage.box = layout->AddObjectBox(*stage.object, stage.rect);
    }
    auto& [eq, gain, meter] = stages;
    CCFGPin* in1 = FindPin(*inputs, CCFGPin::kOutput, "In1");
    CCFGPin* out1 = FindPin(*outputs, CCFGPin::kInput, "Out1");
    CCFGPin* eqIn = FindPin(*eq.box, CCFGPin::kInput, "Input");
    CCFGPin* eqOut = FindPin(*eq.box, CCFGPin::kOutput, "Output");
    CCFGPin* gainIn = FindPin(*gain.box, CCFGPin::kInput, "Input");
    CCFGPin* gainOut = FindPin(*gain.box, CCFGPin::kOutput, "Output");
    CCFGPin* meterIn = FindPin(*meter.box, CCFGPin::kInput, "Input");
    if (!in1 || !out1 || !eqIn || !eqOut || !gainIn || !gainOut || !meterIn)
        return session->Fail("a pin of the example's chain is missing");
    for (auto [from, to] : {std::pair{in1, eqIn}, {eqOut, gainIn}, {gainOut, out1}, {gainOut, meterIn}})
        if (!layout->Connect(*from, *to))
            return session->Fail("a wire of the example's chain was refused");

    CDEVCompileRunDevice compiled(*rack, &network);
    CompileLines lines;
    DeviceCompileRun run({&compiled}, nullptr, lines);
    if (run.Run() != DeviceCompileRun::kCompiled) {
        std::string text = "the Stage Rack did not compile:";
        for (const std::string& line : lines.lines)
            text += "\n  " + line;
        return session->Fail(text);
    }

    // Map page 1 of the new design, in the window the design opens with.
    auto* page = design.pages.empty() ? nullptr : dynamic_cast<mapwin::CCVSDataSet*>(design.pages.front().get());
    CMapWindowRecord* record = page ? design.RecordOf(design.pages.front().get()) : nullptr;
    if (!page || !record)
        return session->Fail("the new design has no map page 1");
    mapwin::cCVSObjectList& container = page->Container();
    CCOMManagedAES24Link* level = FirstContinuousValue(network, gain.object);
    CCOMManagedAES24Link* reading = FirstContinuousValue(network, meter.object);
    if (!level || !reading)
        return session->Fail("the gain or the meter has no value to bind");
    if (!PlaceBound(container, mapwin::kMapFader, *level, {200, 40, 240, 240}) ||
        !PlaceBound(container, mapwin::kMapMeter, *reading, {270, 40, 294, 240}))
        return session->Fail("the fader or the meter cannot be placed");
    mapwin::cCVSControl* block = mapwin::MakeDeviceBlock(CAES24Path(rack->Path));
    if (!block)
        return session->Fail("no device block for the Stage Rack");
    gfx::Rect blockRect{30, 40, 40, 50};
    // Sized to its labels by a rough measure: the window draws them at their own width.
    if (const auto* sized = dynamic_cast<const mapwin::MapDeviceBlock*>(block))
        blockRect = sized->LayoutPorts(
            [](std::string_view text, const gfx::LogFont& font) {
                const int height = font.height != 0 ? (font.height < 0 ? -font.height : font.height) : 13;
                return gfx::Size{static_cast<int>(text.size()) * height * 6 / 10, height};
            },
            blockRect, container.gridX);
    block->SetRect(blockRect);
    container.AddItem(block, {});
    page->windowOpen = true;
    record->open = 1;
    record->currentPage = 0;
    record->frame = {60, 60, 760, 460};
    record->normal = record->frame;

    // Written afresh: no ".bak" of an earlier build beside it.
    fs::remove(output, ec);
    if (!design.OnSaveDocument(output.string()))
        return session->Fail("cannot write " + output.string());
    fs::path backup = output;
    fs::remove(backup.replace_extension(".bak"), ec);
    if (const auto message = session->FirstMessage())
        return session->Fail("the designer said: " + *message);
    return 0;
}
