// The page engine driven through keys and the knob on a fake clock: selection rules, time-outs,
// auto-repeat, page links and their memory, and page images from a stale or damaged file.
#include "PanelFixture.h"

#include "panel/PanelIcons.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalin::panel {
namespace {

using namespace test;

/// Patches a cut-down page image so its section length matches again.
Bytes Cut(Bytes image, std::size_t at)
{
    image.resize(at);
    // The section length counts what follows the 2-byte tag and the 4-byte length itself, most
    // significant byte first. An image cut at 300 bytes gets 294, stored as 0, 0, 1, 38. `at` must
    // be at least 6, or the subtraction wraps.
    const std::uint32_t length = static_cast<std::uint32_t>(image.size() - 6);
    image[2] = static_cast<std::uint8_t>(length >> 24);
    image[3] = static_cast<std::uint8_t>(length >> 16);
    image[4] = static_cast<std::uint8_t>(length >> 8);
    image[5] = static_cast<std::uint8_t>(length);
    return image;
}

// Finds the start of key record `n`, counted from 0, by its "bd0010" mark. Each search starts one
// byte after the last hit. The image must hold more than `n` marks: after a miss, `at + 1` wraps
// to 0 and the search starts over.
std::size_t NthKey(const Bytes& image, int n)
{
    const std::string s(image.begin(), image.end());
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i)
        at = s.find("bd0010", i == 0 ? 0 : at + 1);
    return at;
}

// `fw()` dereferences the firmware that `w.Start` creates, so no test may call it before then. A
// second `Start` replaces that object and leaves older references dangling.
struct Engine : ::testing::Test {
    World w;
    PanelFirmware& fw() { return *w.firmware; }
    // Gives a key a parameter by its offset in the parameter block, not by its enum number.
    // `optionList` picks one of the fixture's lists, 0 to 2; a negative number leaves the key
    // without one.
    KeyEntry Value(int type, int slot, Param p, int optionList = -1)
    {
        KeyEntry k = World::Key(type, slot, "K" + std::to_string(slot));
        k.parameter = w.P(p);
        if (optionList >= 0)
            k.optionOffset = w.options[static_cast<std::size_t>(optionList)];
        return k;
    }
    // For a key of kind 1 `parameter` holds a page number, not a parameter offset.
    KeyEntry Link(int slot, std::uint32_t target, std::string password = {})
    {
        KeyEntry k = World::Key(1, slot, "Go");
        k.parameter = target;
        k.password = std::move(password);
        return k;
    }
};

TEST_F(Engine, TitleOfTwoLinesIsLightOnADarkBox)
{
    PageEntry page = w.EmptyPage("AB\nWWW");
    page.titleX = 10, page.titleY = 10;
    w.Start({page});
    w.Tick();
    // The box is as wide as the widest line, here the second. It starts one pixel left of and
    // above the title position, so it covers columns 9 to 10 + `wide` and rows 9 to 27.
    const int wide = PanelDisplay::TextWidth("WWW");
    PanelDisplay& d = fw().Display();
    EXPECT_TRUE(d.Pixel(9, 9));
    EXPECT_TRUE(d.Pixel(10 + wide, 27));
    EXPECT_FALSE(d.Pixel(11 + wide, 27));
    EXPECT_FALSE(d.Pixel(9, 28));
    EXPECT_FALSE(d.Pixel(8, 9));
    EXPECT_TRUE(d.Pixel(10, 10));   // not part of the 'A': the box shows
    EXPECT_FALSE(d.Pixel(11, 10));  // part of the 'A': light on the box
}

TEST_F(Engine, ValueOfAnEncoderKeyIsDrawnFormatted)
{
    PageEntry page = w.EmptyPage("Gain");
    page.keys[1] = Value(3, 1, kGainParam);
    w.Start({page});
    w.Tick();
    RecordingBus bus;
    // A second display of its own serves as the reference. The gain starts at raw 0, which must
    // read "0.0dB", and the whole value strip up to the key's inclusive right edge `x2` is
    // compared, so leftover pixels would show.
    PanelDisplay expected(bus);
    const KeyEntry& k = page.keys[1];
    expected.DrawLiteral(k.valueX, k.valueY, "0.0dB");
    for (int y = k.valueY; y < k.valueY + 8; ++y)
        for (int x = k.valueX; x <= k.x2; ++x)
            ASSERT_EQ(fw().Display().Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
}

TEST_F(Engine, ImageCutShortLoadsTheKeysBeforeTheCut)
{
    PageEntry page = w.EmptyPage("P");
    for (int s = 0; s < 6; ++s) {
        page.keys[s] = World::Key(9, s, "Pr");
        page.keys[s].parameter = 40 + s;
    }
    w.Start({page});
    const Bytes whole = PanelDataWriter::PageImage(page);
    EXPECT_EQ(fw().LoadPage(whole), 0);
    // The cut falls where the fourth record begins, so keys 0 to 2 are read and 3 to 5 end up
    // empty. The load reports failure although it has already replaced the page's keys.
    EXPECT_EQ(fw().LoadPage(Cut(whole, NthKey(whole, 3))), PanelFirmware::kLoadFailed);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(fw().Key(s).kind, s < 3 ? 9 : 0) << s;
    // A bad tag, length or header changes nothing.
    Bytes bad = whole;
    bad[0] = 'x';
    EXPECT_EQ(fw().LoadPage(bad), PanelFirmware::kLoadFailed);
    EXPECT_EQ(fw().Key(0).kind, 9);
    // One byte is dropped without patching the length, so the stored length no longer fits the
    // data, unlike in `Cut`.
    EXPECT_EQ(fw().LoadPage(Bytes(whole.begin(), whole.end() - 1)), PanelFirmware::kLoadFailed);
    EXPECT_EQ(fw().LoadPage({}), PanelFirmware::kLoadFailed);
}

TEST_F(Engine, ReferencesOutsideTheTablesAreRefused)
{
    PageEntry page = w.EmptyPage("P");
    page.keys[0] = Value(3, 0, kGainParam);
    page.keys[0].parameter = w.P(kGainParam) + 1;  // not the start of a group
    page.keys[1] = Value(6, 1, kList3, 0);
    page.keys[1].optionOffset = 60000;  // past the option list
    page.keys[2] = Link(2, 0, "1234567");  // a damaged password guards nothing if read as none
    page.keys[3] = Value(3, 3, kLevel);
    // So close to the 32-bit limit that adding 256 or more wraps to a small number; a bound check
    // made on such a sum would let it pass.
    page.keys[3].parameter = 0xFFFFFF00u;
    page.keys[4] = Value(6, 4, kList3, 0);
    w.Start({page});
    // `Start` does not look at load results, so the page is loaded once more to see the failure
    // code.
    EXPECT_EQ(fw().LoadPage(PanelDataWriter::PageImage(page)), PanelFirmware::kLoadFailed);
    for (int s : {0, 1, 2, 3})
        EXPECT_EQ(fw().Key(s).kind, 0) << s;
    // A refused key does not stop the load: the good key behind the four bad ones is still read.
    EXPECT_EQ(fw().Key(4).kind, 6);
    // Nothing happens when the refused keys are used.
    const std::int32_t before = w.Value(kList3);
    w.Click(1);
    w.Click(2);
    w.Turn(3);
    EXPECT_EQ(w.Value(kList3), before);
    EXPECT_EQ(fw().CurrentPage(), 0u);
}

TEST_F(Engine, AutoRepeatStepsEverySixtyMilliseconds)
{
    PageEntry page = w.EmptyPage("F");
    page.keys[0] = Value(10, 0, kFreq);
    page.keys[0].autoRepeat = true;
    // Same kind and parameter as key 0; only the row differs. Top keys step up and bottom keys
    // step down.
    page.keys[3] = Value(10, 3, kFreq);
    w.Start({page});
    w.Tick();
    w.Press(0);
    w.Run(990, 1);
    w.Release(0);
    // `Press` ticks 10 ms and `Run` adds 990, so the key is held for about 1000 ms. That is 16
    // full periods of 60 ms plus the step on the press, with one step of slack. The range allows
    // 30 steps from 40000 to 43000, so its limit does not interfere.
    const int steps = (w.Value(kFreq) - 40000) / 100;
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 18);
    // Without auto-repeat a held key steps once.
    w.Press(3);
    w.Run(500);
    w.Release(3);
    EXPECT_EQ((w.Value(kFreq) - 40000) / 100, steps - 1);
}

TEST_F(Engine, SelectionFollowsTheKindTable)
{
    PageEntry page = w.EmptyPage("Sel");
    page.keys[0] = Value(3, 0, kGainParam);
    page.keys[1] = Value(3, 1, kLevel);
    // The link leads back to its own page 0, so the same keys can still be checked after it was
    // followed.
    page.keys[2] = Link(2, 0);
    page.keys[3] = Value(6, 3, kList3, 0);
    page.keys[4] = Value(8, 4, kSwitch, 2);
    page.keys[5] = World::Key(9, 5, "Pre");
    w.Start({page});
    w.Click(0);
    EXPECT_TRUE(fw().Key(0).lit);
    w.Turn(2);
    // Two counts of the gain's step of 256, from 0. The level below goes from 5 to 2 in steps of
    // 1.
    EXPECT_EQ(w.Value(kGainParam), 512);
    w.Click(1);
    EXPECT_FALSE(fw().Key(0).lit);
    EXPECT_TRUE(fw().Key(1).lit);
    w.Turn(-3);
    EXPECT_EQ(w.Value(kLevel), 2);
    // A page link does not clear the encoder key's selection (and the page keeps it).
    w.Click(2);
    EXPECT_TRUE(fw().Key(1).lit);
    EXPECT_EQ(fw().Encoder().assigned, 1);
    // A preset key pressed stays lit until released; a list key then clears it, not the
    // encoder key nor a held momentary key.
    w.Press(5);
    EXPECT_TRUE(fw().Key(5).lit);
    // Held down on purpose across the click on key 3, because a momentary key must stay lit for as
    // long as it is pressed.
    w.Press(4);
    EXPECT_TRUE(fw().Key(4).lit);
    w.Click(3);
    EXPECT_FALSE(fw().Key(5).lit);
    EXPECT_TRUE(fw().Key(1).lit);
    EXPECT_TRUE(fw().Key(4).lit);
    w.Release(4);
    w.Release(5);
}

TEST_F(Engine, DeferredValueIsHighlightedUntilTheTimeOut)
{
    PageEntry page = w.EmptyPage("Def");
    page.keys[0] = Value(3, 0, kLevel);
    page.keys[0].deferred = true;
    page.keys[1] = Value(3, 1, kGainParam);
    w.Start({page});
    w.Click(0);
    w.Turn(1);
    EXPECT_TRUE(fw().Key(0).active);
    EXPECT_TRUE(fw().Encoder().lit);
    EXPECT_EQ(w.Value(kLevel), 6);  // the value changes at once; only sending waits
    // The time-out is 2.5 seconds after the last change; the two runs check just before it, at
    // 2400 ms, and just after, at 2600 ms.
    w.Run(2400);
    EXPECT_TRUE(fw().Key(0).active);
    w.Run(200);
    EXPECT_FALSE(fw().Key(0).active);
    // Another key used first ends it at once.
    w.Turn(1);
    EXPECT_TRUE(fw().Key(0).active);
    w.Click(1);
    EXPECT_FALSE(fw().Key(0).active);
    // The timer has to go together with the highlight; left running, it would fire later for a key
    // that is no longer active.
    EXPECT_FALSE(fw().TimeoutPending());
}

TEST_F(Engine, PageMemoryRestoresSelectionAndEncoder)
{
    PageEntry first = w.EmptyPage("One");
    first.keys[0] = Value(3, 0, kLevel);
    first.keys[2] = Link(2, 1);
    PageEntry second = w.EmptyPage("Two");
    second.keys[0] = Value(3, 0, kGainParam);
    second.keys[2] = Link(2, 0);
    w.Start({first, second});
    w.Click(0);
    w.Click(2);
    EXPECT_EQ(fw().CurrentPage(), 1u);
    // Selection belongs to a page, not to a slot: key 0 was selected on the first page, yet the
    // same slot starts unlit here.
    EXPECT_FALSE(fw().Key(0).lit);
    EXPECT_EQ(fw().Encoder().assigned, PanelEncoder::kNoKey);
    // No key owns the encoder on this page, so the turn must change nothing. The counts are still
    // consumed by the tick.
    w.Turn(1);
    EXPECT_EQ(w.Value(kGainParam), 0);
    w.Click(2);
    EXPECT_EQ(fw().CurrentPage(), 0u);
    EXPECT_TRUE(fw().Key(0).lit);
    EXPECT_EQ(fw().Encoder().assigned, 0);
    // The restored assignment works without another click: the level goes from its start value 5
    // to 6.
    w.Turn(1);
    EXPECT_EQ(w.Value(kLevel), 6);
    // A link to a page that does not exist keeps the objects but takes the number.
    fw().GoToPage(7);
    EXPECT_EQ(fw().CurrentPage(), 7u);
    // Page 9 was neither loaded nor visited, and `ReturnToPage` answers that with false.
    EXPECT_FALSE(fw().ReturnToPage(9));
}

TEST_F(Engine, ListKeysWrapOrStopAndShowTheirPopUp)
{
    PageEntry page = w.EmptyPage("L");
    page.keys[0] = Value(6, 0, kList3, 0);
    page.keys[1] = Value(6, 1, kList6, 1);
    page.keys[1].flag = true;  // pop-up
    page.keys[1].wrap = true;
    w.Start({page});
    w.Click(0);
    w.Click(0);
    EXPECT_EQ(w.Value(kList3), 2);
    // Already on the last option, and `wrap` was not set for this key, so the third click has no
    // effect.
    w.Click(0);
    EXPECT_EQ(w.Value(kList3), 2);
    w.Click(1);
    EXPECT_EQ(w.Value(kList6), 11);
    EXPECT_TRUE(fw().Key(1).active);
    // The list (current option third, inverted) shows for 2.5 seconds after the release.
    const int right = page.keys[1].x2;
    EXPECT_TRUE(fw().Display().Pixel(right, 28));
    w.Run(2400);
    EXPECT_TRUE(fw().Key(1).active);
    w.Run(200);
    EXPECT_FALSE(fw().Key(1).active);
    // The time-out clears the state; one more tick gives the firmware the chance to redraw the
    // area without the list.
    w.Tick();
    EXPECT_FALSE(fw().Display().Pixel(right, 28));
    // From 11 the clicks give 12, 13, 14 and 15, and the fifth wraps to the first option, 10.
    for (int i = 0; i < 5; ++i)
        w.Click(1);
    EXPECT_EQ(w.Value(kList6), 10);
}

TEST_F(Engine, MomentaryAndUpDownKeys)
{
    PageEntry page = w.EmptyPage("M");
    page.keys[0] = Value(10, 0, kLevel);
    page.keys[3] = Value(10, 3, kLevel);
    page.keys[1] = Value(8, 1, kSwitch, 2);
    page.keys[1].deferred = true;  // momentary keys send at once anyway
    page.keys[2] = Value(8, 2, kSwitch, 2);
    // The meaning of `flag` depends on the kind: pop-up on a list key of kind 6, inverted on a
    // momentary key of kind 8. Inverted, a press writes 0 and the release writes 1.
    page.keys[2].flag = true;  // inverted
    w.Start({page});
    w.Press(1);
    EXPECT_EQ(w.Value(kSwitch), 1);
    w.Release(1);
    EXPECT_EQ(w.Value(kSwitch), 0);
    w.Press(2);
    EXPECT_EQ(w.Value(kSwitch), 0);
    w.Release(2);
    EXPECT_EQ(w.Value(kSwitch), 1);

    // Five clicks take the level from 5 to its maximum of 10; the sixth must be ignored.
    for (int i = 0; i < 6; ++i)
        w.Click(0);
    EXPECT_EQ(w.Value(kLevel), 10);
    w.Press(0);  // at the top limit: nothing changes, nothing lights
    EXPECT_FALSE(fw().Key(0).lit);
    w.Release(0);
    w.Press(3);
    EXPECT_EQ(w.Value(kLevel), 9);
    EXPECT_TRUE(fw().Key(3).lit);
    w.Release(3);
}

TEST_F(Engine, PageAndPresetKeyRecallsOnPressAndChangesOnRelease)
{
    PageEntry first = w.EmptyPage("One");
    first.keys[0] = Link(0, 1);
    // Kind 2 joins a page link with a preset recall, so it uses both `parameter` and `preset`.
    first.keys[0].type = 2;
    first.keys[0].preset = 0x00030002;
    first.keys[0].actOnPress = true;
    w.Start({first, w.EmptyPage("Two")});
    w.Press(0);
    EXPECT_EQ(fw().PresetRecalls(), 1);
    EXPECT_EQ(fw().LastPresetRecalled(), 0x00030002u);
    EXPECT_EQ(fw().CurrentPage(), 0u);
    w.Release(0);
    EXPECT_EQ(fw().CurrentPage(), 1u);
    // Still one recall: the release changes the page but must not recall the preset again.
    EXPECT_EQ(fw().PresetRecalls(), 1);
}

}  // namespace
}  // namespace korvalin::panel

namespace korvalin::panel {
namespace {

using namespace test;

TEST(EngineKinds, KeyIconIsPaintedOpaqueBesideTheBand)
{
    World w;
    PageEntry page = w.EmptyPage("");
    page.keys[1] = World::Key(9, 1, "P");
    page.keys[4] = World::Key(9, 4, "Q");
    w.Start({page});
    w.Tick();
    const PanelDisplay& d = w.firmware->Display();
    const KeyEntry& top = page.keys[1];
    const KeyEntry& bottom = page.keys[4];
    // All pixels are compared, unset ones too, since an opaque icon also overwrites its
    // background. Top icons start at row 17, right under the 8-row value at row 9; bottom icons
    // start at row 40, above the label at row 47.
    for (int y = 0; y < PanelIcons::kHeight; ++y)
        for (int x = 0; x < PanelIcons::kWidth; ++x) {
            ASSERT_EQ(d.Pixel(top.x1 + x, 17 + y), PanelIcons::Pixel(top.icon, x, y)) << x << "," << y;
            ASSERT_EQ(d.Pixel(bottom.x1 + x, 40 + y), PanelIcons::Pixel(bottom.icon, x, y)) << x << "," << y;
        }
}

TEST(EngineKinds, OptionEncoderKeyAndUpDownListKeys)
{
    World w;
    PageEntry page = w.EmptyPage("Opt");
    page.keys[0] = World::Key(4, 0, "Mode");
    page.keys[0].parameter = w.P(kList6);
    page.keys[0].optionOffset = w.options[1];
    page.keys[1] = World::Key(11, 1, "Up");
    page.keys[1].parameter = w.P(kList3);
    page.keys[1].optionOffset = w.options[0];
    page.keys[4] = World::Key(11, 4, "Dn");
    page.keys[4].parameter = w.P(kList3);
    page.keys[4].optionOffset = w.options[0];
    w.Start({page});
    w.Click(0);
    w.Turn(3);
    // Three options on from the first: 10 to 13. The knob counts positions in the list.
    EXPECT_EQ(w.Value(kList6), 13);  // moved by options
    w.Turn(10);
    EXPECT_EQ(w.Value(kList6), 15);  // no wrap: stops at the last
    w.Press(1);
    EXPECT_EQ(w.Value(kList3), 1);
    EXPECT_TRUE(w.firmware->Key(1).active);  // the pop-up list shows
    // Keys 1 and 4 share a parameter and an option list, so pressing one marks both as active.
    EXPECT_TRUE(w.firmware->Key(4).active);
    EXPECT_TRUE(w.firmware->Key(0).lit);  // up/down keys leave encoder keys selected
    w.Release(1);
    w.Run(2600);
    EXPECT_FALSE(w.firmware->Key(1).active);
    w.Click(4);
    EXPECT_EQ(w.Value(kList3), 0);
}

TEST(EngineKinds, EncoderOfItsOwnWithDeferredSend)
{
    World w;
    PageEntry page = w.EmptyPage("Enc");
    // Kind 13 has a parameter of its own, so the knob works without a key being selected first.
    page.encoder.kind = 13;
    page.encoder.parameter = w.P(kLevel);
    page.encoder.deferred = true;
    page.encoder.label = "Level";
    w.Start({page});
    w.Turn(2);
    EXPECT_EQ(w.Value(kLevel), 7);
    EXPECT_TRUE(w.firmware->Encoder().active);
    EXPECT_TRUE(w.firmware->Encoder().lit);
    w.Run(2600);
    EXPECT_FALSE(w.firmware->Encoder().active);

    page.encoder.kind = 14;
    page.encoder.parameter = w.P(kList3);
    page.encoder.wrap = true;
    page.encoder.deferred = false;
    // Restarting builds new firmware from the same tables, so the list value is back at 0 and one
    // count down wraps to 2. The fake clock runs on.
    w.Start({page});
    w.Turn(-1);
    EXPECT_EQ(w.Value(kList3), 2);  // wraps round the range
    EXPECT_FALSE(w.firmware->Encoder().active);
}

}  // namespace
}  // namespace korvalin::panel
