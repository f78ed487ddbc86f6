// The Map page and the Coefficients page: a background image given away before OK, a data set
// left pointing at an image it let go of, a grid number out of range, or a typed number thrown
// away by a click elsewhere would each change a map page the user did not mean to change.
#include "mapwin/properties/MapPreferencesPages.h"
#include "images/ManagedImages.h"
#include "mapwin/properties/AppearancePages.h"
#include "platform/RecordingUiServices.h"
#include "uikit/CommonDialogs.h"

#include <gtest/gtest.h>

namespace korvalin::mapwin {
namespace {

// An image that can always be shown, so the tests here turn on when the image is handed over and
// not on whether it is accepted.
class Picture : public CCOMManagedResource {
public:
    explicit Picture(std::string name) : CCOMManagedResource(std::move(name)) {}
    void Draw(gfx::DeviceContext&, const gfx::Rect&, int) const override {}
    gfx::Size PictureSize() const override { return {10, 10}; }
    bool HasPicture() const override { return true; }
    void SerializeForm(platform::Archive&) override {}
};

// Stands in for the data set and counts each hand-over. The count shows a premature call even when
// the same image is set again, which the pointer alone would not reveal.
struct FakeBackground : MapBackground {
    CCOMManagedResource* image = nullptr;
    int changes = 0;
    CCOMManagedResource* BackgroundImage() const override { return image; }
    void SetBackgroundImage(CCOMManagedResource* i) override
    {
        image = i;
        ++changes;
    }
};

class MapPreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        uikit::SetCommonDialogs(&dialogs);
        // Stands for what the caller does before it opens the sheet: the data set and the starting
        // values go into the page's members first, and Open() then shows them. The default here is
        // a solid colour with no image.
        page.dataSet = &background;
        page.gridSpacing = 10;
        page.displayEvery = 5;
        page.solidColour = 1;
        page.backgroundColour = 0xC0C0C0;
        sheet.AddPage(page);
    }
    void TearDown() override
    {
        SetImageChooser({});
        uikit::SetCommonDialogs(nullptr);
        platform::SetUi(nullptr);
    }

    platform::RecordingUiServices ui;
    uikit::ScriptedCommonDialogs dialogs;
    FakeBackground background;
    cCVSViewPrefsMap page;
    // Declared after `page`, so it is destroyed before the page it was given.
    uikit::PropertySheet sheet{"Map Window Preferences"};
    Picture picture{"stage.bmp"};
};

// The choice is held by the page until OK. Clicking changes the boxes at once, while the change
// count stays 0 and the data set gets the image only when the sheet closes.
TEST_F(MapPreferencesTest, AnImageChosenFromTheGalleryReachesTheDataSetOnlyOnOk)
{
    SetImageChooser([this](CCOMManagedResource*) { return std::optional<CCOMManagedResource*>(&picture); });
    sheet.Open();
    EXPECT_FALSE(page.IsItemEnabled(cCVSViewPrefsMap::kImageId));  // no image yet

    page.UserClicks(cCVSViewPrefsMap::kImageButtonId);
    EXPECT_TRUE(page.IsItemEnabled(cCVSViewPrefsMap::kImageId));
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kImageId), 1);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kSolidColourId), 0);
    EXPECT_EQ(background.changes, 0);

    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(background.image, &picture);
    // The members take over the state of the boxes at OK, so the caller can read image and solid
    // colour from them afterwards.
    EXPECT_EQ(page.image, 1);
    EXPECT_EQ(page.solidColour, 0);
}

TEST_F(MapPreferencesTest, CancelLeavesTheBackgroundAsItWas)
{
    background.image = &picture;
    // The fixture starts with a solid colour, so both flags are turned round to match a data set
    // that already has an image.
    page.image = 1;
    page.solidColour = 0;
    sheet.Open();
    page.UserClicks(cCVSViewPrefsMap::kSolidColourId);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kImageId), 0);
    sheet.PressCancel();
    EXPECT_EQ(background.changes, 0);
    EXPECT_EQ(background.image, &picture);
}

// Ticking the solid colour must not drop the image straight away, or the user could not return to
// it while the sheet is open. Only OK with the solid colour ticked releases it.
TEST_F(MapPreferencesTest, SolidColourLetsTheImageGoOnOkAndImageCanBeTickedBackBefore)
{
    background.image = &picture;
    page.image = 1;
    page.solidColour = 0;
    sheet.Open();
    page.UserClicks(cCVSViewPrefsMap::kSolidColourId);
    page.UserClicks(cCVSViewPrefsMap::kImageId);  // the chosen image is still there to take
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kImageId), 1);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kSolidColourId), 0);
    page.UserClicks(cCVSViewPrefsMap::kSolidColourId);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(background.image, nullptr);  // the data set holds no image it does not show
}

// The box is normally disabled without an image. Enabling it by force tests the click handler
// itself, which has to refuse the tick and leave the solid colour on.
TEST_F(MapPreferencesTest, ImageCannotBeTickedWithoutAnImage)
{
    sheet.Open();
    page.EnableItem(cCVSViewPrefsMap::kImageId, true);  // even if the box could be clicked
    page.UserClicks(cCVSViewPrefsMap::kImageId);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kImageId), 0);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kSolidColourId), 1);
}

// Picking a colour implies wanting it shown, so the dialog's OK also moves the tick from the image
// to the solid colour.
TEST_F(MapPreferencesTest, ColourDialogChecksSolidColour)
{
    background.image = &picture;
    page.image = 1;
    page.solidColour = 0;
    sheet.Open();
    dialogs.colours.push_back(0x00FF00);
    page.UserClicks(cCVSViewPrefsMap::kColourButtonId);
    EXPECT_EQ(page.backgroundColour, 0x00FF00u);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kSolidColourId), 1);
    EXPECT_EQ(page.Check(cCVSViewPrefsMap::kImageId), 0);
}

TEST_F(MapPreferencesTest, GridNumbersAreCheckedAndTypedOnesSurviveOtherClicks)
{
    sheet.Open();
    page.UserTypes(cCVSViewPrefsMap::kGridSpacingId, "50");
    // This click updates other controls. If it refilled the whole page from the members, the typed
    // 50 would fall back to 10.
    page.UserClicks(cCVSViewPrefsMap::kSolidColourId);
    EXPECT_EQ(page.ItemText(cCVSViewPrefsMap::kGridSpacingId), "50");

    page.UserTypes(cCVSViewPrefsMap::kDisplayEveryId, "12");
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(ui.Boxes().back().text, "Please enter an integer between 1 and 10.");
    // The refused 12 does not reach the member, which still holds the 5 it had when the sheet
    // opened.
    EXPECT_EQ(page.displayEvery, 5);

    page.UserTypes(cCVSViewPrefsMap::kDisplayEveryId, "10");
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(page.gridSpacing, 50);
    EXPECT_EQ(page.displayEvery, 10);
}

// The spins stop at the limits that OK checks, so a spin cannot leave a number that OK would
// refuse. The ranges are 1 to 10 for the display step and 1 to 100 for the spacing.
TEST_F(MapPreferencesTest, TheSpinsStepTheirNumbersAndStopAtTheRangeOkAccepts)
{
    sheet.Open();
    using P = cCVSViewPrefsMap;
    EXPECT_EQ(page.Buddy(P::kGridSpacingSpinId), P::kGridSpacingId);
    EXPECT_EQ(page.Buddy(P::kDisplayEverySpinId), P::kDisplayEveryId);
    struct Case {
        int spin;
        std::string typed;
        int steps;
        std::string shown;
    };
    // Steps past an end stop there: 9 plus 3 gives 10, and 2 minus 5 gives 1. A typed 12 comes
    // back into range at 10. Without a number to start from, a step up from the empty box lands on
    // 1 and a step down from "x" on 100.
    for (const Case& c : {Case{P::kDisplayEverySpinId, "5", 1, "6"}, Case{P::kDisplayEverySpinId, "9", 3, "10"},
                          Case{P::kDisplayEverySpinId, "12", 1, "10"}, Case{P::kDisplayEverySpinId, "2", -5, "1"},
                          Case{P::kGridSpacingSpinId, "99", 5, "100"}, Case{P::kGridSpacingSpinId, "10", -1, "9"},
                          Case{P::kGridSpacingSpinId, "", 1, "1"}, Case{P::kGridSpacingSpinId, "x", -1, "100"}}) {
        SCOPED_TRACE(c.typed + " stepped " + std::to_string(c.steps));
        const int buddy = page.Buddy(c.spin);
        page.UserTypes(buddy, c.typed);
        page.UserSpins(c.spin, c.steps);
        EXPECT_EQ(page.ItemText(buddy), c.shown);
    }
    // What the spins leave is what OK takes.
    page.UserTypes(P::kDisplayEveryId, "9");
    // 9 plus 4 is held at 10, and 20 minus 2 gives 18. OK accepts both without a message.
    page.UserSpins(P::kDisplayEverySpinId, 4);
    page.UserTypes(P::kGridSpacingId, "20");
    page.UserSpins(P::kGridSpacingSpinId, -2);
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(page.displayEvery, 10);
    EXPECT_EQ(page.gridSpacing, 18);
}

TEST(CoefficientsPageTest, ListsEachCoefficientWithItsIndex)
{
    // Both values are exact in binary, so the six decimals of the listed text come out without any
    // rounding.
    const float coefficients[] = {0.5f, -1.25f};
    CCoefficientsPage page(2, coefficients);
    page.Initialise();
    EXPECT_EQ(page.Items(CCoefficientsPage::kListId),
              (std::vector<std::string>{"0 : 5.000000e-01", "1 : -1.250000e+00"}));
    EXPECT_EQ(page.Caption(), "Coefficients");

    // A page made without coefficients has to show an empty list rather than fail.
    CCoefficientsPage empty;
    empty.Initialise();
    EXPECT_TRUE(empty.Items(CCoefficientsPage::kListId).empty());
}

}  // namespace
}  // namespace korvalin::mapwin
