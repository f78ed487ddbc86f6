// The pages that say how a control looks: text, fader, meter, rotary, scale and the colours of
// the response graphs. The Bitmap page is in BitmapPage.cpp.
#include "mapwin/properties/AppearancePages.h"

#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSTextAttributes.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"

namespace korvalin::mapwin {

using uikit::ControlKind;
using uikit::DialogTemplate;

namespace {

// Every layout below takes this one size. Boxes that reach the right side end at 243, which leaves
// the same margin of 7 as on the left.
constexpr int kPageWidth = 250;
constexpr int kPageHeight = 150;

// Holds the one replaceable chooser. As a local static it is built on first use, so it can be set
// during start-up without depending on the order in which globals are constructed.
ImageChooser& Chooser()
{
    static ImageChooser chooser;
    return chooser;
}

/// The "Orientation" group at a page's top left: two radio buttons of one group.
DialogTemplate WithOrientation(DialogTemplate t, int horizontalId, int verticalId, int width)
{
    // Only the first button carries kStyleGroup: it opens the group that the second one then
    // belongs to. The width has to leave room for the buttons, which start 7 inside the box and
    // are 20 narrower: at 110 they run from 14 to 104 in a box that ends at 117.
    const std::vector<uikit::ControlTemplate> group{
        {0, ControlKind::GroupBox, "Orientation", 7, 7, width, 44},
        {horizontalId, ControlKind::RadioButton, "Horizontal", 14, 20, width - 20, 10, uikit::kStyleGroup},
        {verticalId, ControlKind::RadioButton, "Vertical", 14, 34, width - 20, 10}};
    // Put in front of the page's own controls, so the orientation comes first in template order on
    // each page that uses it.
    t.controls.insert(t.controls.begin(), group.begin(), group.end());
    return t;
}

}  // namespace

// Installs the function that ChooseSharedImage asks in place of the gallery; an empty one brings
// the gallery back. It stays installed for later calls, so whatever it captures has to live as
// long.
void SetImageChooser(ImageChooser chooser)
{
    Chooser() = std::move(chooser);
}

// An empty optional means that no choice was made, because the gallery was cancelled or no design
// is open. A choice that was made may still be a null pointer, so callers test the optional first
// and the pointer second.
std::optional<CCOMManagedResource*> ChooseSharedImage(CCOMManagedResource* current)
{
    // Asked before the design is looked up, so an installed chooser works without map window
    // services or an open design.
    if (Chooser())
        return Chooser()(current);
    // Missing services and a missing design both end in a null document. The gallery takes the
    // document by reference and cannot be built without one.
    MapWindowServices* services = GetMapWindowServices();
    CAPPKorvalinDoc* document = services != nullptr ? services->OpenDesign() : nullptr;
    if (document == nullptr)
        return std::nullopt;
    CGalleryDialog gallery(*document, nullptr);
    gallery.SetSelectedImage(current);
    if (gallery.DoModal() != uikit::kIdOk)
        return std::nullopt;
    return gallery.SelectedImage();
}

// Filters a choice down to an image that can be drawn. Null passes through without a message,
// since nothing was chosen; an image without a picture is reported to the user and becomes null,
// so the caller needs only one test for both cases.
CCOMManagedResource* UsableImage(CCOMManagedResource* chosen)
{
    if (chosen == nullptr || chosen->HasPicture())
        return chosen;
    platform::Ui().MessageBox("The image \"" + chosen->GetName() +
                                  "\" cannot be used: its picture is damaged or could not be read.",
                              platform::kMbOk | platform::kMbIconWarning);
    return nullptr;
}

// -------------------------------------------------------------------------------- Text

DialogTemplate cPRPPropPageText::Layout()
{
    // Font name and size are static texts, so the font can be changed only through the button.
    // Labels and boxes share the id 0, as nothing addresses them later.
    return {kTemplateId,
            "Text",
            kPageWidth,
            kPageHeight,
            {{0, ControlKind::Static, "Font Name :", 7, 10, 60, 10},
             {kFontNameId, ControlKind::Static, "", 70, 9, 110, 12},
             {0, ControlKind::Static, "Font Size :", 7, 27, 60, 10},
             {kFontSizeId, ControlKind::Static, "", 70, 26, 40, 12},
             {kFontId, ControlKind::PushButton, "Font...", 190, 8, 50, 14},
             {0, ControlKind::Static, "Text Colour :", 7, 45, 60, 10},
             {kColourId, ControlKind::Custom, "", 70, 43, 40, 12},
             {0, ControlKind::GroupBox, "Justification", 7, 64, 236, 50},
             {0, ControlKind::Static, "Horizontal :", 14, 79, 52, 10},
             {kHorizontalId, ControlKind::ComboDropList, "", 70, 77, 80, 60},
             {0, ControlKind::Static, "Vertical :", 14, 96, 52, 10},
             {kVerticalId, ControlKind::ComboDropList, "", 70, 94, 80, 60}}};
}

// The page keeps a reference to the fields, and the font handler writes through it long after
// construction, so the TextPage has to outlive the page.
cPRPPropPageText::cPRPPropPageText(TextPage& fields) : ControlPropertyPage(Layout()), fields_(fields)
{
    // This page has no button beside its swatch, so 0 stands where the graph pages pass a button
    // id.
    BindColour(kColourId, 0, fields.colour);
    BindList(kHorizontalId, fields.horizontal, {"Left", "Centre", "Right"});
    BindList(kVerticalId, fields.vertical, {"Top", "Centre", "Bottom"});
    // The font dialog answers for font and colour together, so it starts from both and both are
    // stored. When it gives no answer, neither field is touched.
    OnCommand(kFontId, [this] {
        const uikit::FontChoice initial{fields_.font.value, fields_.colour.value};
        if (const std::optional<uikit::FontChoice> chosen = uikit::Common().AskFont(initial)) {
            fields_.font.Set(chosen->font);
            fields_.colour.Set(chosen->colour);
            // The swatch is refreshed by its id, while the name and size texts have no binding and
            // need ShowFont.
            Show(kColourId);
            ShowFont();
        }
    });
}

bool cPRPPropPageText::OnInitDialog()
{
    // The base class sets up the bound controls; the two font texts are not among them and are
    // filled afterwards.
    ControlPropertyPage::OnInitDialog();
    ShowFont();
    return true;
}

void cPRPPropPageText::ShowFont()
{
    // A count above 1 means that the selected controls differ in their font. Both texts then stay
    // blank, so that one control's font is not shown as if it held for all. Counts of 0 and 1 both
    // show the stored value.
    const bool one = fields_.font.count <= 1;
    SetItemText(kFontNameId, one ? fields_.font.value.FaceName() : std::string());
    SetItemText(kFontSizeId, one ? std::to_string(PointSizeOfFont(fields_.font.value)) : std::string());
}

// ------------------------------------------------------------------------------- Fader

DialogTemplate cPRPPropPageFader::Layout()
{
    // An orientation width of 110 ends that box at 117, 7 short of the Draw Features box at 124.
    // The orientation box reaches down to 51, which is why Draw Scales starts at 57.
    return WithOrientation({kTemplateId,
                            "Fader",
                            kPageWidth,
                            kPageHeight,
                            {{0, ControlKind::GroupBox, "Draw Features", 124, 7, 119, 58},
                             {kSlotId, ControlKind::CheckBox, "Slot", 131, 20, 100, 10},
                             {kTrolleyId, ControlKind::CheckBox, "Trolley", 131, 34, 100, 10},
                             {kSmallButtonId, ControlKind::CheckBox, "Force Small Button", 131, 48, 100, 10},
                             {0, ControlKind::GroupBox, "Draw Scales", 7, 57, 110, 44},
                             {kScaleTopLeftId, ControlKind::CheckBox, "Top/Left", 14, 70, 90, 10},
                             {kScaleBottomRightId, ControlKind::CheckBox, "Bottom/Right", 14, 84, 90, 10},
                             {0, ControlKind::GroupBox, "Button Shape", 124, 71, 119, 30},
                             {kButtonShapeId, ControlKind::ComboDropList, "", 131, 82, 105, 80}}},
                           kHorizontalId, kVerticalId, 110);
}

cPRPPropPageFader::cPRPPropPageFader(FaderPage& fields) : ControlPropertyPage(Layout())
{
    // Both radio buttons work on a single field, so the horizontal id has to come first here, as
    // it does in WithOrientation.
    BindOrientation(kHorizontalId, kVerticalId, fields.orientation);
    BindCheck(kSlotId, fields.slot);
    BindCheck(kTrolleyId, fields.trolley);
    BindCheck(kSmallButtonId, fields.smallButton);
    BindCheck(kScaleTopLeftId, fields.scaleTopLeft);
    BindCheck(kScaleBottomRightId, fields.scaleBottomRight);
    // "dpwn" is how the shape has always been named in this list.
    BindList(kButtonShapeId, fields.buttonShape,
             {"Normal", "Delay (facing up/right)", "Delay (facing dpwn/left)", "Arrow (left)", "Arrow (right)",
              "Arrow (up)", "Arrow (down)"});
}

// ------------------------------------------------------------------------------- Meter

DialogTemplate cPRPPropPageMeter::Layout()
{
    // The name box is read-only because a typed name would have no image behind it: name and image
    // are set together in ChooseImage.
    return WithOrientation({kTemplateId,
                            "Meter",
                            kPageWidth,
                            kPageHeight,
                            {{kReversedId, ControlKind::CheckBox, "Reversed", 131, 12, 100, 10},
                             {kPeakOnlyId, ControlKind::CheckBox, "Peak only", 131, 26, 100, 10},
                             {kTransparentId, ControlKind::CheckBox, "Transparent", 131, 40, 100, 10},
                             {0, ControlKind::GroupBox, "Bitmap", 7, 60, 236, 50},
                             {kImageNameId, ControlKind::Edit, "", 14, 74, 190, 12, uikit::kStyleReadOnly},
                             {kImageButtonId, ControlKind::PushButton, "...", 210, 73, 26, 14},
                             {kUseBitmapId, ControlKind::CheckBox, "Use bitmap", 14, 93, 100, 10}}},
                           kHorizontalId, kVerticalId, 110);
}

// The fields are kept by reference for ShowImageName and ChooseImage, which run after
// construction, so the MeterPage has to outlive the page.
cPRPPropPageMeter::cPRPPropPageMeter(MeterPage& fields) : ControlPropertyPage(Layout()), fields_(fields)
{
    BindOrientation(kHorizontalId, kVerticalId, fields.orientation);
    BindCheck(kReversedId, fields.reversed);
    BindCheck(kPeakOnlyId, fields.peakOnly);
    BindCheck(kTransparentId, fields.transparent);
    BindCheck(kUseBitmapId, fields.useBitmap);
    OnCommand(kImageButtonId, [this] { ChooseImage(); });
}

bool cPRPPropPageMeter::OnInitDialog()
{
    // The image name is not bound like the check boxes, so it is written to its box separately
    // once the base class is done.
    ControlPropertyPage::OnInitDialog();
    ShowImageName();
    return true;
}

void cPRPPropPageMeter::ShowImageName()
{
    const PageField<std::string>& name = fields_.imageName;
    // With count 0 there is no name to show, with 2 or more the meters differ and asterisks stand
    // in for the names, and only a count of exactly 1 shows the name itself.
    SetItemText(kImageNameId, name.count == 0 ? "-None-" : name.count >= 2 ? "****" : name.value);
}

// Replaces the image of the selected meters. The fields are changed only after every check has
// passed, so a cancelled gallery or a damaged picture leaves the check box, the image and the name
// as they were.
void cPRPPropPageMeter::ChooseImage()
{
    // Meters showing different images are not given one image by accident.
    if (fields_.imageName.count > 1)
        return;
    const std::optional<CCOMManagedResource*> chosen = ChooseSharedImage(fields_.image);
    // Choosing no image does not clear the present one: a null choice ends here just as Cancel
    // does.
    if (!chosen || *chosen == nullptr)
        return;
    CCOMManagedResource* image = UsableImage(*chosen);
    if (image == nullptr)
        return;
    // Picking an image also switches its use on, so the choice takes effect without a second
    // click. Show then brings the check box into line with the field.
    fields_.useBitmap.Set(1);
    Show(kUseBitmapId);
    // Pointer and name change together, because the name is what the page displays while the
    // pointer is what the next call offers as the current image.
    fields_.image = image;
    fields_.imageName.Set(image->GetName());
    ShowImageName();
}

// ------------------------------------------------------------------------------ Rotary

DialogTemplate cPRPPropPageRotary::Layout()
{
    return {kTemplateId,
            "Rotary",
            kPageWidth,
            kPageHeight,
            {{kScaleId, ControlKind::CheckBox, "Scale", 7, 10, 100, 10},
             {0, ControlKind::Static, "Angle of inoperation : ", 7, 29, 90, 10},
             {kDeadAngleId, ControlKind::Edit, "", 100, 27, 40, 12},
             {kTransparentId, ControlKind::CheckBox, "Transparent rotary", 7, 48, 120, 10}}};
}

cPRPPropPageRotary::cPRPPropPageRotary(RotaryPage& fields) : ControlPropertyPage(Layout())
{
    BindCheck(kScaleId, fields.showScale);
    // The limits of 0 and kMaxDeadAngle are given to the binding; the edit box in the layout
    // carries none.
    BindInt(kDeadAngleId, fields.deadAngle, 0, kMaxDeadAngle);
    BindCheck(kTransparentId, fields.transparent);
}

// ------------------------------------------------------------------------------- Scale

DialogTemplate cPRPPropPageScale::Layout()
{
    // The orientation box is only 80 wide here, against 110 on the fader and meter pages, because
    // three boxes share the row: 7 to 87, 94 to 164 and 171 to 243, with gaps of 7 between them.
    return WithOrientation({kTemplateId,
                            "Scale",
                            kPageWidth,
                            kPageHeight,
                            {{0, ControlKind::GroupBox, "Draw Scales", 94, 7, 70, 44},
                             {kScaleTopLeftId, ControlKind::CheckBox, "Top/Left", 101, 20, 58, 10},
                             {kScaleBottomRightId, ControlKind::CheckBox, "Bottom/Right", 101, 34, 58, 10},
                             {0, ControlKind::GroupBox, "Margins", 171, 7, 72, 44},
                             {0, ControlKind::Static, "Top/Left :", 176, 20, 36, 10},
                             {kMarginTopLeftId, ControlKind::Edit, "", 214, 18, 24, 12},
                             {0, ControlKind::Static, "Bottom/Right :", 176, 34, 36, 10},
                             {kMarginBottomRightId, ControlKind::Edit, "", 214, 32, 24, 12},
                             {0, ControlKind::Static, "Max :", 7, 62, 30, 10},
                             {kMaxId, ControlKind::Edit, "", 40, 60, 60, 12},
                             {0, ControlKind::Static, "Min :", 7, 80, 30, 10},
                             {kMinId, ControlKind::Edit, "", 40, 78, 60, 12},
                             {0, ControlKind::Static, "Type :", 110, 62, 30, 10},
                             {kTypeId, ControlKind::ComboDropList, "", 143, 60, 100, 100},
                             {0, ControlKind::Static, "Decimal Places :", 110, 80, 60, 10},
                             {kDecimalPlacesId, ControlKind::Edit, "", 173, 78, 30, 12}}},
                           kHorizontalId, kVerticalId, 80);
}

cPRPPropPageScale::cPRPPropPageScale(ScalePage& fields) : ControlPropertyPage(Layout())
{
    BindOrientation(kHorizontalId, kVerticalId, fields.orientation);
    BindCheck(kScaleTopLeftId, fields.scaleTopLeft);
    BindCheck(kScaleBottomRightId, fields.scaleBottomRight);
    BindInt(kMarginTopLeftId, fields.marginTopLeft, 0, kMaxMargin);
    BindInt(kMarginBottomRightId, fields.marginBottomRight, 0, kMaxMargin);
    // Both ends of the scale are real numbers bound without limits, whereas the margins and the
    // decimal places are whole numbers with a range that starts at 0.
    BindReal(kMaxId, fields.maximum);
    BindReal(kMinId, fields.minimum);
    BindList(kTypeId, fields.type,
             {"Linear", "Log 10", "Gain", "Frequency", "Threshold", "Ratio", "Release", "Notch", "Linear Gain"});
    BindInt(kDecimalPlacesId, fields.decimalPlaces, 0, kMaxDecimalPlaces);
}

// ----------------------------------------------------------------------- Parametric EQ

DialogTemplate cPRPPropPageParametricEQ::Layout()
{
    // Lays out one colour row from a single corner. The offsets line up controls of different
    // heights: a swatch 12 high at y and a button 14 high at y - 1 are both centred on y + 6. From
    // x = 12 the button ends at 124, inside the boxes that end at 132.
    auto row = [](int swatch, int button, const char* label, int x, int y) {
        return std::vector<uikit::ControlTemplate>{{0, ControlKind::Static, label, x, y + 2, 50, 10},
                                                   {swatch, ControlKind::Custom, "", x + 52, y, 40, 12},
                                                   {button, ControlKind::PushButton, "...", x + 96, y - 1, 16, 14}};
    };
    DialogTemplate t{kTemplateId, "Parametric EQ", kPageWidth, kPageHeight, {}};
    // Appends to t through a reference, so the order of the calls below is the order of the
    // controls in the template.
    auto add = [&t](std::vector<uikit::ControlTemplate> controls) {
        t.controls.insert(t.controls.end(), controls.begin(), controls.end());
    };
    // The box has to enclose three rows 16 apart: the last one starts at 52, its button ends at
    // 65, and the box ends at 69. A further row would need a taller box and would push the Filter
    // Colours box down.
    add({{0, ControlKind::GroupBox, "Colours", 7, 7, 125, 62}});
    add(row(kCurveId, kCurveButtonId, "Curve :", 12, 20));
    add(row(kMarkersId, kMarkersButtonId, "Markers :", 12, 36));
    add(row(kZeroDbId, kZeroDbButtonId, "0 dB Line :", 12, 52));
    add({{0, ControlKind::GroupBox, "Filter Colours", 7, 74, 125, 46}});
    add(row(kActiveId, kActiveButtonId, "Active :", 12, 87));
    add(row(kBypassedId, kBypassedButtonId, "Bypassed :", 12, 103));
    add({{0, ControlKind::GroupBox, "Markers", 140, 7, 103, 70},
         {kLeftId, ControlKind::CheckBox, "Left", 147, 20, 80, 10},
         {kRightId, ControlKind::CheckBox, "Right", 147, 34, 80, 10},
         {kTopId, ControlKind::CheckBox, "Top", 147, 48, 80, 10},
         {kBottomId, ControlKind::CheckBox, "Bottom", 147, 62, 80, 10}});
    return t;
}

cPRPPropPageParametricEQ::cPRPPropPageParametricEQ(ParametricEqPage& fields) : ControlPropertyPage(Layout())
{
    // Each swatch is bound together with the button of its own row in Layout; mixing the pairs
    // would make a button edit the colour shown in another row.
    BindColour(kCurveId, kCurveButtonId, fields.curve);
    BindColour(kMarkersId, kMarkersButtonId, fields.markers);
    BindColour(kZeroDbId, kZeroDbButtonId, fields.zeroDbLine);
    BindColour(kActiveId, kActiveButtonId, fields.active);
    BindColour(kBypassedId, kBypassedButtonId, fields.bypassed);
    BindCheck(kLeftId, fields.markersLeft);
    BindCheck(kRightId, fields.markersRight);
    BindCheck(kTopId, fields.markersTop);
    BindCheck(kBottomId, fields.markersBottom);
}

// --------------------------------------------------------------------------- Crossover

DialogTemplate cPRPPropPageCrossover::Layout()
{
    DialogTemplate t{kTemplateId, "Crossover", kPageWidth, kPageHeight, {}};
    // Indices 0 to 4 are the bands, 5 and 6 the two selection points. kSwatchIds, kButtonIds, the
    // constructor and OnInitDialog all rely on this order, so a change here has to be made in each
    // of them.
    const char* labels[7] = {"Band 1", "Band 2", "Band 3", "Band 4", "Band 5", "Selected :", "Unselected :"};
    t.controls.push_back({0, ControlKind::GroupBox, "Selection Points", 130, 7, 113, 46});
    for (int i = 0; i < 7; ++i) {
        // The bands run down the left column 18 apart, so i = 4 lands at y = 84. The selection
        // points start afresh in the box on the right, 16 apart: i = 6 gives y = 36, and its
        // button ends at 49, above the box's edge at 53.
        const int x = i < 5 ? 12 : 135;
        const int y = i < 5 ? 12 + 18 * i : 20 + 16 * (i - 5);
        t.controls.push_back({0, ControlKind::Static, labels[i], x, y + 2, 45, 10});
        t.controls.push_back({kSwatchIds[i], ControlKind::Custom, "", x + 47, y, 36, 12});
        t.controls.push_back({kButtonIds[i], ControlKind::PushButton, "...", x + 86, y - 1, 16, 14});
    }
    return t;
}

// Binds the seven colours and keeps the fields as well, because OnInitDialog reads their counts
// later; the CrossoverPage therefore has to outlive the page.
cPRPPropPageCrossover::cPRPPropPageCrossover(CrossoverPage& fields) : ControlPropertyPage(Layout()), fields_(fields)
{
    for (int i = 0; i < 5; ++i)
        BindColour(kSwatchIds[i], kButtonIds[i], fields.bands[static_cast<std::size_t>(i)]);
    // The last two ids belong to the selection points, which are fields of their own and not part
    // of the bands array.
    BindColour(kSwatchIds[5], kButtonIds[5], fields.selected);
    BindColour(kSwatchIds[6], kButtonIds[6], fields.unselected);
}

bool cPRPPropPageCrossover::OnInitDialog()
{
    ControlPropertyPage::OnInitDialog();
    // A crossover loads the colours of the bands it has: the others have nothing to edit.
    const PageField<std::uint32_t>* all[7] = {&fields_.bands[0],  &fields_.bands[1], &fields_.bands[2],
                                              &fields_.bands[3],  &fields_.bands[4], &fields_.selected,
                                              &fields_.unselected};
    // Only the button is switched off; the row's label and swatch stay in place. If bands 4 and 5
    // loaded no colour, their counts are 0 and the buttons at indices 3 and 4 are disabled. The
    // table must follow the order of kButtonIds, or the wrong button would be disabled.
    for (int i = 0; i < 7; ++i)
        EnableItem(kButtonIds[i], all[i]->count > 0);
    return true;
}

}  // namespace korvalin::mapwin
