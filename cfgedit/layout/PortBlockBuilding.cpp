/*
 * Turns a device type's port records into layout blocks. Each applicable record leads to one or
 * two AddBlock calls, and each call creates a block at an unplaced position and sizes it to its
 * pins. MergePortBlocks runs once, after the loop, because it works on the full set of new blocks.
 * A view, if there is one, is attached again last, so it meets the merged blocks.
 */
#include "cfgedit/layout/PortBlockBuilding.h"

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/OptionSettings.h"
#include "uikit/ScrollView.h"

namespace korvalin {

namespace {

constexpr std::int32_t kSinglePortType = 769;
constexpr std::int32_t kChannelBlockType = 771;
constexpr int kUnsizedWidth = 60;

// Stops at the shorter of count and the id list, so a count larger than the list does not read
// past its end.
std::vector<std::string> Names(const BoxDescriptorRecord& type, const std::vector<std::uint16_t>& ids, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count && i < ids.size(); ++i)
        names.push_back(type.Text(ids[i]));
    return names;
}

void AddBlock(CCFGLayoutModel& layout, bool output, const std::string& name, int number,
              const std::vector<std::string>& pins)
{
    // The height is one grid step per pin plus one: with gridY 10, three pins give 40. This
    // estimate stands when the layout has no measuring context.
    const gfx::Rect unplaced = gfx::Rect::FromSize({CCFGLayoutModel::kUnplaced, CCFGLayoutModel::kUnplaced},
                                                   {kUnsizedWidth, layout.gridY * (static_cast<int>(pins.size()) + 1)});
    CCFGPortBlock* block = output ? static_cast<CCFGPortBlock*>(layout.AddOutputBlock(name, pins, unplaced))
                                  : layout.AddInputBlock(name, pins, unplaced);
    block->ShowName = 0;
    block->PanelIndex = number;
    if (gfx::DeviceContext* dc = layout.MeasuringContext()) {
        gfx::Rect r = block->ItemRect();
        block->FitToPins(*dc, r, layout.gridY);
        block->SetRect(r);
    }
}

}  // namespace

void BuildPortBlocks(CCFGLayoutModel& layout, const BoxDescriptorRecord& type, const OptionSettings& options)
{
    for (const DevicePortDescriptorRecord* port : type.GetDevicePorts()) {
        if (!options.IsApplicable(*port))
            continue;
        const std::string name = type.Text(port->NameId);
        if (port->PortType == kSinglePortType) {
            const bool output = port->InputCount < 1;
            AddBlock(layout, output, name, output ? port->OutputNumber : port->InputNumber, {name});
        } else if (port->PortType == kChannelBlockType) {
            // A record with inputs and outputs yields two blocks, and one with neither yields
            // none.
            if (port->InputCount > 0)
                AddBlock(layout, false, name, port->InputNumber, Names(type, port->InputNames, port->InputCount));
            if (port->OutputCount > 0)
                AddBlock(layout, true, name, port->OutputNumber, Names(type, port->OutputNames, port->OutputCount));
        }
    }
    layout.MergePortBlocks();
    // A shown layout places the new blocks at once and repaints.
    if (uikit::ScrollView* view = layout.View())
        layout.AttachView(view);
}

}  // namespace korvalin
