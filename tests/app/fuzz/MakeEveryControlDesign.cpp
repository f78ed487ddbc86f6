// Writes a design whose map page 1 holds one control of every type a user can put on a map
// page, each placed as the designer places it, so that the fuzzing of Open starts from every
// control's stored form as the designer writes it: the controls that take values dragged from
// the control panels of the shipped classes (each bound as its panel binds it, the response
// graphs to the values of the kind of object they draw), the others placed as the Object
// menu, Device... and a port dragged off a device block place them. The design is written and
// then opened again as File > Open does: a design that does not open cleanly is no seed.
//
// usage: korvalin_make_every_control <program folder> <output file>
#include "classlib/CAES24Path.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "diagram/CDiagramModel.h"
#include "document/KorvalinDoc.h"
#include "examples/DesignToolSession.h"
#include "mapwin/AspectClusterSet.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/descriptors/ControlPanels.h"
#include "mapwin/descriptors/Morph.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/MapViewCommands.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace korvalin;

namespace {

constexpr std::uint32_t k4760 = 768;
// The shipped classes whose control panels hold, between them, every control that takes values:
// parametric equaliser, gain, meter, delay, band levels and 2-way crossover.
constexpr std::uint32_t kPanelClasses[] = {310, 300, 340, 330, 391, 320};
constexpr int kPageWidth = 800;

/// The class of the object whose values a response graph of that type draws.
std::uint32_t GraphedClass(std::int32_t type)
{
    return type == mapwin::kMapParametricEqGraph ? 310 : type == mapwin::kMapCrossoverGraph ? 320 : 391;
}

/// The labels' size by a rough measure: a tool has no window to measure them in.
gfx::Size RoughTextSize(std::string_view text, const gfx::LogFont& font)
{
    const int height = font.height != 0 ? (font.height < 0 ? -font.height : font.height) : 13;
    return gfx::Size{static_cast<int>(text.size()) * height * 6 / 10, height};
}

/// The first control of that type on the panels' pages, or null.
mapwin::cCVSControl* OnPanels(const std::vector<mapwin::cCVSObjectList*>& panels, std::int32_t type)
{
    for (mapwin::cCVSObjectList* panel : panels)
        for (diagram::CDiagramItem* item : panel->ItemList())
            if (item->GetKind() == type)
                return dynamic_cast<mapwin::cCVSControl*>(item);
    return nullptr;
}

/// A panel control's type taking the same kind of value as a control of `type` does; 0 when a
/// control of `type` takes none.
std::int32_t ValueKindOf(mapwin::cCVSObjectList& page, std::int32_t type)
{
    std::unique_ptr<mapwin::cCVSControl> probe(dynamic_cast<mapwin::cCVSControl*>(page.CreateItem(type)));
    const int kind = probe ? probe->GetValueKind() : mapwin::kValueKindNone;
    return kind == mapwin::kValueKindContinuous ? mapwin::kMapRotary
           : kind == mapwin::kValueKindDiscrete ? mapwin::kMapSwitch
                                                : 0;
}

/// Drops a copy of the panel's control on the page, as a drag from the panel drops it: the copy
/// binds what the control binds. The page's grid is the panels' already, as the user who takes
/// the designer's offer to fit it has it. The control dropped, or null.
mapwin::cCVSControl* DropFromPanel(mapwin::cCVSObjectList& page, mapwin::cCVSObjectList& panel,
                                   mapwin::cCVSControl& control)
{
    // The control selected alone and copied, as a press on it before the drag leaves it.
    panel.DeselectAllExcept({}, nullptr);
    panel.SelectItem(&control, 1, {});
    diagram::CDiagramClipboard dragged;
    panel.Copy(dragged, {});
    const std::size_t before = page.ItemList().size();
    page.Paste(dragged, {});
    if (page.ItemList().size() != before + 1)
        return nullptr;
    return dynamic_cast<mapwin::cCVSControl*>(page.ItemList().back());
}

/// A port connector for the block's first port, as dragging the port off the block makes it.
mapwin::cCVSControl* PortConnectorOf(const diagram::CDiagramItem& block, const CAES24Path& device)
{
    for (const auto& port : block.ports)
        if (const auto* shown = dynamic_cast<const mapwin::cCVSPort*>(port.get()))
            return mapwin::MakePortConnector(shown->kind, device.GetText() + device.GetSeparator() + shown->name,
                                             RoughTextSize);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    const auto session = tools::DesignToolSession::Start("korvalin_make_every_control", argc, argv, status);
    if (!session)
        return status;
    const fs::path& output = session->Output();
    CAPPDesignerApp& app = session->App();
    CAPPKorvalinDoc& design = app.Document();
    CDEVInfo& network = app.Network();
    std::error_code ec;

    CDEVDeviceInstance* rack = network.CreateDevice(k4760, CAES24Path("", "Every Control", ""));
    if (!rack || rack->Configurations.empty())
        return session->Fail("the class library has no 4760");
    CDEVConfigurationInstance* configuration = rack->Configurations.front().get();
    std::vector<CDEVProcessingObjectInstance*> objects;
    for (std::uint32_t cls : kPanelClasses) {
        CDEVProcessingObjectInstance* object = network.AddProcessingObject(cls, configuration, rack);
        if (!object)
            return session->Fail("the class library has no class " + std::to_string(cls));
        objects.push_back(object);
    }
    network.RecomputeValueHandles();

    auto* page = design.pages.empty() ? nullptr : dynamic_cast<mapwin::CCVSDataSet*>(design.pages.front().get());
    if (!page)
        return session->Fail("the new design has no map page 1");
    mapwin::cCVSObjectList& container = page->Container();

    // Each object's control panel, opened as Control Panel... opens it.
    std::vector<mapwin::cCVSObjectList*> panels;
    for (CDEVProcessingObjectInstance* object : objects) {
        if (mapwin::OpenControlPanel(design, *object, 0) == nullptr)
            return session->Fail("the class " + std::to_string(object->ClassId) + " has no control panel");
        // Switched to Design, as a user does to drag its controls away.
        for (std::size_t i = 0; auto* panel = dynamic_cast<mapwin::CCVSDataSet*>(object->Associations.GetDataSet(i)); ++i) {
            panel->Container().SetMode(mapwin::kModeDesign, {-1, -1});
            panels.push_back(&panel->Container());
        }
    }
    container.gridX = container.gridY = panels.front()->gridX;

    int placed = 0;
    mapwin::cCVSControl* block = nullptr;
    gfx::Point at{20, 20};
    int rowHeight = 0;
    for (std::int32_t type = mapwin::kMapPlainControl; type <= mapwin::kMapPushButton; ++type) {
        if (!mapwin::IsAssignedMapObjectType(type))
            continue;
        mapwin::cCVSControl* control = nullptr;
        if (type == mapwin::kMapDeviceBlock) {
            control = block = mapwin::MakeDeviceBlock(CAES24Path(rack->Path));
        } else if (type == mapwin::kMapPortConnector) {
            control = block ? PortConnectorOf(*block, rack->Path) : nullptr;
        } else if (mapwin::cCVSControl* shown = OnPanels(panels, type)) {
            control = DropFromPanel(container, *shown->Page(), *shown);
            if (!control)
                return session->Fail("a " + mapwin::MapObjectClassName(type) + " was not dropped from its panel");
        } else if (mapwin::cCVSControl* source = OnPanels(panels, ValueKindOf(container, type))) {
            // A kind of value control no panel holds: a panel's control of its kind of value
            // morphed into it there, then dropped.
            mapwin::cCVSObjectList& panel = *source->Page();
            mapwin::cCVSControl* morphed = mapwin::MorphAdd(panel, *source, type, nullptr, {});
            control = morphed ? DropFromPanel(container, panel, *morphed) : nullptr;
            if (!control)
                return session->Fail("a " + mapwin::MapObjectClassName(type) + " was not morphed and dropped");
        } else {
            // Placed from the Object menu, unbound; a metafile picture and a link button, which
            // only a file of the user's and the Link command's choice of law make, as the
            // factory makes them. A type the page refuses is not placed at all.
            control = dynamic_cast<mapwin::cCVSControl*>(container.CreateItem(type));
            if (control && container.AcceptsItem(control) == 0) {
                delete control;
                control = nullptr;
            }
        }
        if (!control)
            continue;
        // Side by side in rows, each at the size it was placed with.
        gfx::Rect r = control->ItemRect();
        if (const auto* sized = dynamic_cast<const mapwin::MapDeviceBlock*>(control))
            r = sized->LayoutPorts(RoughTextSize, {0, 0, 40, 50}, container.gridX);
        if (at.x + r.Width() > kPageWidth) {
            at = {20, at.y + rowHeight + 20};
            rowHeight = 0;
        }
        control->SetRect({at.x, at.y, at.x + r.Width(), at.y + r.Height()});
        at.x += r.Width() + 20;
        rowHeight = std::max(rowHeight, r.Height());
        if (std::find(container.ItemList().begin(), container.ItemList().end(), control) == container.ItemList().end())
            container.AddItem(control, {});
        ++placed;
    }
    const std::size_t count = container.ItemList().size();
    if (!design.OnSaveDocument(output.string()))
        return session->Fail("cannot write " + output.string());
    fs::path backup = output;
    fs::remove(backup.replace_extension(".bak"), ec);
    if (const auto message = session->FirstMessage())
        return session->Fail("the designer said: " + *message);

    // Opened again as the user opens it: every control comes back, nothing is reported.
    if (!app.OpenDocumentFile(output.string()))
        return session->Fail("the written design does not open: " + session->FirstMessage().value_or(""));
    if (const auto message = session->FirstMessage())
        return session->Fail("opening it, the designer said: " + *message);
    if (!app.Document().errorsFound.empty())
        return session->Fail("opening it, the designer repaired: " + app.Document().errorsFound.front());
    auto* reopened =
        app.Document().pages.empty() ? nullptr : dynamic_cast<mapwin::CCVSDataSet*>(app.Document().pages.front().get());
    if (!reopened || reopened->Container().ItemList().size() != count)
        return session->Fail("the controls did not all come back");
    // Back bound as they were placed: each value control to a value, each graph to the values of
    // the kind of object it draws.
    for (diagram::CDiagramItem* item : reopened->Container().ItemList()) {
        auto* control = dynamic_cast<mapwin::cCVSControl*>(item);
        const std::string name = mapwin::MapObjectClassName(item->GetKind());
        if (control && control->GetValueKind() != mapwin::kValueKindNone && control->GetBoundValue() == nullptr)
            return session->Fail("the " + name + " came back without its value");
        auto* graph = dynamic_cast<mapwin::AspectClusterSet*>(item);
        if (!graph)
            continue;
        graph->Validate();
        const CCOMManagedAES24Link* drawn = graph->GetClusterAspectValue(0, 0);
        const auto* object = drawn ? dynamic_cast<const CDEVProcessingObjectInstance*>(drawn->GetProcessingObject()) : nullptr;
        if (graph->broken != 0 || !object || object->ClassId != GraphedClass(item->GetKind()))
            return session->Fail("the " + name + " came back without the values of the object it draws");
    }
    std::printf("korvalin_make_every_control: %d controls\n", placed);
    return 0;
}
