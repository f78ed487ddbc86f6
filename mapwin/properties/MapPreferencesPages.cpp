/*
 * Edits a map's grid and background settings, and lists a set of coefficients. On the map page the
 * members hold the state: handlers change them, and ShowBackground then brings the two background
 * boxes into line. The data set's image is taken into chosen_ when the page opens, and OnApply
 * alone hands a choice back. The coefficients page only reads the array it was given.
 */
#include "mapwin/properties/MapPreferencesPages.h"

#include "mapwin/properties/AppearancePages.h"
#include "uikit/CommonDialogs.h"
#include "uikit/DataExchange.h"

#include <cstdio>

namespace korvalin::mapwin {

using uikit::ControlKind;

namespace {

constexpr int kMinGridSpacing = 1, kMaxGridSpacing = 100;
constexpr int kMinDisplayEvery = 1, kMaxDisplayEvery = 10;

}  // namespace

uikit::DialogTemplate cCVSViewPrefsMap::Layout()
{
    return {kTemplateId,
            "Map",
            250,
            150,
            {{0, ControlKind::GroupBox, "Grid", 7, 7, 120, 80},
             {kSnapToGridId, ControlKind::CheckBox, "Snap To Grid", 14, 20, 100, 10},
             {kDisplayGridId, ControlKind::CheckBox, "Display Grid", 14, 34, 100, 10},
             {0, ControlKind::Static, "Grid Spacing :", 14, 52, 56, 10},
             {kGridSpacingId, ControlKind::Edit, "", 74, 50, 30, 12},
             {kGridSpacingSpinId, ControlKind::Spin, "", 104, 50, 10, 12},
             {0, ControlKind::Static, "Display Every :", 14, 68, 56, 10},
             {kDisplayEveryId, ControlKind::Edit, "", 74, 66, 30, 12},
             {kDisplayEverySpinId, ControlKind::Spin, "", 104, 66, 10, 12},
             {0, ControlKind::GroupBox, "Background", 134, 7, 109, 80},
             {kSolidColourId, ControlKind::CheckBox, "Solid Colour", 141, 20, 60, 10},
             {kColourButtonId, ControlKind::PushButton, "Colour...", 141, 34, 60, 14},
             {kImageId, ControlKind::CheckBox, "Image", 141, 54, 60, 10},
             {kImageButtonId, ControlKind::PushButton, "Image...", 141, 68, 60, 14},
             {kShowTitleBlockId, ControlKind::CheckBox, "Show Title Block", 7, 96, 120, 10}}};
}

cCVSViewPrefsMap::cCVSViewPrefsMap() : PropertyPage(Layout())
{
    OnCommand(kSolidColourId, [this] { OnSolidColour(); });
    OnCommand(kImageId, [this] { OnImage(); });
    OnCommand(kColourButtonId, [this] { OnColour(); });
    OnCommand(kImageButtonId, [this] { OnImageButton(); });
}

bool cCVSViewPrefsMap::OnInitDialog()
{
    // Starting from the data set's own image means that OK without a new choice hands the same
    // image back.
    chosen_ = dataSet != nullptr ? dataSet->BackgroundImage() : nullptr;
    UpdateData(false);
    // The spins stop at the numbers OK accepts; what the user types is checked on OK.
    SetRange(kGridSpacingSpinId, kMinGridSpacing, kMaxGridSpacing);
    SetRange(kDisplayEverySpinId, kMinDisplayEvery, kMaxDisplayEvery);
    // The exchange sets the ticks but not whether a box is enabled; this call disables "Image"
    // when there is no image to show.
    ShowBackground();
    return true;
}

void cCVSViewPrefsMap::DoDataExchange(uikit::DataExchange& dx)
{
    // The numbers are checked before any member takes what the controls show, so a refused
    // page leaves every member as it was.
    int spacing = gridSpacing, every = displayEvery;
    // The copies start from the members, so showing the page writes the current numbers. On
    // saving, a typed spacing of 150 fails the 1 to 100 check while gridSpacing still has its old
    // value.
    dx.Int(kGridSpacingId, spacing);
    dx.MinMax(kGridSpacingId, spacing, kMinGridSpacing, kMaxGridSpacing);
    dx.Int(kDisplayEveryId, every);
    dx.MinMax(kDisplayEveryId, every, kMinDisplayEvery, kMaxDisplayEvery);
    gridSpacing = spacing;
    displayEvery = every;
    dx.Check(kSnapToGridId, snapToGrid);
    dx.Check(kDisplayGridId, displayGrid);
    dx.Check(kSolidColourId, solidColour);
    dx.Check(kImageId, image);
    dx.Check(kShowTitleBlockId, showTitleBlock);
}

void cCVSViewPrefsMap::ShowBackground()
{
    // Only the two background boxes are shown again: what the user typed in the grid's
    // numbers stays.
    SetCheck(kSolidColourId, solidColour);
    SetCheck(kImageId, image);
    EnableItem(kImageId, chosen_ != nullptr);
}

// Ticking the colour clears the image; unticking it leaves the image alone, so both may be off.
void cCVSViewPrefsMap::OnSolidColour()
{
    solidColour = Check(kSolidColourId);
    if (solidColour != 0)
        image = 0;
    ShowBackground();
}

// A tick with no image chosen is taken back at once: image returns to 0 and solidColour is not
// touched.
void cCVSViewPrefsMap::OnImage()
{
    image = Check(kImageId);
    if (image != 0) {
        if (chosen_ != nullptr)
            solidColour = 0;
        else
            image = 0;
    }
    ShowBackground();
}

void cCVSViewPrefsMap::OnColour()
{
    if (const std::optional<gfx::Colour> colour = uikit::Common().AskColour(backgroundColour)) {
        backgroundColour = *colour;
        solidColour = 1;
        image = 0;
        ShowBackground();
    }
}

// An empty answer is a cancel, a null pointer unticks the image, and any other pointer counts only
// if UsableImage returns something for it. An image it turns down leaves the choice and both boxes
// as they were.
void cCVSViewPrefsMap::OnImageButton()
{
    if (dataSet == nullptr)
        return;
    const std::optional<CCOMManagedResource*> answer = ChooseSharedImage(chosen_);
    if (!answer)
        return;  // cancelled: nothing changes
    if (*answer == nullptr) {
        image = 0;  // the gallery had no image to give
    } else if (CCOMManagedResource* usable = UsableImage(*answer)) {
        chosen_ = usable;
        image = 1;
        solidColour = 0;
    }
    ShowBackground();
}

void cCVSViewPrefsMap::OnApply()
{
    // chosen_ may still hold an image when "Image" is not ticked, so the tick decides and null
    // clears the background.
    if (dataSet != nullptr)
        dataSet->SetBackgroundImage(image != 0 ? chosen_ : nullptr);
}

// ------------------------------------------------------------------------ Coefficients

uikit::DialogTemplate CCoefficientsPage::Layout()
{
    return {kTemplateId, "Coefficients", 250, 150, {{kListId, ControlKind::ListBox, "", 7, 7, 236, 136}}};
}

// A null array forces the count to 0, so FillList never reads through it. The array is not copied
// and must outlive any filling of the list.
CCoefficientsPage::CCoefficientsPage(std::int32_t count, const float* coefficients)
    : PropertyPage(Layout()), count_(coefficients != nullptr ? count : 0), coefficients_(coefficients)
{
}

// Index 2 with 0.5 gives "2 : 5.000000e-01". The longest index and number stay well under 64
// characters, so no line is cut.
std::string CCoefficientsPage::LineOf(int index, float coefficient)
{
    char line[64];
    std::snprintf(line, sizeof line, "%d : %e", index, static_cast<double>(coefficient));
    return line;
}

bool CCoefficientsPage::OnInitDialog()
{
    FillList();
    return true;
}

void CCoefficientsPage::FillList()
{
    ResetContent(kListId);
    for (std::int32_t i = 0; i < count_; ++i)
        AddString(kListId, LineOf(i, coefficients_[i]));
}

}  // namespace korvalin::mapwin
