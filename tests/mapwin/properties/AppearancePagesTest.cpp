// The appearance pages: a page that shows a mixed setting as one value, lets a number out of
// range through to the controls, rescales the wrong edits, or takes a damaged image would
// silently change every control of a selection.
#include "mapwin/properties/AppearancePages.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSImageAttributes.h"
#include "mapwin/cCVSRotaryAttributes.h"
#include "mapwin/cCVSTextAttributes.h"
#include "mapwin/properties/PageSet.h"
#include "mapwin/properties/RegisterAppearancePages.h"
#include "platform/RecordingUiServices.h"
#include "uikit/CommonDialogs.h"

#include <gtest/gtest.h>

namespace korvalin::mapwin {
namespace {

/// An image with or without a picture that can be shown.
class TestImage : public CCOMManagedResource {
public:
    // The meter page shows this name and puts it in its refusal message, so a test can tell which
    // image was answered. `picture` alone decides whether the image counts as one that can be
    // shown.
    TestImage(std::string name, bool picture) : CCOMManagedResource(std::move(name)), picture_(picture) {}
    void Draw(gfx::DeviceContext&, const gfx::Rect&, int) const override {}
    // Without a picture the size is empty, in step with HasPicture(), so a caller gets the same
    // answer whichever of the two it asks.
    gfx::Size PictureSize() const override { return picture_ ? gfx::Size{10, 10} : gfx::Size{}; }
    bool HasPicture() const override { return picture_; }
    void SerializeForm(platform::Archive&) override {}

private:
    bool picture_;
};

// The pages reach message boxes, timers and the common dialogs through process-wide hooks. This
// fixture points the hooks at its own recorders, so a test queues the dialogs' answers before it
// clicks, reads the boxes afterwards and decides itself when a timer fires.
class AppearancePagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        uikit::SetCommonDialogs(&dialogs);
    }
    // The hooks were given the addresses of members of this fixture, so they are reset here,
    // before those members are destroyed and the next test installs its own.
    void TearDown() override
    {
        // A test's chooser may capture that test's locals by reference. Dropping it here keeps a
        // later test from calling into a stack frame that is gone.
        SetImageChooser({});
        uikit::SetCommonDialogs(nullptr);
        platform::SetUi(nullptr);
    }
    /// The sheet's OK with `page` the page shown: true when the sheet closed.
    static bool PressOk(uikit::PropertyPage& page)
    {
        // The sheet is local, so each call works with a fresh sheet of one page. Callers
        // initialise the page and make their edits first; Open() has to leave those edits standing
        // for the result to say anything about them.
        uikit::PropertySheet sheet("Object Properties");
        sheet.AddPage(page);
        sheet.Open();
        return sheet.PressOk();
    }

    platform::RecordingUiServices ui;
    uikit::ScriptedCommonDialogs dialogs;
};

// Follows a font from two objects to the page, through the font dialog, and back into one object.
// The last part relies on only that one object having been written, which leaves the two with
// different fonts.
TEST_F(AppearancePagesTest, TextPageShowsTheFontAndTakesTheFontDialogsChoice)
{
    // Two objects with the same defaults agree on every setting, so the page shows real values
    // instead of the blanks of a mixed selection.
    cCVSTextAttributes a, b;
    ControlPages pages;
    a.LoadIntoPage(pages);
    b.LoadIntoPage(pages);
    cPRPPropPageText page(pages.text);
    page.Initialise();
    EXPECT_EQ(page.ItemText(cPRPPropPageText::kFontNameId), "Arial");
    EXPECT_EQ(page.ItemText(cPRPPropPageText::kFontSizeId), "10");
    EXPECT_EQ(page.CurSel(cPRPPropPageText::kHorizontalId), 0);

    dialogs.fonts.push_back(std::nullopt);  // cancelled: nothing changes
    page.UserClicks(cPRPPropPageText::kFontId);
    // A count of 1 means that the loaded objects agree and the user has changed nothing. It stays
    // 1 after two equal loads, so it does not count objects.
    EXPECT_EQ(pages.text.font.count, 1);

    // The font is made with 120 and the page shows 12: the size is held in tenths of a point and
    // shown in whole points.
    uikit::FontChoice choice{PointFont("Courier", 120), 0x0000FF};
    dialogs.fonts.push_back(choice);
    page.UserClicks(cPRPPropPageText::kFontId);
    EXPECT_EQ(page.ItemText(cPRPPropPageText::kFontNameId), "Courier");
    EXPECT_EQ(page.ItemText(cPRPPropPageText::kFontSizeId), "12");
    // Entry 2 of the vertical list is stored as kAlignFar, so the order of the list's entries has
    // to match the alignment values.
    page.UserSelects(cPRPPropPageText::kVerticalId, 2);
    ASSERT_TRUE(PressOk(page));
    // Only `a` takes the page's values. `b` keeps Arial at 10 points, and the mixed case below is
    // built from that difference.
    a.StoreFromPage(pages);
    EXPECT_EQ(a.font.FaceName(), "Courier");
    EXPECT_EQ(a.textColour, 0x0000FFu);
    EXPECT_EQ(a.verticalAlignment, kAlignFar);

    ControlPages mixed;  // two fonts: neither name nor size is shown
    a.LoadIntoPage(mixed);
    b.LoadIntoPage(mixed);
    cPRPPropPageText mixedPage(mixed.text);
    mixedPage.Initialise();
    EXPECT_EQ(mixedPage.ItemText(cPRPPropPageText::kFontNameId), "");
    EXPECT_EQ(mixedPage.ItemText(cPRPPropPageText::kFontSizeId), "");
}

TEST_F(AppearancePagesTest, MixedOrientationAndCheckBoxesOfTwoFaders)
{
    ControlPages pages;
    // Each Load stands for one selected fader. Loading 0 and then 1 gives two values that
    // disagree, which makes the field mixed.
    pages.fader.orientation.Load(0);
    pages.fader.orientation.Load(1);
    pages.fader.slot.Load(1);
    pages.fader.slot.Load(0);
    cPRPPropPageFader page(pages.fader);
    page.Initialise();
    // With the orientation mixed, ticking either button would claim a value that one of the two
    // faders does not have, so both stay clear.
    EXPECT_EQ(page.Check(cPRPPropPageFader::kHorizontalId), 0);
    EXPECT_EQ(page.Check(cPRPPropPageFader::kVerticalId), 0);
    EXPECT_FALSE(page.IsItemEnabled(cPRPPropPageFader::kTrolleyId));  // no fader loaded it
    // Check state 2 is the indeterminate one. Slot was loaded as 1 and then 0, so neither on nor
    // off would be true of both faders.
    EXPECT_EQ(page.Check(cPRPPropPageFader::kSlotId), 2);

    page.UserClicks(cPRPPropPageFader::kVerticalId);
    // A count of -1 marks a field the user has set. The value then applies to the whole selection,
    // whatever the faders held before.
    EXPECT_EQ(pages.fader.orientation.count, -1);
    EXPECT_EQ(pages.fader.orientation.value, 1);
    EXPECT_EQ(page.Check(cPRPPropPageFader::kVerticalId), 1);
    EXPECT_EQ(page.Check(cPRPPropPageFader::kHorizontalId), 0);

    // The mixed box cycles off, on, mixed; back at mixed every fader keeps its own.
    struct Step {
        int shown, count;
    };
    for (const Step& s : {Step{0, -1}, Step{1, -1}, Step{2, 0}, Step{0, -1}}) {
        // Four clicks on one page, with the state carried from step to step: off and on mark the
        // field as set (-1), indeterminate puts the count back to 0, and the fourth click starts
        // the cycle again at off.
        page.UserClicks(cPRPPropPageFader::kSlotId);
        EXPECT_EQ(page.Check(cPRPPropPageFader::kSlotId), s.shown);
        EXPECT_EQ(pages.fader.slot.count, s.count);
    }
}

// A refused number has to do two things: keep the sheet open and say why. 400 and -1 lie outside 0
// to 359, "4o" ends in a letter and gets the message for text that is no integer, and 45 passes.
TEST_F(AppearancePagesTest, NumbersOutOfRangeKeepTheSheetOpenAndChangeNothing)
{
    struct Case {
        std::string typed;
        std::string message;
    };
    for (const Case& c : {Case{"400", "Please enter an integer between 0 and 359."},
                          Case{"-1", "Please enter an integer between 0 and 359."},
                          Case{"4o", "Please enter an integer."}, Case{"45", ""}}) {
        SCOPED_TRACE(c.typed);
        // The recorder belongs to the fixture and outlives the round, so without this the check
        // for exactly one box would count boxes of earlier rounds.
        ui.Clear();
        // A new knob and new fields for each round, so that the page starts from the default angle
        // of 90 and not from what an earlier round stored.
        cCVSRotaryAttributes knob;
        ControlPages pages;
        knob.LoadIntoPage(pages);
        cPRPPropPageRotary page(pages.rotary);
        uikit::PropertySheet sheet("Object Properties");
        sheet.AddPage(page);
        sheet.Open();
        EXPECT_EQ(page.ItemText(cPRPPropPageRotary::kDeadAngleId), "90");
        page.UserTypes(cPRPPropPageRotary::kDeadAngleId, c.typed);
        const bool closed = sheet.PressOk();
        // An empty message stands for input that is accepted, so one table drives both outcomes.
        EXPECT_EQ(closed, c.message.empty());
        if (closed) {
            // The page's values reach the knob only through this call, which is made only after
            // the sheet has closed with OK.
            knob.StoreFromPage(pages);
            EXPECT_EQ(knob.deadAngle, 45);
        } else {
            ASSERT_EQ(ui.Boxes().size(), 1u);
            EXPECT_EQ(ui.Boxes()[0].text, c.message);
        }
    }
}

// "AUTO" is taken as a scale value although it has no digits. "1e999" is written correctly but is
// too large for a double, and "12 dB" has text after the number, so both are refused with the same
// message.
TEST_F(AppearancePagesTest, ScaleRealsTakeNumbersAndTheSpecialWords)
{
    for (auto [typed, accepted] :
         {std::pair{"-12.5", true}, std::pair{"AUTO", true}, std::pair{"1e999", false}, std::pair{"12 dB", false}}) {
        SCOPED_TRACE(typed);
        ui.Clear();
        ControlPages pages;
        pages.scale.maximum.Load(10.0);
        cPRPPropPageScale page(pages.scale);
        page.Initialise();
        // Reals are shown with six decimals, so a loaded 10.0 reads "10.000000" and not "10".
        EXPECT_EQ(page.ItemText(cPRPPropPageScale::kMaxId), "10.000000");
        page.UserTypes(cPRPPropPageScale::kMaxId, typed);
        EXPECT_EQ(PressOk(page), accepted);
        if (!accepted) {
            EXPECT_EQ(ui.Boxes().at(0).text, "Please enter a number.");
        }
    }
}

// A bitmap page ready for typing, over an image whose current size equals its natural size of 200
// by 100. The percentage therefore starts at 100, and the sizes the tests expect can be worked out
// from those two numbers.
struct BitmapFixture {
    explicit BitmapFixture(std::int16_t style)
    {
        cCVSImageAttributes image;
        image.naturalWidth = image.width = 200;
        image.naturalHeight = image.height = 100;
        image.style = style;
        // The fields have to be loaded before Initialise(), which fills the controls from them.
        image.LoadIntoPage(pages);
        page.Initialise();
    }
    // Declared before `page` because members are initialised in this order and the page is bound
    // to `pages.bitmap`.
    ControlPages pages;
    cPRPPropPageBitmap page{pages.bitmap};
    std::string Text(int id) const { return page.ItemText(id); }
};

// In stretch mode an edit of one number rescales the others, but only when a timer fires, so
// half-typed numbers do not disturb the other boxes. The test fires the timer by hand to see both
// sides of that delay.
TEST_F(AppearancePagesTest, BitmapPageKeepsTheImagesProportionsInStretch)
{
    BitmapFixture f(kImageStretch);
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kPercentageId), "100");
    // A width of 300 against the natural 200 is 150 percent, so the height becomes 150 percent of
    // 100, which is 150.
    f.page.UserTypes(cPRPPropPageBitmap::kWidthId, "300");
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), "100");  // not before the second has passed
    ui.FireTimers();
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), "150");
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kPercentageId), "150");
    EXPECT_EQ(f.pages.bitmap.height.value, 150);
    // The timer has to end once it has fired. One left running would rescale again without a new
    // edit.
    EXPECT_EQ(ui.ActiveTimers(), 0u);

    // The percentage refers to the natural size and not to the size now shown: 50 percent gives
    // 100 by 50, while half of the current 300 by 150 would give 150 by 75.
    f.page.UserTypes(cPRPPropPageBitmap::kPercentageId, "50");
    ui.FireTimers();
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kWidthId), "100");
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), "50");
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kPercentageId), "50");
}

// Outside stretch mode width and height are independent, so typing one must leave the other alone.
// The percentage still sets both.
TEST_F(AppearancePagesTest, BitmapPageOutsideStretchRescalesOnlyFromThePercentage)
{
    BitmapFixture f(kImageTile);
    f.page.UserTypes(cPRPPropPageBitmap::kWidthId, "300");
    // No timer means no rescaling is pending. The field is already marked as set, although its
    // value is read from the box only when the page is left.
    EXPECT_EQ(ui.ActiveTimers(), 0u);
    EXPECT_EQ(f.pages.bitmap.width.count, -1);
    // Leaving the page takes the width as typed and leaves the others alone.
    ASSERT_TRUE(f.page.OnKillActive());
    EXPECT_EQ(f.pages.bitmap.width.value, 300);
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), "100");

    // 200 percent of the natural 200 by 100 is 400 by 200. The 300 typed earlier plays no part.
    f.page.UserTypes(cPRPPropPageBitmap::kPercentageId, "200");
    ui.FireTimers();
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kWidthId), "400");
    EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), "200");

    f.page.UserTypes(cPRPPropPageBitmap::kHeightId, "0");  // out of range: the page stays
    EXPECT_FALSE(f.page.OnKillActive());
    EXPECT_EQ(ui.Boxes().back().text, "Please enter an integer between 1 and 32767.");
}

TEST_F(AppearancePagesTest, BitmapPageHoldsAScaleBeyondEveryIntToItsEnds)
{
    // What is typed is range-checked only when the page is left; the scaling before it used
    // to overflow the conversion to int.
    const struct {
        const char* percentage;
        const char* size;
    } cases[] = {{"2147483647", "2147483647"}, {"-2147483648", "-2147483648"}, {"99999999999", "2147483647"}};
    // At 2147483647 percent the width would be 4294967294, which is held to the largest int, while
    // the height comes out at exactly 2147483647. The negative case meets the smallest int in the
    // same way.
    for (const auto& c : cases) {
        BitmapFixture f(kImageStretch);
        f.page.UserTypes(cPRPPropPageBitmap::kPercentageId, c.percentage);
        ui.FireTimers();
        EXPECT_EQ(f.Text(cPRPPropPageBitmap::kWidthId), c.size) << c.percentage;
        EXPECT_EQ(f.Text(cPRPPropPageBitmap::kHeightId), c.size) << c.percentage;
        EXPECT_FALSE(f.page.OnKillActive()) << "the range check still refuses it";
    }
}

// A natural size of 0 by 0 gives no ratio to work with. The page shows 100 percent, and a typed
// percentage is recorded but leaves width and height as they are.
TEST_F(AppearancePagesTest, BitmapPageOfAnImageWithoutASizeDividesByNothing)
{
    ControlPages pages;
    cCVSImageAttributes image;  // no picture: natural size 0 by 0
    image.width = 40;
    image.height = 30;
    image.LoadIntoPage(pages);
    cPRPPropPageBitmap page(pages.bitmap);
    page.Initialise();
    EXPECT_EQ(page.ItemText(cPRPPropPageBitmap::kPercentageId), "100");
    page.UserTypes(cPRPPropPageBitmap::kPercentageId, "50");
    ui.FireTimers();
    EXPECT_EQ(page.ItemText(cPRPPropPageBitmap::kWidthId), "40");
    EXPECT_EQ(pages.bitmap.percentage.value, 50);
}

TEST_F(AppearancePagesTest, CrossoverButtonsOfBandsNotLoadedStayDisabled)
{
    ControlPages pages;
    pages.crossover.bands[0].Load(0xFF);
    pages.crossover.bands[1].Load(0xFF00);
    pages.crossover.selected.Load(0);
    pages.crossover.unselected.Load(0);
    cPRPPropPageCrossover page(pages.crossover);
    page.Initialise();
    // Bands 0 and 1 were loaded, and the last two buttons belong to `selected` and `unselected`,
    // so buttons 0, 1, 5 and 6 are enabled and the three between them are not.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(page.IsItemEnabled(cPRPPropPageCrossover::kButtonIds[i]), i < 2 || i > 4) << i;

    dialogs.colours.push_back(0x123456);
    page.UserClicks(cPRPPropPageCrossover::kButtonIds[1]);
    EXPECT_EQ(pages.crossover.bands[1].value, 0x123456u);
    EXPECT_EQ(pages.crossover.bands[1].count, -1);
    // A cancelled colour dialog must not mark the band as set, or OK would write it to every
    // selected control. The count stays at 1.
    dialogs.colours.push_back(std::nullopt);
    page.UserClicks(cPRPPropPageCrossover::kButtonIds[0]);
    EXPECT_EQ(pages.crossover.bands[0].count, 1);
}

TEST_F(AppearancePagesTest, MeterTakesAnImageOnlyWhenItsPictureCanBeShown)
{
    TestImage damaged("broken.bmp", false), good("needle.bmp", true);
    CCOMManagedResource* answer = &damaged;
    // The chooser reads `answer` through a reference, so assigning to it later changes the next
    // choice without installing a new chooser.
    SetImageChooser([&answer](CCOMManagedResource*) { return std::optional<CCOMManagedResource*>(answer); });
    ControlPages pages;
    pages.meter.imageName.Load("");
    pages.meter.useBitmap.Load(0);
    cPRPPropPageMeter page(pages.meter);
    page.Initialise();
    EXPECT_EQ(page.ItemText(cPRPPropPageMeter::kImageNameId), "");

    page.UserClicks(cPRPPropPageMeter::kImageButtonId);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_NE(ui.Boxes()[0].text.find("broken.bmp"), std::string::npos);
    // The refused image leaves no trace: the name still counts as loaded and untouched, and no
    // image is held.
    EXPECT_EQ(pages.meter.imageName.count, 1);
    EXPECT_EQ(pages.meter.image, nullptr);

    answer = &good;
    page.UserClicks(cPRPPropPageMeter::kImageButtonId);
    EXPECT_EQ(pages.meter.image, &good);
    EXPECT_EQ(pages.meter.imageName.count, -1);
    EXPECT_EQ(page.ItemText(cPRPPropPageMeter::kImageNameId), "needle.bmp");
    // Choosing an image also turns its use on. Both fields are marked as set, since a new name
    // with the old 0 in useBitmap would leave the image chosen but unused.
    EXPECT_EQ(page.Check(cPRPPropPageMeter::kUseBitmapId), 1);
    EXPECT_EQ(pages.meter.useBitmap.count, -1);

    ControlPages two;  // meters with different images: "****" and no choosing
    two.meter.imageName.Load("a");
    two.meter.imageName.Load("b");
    cPRPPropPageMeter mixed(two.meter);
    mixed.Initialise();
    EXPECT_EQ(mixed.ItemText(cPRPPropPageMeter::kImageNameId), "****");
    // The chooser is still installed and would answer with the good image, so a null image here
    // shows that the click did not take one.
    mixed.UserClicks(cPRPPropPageMeter::kImageButtonId);
    EXPECT_EQ(two.meter.image, nullptr);
}

// Each pair is one bit of a page mask and the caption of the page it has to produce. The sheet is
// new for each bit, so a count of 1 also shows that a bit brings no second page with it.
TEST_F(AppearancePagesTest, EachAppearanceBitMakesItsPage)
{
    RegisterAppearancePages();
    ControlPages fields;
    PageSet pages(fields);
    for (auto [bit, caption] : {std::pair{0x10u, "Text"}, std::pair{0x40u, "Fader"}, std::pair{0x80u, "Meter"},
                                std::pair{0x100u, "Rotary"}, std::pair{0x200u, "Bitmap"}, std::pair{0x800u, "Scale"},
                                std::pair{0x1000u, "Parametric EQ"}, std::pair{0x2000u, "Crossover"}}) {
        uikit::PropertySheet sheet("Object Properties");
        pages.AddPages(sheet, bit);
        ASSERT_EQ(sheet.PageCount(), 1u) << caption;
        EXPECT_EQ(sheet.Page(0).Caption(), caption);
    }
}

}  // namespace
}  // namespace korvalin::mapwin
