/*
 * Gives layout tests a device with an empty-handed start: SetUp makes the network and one device,
 * and config() and layout() reach its first configuration. Elements are placed with Box or through
 * the layout itself, and a test that works through the view calls Bind first. The mouse helpers
 * then send the layout the button and move calls a user's hand would cause, and State puts the
 * result into text, so that two moments can be compared as strings.
 */
#pragma once

// A configuration of a 4700 in a design of the shipped default library, its layout bound to a
// window-free view of 600 x 400 with a recording host, and the mouse on it.

#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "config/ConfigurationInstance.h"
#include "diagram/DiagramUndo.h"
#include "gfx/RecordingDeviceContext.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "tests/config/LayoutBuilder.h"
#include "tests/network/NetworkFixture.h"
#include "uikit/ScrollView.h"
#include "tests/support/RecordingWindowHost.h"

#include <sstream>
#include <string>

namespace korvalin::test {

inline constexpr std::uint32_t kSmall = 771;  // 4700
inline constexpr std::uint32_t kMixer = 302;  // "In1".."In4", "Output"

struct LayoutView : uikit::ScrollView {};

class LayoutTest : public NetworkTest {
protected:
    void SetUp() override
    {
        RegisterConfigurationEditorClasses();
        NetworkTest::SetUp();
        // The history is a singleton that outlives the test, so it is emptied here and again
        // before the network goes, lest it keep steps about elements of another test.
        UndoHistory::Instance().Clear();
        // The tool mode is shared by the diagrams, so it is set anew for each test.
        diagram::DiagramToolMode() = diagram::kToolEditWires;
        device = network->CreateDevice(kSmall, CAES24Path("Net", "U1", ""));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        UndoHistory::Instance().Clear();
        NetworkTest::TearDown();
        SetConfigurationLayoutFactory(nullptr);
    }
    CDEVConfigurationInstance* config() { return device->Configurations[0].get(); }
    // Throws std::bad_cast if the configuration's layout is of another class.
    CCFGLayoutModel& layout() { return dynamic_cast<CCFGLayoutModel&>(*config()->Layout); }
    void Bind()
    {
        // View and feedback context are members of the fixture, so they must not be used by a
        // layout that outlives it.
        layout().BindView(&view);
        layout().SetFeedbackContext(&feedback);
    }
    /// Takes away the port blocks a new configuration starts with, for a test that places blocks
    /// of its own.
    void StartEmpty() { LayoutBuilder(config()).StartEmpty(); }
    CCFGObjectBox* Box(std::uint32_t classId, gfx::Rect r)
    {
        CDEVProcessingObjectInstance* object = network->AddProcessingObject(classId, config(), device);
        EXPECT_NE(object, nullptr);
        CCFGObjectBox* box = layout().AddObjectBox(*object, r);
        // Ends the undo step of the placing, so that what the test does next is a step of its own.
        diagram::CommitUndo();
        return box;
    }
    static CCFGPin* Pin(diagram::CDiagramItem* item, int kind, const std::string& name)
    {
        CCFGPin* pin = FindPin(*item, kind, name);
        EXPECT_NE(pin, nullptr) << name;
        return pin;
    }

    void Click(gfx::Point p) { layout().OnLButtonDown(0, p, {}), layout().OnLButtonUp(0, p, {}); }
    void Move(gfx::Point p) { layout().OnMouseMove(0, p, {}); }
    void Drag(gfx::Point from, gfx::Point to)
    {
        layout().OnLButtonDown(0, from, {});
        // The stop halfway lets the layout see a drag under way: from 200,40 to 260,80 it passes
        // 230,60.
        layout().OnMouseMove(0, {(from.x + to.x) / 2, (from.y + to.y) / 2}, {});
        layout().OnMouseMove(0, to, {});
        layout().OnLButtonUp(0, to, {});
    }
    /// Draws a wire with the mouse from one pin straight to another.
    void WireByMouse(const CCFGPin* from, const CCFGPin* to)
    {
        // A wire is drawn with two clicks and a move between them, not with the button held down.
        Click(from->Position());
        Move(to->Position());
        Click(to->Position());
    }

    /// Every element's kind, rectangle and pins, and every wire's vertices with their bindings.
    std::string State()
    {
        std::ostringstream s;
        for (diagram::CDiagramItem* item : layout().ItemList()) {
            const gfx::Rect r = item->ItemRect();
            s << item->GetKind() << "(" << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ")";
            for (auto& port : item->ports)
                if (const CCFGPin* pin = AsPin(port.get()))
                    s << '<' << pin->GetKind() << pin->Name << '@' << pin->x << ',' << pin->y << '>';
            s << ' ';
        }
        for (diagram::CDiagramWire* wire : layout().WireList()) {
            s << "W[";
            for (auto& p : wire->paths)
                for (diagram::CDiagramVertex* v : p->vertices) {
                    s << v->GetKind() << '(' << v->x << ',' << v->y;
                    // A bound end adds its item's and port's indices after an @; a free end has no
                    // item and shows its coordinates alone. Losing a pin therefore changes the
                    // text even if the end stays where it was.
                    if (v->GetKind() == diagram::kVertexPortEnd) {
                        auto* e = static_cast<diagram::CDiagramPortVertex*>(v);
                        if (e->item)
                            s << '@' << layout().IndexOfItem(e->item) << '.' << e->item->IndexOfPort(e->port);
                    }
                    s << ')';
                }
            s << "] ";
        }
        return s.str();
    }

    CDEVDeviceInstance* device = nullptr;
    LayoutView view;
    // Declared after the view, because the host is built from it and members are made in order of
    // declaration.
    uikit::RecordingWindowHost host{view, {600, 400}};
    gfx::RecordingDeviceContext feedback;
};

}  // namespace korvalin::test
