#pragma once

// A configuration window without its window: the frame of a 4700 selected in a design of the
// shipped default library, each pane in a recording host, and the program's background check.

#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGFrame.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "config/ConfigurationCompiler.h"
#include "config/ConfigurationInstance.h"
#include "diagram/DiagramConstants.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "network/NetworkServices.h"
#include "tests/config/LayoutBuilder.h"
#include "tests/network/NetworkFixture.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <memory>

namespace korvalin::test {

inline constexpr std::uint32_t kSmallProcessor = 771;  // 4700
inline constexpr std::uint32_t kGainClass = 300;
inline constexpr std::uint32_t kMixerClass = 302;  // "In1".."In4", "Output"
inline constexpr std::uint32_t kEqClass = 310;     // three biquads

class ConfigFrameTest : public NetworkTest {
protected:
    void SetUp() override
    {
        RegisterConfigurationEditorClasses();
        NetworkTest::SetUp();
        UndoHistory::Instance().Clear();
        cfgwin::Services() = {};
        device = network->CreateDevice(kSmallProcessor, CAES24Path("Net", "U1", ""));
        ASSERT_NE(device, nullptr);
        // The window's tests place their own pins (the INPUT and OUTPUT commands refuse a name
        // that is taken): the port blocks the first configuration starts with go first.
        LayoutBuilder(&configuration()).StartEmpty();
        network->SelectDevice(device);
        checks = std::make_unique<CDEVBackgroundCompile>(
            *network, [](CDEVConfigurationInstance& c, const ResourceCheckResult& r) { cfgwin::RedrawView(c, r); });
    }
    void TearDown() override
    {
        Close();
        checks.reset();
        cfgwin::CCFGDeviceLayoutView::SetPendingElement(nullptr);
        UndoHistory::Instance().Clear();
        cfgwin::Services() = {};
        NetworkTest::TearDown();
        SetConfigurationLayoutFactory(nullptr);
    }

    /// Opens the frame over the selected device with every pane in a host.
    void Open()
    {
        frame = std::make_unique<cfgwin::CCFGFrame>(registry);
        layoutHost = std::make_unique<uikit::RecordingWindowHost>(frame->LayoutView(), gfx::Size{800, 600});
        gaugeHost = std::make_unique<uikit::RecordingWindowHost>(frame->ObjectsPane().Gauge(), gfx::Size{150, 20});
        treeHost = std::make_unique<uikit::RecordingWindowHost>(frame->ObjectsPane().Tree(), gfx::Size{150, 300},
                                                                 gfx::Point{0, 2000});
        frame->InitialUpdate(100);
    }
    void Close()
    {
        layoutHost.reset();
        gaugeHost.reset();
        treeHost.reset();
        frame.reset();
    }
    /// Lets the background checks finish and hands their results over as the idle step does.
    void DeliverChecks()
    {
        checks->WaitForChecks();
        ui.RunPosted();
        while (checks->CompleteBackgroundCompile()) {
        }
    }

    cfgwin::CCFGDeviceLayoutView& view() { return frame->LayoutView(); }
    CCFGLayoutModel& layout() { return *view().Model(); }
    CDEVConfigurationInstance& configuration() { return *device->Configurations[0]; }
    /// Drops a class at a client point of the layout.
    CCFGObjectBox* Drop(std::uint32_t classId, gfx::Point at)
    {
        const std::size_t before = layout().ItemList().size();
        view().DropProcessingObject(classId, at);
        EXPECT_EQ(layout().ItemList().size(), before + 1);
        return dynamic_cast<CCFGObjectBox*>(layout().ItemList().back());
    }
    /// A port block of one pin through the INPUT or OUTPUT command, placed by a click.
    CCFGPortBlock* PlacePin(bool input, const std::string& name, gfx::Point at)
    {
        cfgwin::Services().askName = [name](const std::string&, const std::string&) { return std::optional<std::string>(name); };
        view().RouteCommand(input ? cfgwin::layout_cmd::kNewInput : cfgwin::layout_cmd::kNewOutput);
        view().OnLButtonDown(0, at);
        view().OnLButtonUp(0, at);
        cfgwin::Services().askName = nullptr;
        return dynamic_cast<CCFGPortBlock*>(layout().ItemList().back());
    }
    /// Draws a wire with the mouse from one pin to another, as the user does.
    void WireByMouse(diagram::CDiagramItem* from, const std::string& out, diagram::CDiagramItem* to,
                     const std::string& in)
    {
        const CCFGPin* a = FindPin(*from, CCFGPin::kOutput, out);
        const CCFGPin* b = FindPin(*to, CCFGPin::kInput, in);
        ASSERT_TRUE(a && b) << out << " -> " << in;
        const std::size_t before = layout().WireList().size();
        view().OnLButtonDown(0, a->Position());
        view().OnLButtonUp(0, a->Position());
        view().OnMouseMove(0, b->Position());
        view().OnLButtonDown(0, b->Position());
        view().OnLButtonUp(0, b->Position());
        EXPECT_EQ(layout().WireList().size(), before + 1);
    }
    /// In1 wired to a new equaliser, the wire left unselected; a point in the middle of its
    /// first segment goes to `on`. Null when the wire was not drawn.
    CCFGWire* WireToMeter(gfx::Point& on)
    {
        CCFGPortBlock* in = PlacePin(true, "In1", {20, 100});
        CCFGObjectBox* eq = Drop(kEqClass, {200, 100});
        WireByMouse(in, "In1", eq, "Input");
        auto* wire = dynamic_cast<CCFGWire*>(layout().WireList().back());
        if (wire == nullptr)
            return nullptr;
        wire->selected = 0;
        const auto& v = wire->paths.front()->vertices;
        on = {(v[0]->x + v[1]->x) / 2, (v[0]->y + v[1]->y) / 2};
        return wire;
    }
    void Select(diagram::CDiagramItem* item)
    {
        layout().DeselectAllExcept({}, nullptr);
        layout().SelectItem(item, 1, {});
    }

    CDEVDeviceInstance* device = nullptr;
    std::unique_ptr<CDEVBackgroundCompile> checks;
    std::unique_ptr<cfgwin::CCFGFrame> frame;
    std::unique_ptr<uikit::RecordingWindowHost> layoutHost;
    std::unique_ptr<uikit::RecordingWindowHost> gaugeHost;
    std::unique_ptr<uikit::RecordingWindowHost> treeHost;
};

}  // namespace korvalin::test
