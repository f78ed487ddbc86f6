/*
 * Gives tests a new design and its macro device, and lets them drive the macro frame as a user
 * would, with no real window. SetUp clears the shared service tables and installs the dialog host
 * and design registry; a test then puts in the service functions it wants and calls Open, which
 * builds the frame over the design. The form and the pane belong to the frame, so they can be
 * reached only between Open and Close, while the macro device lives as long as the design.
 */
#pragma once

// The macro creation window without its window: a new design of the shipped default library
// whose "User Macro" pseudo-device is shown in a macro frame, the layout and the panel in
// recording hosts, dialogs played by scripts.

#include "tests/mapwin/view/MapViewFixture.h"

#include "cfgedit/ConfigEditorClasses.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/macrowin/MacroWindowServices.h"
#include "cfgedit/macrowin/cMCRMacroFrame.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "classlib/ClassDescriptor.h"
#include "config/ConfigurationLayout.h"
#include "mapwin/view/cCVSDevicelessView.h"
#include "uikit/DialogHost.h"
#include "uikit/Window.h"
#include "tests/support/RecordingWindowHost.h"

#include <memory>

namespace korvalin::test {

class MacroWindowTest : public MapDesignTest {
protected:
    void SetUp() override
    {
        RegisterConfigurationEditorClasses();
        MapDesignTest::SetUp();
        cfgwin::Services() = {};
        macrowin::MacroServices() = {};
        uikit::SetDialogHost(&dialogs);
        doc = NewDesign();
        SetDesignRegistry(&doc->Registry());
        ASSERT_NE(doc->MacroDevice(), nullptr);
    }
    void TearDown() override
    {
        // The frame was built on the design and must go before it. Close also copes with a test
        // that has closed the frame already or has not opened it.
        Close();
        uikit::SetDialogHost(nullptr);
        doc.reset();
        SetDesignRegistry(nullptr);
        cfgwin::Services() = {};
        macrowin::MacroServices() = {};
        MapDesignTest::TearDown();
        SetConfigurationLayoutFactory(nullptr);
    }

    void Open()
    {
        frame = std::make_unique<macrowin::cMCRMacroFrame>(*doc);
        // The hosts take the frame's views by reference, so the frame comes first; the initial
        // update waits until both views have a host.
        layoutHost = std::make_unique<uikit::RecordingWindowHost>(frame->LayoutView(), gfx::Size{800, 600});
        panelHost = std::make_unique<uikit::RecordingWindowHost>(*frame->PanelView(), gfx::Size{400, 300});
        frame->InitialUpdate(100);
    }
    void Close()
    {
        layoutHost.reset();
        panelHost.reset();
        frame.reset();
    }

    CDEVDeviceInstance& macro() { return *doc->MacroDevice(); }
    macrowin::MacroForm& form() { return frame->Form(); }
    cfgwin::CCFGDeviceControlView& pane() { return frame->ControlPane(); }
    /// The name dialog answers `name` (none: cancelled).
    void Answer(std::optional<std::string> name)
    {
        // The name is captured by value, so the same answer serves each later question until
        // Answer is called again.
        cfgwin::Services().askName = [name](const std::string&, const std::string&) { return name; };
    }
    /// The first class of the library with options that the macro device takes, dropped twice.
    std::pair<CDEVProcessingObjectInstance*, CDEVProcessingObjectInstance*> TwoObjectsWithOptions()
    {
        for (ClassDescriptor* cls : library.GetClasses(false)) {
            if (cls->GetOptions().empty() || !cls->GetOptions().front()->ValueNames.size())
                continue;
            // Counted afresh for each class: if one drop of an earlier class was taken and the
            // other refused, that object stays and must not count towards this pair.
            const std::size_t before = pane().Configuration()->GetProcessingObjects().size();
            frame->LayoutView().DropProcessingObject(cls->Id, {40, 40});
            frame->LayoutView().DropProcessingObject(cls->Id, {240, 40});
            const auto objects = pane().Configuration()->GetProcessingObjects();
            if (objects.size() == before + 2)
                return {objects[before], objects[before + 1]};
        }
        return {nullptr, nullptr};
    }

    uikit::ScriptedDialogHost dialogs;
    // Members are destroyed in reverse order, so the hosts go before the frame and the frame
    // before the design.
    std::unique_ptr<CAPPKorvalinDoc> doc;
    std::unique_ptr<macrowin::cMCRMacroFrame> frame;
    std::unique_ptr<uikit::RecordingWindowHost> layoutHost;
    std::unique_ptr<uikit::RecordingWindowHost> panelHost;
};

}  // namespace korvalin::test
