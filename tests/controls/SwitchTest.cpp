// The switch: an operator's click must send exactly the states the switch is set up for, in
// the right order, and the face must show which state the value is in.
#include "ControlFixture.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSSwitch.h"
#include "diagram/CDiagramItem.h"
#include "mapwin/MapObjectTypes.h"
#include "uikit/MenuTable.h"

#include <algorithm>

namespace korvalin::test {
namespace {

using controls::cCVSSwitch;

/// Releases the button at once and notes how many messages had gone out while it was held.
struct HeldButton : diagram::TrackSource {
    explicit HeldButton(const SentMessages& host) : host(host) {}
    std::vector<diagram::Point> TrackPoints() override
    {
        sentWhileHeld.push_back(host.sent.size());
        if (escaped)
            return {};
        return {{15, 15}};
    }
    const SentMessages& host;
    std::vector<std::size_t> sentWhileHeld;
    bool escaped = false;  // the wait ends as an escape: no release point
};

class SwitchTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        diagram::SetTrackSource(&button);
    }
    void TearDown() override
    {
        diagram::SetTrackSource(nullptr);
        ControlFixture::TearDown();
    }
    /// The states that reached the device, one per message since `from`.
    std::vector<int> StatesSent(std::size_t from) const
    {
        std::vector<int> states;
        for (std::size_t i = from; i < host.sent.size(); ++i)
            states.push_back(host.sent[i].Payload().back());
        return states;
    }

    HeldButton button{host};
};

TEST_F(SwitchTest, ClicksSendTheStatesOfTheOperation)
{
    struct Case {
        const char* name;
        int momentary, invert, oneState, startState;
        std::vector<int> sentPerTwoClicks;  // states sent by two clicks in a row
    };
    const Case cases[] = {
        {"toggle from lit", 0, 0, 0, 0, {1, 0}},
        {"toggle from unlit", 0, 0, 0, 1, {0, 1}},
        {"momentary presses unlit", 1, 0, 0, 0, {1, 0, 1, 0}},
        {"momentary inverted presses lit", 1, 1, 0, 0, {0, 1, 0, 1}},
        {"one-state always sends lit", 0, 0, 1, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mute->intValue = c.startState;
        auto* sw = Place<cCVSSwitch>(mute, {10, 10, 30, 30});
        Show();
        sw->momentary = c.momentary;
        sw->invert = c.invert;
        sw->forcedOff = c.oneState;
        const std::size_t before = host.sent.size();
        button.sentWhileHeld.clear();
        sw->OnOperateLButtonDown(0, {15, 15}, {});
        sw->OnOperateLButtonDown(0, {15, 15}, {});
        EXPECT_EQ(StatesSent(before), c.sentPerTwoClicks);
        EXPECT_EQ(sw->pressed, 0);
        // A momentary switch sends its press state before the button comes up; the others wait.
        const std::size_t held = c.momentary ? 1 : 0;
        EXPECT_EQ(button.sentWhileHeld,
                  (std::vector<std::size_t>{before + held, before + c.sentPerTwoClicks.size() / 2 + held}));
        EXPECT_EQ(mute->intValue, c.sentPerTwoClicks.back());
    }
}

// A press whose wait ended as an escape (the window or what it was about went while held)
// toggles nothing; a momentary switch still lets go of the state it pressed.
TEST_F(SwitchTest, APressEndedAsAnEscapeTogglesNothing)
{
    button.escaped = true;
    struct Case {
        const char* name;
        int momentary;
        std::vector<int> sent;
    };
    for (const Case& c : {Case{"toggle", 0, {}}, Case{"momentary", 1, {1, 0}}}) {
        SCOPED_TRACE(c.name);
        mute->intValue = 0;
        auto* sw = Place<cCVSSwitch>(mute, {10, 10, 30, 30});
        Show();
        sw->momentary = c.momentary;
        const std::size_t before = host.sent.size();
        sw->OnOperateLButtonDown(0, {15, 15}, {});
        EXPECT_EQ(StatesSent(before), c.sent);
        EXPECT_EQ(sw->pressed, 0);
        EXPECT_EQ(mute->intValue, 0);
    }
}

TEST_F(SwitchTest, LitFaceFollowsTheStateTests)
{
    struct Case {
        std::int32_t lit, unlit, oneState, state;
        bool shownLit;
    };
    const Case cases[] = {
        {0, 1, 0, 0, true},       {0, 1, 0, 1, false},      {0, 1, 0, 2, false},
        {0, 1, 1, 1, true},       {0xFFFF, 1, 0, 5, true},  {0xFFFF, 1, 0, 1, false},
        {2, 0xFFFF, 0, 2, true},  {2, 0xFFFF, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lit << "/" << c.unlit << " one-state " << c.oneState << " in " << c.state);
        cCVSSwitch sw;
        sw.offState = c.lit;
        sw.onState = c.unlit;
        sw.forcedOff = c.oneState;
        sw.offColour = 0x00FF00;  // lit
        sw.onColour = 0x0000FF;   // unlit
        sw.cCVSDiscreteAttributes::currentState = static_cast<std::int16_t>(c.state);
        gfx::RecordingDeviceContext dc;
        sw.Draw(dc, {});
        EXPECT_EQ(sw.IsLit(), c.shownLit);
        const auto& calls = dc.Calls();
        const bool litFill = std::any_of(calls.begin(), calls.end(),
                                         [](const std::string& s) { return s.find("0x00FF00") != std::string::npos; });
        EXPECT_EQ(litFill, c.shownLit && c.oneState == 0);  // a one-state face carries no lamp
    }
}

TEST_F(SwitchTest, MorphIsOfferedOnlyForAPlainTwoStateSwitch)
{
    struct Case {
        std::int32_t lit, unlit, oneState;
        bool morph;
    };
    for (const Case& c : {Case{0, 1, 0, true}, Case{2, 5, 0, false}, Case{1, 0, 0, false}, Case{0, 1, 1, false}}) {
        cCVSSwitch sw;
        sw.offState = c.lit;
        sw.onState = c.unlit;
        sw.forcedOff = c.oneState;
        uikit::MenuItem menu = uikit::MenuItem::Popup("Control", {});
        sw.PrepareContextMenu(menu);
        EXPECT_EQ(!menu.items.empty() && menu.items.back().id == mapwin::kCmdMorph, c.morph) << c.lit << "/" << c.unlit;
    }
}

TEST_F(SwitchTest, StoredSwitchReadsBackWithItsLookAndOperation)
{
    auto* sw = Place<cCVSSwitch>(mute, {10, 10, 50, 40});
    sw->shape = mapwin::kShapeCircle;
    sw->offState = 2;
    sw->onState = 5;
    sw->momentary = 1;
    sw->invert = 1;
    sw->offColour = 0x123456;
    sw->onColour = 0x654321;
    sw->colour = 0x00A0A0;
    cCVSSwitch back;
    StoreAndReadBack(*sw, back);
    EXPECT_EQ(back.ItemRect(), sw->ItemRect());
    EXPECT_EQ(back.GetNumber(), mute->GetIdentity().GetNumber());
    EXPECT_EQ(back.shape, mapwin::kShapeCircle);
    EXPECT_EQ(back.LitState(), 2);
    EXPECT_EQ(back.UnlitState(), 5);
    EXPECT_EQ(back.momentary, 1);
    EXPECT_EQ(back.invert, 1);
    EXPECT_EQ(back.offColour, 0x123456u);
    EXPECT_EQ(back.onColour, 0x654321u);
    EXPECT_EQ(back.faceColour, 0x00A0A0u);  // the face takes the control's colour
    EXPECT_EQ(back.GetKind(), mapwin::kMapSwitch);
    EXPECT_EQ(back.GetDescriptorCount(), 2);
}

TEST_F(SwitchTest, RegisteredSwitchIsPlacedAtItsDefaultSize)
{
    RegisterControlClasses();
    std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(mapwin::kMapSwitch));
    auto* sw = dynamic_cast<cCVSSwitch*>(made.get());
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->ItemRect().Width(), 20);
    EXPECT_EQ(sw->ItemRect().Height(), 20);
    EXPECT_EQ(sw->GetPropertyPageMask(), 0x9u);
    EXPECT_EQ(sw->GetContextMenuId(), mapwin::kMenuControl);
}

}  // namespace
}  // namespace korvalin::test
