// The script button: a click must run exactly the script of the state the button comes to rest
// in, on the release, and the button must show its target's state without running anything.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSScriptButton.h"
#include "diagram/CDiagramItem.h"
#include "config/cCVSScriptInfo.h"
#include "mapwin/scripts/ActionScript.h"

namespace korvalin::test {
namespace {

using controls::cCVSScriptButton;

/// Holds the press until released and notes what had happened while it was held.
struct HeldPress : diagram::TrackSource {
    std::vector<diagram::Point> TrackPoints() override
    {
        pressedWhileHeld.push_back(button != nullptr ? button->pressed : -1);
        scriptsRunWhileHeld.push_back(log->size());
        if (escaped)
            return {};  // the wait ended as an escape: no release point
        return {{300, 300}};  // released far away: the press still counts
    }
    bool escaped = false;
    cCVSScriptButton* button = nullptr;
    const std::vector<std::string>* log = nullptr;
    std::vector<int> pressedWhileHeld;
    std::vector<std::size_t> scriptsRunWhileHeld;
};

class ScriptButtonTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        host.registry = &registry;
        mapwin::SetActionScriptHost(&host);
        held.log = &host.log;
        diagram::SetTrackSource(&held);
    }
    void TearDown() override
    {
        diagram::SetTrackSource(nullptr);
        mapwin::SetActionScriptHost(nullptr);
        ControlFixture::TearDown();
    }
    cCVSScriptButton* PlaceButton(bool oneState, int state)
    {
        auto* button = new cCVSScriptButton;
        button->SetRect({10, 10, 30, 30});
        page->AddItem(button, {});
        button->forcedOff = oneState ? 1 : 0;
        button->currentState = static_cast<std::int16_t>(state);
        button->scripts = {"MAP 1 Off", "MAP 2 On"};
        held.button = button;
        return button;
    }

    PageLog host;
    HeldPress held;
};

TEST_F(ScriptButtonTest, EachClickRunsTheScriptOfTheStateItRestsInOnTheRelease)
{
    using Log = std::vector<std::string>;
    const struct {
        const char* name;
        bool oneState;
        int startState;
        std::array<std::string, 2> scripts;
        Log log;        // after two clicks
        int endState;
    } cases[] = {
        {"one-state runs script 0 every time", true, 0, {"MAP 1 Off", "MAP 2 On"}, {"Off 1", "Off 1"}, 0},
        {"one-state left on by its target runs script 1", true, 1, {"MAP 1 Off", "MAP 2 On"}, {"On 2", "On 2"}, 1},
        {"toggle turns on, then off", false, 0, {"MAP 1 Off", "MAP 2 On"}, {"On 2", "Off 1"}, 0},
        {"toggle from on", false, 1, {"MAP 1 Off", "MAP 2 On"}, {"Off 1", "On 2"}, 1},
        {"an empty script runs nothing", false, 0, {"MAP 1 Off", ""}, {"Off 1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        held.pressedWhileHeld.clear();
        held.scriptsRunWhileHeld.clear();
        cCVSScriptButton* button = PlaceButton(c.oneState, c.startState);
        button->scripts = c.scripts;
        button->OnOperateLButtonDown(uikit::kMkLButton, {15, 15}, {});
        const std::size_t afterFirst = host.log.size();
        button->OnOperateLButtonDown(uikit::kMkLButton, {15, 15}, {});
        EXPECT_EQ(host.log, c.log);
        EXPECT_EQ(button->State(), c.endState);
        EXPECT_EQ(button->pressed, 0);
        EXPECT_EQ(held.pressedWhileHeld, (std::vector<int>{1, 1}));
        EXPECT_EQ(held.scriptsRunWhileHeld, (std::vector<std::size_t>{0, afterFirst})) << "a script runs on the release";
        page->RemoveItem(button, {});
    }

    // A press whose wait ended as an escape (what it was about went while held) neither
    // toggles nor runs a script.
    cCVSScriptButton* escaped = PlaceButton(false, 0);
    held.escaped = true;
    host.log.clear();
    escaped->OnOperateLButtonDown(uikit::kMkLButton, {15, 15}, {});
    held.escaped = false;
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(escaped->State(), 0);
    EXPECT_EQ(escaped->pressed, 0);
    page->RemoveItem(escaped, {});

    // A button on no page runs nothing.
    cCVSScriptButton loose;
    loose.scripts = {"MAP 1 Off", "MAP 2 On"};
    held.button = &loose;
    host.log.clear();
    loose.OnOperateLButtonDown(uikit::kMkLButton, {15, 15}, {});
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ScriptButtonTest, TheTargetsChangeShowsWithoutAScriptAndItsGoingTakesTheButtonAway)
{
    cCVSScriptButton* button = PlaceButton(false, 0);
    button->target = mute->GetIdentity();
    Show();
    ASSERT_EQ(button->Target(), mute);
    gfx::RecordingDeviceContext before;
    button->Draw(before, {});

    mute->intValue = 1;
    PossessionValueNotice on(kNoticeValueChanged, 1);
    mute->NotifyHolders(on, nullptr, true, false);
    EXPECT_EQ(button->State(), 1);
    EXPECT_TRUE(host.log.empty());
    gfx::RecordingDeviceContext after;
    button->Draw(after, {});
    EXPECT_NE(after.Calls(), before.Calls()) << "the face follows the state";

    // The target leaves the design: the button leaves its page.
    const std::size_t count = page->ItemList().size();
    PossessionNotice going(kNoticeGoingAway);
    mute->NotifyHolders(going, nullptr, true, false);
    EXPECT_EQ(page->ItemList().size(), count - 1);
}

TEST_F(ScriptButtonTest, ABareChangeNoticeFromItsTargetShowsTheTargetsState)
{
    cCVSScriptButton* button = PlaceButton(false, 0);
    button->target = mute->GetIdentity();
    Show();
    ASSERT_EQ(button->Target(), mute);
    // As the network tells when it resets its output values: the kind alone, no state.
    for (std::int32_t state : {1, 0}) {
        mute->intValue = state;
        PossessionNotice bare(kNoticeValueChanged);
        mute->NotifyHolders(bare, nullptr, true, false);
        EXPECT_EQ(button->State(), state);
    }
}

TEST_F(ScriptButtonTest, TheStoredFormKeepsTargetScriptsAndState)
{
    cCVSScriptButton button;
    button.SetRect({4, 6, 28, 22});
    button.forcedOff = 0;
    button.currentState = 1;
    button.shape = mapwin::kShapeDiamond;
    button.colour = 0x00A0A0;
    button.target = mute->GetIdentity();
    button.scripts = {"LINK Ass0", "PRESET Night;MAP 2 Stage"};
    cCVSScriptButton back;
    StoreAndReadBack(button, back);
    EXPECT_EQ(back.ItemRect(), button.ItemRect());
    EXPECT_TRUE(back.target.IsEqual(button.target));
    EXPECT_EQ(back.scripts, button.scripts);
    EXPECT_FALSE(back.IsOneState());
    EXPECT_EQ(back.shape, mapwin::kShapeDiamond);
    EXPECT_EQ(back.faceColour, 0x00A0A0u);
    EXPECT_EQ(back.State(), 1);
    EXPECT_EQ(back.GetPropertyPageMask(), 0x9u);
}

TEST_F(ScriptButtonTest, RegisteredAtItsSizeWithItsPagesDigestsAndMacroRecord)
{
    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapScriptButton));
    auto* button = dynamic_cast<cCVSScriptButton*>(made.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ItemRect(), (gfx::Rect{0, 0, 20, 20}));
    EXPECT_TRUE(button->IsOneState());
    EXPECT_EQ(button->GetPropertyPageMask(), 0x20001u);
    EXPECT_EQ(button->GetContextMenuId(), mapwin::kMenuControl);

    // The one-state page carries the shape; a toggling button's two-state page the lamp too.
    button->shape = mapwin::kShapeCircle;
    mapwin::ControlPages one;
    button->LoadAttributes(one);
    EXPECT_EQ(one.monostate.shape.count, 1);
    EXPECT_EQ(one.bistate.shape.count, 0);

    // Script 1 of a one-state button is no script.
    cCVSScriptInfo info;
    EXPECT_TRUE(button->GetScriptInfo(0, info));
    EXPECT_FALSE(button->GetScriptInfo(1, info));
    button->forcedOff = 0;
    EXPECT_TRUE(button->GetScriptInfo(1, info));
    EXPECT_FALSE(button->GetScriptInfo(2, info));

    // Tag 38, length, 0 for a script button, the rectangle, both scripts (empty without the
    // compile's script writer), the attributes, a 32-bit 0.
    button->SetRect({20, 30, 40, 50});
    MacroTables tables;
    const std::vector<std::uint8_t> record = Record(*button, tables);
    const std::vector<std::uint8_t> expected = {
        0x00, 0x26, 0x00, 0x17, 0x00,                     // tag, length of the rest, script button
        0x00, 0x14, 0x00, 0x1E, 0x00, 0x14, 0x00, 0x14,  // x, y, width, height
        0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  // two empty scripts
        0x00, 0x1B, 0x00, 0x00, 0x00, 0x00,              // the attributes (the tables write the code)
    };
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + std::min(record.size(), expected.size())),
              expected);
    EXPECT_EQ(record.size(), 4u + 0x17u) << "the length counts the bytes after it";
    EXPECT_EQ(tables.records, 1);
}

}  // namespace
}  // namespace korvalin::test
