// The port blocks of a device type: its contact-closure port groups, laid out left to right.
#include "cfgedit/ports/ControlPortView.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "classlib/PortDescriptorRecord.h"

#include <algorithm>

namespace korvalin::ports {

// ---------------------------------------------------------------- blocks

std::vector<PortGroup> ContactClosureGroups(const BoxDescriptorRecord& type)
{
    auto text = [&type](std::uint16_t id) { return type.Text(id); };
    std::vector<PortGroup> groups;
    for (const DevicePortDescriptorRecord* record : type.GetDevicePorts()) {
        // Null records and other port types are passed over, so a group's position in the result
        // need not match its record's position in the device's port list.
        if (record == nullptr || record->PortType != kContactClosureGroup)
            continue;
        PortGroup& group = groups.emplace_back();
        group.name = text(record->NameId);
        // InputCount decides how many ports there are, not the list of names: with a count of 4
        // and 2 names, the last two ports get empty labels. The outputs follow the same rule.
        for (int i = 0; i < record->InputCount; ++i)
            group.inputs.push_back(i < static_cast<int>(record->InputNames.size()) ? text(record->InputNames[i]) : "");
        for (int i = 0; i < record->OutputCount; ++i)
            group.outputs.push_back(i < static_cast<int>(record->OutputNames.size()) ? text(record->OutputNames[i]) : "");
    }
    return groups;
}

cCCPPortBlock::cCCPPortBlock(const PortGroup& group, gfx::Point at)
    : name(group.name), inputs(static_cast<int>(group.inputs.size())), outputs(static_cast<int>(group.outputs.size()))
{
    // The wider row decides the width. The 55 is 45 pixels left of the first port, where the row
    // labels go, plus 10 after the last one.
    const int width = kPortWidth * std::max(inputs, outputs) + 55;
    int height = inputs == 0 ? 30 : kPortHeight + 50;
    if (outputs > 0)
        height += kPortHeight + 20;
    rect = gfx::Rect{at.x, at.y, at.x + width, at.y + height};
    // Inputs go in before outputs, and an item's Port is an index into this joint list: in a block
    // with 4 inputs, output 0 is port 4.
    for (int n = 0; n < inputs; ++n) {
        const int left = at.x + 45 + n * kPortWidth, top = at.y + 25;
        ports.push_back({cCCPPortItem::kInput, {left, top, left + kPortWidth, top + kPortHeight + 20},
                         group.inputs[static_cast<std::size_t>(n)]});
    }
    for (int n = 0; n < outputs; ++n) {
        const int left = at.x + 45 + n * kPortWidth, top = at.y + 45 + kPortHeight;
        ports.push_back({cCCPPortItem::kOutput, {left, top, left + kPortWidth, top + kPortHeight + 20},
                         group.outputs[static_cast<std::size_t>(n)]});
    }
}

int cCCPPortBlock::PortAt(gfx::Point p) const
{
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].rect.Contains(p))
            return static_cast<int>(i);
    return -1;
}

cCCPPortItem* cCCPPortBlock::ItemOn(int port) const
{
    for (cCCPPortItem* item : items)
        if (item->Port == port)
            return item;
    return nullptr;
}

// The search runs only rightwards from start and does not wrap round, so a free port before start
// is not found. A negative start counts as 0, and -1 means that none is left.
int cCCPPortBlock::FirstFreePort(int start, std::int32_t kind) const
{
    for (int port = std::max(start, 0); port < static_cast<int>(ports.size()); ++port)
        if (ports[static_cast<std::size_t>(port)].kind == kind && ItemOn(port) == nullptr)
            return port;
    return -1;
}

std::vector<cCCPPortBlock> LayOutBlocks(const std::vector<PortGroup>& groups)
{
    std::vector<cCCPPortBlock> blocks;
    // The blocks begin at 30 because the view's caption line takes the space down to 25.
    gfx::Point at{5, 30};
    for (const PortGroup& group : groups) {
        blocks.emplace_back(group, at);
        at.x = blocks.back().rect.right + 5;
    }
    return blocks;
}

// The width ends 5 pixels after the last block, and the 35 is the 30 above the blocks plus 5
// below. The minimum of 200 by 100 is the area in which the view centres its text when there are
// no blocks.
gfx::Size ContentSize(const std::vector<cCCPPortBlock>& blocks)
{
    int width = 5, tallest = 0;
    for (const cCCPPortBlock& block : blocks) {
        width += block.rect.Width() + 5;
        tallest = std::max(tallest, block.rect.Height());
    }
    return {std::max(width, 200), std::max(tallest + 35, 100)};
}

}  // namespace korvalin::ports
