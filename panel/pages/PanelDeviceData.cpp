/*
 * Compiles a device's key pages into the images and shared tables the panel runs on, either for a
 * device load or for the simulator. Both paths check presets first, resolve key targets, build the
 * pages against one parameter table and one option list, and weigh the result against the panel's
 * memory before writing blocks. A load builds its images twice so that they use finished tables;
 * the simulator path numbers targets by name and builds once.
 */
#include "panel/pages/PanelDeviceData.h"

#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "panel/PanelSimulator.h"
#include "panel/firmware/ParameterTables.h"
#include "panel/pages/PageCompiler.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin
{

namespace
{

// The device's own values: 4096 to 4105; the panel's contrast and backlight are the last two.
constexpr std::uint32_t kFirstOwnValue = 4096;
constexpr std::uint32_t kLastOwnValue = 4105;
constexpr std::uint32_t kContrastValue = 4104;
constexpr std::uint32_t kBacklightValue = 4105;
/// Tag, length, zero word and end mark around every block's body.
constexpr std::size_t kBlockFrame = 10;

ByteBlock TypeInformationBlock()
{
    return WriteBlock([](ByteOrderArchive& ar) { WriteTypeInformation(ar); });
}

// The context borrows the page list, the registry and, through the lambda, the network itself, so
// it must not outlive the device or network it was made from.
PageCompileContext ContextOf(CDEVInfo& network, CDEVDeviceInstance& device, bool online)
{
    PageCompileContext context;
    context.pages = &device.Pages;
    context.registry = &network.Registry();
    context.presetIndex = [&network](const std::string& name) { return network.FindPresetIndex(name); };
    context.online = online;
    return context;
}

/// False, with the reason, when a key of the device recalls a global preset the design lost.
bool KeysFindTheirPresets(const CDEVDeviceInstance& device, const PageCompileContext& context, std::string& error)
{
    // Stops at the first page with a lost preset. Each page overwrites the error, so success
    // leaves it empty, or untouched when the device has no pages.
    for (const auto& page : device.Pages)
        if (error = MissingPresetText(*page, context); !error.empty())
            return false;
    return true;
}

bool FitsMemory(const CDEVDeviceInstance& device, const CDEVParameterTable& table, const CDEVOptionList& list,
                std::string& error)
{
    const std::size_t needed = PanelMemoryNeeded(table, list);
    if (needed <= panel::ParameterTables::kRamSize)
        return true;
    error = PanelMemoryText(device, needed);
    return false;
}

} // namespace

std::size_t PanelMemoryNeeded(const CDEVParameterTable& table, const CDEVOptionList& list)
{
    // The type records take no input from the design, so their size is worked out once. The frame
    // taken off is 2 tag bytes, 4 of length, 2 of zero and 2 of end mark, since only bodies count.
    static const std::size_t types = TypeInformationBlock().size() - kBlockFrame;
    return table.BodyBytes() + types + list.Bytes().size();
}

std::string PanelMemoryText(const CDEVDeviceInstance& device, std::size_t needed)
{
    return "The pages of \"" + device.Path.GetText() + "\" need " + std::to_string(needed) +
           " bytes of the panel's parameter memory, which holds " +
           std::to_string(panel::ParameterTables::kRamSize) +
           ".\nPlease remove some keys or lists and try again.";
}

bool CompileDevicePages(CDEVInfo& network, CDEVDeviceInstance& device, PanelPagesData& out,
                        std::string& error)
{
    out = PanelPagesData{};
    CDEVParameterTable table;
    CDEVOptionList list;
    // Numbers for which the device has no value are skipped, so fewer than ten references may go
    // in ahead of the pages.
    for (std::uint32_t method = kFirstOwnValue; method <= kLastOwnValue; ++method)
        if (CCOMManagedAES24Link* value = network.FindManagedValue(&device, method)) {
            CDEVParameterRef reference;
            value->FillParameterRef(reference);
            std::array<std::int32_t, 8> words;
            std::copy(std::begin(reference.words), std::end(reference.words), words.begin());
            table.AddReference(words);
        }
    // A load runs online, where a conflicting key is compiled empty without a box.
    const PageCompileContext context = ContextOf(network, device, true);
    if (!KeysFindTheirPresets(device, context, error))
        return false;
    // This pass matters for what it adds to the table and list; its images are replaced by the
    // second one.
    for (auto& page : device.Pages) {
        ResolveKeyTargets(*page, context.registry);
        BuildImage(*page, table, list, context);
    }
    if (!FitsMemory(device, table, list, error)) {
        // The first pass left an image on each page, and a refused load must not leave them
        // behind.
        for (auto& page : device.Pages)
            page->DiscardImage();
        return false;
    }
    // Targets are still resolved from the first pass, so only the image is rebuilt. It is moved
    // out before the page drops it.
    for (auto& page : device.Pages) {
        BuildImage(*page, table, list, context);
        out.pages.push_back(std::move(*page->Image));
        page->DiscardImage();
    }
    out.parameters = WriteBlock([&](ByteOrderArchive& ar) { table.Write(ar); });
    out.options = WriteBlock([&](ByteOrderArchive& ar) { list.Write(ar); });
    return true;
}

bool CompilePagesForSimulation(CDEVInfo& network, CDEVDeviceInstance& device, PanelSimulation& out,
                               std::string& error)
{
    out = PanelSimulation{};
    CDEVParameterTable table;
    CDEVOptionList list;
    std::vector<std::string> names;
    const PageCompileContext context = ContextOf(network, device, network.IsOnline());
    if (!KeysFindTheirPresets(device, context, error))
        return false;
    for (auto& page : device.Pages) {
        ResolveKeyTargets(*page, context.registry);
        // Numbering has to follow resolving, which would otherwise refresh the references from the
        // real targets, and precede building, which puts them into the table. The name list is
        // shared by the pages, so a target used on two pages keeps one number.
        NumberTargetsForSimulation(*page, names);
        BuildImage(*page, table, list, context);
        out.data.pages.push_back(std::move(*page->Image));
        page->DiscardImage();
    }
    // The panel's own backlight and contrast light the simulated LCD when a key acts on them.
    auto ownParameter = [&](std::uint32_t method) -> std::int64_t {
        CCOMManagedAES24Link* value = network.FindManagedValue(&device, method);
        if (!value)
            return -1;
        const auto it = std::find(names.begin(), names.end(), value->GetName());
        if (it == names.end())
            return -1;
        CDEVParameterRef reference;
        value->FillParameterRef(reference);
        std::array<std::int32_t, 8> words;
        std::copy(std::begin(reference.words), std::end(reference.words), words.begin());
        // Only the first three words are replaced, to match a numbered target: a value whose name
        // is fourth in the list gets 0, 1, 3, and the other words stay as filled in.
        words[0] = 0, words[1] = 1, words[2] = static_cast<std::int32_t>(it - names.begin());
        const std::uint32_t index = table.AddReference(words);
        return index == CDEVParameterTable::kRefused ? -1 : std::int64_t{index};
    };
    out.backlightParameter = ownParameter(kBacklightValue);
    out.contrastParameter = ownParameter(kContrastValue);
    // Checked after the two lookups above, because they may add to the table.
    if (!FitsMemory(device, table, list, error)) {
        out = PanelSimulation{};
        return false;
    }
    out.data.parameterBlock = WriteBlock([&](ByteOrderArchive& ar) { table.Write(ar); });
    out.data.optionBlock = WriteBlock([&](ByteOrderArchive& ar) { list.Write(ar); });
    out.data.typeBlock = TypeInformationBlock();
    return true;
}

void LoadSimulation(panel::PanelSimulator& simulator, const PanelSimulation& simulation)
{
    simulator.Start();
    for (const auto& page : simulation.data.pages)
        simulator.AddImage(page);
    simulator.SetParameterBlock(simulation.data.parameterBlock);
    simulator.SetOptionBlock(simulation.data.optionBlock);
    simulator.SetTypeBlock(simulation.data.typeBlock);
    simulator.SetBacklightParameter(simulation.backlightParameter);
    simulator.SetContrastParameter(simulation.contrastParameter);
}

// Loads reach the page compiler through this hook, so only those made after the call use it.
void RegisterPanelPageCompiler()
{
    SetPanelPagesCompiler(CompileDevicePages);
}

} // namespace korvalin
