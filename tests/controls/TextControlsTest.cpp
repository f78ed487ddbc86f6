// The controls that show text: an edit control that sends a value the user did not mean (text it
// cannot read, a value beyond the law) or shows the typed text instead of the law's value, a
// text meter that repaints on every report or loses its template, and a label whose in-place
// edit loses the typed lines would all mislead the engineer.
#include "ControlFixture.h"
#include "ScriptedEditBox.h"

#include "controls/ControlClasses.h"
#include "controls/cCVSEditControl.h"
#include "controls/cCVSInPlaceEdit.h"
#include "controls/cCVSTextMeter.h"
#include "controls/cCVSTextObject.h"
#include "mapwin/ControlPages.h"
#include "values/ManagedValue.h"

namespace korvalin::test {
namespace {

using controls::cCVSEditControl;
using controls::cCVSInPlaceEdit;
using controls::cCVSTextMeter;
using controls::cCVSTextObject;

// Stands in for the window that would create edit boxes. The caller owns the box through the
// unique_ptr; `last` is only a borrowed pointer and dangles once the control drops the box, so a
// test that opens several boxes has to reset it between them.
struct ScriptedParent : mapwin::InPlaceEditParent {
    std::unique_ptr<mapwin::InPlaceEditBox> CreateEditBox(const gfx::Rect&, unsigned style) override
    {
        auto box = std::make_unique<ScriptedEditBox>(style);
        last = box.get();
        return box;
    }
    ScriptedEditBox* last = nullptr;
};

// Each test gets the four text and meter types registered and a finder that answers with `parent`.
// TearDown undoes both, because registry and finder are global and outlive the fixture object.
class TextControlsTest : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        RegisterControlClasses();
        // The lambda captures this fixture, so it must not stay installed after the test. The view
        // it is handed is ignored: whatever view asks gets the same scripted parent.
        controls::SetInPlaceEditParentFinder([this](uikit::ScrollView&) { return &parent; });
    }
    void TearDown() override
    {
        controls::SetInPlaceEditParentFinder({});
        for (int type : {mapwin::kMapMeter, mapwin::kMapTextMeter, mapwin::kMapEditControl, mapwin::kMapTextObject})
            mapwin::UnregisterMapObjectType(type);
        ControlFixture::TearDown();
    }
    // Places the control first and switches to Operate last, since a page takes new controls in
    // Design mode only. A test that wants a further control must therefore place it before calling
    // this, as the missing-value test does.
    cCVSEditControl* PlaceEdit()
    {
        auto* edit = Place<cCVSEditControl>(level, {10, 10, 110, 60});
        edit->domain = mapwin::kDomainGain;
        edit->units = mapwin::kUnitsDecibels;
        edit->decimalPlaces = 1;
        Show();
        page->mode = mapwin::kModeOperate;
        return edit;
    }
    /// What the level's law makes of a typed value, formatted as the field shows it.
    double LawValueOf(double typed)
    {
        // Works on a copy, so the expected value is found without moving the level itself.
        // SetValue replaces the old value, which lets the same call be made before or after the
        // control has committed its own.
        ValueLaw law = level->law;
        law.SetValue(typed);
        law.SnapToStep();
        return law.GetValue();
    }

    ScriptedParent parent;
};

// The rounds share one level and one control, so each starts from the value the round before left
// behind. That is why value, text and message count are noted afresh at the top of the loop.
TEST_F(TextControlsTest, EditControlSendsWhatTheLawMakesOfReadableTextOnly)
{
    cCVSEditControl* edit = PlaceEdit();
    const struct {
        const char* typed;
        bool readable;
        double typedValue;
        void (*finish)(ScriptedEditBox&);
    } cases[] = {
        {"-12.34", true, -12.34, [](ScriptedEditBox& b) { EXPECT_TRUE(b.OnEnter()); }},
        {"-3", true, -3, [](ScriptedEditBox& b) { b.OnPressOutside(); }},  // a click outside commits too
        {"+500", true, 500, [](ScriptedEditBox& b) { b.OnFocusLost(); }},  // beyond the law: clamped
        {"loud", false, 0, [](ScriptedEditBox& b) { EXPECT_TRUE(b.OnEnter()); }},
        {"", false, 0, [](ScriptedEditBox& b) { b.OnFocusLost(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const double before = level->law.GetValue();
        const std::string shownBefore = edit->ValueText();
        const std::size_t sent = host.sent.size();
        // The press goes through the page, as a user's would, and (50, 30) lies inside the
        // control's rectangle, so the control opens its box through the scripted parent.
        page->HandleLButtonDown(uikit::kMkLButton, {50, 30}, {});
        ASSERT_NE(parent.last, nullptr);
        ASSERT_EQ(edit->EditBox(), parent.last);
        // The box sits two units inside the control on each side: {10, 10, 110, 60} becomes {12,
        // 12, 108, 58}.
        EXPECT_EQ(parent.last->rect, (gfx::Rect{12, 12, 108, 58}));
        EXPECT_EQ(parent.last->typed, shownBefore);
        EXPECT_FALSE(parent.last->WantsReturn());
        parent.last->typed = c.typed;
        c.finish(*parent.last);
        // The control has let go of its box by now, so this pointer must not be followed again.
        // Clearing it also makes the next round's ASSERT_NE prove that a new box was created.
        parent.last = nullptr;
        EXPECT_EQ(edit->EditBox(), nullptr);  // the box is gone
        EXPECT_FALSE(edit->EditFont());
        if (c.readable) {
            EXPECT_DOUBLE_EQ(level->law.GetValue(), LawValueOf(c.typedValue));
            EXPECT_EQ(host.sent.size(), sent + 1);
            EXPECT_EQ(edit->text, edit->ValueText());  // the law's value, formatted, not the typing
            // Guards against the typing simply being left in place. For example -12.34 has two
            // decimals while the field is set to show one, and +500 is clamped before it is
            // formatted.
            EXPECT_NE(edit->text, c.typed);
        } else {
            // Compared exactly, not within a tolerance: unreadable text must leave the value
            // untouched, and must not be taken as a zero and sent.
            EXPECT_EQ(level->law.GetValue(), before);
            EXPECT_EQ(host.sent.size(), sent);
            EXPECT_EQ(edit->text, shownBefore);
        }
    }
}

// Drives the boxes directly, with no control or page. Both owners append to the same `ended` list,
// so its length counts the endings of the two boxes together.
TEST_F(TextControlsTest, EditBoxEndsOnceAndShowsWhiteTextOnGrey)
{
    std::vector<std::string> ended;
    ScriptedEditBox line(controls::kEditStyleSingleLine);
    line.SetOwner([&](const std::string& t) { ended.push_back(t); });
    line.typed = "1";
    EXPECT_TRUE(line.OnEnter());
    line.OnFocusLost();  // the focus leaving after Enter ends nothing more
    EXPECT_EQ(ended, (std::vector<std::string>{"1"}));

    ScriptedEditBox kept(controls::kEditStyleSingleLine);
    // With this at 0 none of the three ways out ends the box: Enter reports that it was not
    // handled, and losing the focus or a press outside passes without a call to the owner.
    kept.endOnFocusLoss = 0;
    kept.SetOwner([&](const std::string& t) { ended.push_back(t); });
    EXPECT_FALSE(kept.OnEnter());
    kept.OnFocusLost();
    kept.OnPressOutside();
    // The one entry is still the first box's "1"; the second box has added nothing.
    EXPECT_EQ(ended.size(), 1u);

    // The match is exact: white gets a grey background, while 0xFFFFFE, a single step away, gets
    // none and neither does black.
    EXPECT_EQ(cCVSInPlaceEdit::TextBackground(0xFFFFFF), gfx::Colour{0x808080});
    EXPECT_FALSE(cCVSInPlaceEdit::TextBackground(0xFFFFFE));
    EXPECT_FALSE(cCVSInPlaceEdit::TextBackground(0));
}

TEST_F(TextControlsTest, EditControlWithoutAWindowOpensNothing)
{
    cCVSEditControl* edit = PlaceEdit();
    // The finder is removed only after the control is placed and shown, so the press reaches a
    // working control that merely finds no parent to create a box.
    controls::SetInPlaceEditParentFinder({});
    edit->OnOperateLButtonDown(uikit::kMkLButton, {50, 30}, {});
    EXPECT_EQ(edit->EditBox(), nullptr);

}

TEST_F(TextControlsTest, EditControlGivesRemotePanelsItsDistanceUnits)
{
    cCVSEditControl* edit = PlaceEdit();
    const struct {
        std::int32_t panelFormat, units, word;
    } cases[] = {{5, mapwin::kUnitsInches, 12}, {5, mapwin::kUnitsFeet, 13}, {5, mapwin::kUnitsMetres, 14},
                 {5, mapwin::kUnitsSeconds, 11}, {4, mapwin::kUnitsFeet, 77}};
    for (const auto& c : cases) {
        level->panelFormat = c.panelFormat;
        edit->units = c.units;
        CDEVParameterRef entry{};
        // A marker that none of the units writes, so an entry left alone can be told from one that
        // was filled in. At panel format 5 the units choose the word, for example 13 for feet; at
        // format 4 the 77 survives even with feet.
        entry.words[7] = 77;
        edit->AdjustPanelEntry(entry, nullptr);
        EXPECT_EQ(entry.words[7], c.word);
    }
    edit->units = mapwin::kUnitsFeet;
    // Attaching hands the units to the level as well. The last case left the panel format at 4, so
    // this does not depend on format 5.
    edit->AttachView(&view);
    EXPECT_EQ(level->panelVariant, mapwin::kUnitsFeet);
}

TEST_F(TextControlsTest, EditControlWhoseValueIsGoneLeavesThePageAndTheOthersStay)
{
    // A damaged design can name a value that is not there: attaching the page deletes that
    // control, and nothing of it may be touched afterwards.
    auto* gone = Place<cCVSEditControl>(nullptr, {10, 70, 110, 120});
    // Starts from the level's real identity and changes only the number, so the lookup fails on
    // the number alone.
    Identity missing = level->GetIdentity();
    missing.SetNumber(0x7FFFFFF0, true);
    gone->AssignIdentity(missing);
    // PlaceEdit shows the page, so `gone` must not be followed from here on.
    cCVSEditControl* kept = PlaceEdit();
    kept->units = mapwin::kUnitsMetres;
    // The first showing, inside PlaceEdit, still had decibels as the units. Showing again attaches
    // the control with metres, which the last check reads from the level.
    Show();
    ASSERT_EQ(page->ItemList().size(), 1u);
    EXPECT_EQ(page->ItemList().front(), kept);
    EXPECT_EQ(level->panelVariant, mapwin::kUnitsMetres);
}

TEST_F(TextControlsTest, StoredEditControlKeepsItsFormatAndFont)
{
    cCVSEditControl* edit = PlaceEdit();
    edit->decimalPlaces = 3;
    edit->sign = 0;
    edit->textColour = 0x123456;
    edit->horizontalAlignment = mapwin::kAlignFar;
    cCVSEditControl back;
    StoreAndReadBack(*edit, back);
    EXPECT_EQ(back.decimalPlaces, 3);
    EXPECT_EQ(back.sign, 0);
    // A new edit control starts in the delay domain, so finding gain here shows that the domain
    // really was read back.
    EXPECT_EQ(back.domain, mapwin::kDomainGain);
    EXPECT_EQ(back.units, mapwin::kUnitsDecibels);
    EXPECT_EQ(back.textColour, 0x123456u);
    EXPECT_EQ(back.horizontalAlignment, mapwin::kAlignFar);
    EXPECT_EQ(back.positionMode, 0);
    EXPECT_EQ(back.GetNumber(), level->GetIdentity().GetNumber());
}

TEST_F(TextControlsTest, TextMeterRepaintsOnlyWhenItsTextChanges)
{
    auto* meter = Place<cCVSTextMeter>(level, {0, 0, 80, 20});
    meter->decimalPlaces = 0;
    meter->domain = mapwin::kDomainGain;
    meter->units = mapwin::kUnitsDecibels;
    Show();
    gfx::RecordingDeviceContext dc;
    // Drawn once before the reports, so that the first one, with a delta of 0.0, meets a meter
    // that has already shown its text.
    meter->Draw(dc, {});
    PossessionNotice changed(kNoticeValueChanged);
    const double start = level->law.GetValue();
    const struct {
        double delta;
        bool repaint;
    } reports[] = {{0.0, false}, {0.2, false}, {5.0, true}, {5.1, false}, {-10.0, true}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.delta);
        // Forgets the areas marked by earlier rounds and by the first showing; otherwise one
        // repaint would make the later rounds look repainted too.
        windowHost.ClearInvalidated();
        level->law.SetValue(start + r.delta);
        level->Notify(changed, nullptr, true);
        EXPECT_EQ(!windowHost.Invalidated().empty(), r.repaint);
        meter->Draw(dc, {});
    }
}

TEST_F(TextControlsTest, TextMeterReadBackHasTheNumericDefaultsButItsTemplate)
{
    auto* meter = Place<cCVSTextMeter>(level, {0, 0, 80, 20});
    // Decimals and units are set away from their defaults on purpose, so the read-back meter can
    // show that they were not carried over. The edit control differs here: it stores both.
    meter->decimalPlaces = 0;
    meter->units = mapwin::kUnitsDecibels;
    meter->layout = "#-#.#d#U";
    meter->textColour = 0x00FF00;
    cCVSTextMeter back;
    StoreAndReadBack(*meter, back);
    EXPECT_EQ(back.decimalPlaces, 2);  // not stored: the default comes back
    EXPECT_EQ(back.units, mapwin::kUnitsScalar);
    EXPECT_EQ(back.layout, "#-#.#d#U");
    EXPECT_EQ(back.textColour, 0x00FF00u);
    EXPECT_EQ(back.ItemRect(), meter->ItemRect());

    cCVSTextMeter empty;  // no value and no text: background and edge only
    empty.text.clear();
    gfx::RecordingDeviceContext dc;
    empty.Draw(dc, {});
    EXPECT_TRUE(dc.CallsNamed("DrawText").empty());
    EXPECT_FALSE(dc.CallsNamed("FillRect").empty());
}

TEST_F(TextControlsTest, LabelEditsInDesignModeOnlyKeepingItsLines)
{
    auto* label = new cCVSTextObject;
    label->SetRect({20, 20, 120, 70});
    page->AddItem(label, {});
    Show();
    page->mode = mapwin::kModeOperate;
    label->OnOperateDblClk(0, {50, 40}, {});
    EXPECT_EQ(parent.last, nullptr);  // operate mode: nothing opens

    page->mode = mapwin::kModeDesign;
    label->text = "Stage";
    label->OnOperateDblClk(0, {50, 40}, {5, 0});
    ASSERT_NE(parent.last, nullptr);
    // The inset of two gives {22, 22, 118, 68}, and the scroll offset {5, 0} passed with the
    // double click then moves it left by 5 to {17, 22, 113, 68}.
    EXPECT_EQ(parent.last->rect, (gfx::Rect{17, 22, 113, 68}));
    EXPECT_EQ(parent.last->typed, "Stage");
    EXPECT_TRUE(parent.last->WantsReturn());
    parent.last->typed = "Stage\nLeft";
    EXPECT_FALSE(parent.last->OnEnter());  // Enter is a new line
    // Typing stays in the box until it ends; the label takes the text over only when the focus
    // leaves, line break included.
    EXPECT_EQ(label->text, "Stage");
    parent.last->OnFocusLost();
    EXPECT_EQ(label->text, "Stage\nLeft");
    EXPECT_EQ(label->EditBox(), nullptr);

    cCVSTextObject back;
    StoreAndReadBack(*label, back);
    EXPECT_EQ(back.text, "Stage\nLeft");
    EXPECT_EQ(back.operateDisabled, 1);
    EXPECT_EQ(back.sides, 0);
}

TEST_F(TextControlsTest, RegisteredTextControlsAtTheirDefaults)
{
    const struct {
        int type;
        gfx::Rect r;
        std::uint32_t mask;
    } cases[] = {{mapwin::kMapTextMeter, {0, 0, 50, 20}, 0x8011},
                 {mapwin::kMapEditControl, {0, 0, 100, 50}, 0x8011},
                 {mapwin::kMapTextObject, {0, 0, 100, 50}, 0x11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Depends on the registration done in SetUp, since the object is made from its type number
        // alone. The caller owns the result, and likewise the copy from Duplicate, which must keep
        // the kind of its source.
        std::unique_ptr<mapwin::cCVSControl> made(mapwin::MakeMapObject(c.type));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKind(), c.type);
        EXPECT_EQ(made->ItemRect(), c.r);
        EXPECT_EQ(made->GetPropertyPageMask(), c.mask);
        EXPECT_EQ(made->GetContextMenuId(), mapwin::kMenuControl);
        std::unique_ptr<diagram::CDiagramItem> copy(made->Duplicate());
        EXPECT_EQ(copy->GetKind(), c.type);
    }
    cCVSEditControl edit;
    EXPECT_EQ(edit.domain, mapwin::kDomainDelay);
    EXPECT_EQ(edit.transparent, 1);
    EXPECT_EQ(edit.GetDescriptorCode(), 263);
    EXPECT_EQ(cCVSTextMeter().GetDescriptorCode(), 260);
}

}  // namespace
}  // namespace korvalin::test
