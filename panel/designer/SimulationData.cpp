/*
 * Turns the device's pages into simulator images that hold only titles and page-change keys. The
 * pages are walked once in device order, a helper converts the keys, and each page is written as
 * one image; three blocks built from empty input follow. A device without pages leaves the
 * simulator untouched.
 */
#include "panel/designer/SimulationData.h"

#include "network/DeviceInstance.h"
#include "panel/PanelDataWriter.h"
#include "panel/PanelSimulator.h"
#include "panel/designer/PageEditing.h"

#include <algorithm>

namespace korvalin {

namespace {

/// Designer units are two to a panel pixel; a bottom-row label sits 34 units above the key's
/// bottom.
panel::KeyEntry PageLinkEntry(const CDEVPageKey& key, bool bottomRow, std::uint32_t target)
{
    panel::KeyEntry entry;
    entry.type = kKeyPage;
    entry.x1 = key.Rect[0] / 2;
    // One pixel short of the right border, so that neighbours sharing a border do not overlap:
    // units 84 to 168 give pixels 42 to 83.
    entry.x2 = key.Rect[2] / 2 - 1;
    entry.hasIcon = true;
    entry.icon = GetIconCode(key, bottomRow);
    entry.labelX = (key.Rect[0] + 4) / 2;
    entry.labelY = bottomRow ? (key.Rect[3] - 34) / 2 : key.Rect[1] / 2;
    entry.label = key.Label;
    entry.parameter = target;
    return entry;
}

}  // namespace

bool PreparePageLinksForSimulation(CDEVDeviceInstance& device, panel::PanelSimulator& simulator)
{
    if (device.Pages.empty())
        return false;
    const auto indexOf = [&device](const std::string& name) {
        const auto found = std::find_if(device.Pages.begin(), device.Pages.end(),
                                        [&](const auto& page) { return page->Name == name; });
        // A name that no page carries gives 0xFFFFFFFF. Otherwise the result is the position in
        // Pages, which is also the order in which the images are added below.
        return found == device.Pages.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found - device.Pages.begin());
    };
    for (const auto& page : device.Pages) {
        panel::PageEntry entry;
        entry.title = page->Title;
        for (std::size_t i = 0; i < page->Keys.size(); ++i) {
            const CDEVPageKey& key = page->Keys[i];
            if (key.Kind == kKeyPage)
                entry.keys[i] = PageLinkEntry(key, i >= kElementFirstBottomKey, indexOf(key.TargetPage));
        }
        simulator.AddImage(panel::PanelDataWriter::PageImage(entry));
    }
    simulator.SetParameterBlock(panel::PanelDataWriter::ParameterBlock({}));
    simulator.SetTypeBlock(panel::PanelDataWriter::TypeBlock({}));
    simulator.SetOptionBlock(panel::PanelDataWriter::OptionBlock({}));
    return true;
}

}  // namespace korvalin
