// Map controls dropped on the panel's keys: the designer follows the page's own rules, so a
// key made in the designer is the key the page model, its file and its compiler know.
#include "../../controls/ControlFixture.h"

#include "controls/cCVSComboBox.h"
#include "controls/cCVSParamPresetBar.h"
#include "panel/designer/ControlAssignment.h"
#include "panel/designer/PageEditing.h"
#include "panel/designer/cSorbetView.h"
#include "tests/support/RecordingWindowHost.h"

#include <gtest/gtest.h>

namespace korvalin::test {
namespace {

// Gives the device a "Main Menu" page whose keys the tests assign; the controls themselves lie on
// the map page.
class ControlAssignmentTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        shown = device->AddPage("Main Menu", "Main Menu");
    }
    // Not owned: the device keeps the page among its Pages.
    CDEVPage* shown = nullptr;
};

TEST_F(ControlAssignmentTest, EachKindOfControlMakesTheKeyThePageModelMakes)
{
    auto* fader = Place<TestFader>(level, {10, 10, 40, 90});
    auto* toggle = Place<TestSwitch>(mute, {50, 10, 80, 40});
    auto* bar = new controls::cCVSParamPresetBar;
    bar->SetRect({10, 100, 200, 130});
    page->AddItem(bar, {});
    Show();
    bar->AddState("Quiet");
    bar->AddState("Loud");
    cLocalPresetStore* store = bar->Store();
    ASSERT_NE(store, nullptr);
    // The second state becomes current, so the bar's key must read "Loud"; a key that merely took
    // the first state would read "Quiet".
    store->current = 1;

    struct Case {
        mapwin::cCVSControl* control;
        std::int32_t kind;
        std::string label;
        Identity target;
    };
    // Fader and switch pass on the name and identity of the value they were placed on; the bar
    // passes on its store's identity, with the current state's name as the label.
    const Case cases[] = {
        {fader, kKeyEncoderValue, level->GetMethodName(), level->GetIdentity()},
        {toggle, kKeyDiscrete, mute->GetMethodName(), mute->GetIdentity()},
        {bar, kKeyPreset, "Loud", store->GetIdentity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->GetKind());
        // Key 4 is reused, so it is emptied first and the flag lowered after that; otherwise the
        // previous case or the deletion could account for the results checked below.
        shown->DeleteKey(4);
        device->NeedsLoad = 0;
        ASSERT_TRUE(IsControlAssignable(*c.control));
        AssignControl(*shown, 4, *c.control);
        const CDEVPageKey& key = shown->Keys[4];
        EXPECT_EQ(key.Kind, c.kind);
        EXPECT_EQ(key.Label, c.label);
        EXPECT_TRUE(key.TargetLink.IsEqual(c.target));
        EXPECT_EQ(device->NeedsLoad, 1);
    }
    // The bar comes last in the table, so key 4 still holds its assignment here.
    EXPECT_EQ(shown->Keys[4].StateIndex, 1) << "the bar's key recalls the store's current state";
    EXPECT_EQ(shown->Keys[4].Single, 1);
}

/// The page designer over the fixture's device, showing its "Main Menu".
struct Designer {
    explicit Designer(CDEVDeviceInstance& device) : view(device), face(view, {520, 330})
    {
        view.OnInitialUpdate();
        view.ShowPage("Main Menu");
    }
    /// Drops the control where the key shows on the screen.
    void DropOnKey(int key, mapwin::cCVSControl& control)
    {
        // The drop takes a screen point, so the middle of the key's rectangle is converted from
        // the view's coordinates. A failed assertion leaves only this helper, so the tests check
        // the key's kind after dropping.
        gfx::Rect r;
        ASSERT_TRUE(view.GetElementRect(key, r));
        view.DropMapControls({&control}, face.ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    }
    // The order of these two matters: face is built over view and, as the later member, is
    // destroyed first.
    cSorbetView view;
    uikit::RecordingWindowHost face;
};

TEST_F(ControlAssignmentTest, AControlDroppedOnTheDesignerGivesTheKeyTheDisplayFormatTheControlAsks)
{
    level->panelFormat = 5;  // the panel shows the value as the control says
    auto* fader = Place<TestFader>(level, {10, 10, 40, 90});
    Show();
    Designer designer(*device);
    ASSERT_EQ(designer.view.CurrentPage(), shown);

    designer.DropOnKey(4, *fader);
    ASSERT_EQ(shown->Keys[4].Kind, kKeyEncoderValue);
    EXPECT_EQ(shown->Keys[4].ParameterRef[7], 11);

    // Format 4 goes to key 5, so the 11 that the first drop left in key 4 cannot disturb the
    // check.
    level->panelFormat = 4;
    designer.DropOnKey(5, *fader);
    ASSERT_EQ(shown->Keys[5].Kind, kKeyEncoderValue);
    EXPECT_NE(shown->Keys[5].ParameterRef[7], 11) << "the value's own format stands";
}

TEST_F(ControlAssignmentTest, TheDesignerRepaintsWhenAKeysTargetLeavesTheDesign)
{
    auto* bar = new controls::cCVSParamPresetBar;
    bar->SetRect({10, 100, 200, 130});
    page->AddItem(bar, {});
    Show();
    bar->AddState("Quiet");
    Designer designer(*device);
    designer.DropOnKey(4, *bar);
    ASSERT_EQ(shown->Keys[4].Kind, kKeyPreset);
    // Forgets the repaints recorded so far, so that what is found below comes from removing the
    // bar.
    designer.face.ClearInvalidated();

    page->RemoveItem(bar, {});  // the store goes with the bar that made it
    EXPECT_EQ(shown->Keys[4].Kind, kKeyNone);
    EXPECT_FALSE(designer.face.Invalidated().empty()) << "the face no longer shows the key's action";

    designer.view.ShowPage("Other");
    EXPECT_EQ(shown->View, nullptr) << "a page no longer shown repaints nothing";
}

}  // namespace
}  // namespace korvalin::test
