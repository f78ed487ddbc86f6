#pragma once

// Draws an opened design as its windows draw it, on recording device contexts: every map page
// and control panel through a map view, every configuration layout through a configuration
// window. The design-file fuzz target and the damaged-design tests draw what they opened so,
// so that a stored number that reaches the drawing arithmetic of a control is caught.

#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "diagram/CDiagramItem.h"
#include "diagram/CDiagramWire.h"
#include "document/KorvalinDoc.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/view/CCVSDataSet.h"
#include "mapwin/view/CCVSView.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "tests/support/RecordingWindowHost.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace korvalin::testing {

/// The size of the window the pages are drawn in.
inline constexpr gfx::Size kWindow{640, 480};

/// The window-sized part of a page that a rectangle starts in (a part left of or above the
/// page's origin counts as the first, which the window shows from its top left).
inline std::pair<int, int> PartOf(const gfx::Rect& r)
{
    return {std::max(r.left, 0) / kWindow.cx, std::max(r.top, 0) / kWindow.cy};
}

/// Draws a view as its window draws it on the screen: from the top left, then scrolled to each
/// part of the page an object or a wire of `objects` starts in, so that everything the user
/// could scroll to is drawn once, and no part of an empty expanse is drawn at all.
inline void DrawEveryPart(uikit::ScrollView& view, diagram::CDiagramModel* objects)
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
inline void DrawMapPages(CAPPKorvalinDoc& doc)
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
inline void DrawConfigurationLayouts(CAPPKorvalinDoc& doc)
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

}  // namespace korvalin::testing
