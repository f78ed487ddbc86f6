/*
 * Lays out the property pages of map controls and ties their boxes, lists and buttons to the
 * fields of one ControlPages object. Makers registered at the bottom build a page from its part of
 * that object; the constructor hands the Layout template to the base and makes the bindings, and
 * OnInitDialog fills in what the bindings do not cover. Pages keep references to the fields and
 * edit them in place, so the ControlPages object must outlive its pages. The combo and presets
 * pages bind nothing and move their data by hand.
 */
#include "mapwin/properties/ControlPropertyPages.h"

#include "document/KorvalinDoc.h"
#include "document/SecurityDialogs.h"
#include "images/ManagedImages.h"
#include "mapwin/ValueText.h"
#include "mapwin/properties/AppearancePages.h"
#include "mapwin/properties/PageSet.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <limits>

namespace korvalin::mapwin {

using uikit::ControlKind;
using uikit::DialogTemplate;

namespace {

// The largest 16-bit value, 32767, held as an int; -kShort - 1 then gives -32768 without overflow,
// so the two bound a whole int16 field.
constexpr int kShort = std::numeric_limits<std::int16_t>::max();

// The static inside the function is made on the first call, so SetImagePicker can run before
// anything else here. It starts as an empty function, which PickImage tests for.
ImagePicker& Picker()
{
    static ImagePicker picker;
    return picker;
}

}  // namespace

// Replaces the picker for the whole program, not for one page; setting an empty function brings
// the Gallery back.
void SetImagePicker(ImagePicker picker)
{
    Picker() = std::move(picker);
}

std::optional<std::string> PickImage()
{
    // An installed picker has the last word: if it returns no name, that counts as a cancel and
    // the Gallery is not tried.
    if (Picker())
        return Picker()();
    const std::optional<CCOMManagedResource*> chosen = ChooseSharedImage(nullptr);
    // There are two ways to have no image, no result at all and a result holding a null pointer,
    // and both must be caught before the name is read.
    if (!chosen || *chosen == nullptr)
        return std::nullopt;
    return (*chosen)->GetName();
}

// ------------------------------------------------------------------------------- General

DialogTemplate cPRPPropPageGeneral::Layout()
{
    // Labels and group boxes share id 0, as no binding refers to them. The named ids must be the
    // ones the constructor binds. They are unique within a page only: 207 and 208 are Left and
    // Right here, but two of the "..." buttons on the Bistate page.
    return {179,
            "General",
            220,
            110,
            {{0, ControlKind::Static, "Edge Style :", 7, 9, 45, 8},
             {kEdgeStyleId, ControlKind::ComboDropList, "", 55, 7, 75, 70},
             {0, ControlKind::GroupBox, "Apply Style To :", 7, 26, 123, 44},
             {kTopId, ControlKind::CheckBox, "Top", 15, 38, 50, 10},
             {kBottomId, ControlKind::CheckBox, "Bottom", 15, 53, 50, 10},
             {kLeftId, ControlKind::CheckBox, "Left", 72, 38, 50, 10},
             {kRightId, ControlKind::CheckBox, "Right", 72, 53, 50, 10},
             {kTransparentId, ControlKind::CheckBox, "Make Object BackgroundTransparent", 7, 80, 160, 10},
             {0, ControlKind::GroupBox, "Colour", 140, 26, 70, 44},
             {kSwatchId, ControlKind::Custom, "", 148, 40, 28, 20},
             {kColourButtonId, ControlKind::PushButton, "...", 182, 43, 20, 14}}};
}

cPRPPropPageGeneral::cPRPPropPageGeneral(GeneralPage& f) : ControlPropertyPage(Layout(), "General")
{
    BindList(kEdgeStyleId, f.edgeStyle, {"None", "Bump", "Etched", "Raised", "Sunken"});
    BindCheck(kTopId, f.top);
    BindCheck(kBottomId, f.bottom);
    BindCheck(kLeftId, f.left);
    BindCheck(kRightId, f.right);
    BindCheck(kTransparentId, f.transparent);
    // One colour field takes two controls: the swatch that displays it and the button that changes
    // it.
    BindColour(kSwatchId, kColourButtonId, f.colour);
}

// -------------------------------------------------------------------------- Local Preset

DialogTemplate cPRPPropPageLPreset::Layout()
{
    return {268, "Local Preset", 150, 40, {{kSecureId, ControlKind::CheckBox, "Secure", 7, 10, 80, 10}}};
}

cPRPPropPageLPreset::cPRPPropPageLPreset(LocalPresetPage& f) : ControlPropertyPage(Layout(), "Local Preset")
{
    BindCheck(kSecureId, f.secure);
}

// ---------------------------------------------------------------------------- Continuous

DialogTemplate cPRPPropPageContinuous::Layout()
{
    return {180,
            "Operation",
            200,
            110,
            {{0, ControlKind::Static, "Number Of Marks :", 7, 9, 75, 8},
             {kMarksId, ControlKind::Edit, "", 90, 7, 50, 12},
             {0, ControlKind::Static, "First Major :", 7, 25, 75, 8},
             {kFirstMajorId, ControlKind::Edit, "", 90, 23, 50, 12},
             {0, ControlKind::Static, "Minors Per Major :", 7, 41, 75, 8},
             {kMinorsId, ControlKind::Edit, "", 90, 39, 50, 12},
             {0, ControlKind::Static, "Max :", 7, 57, 75, 8},
             {kMaxId, ControlKind::Edit, "", 90, 55, 80, 12},
             {0, ControlKind::Static, "Min :", 7, 73, 75, 8},
             {kMinId, ControlKind::Edit, "", 90, 71, 80, 12},
             {0, ControlKind::Static, "Current :", 7, 89, 75, 8},
             {kCurrentId, ControlKind::Edit, "", 90, 87, 50, 12}}};
}

// The page keeps the whole field set as well as the bindings, because the present value and the
// count of marks are handled by the overrides below.
cPRPPropPageContinuous::cPRPPropPageContinuous(ContinuousOperationPage& f)
    : ControlPropertyPage(Layout(), "Operation"), fields_(f)
{
    BindInt(kMarksId, f.marks, kFewestMarks, kMostMarks);
    BindInt(kFirstMajorId, f.firstMajor, -kShort - 1, kShort);
    BindInt(kMinorsId, f.minorsPerMajor, -kShort - 1, kShort);
    // Both limits are bound with the same value form that OnInitDialog uses to write the present
    // value.
    BindReal(kMaxId, f.upperLimit, &f.valueForm);
    BindReal(kMinId, f.lowerLimit, &f.valueForm);
    MarkNumberBox(kCurrentId);  // only shown, yet a number like the others
}

// The base goes first, so that the text and the disabled state set here for the present value are
// the final ones.
bool cPRPPropPageContinuous::OnInitDialog()
{
    ControlPropertyPage::OnInitDialog();
    // The present value is only shown: it belongs to the value, which the controls move.
    const bool agreed = fields_.current.count == 1 && fields_.valueForm.count == 1;
    // A count of 1 means there is a single value to show. If either the value or its form has
    // another count, the box stays blank, since no one text would be right for all the objects.
    SetItemText(kCurrentId, agreed ? FormatValueInForm(fields_.current.value, fields_.valueForm.value) : std::string());
    EnableItem(kCurrentId, false);
    return true;
}

// Takes the number of marks away from the base, so its limits act on every change of the box;
// other ids keep the base's handling.
void cPRPPropPageContinuous::OnControlChanged(int id)
{
    if (id != kMarksId) {
        ControlPropertyPage::OnControlChanged(id);
        return;
    }
    // The number of marks is held to 2..2000 as it is typed; empty or non-numeric text is 2.
    const std::int32_t typed = NumericEditIntOfText(ItemText(id));
    // For example, 5000 becomes 2000 and 1 becomes 2, while 150 passes unchanged.
    const std::int32_t accepted = std::clamp(typed, kFewestMarks, kMostMarks);
    // The box is rewritten only when its text does not already give the accepted number, so valid
    // typing is not disturbed.
    if (accepted != typed || ItemText(id).empty())
        SetItemText(id, NumericEditTextOfInt(accepted));
    // The cast cannot lose anything, because the clamp has already held the number to 2000 at
    // most.
    fields_.marks.Set(static_cast<std::int16_t>(accepted));
}

// ------------------------------------------------------------------------------ Discrete

DialogTemplate cPRPPropPageDiscrete::Layout()
{
    return {181,
            "Operation",
            200,
            50,
            {{0, ControlKind::Static, "Number Of Marks :", 7, 9, 75, 8},
             {kMarksId, ControlKind::Edit, "", 90, 7, 50, 12},
             {0, ControlKind::Static, "Current :", 7, 25, 75, 8},
             {kCurrentId, ControlKind::Edit, "", 90, 23, 50, 12}}};
}

cPRPPropPageDiscrete::cPRPPropPageDiscrete(DiscreteOperationPage& f) : ControlPropertyPage(Layout(), "Operation")
{
    // Unlike the continuous page, this one does not correct the number while it is typed, and the
    // bounds given are those of the 16-bit field itself.
    BindInt(kMarksId, f.marks, -kShort - 1, kShort);
    // The present value is an ordinary editable field here, whereas the continuous page only
    // displays it.
    BindInt(kCurrentId, f.current, -kShort - 1, kShort);
}

// ------------------------------------------------------------------------------- Bistate

DialogTemplate cPRPPropPageBistate::Layout()
{
    // The image name box is read-only, so a name can only come from the "..." button beside it, by
    // way of ChooseImage.
    return {182,
            "Operation",
            230,
            150,
            {{0, ControlKind::GroupBox, "Shape", 7, 5, 100, 30},
             {kShapeId, ControlKind::ComboDropList, "", 14, 16, 86, 90},
             {0, ControlKind::GroupBox, "On Colour", 115, 5, 50, 38},
             {kOnSwatchId, ControlKind::Custom, "", 121, 17, 20, 18},
             {kOnButtonId, ControlKind::PushButton, "...", 144, 19, 16, 14},
             {0, ControlKind::GroupBox, "Off Colour", 172, 5, 50, 38},
             {kOffSwatchId, ControlKind::Custom, "", 178, 17, 20, 18},
             {kOffButtonId, ControlKind::PushButton, "...", 201, 19, 16, 14},
             {kInvisibleId, ControlKind::CheckBox, "Make button invisible", 7, 50, 100, 10},
             {kMomentaryId, ControlKind::CheckBox, "Momentary Operation", 7, 64, 100, 10},
             {kInvertId, ControlKind::CheckBox, "Invert", 7, 78, 100, 10},
             {0, ControlKind::GroupBox, "Bitmap", 7, 94, 215, 48},
             {kImageNameId, ControlKind::Edit, "", 14, 106, 170, 12, uikit::kStyleReadOnly},
             {kImageButtonId, ControlKind::PushButton, "...", 190, 105, 20, 14},
             {kUseBitmapId, ControlKind::CheckBox, "Use bitmap", 14, 124, 80, 10}}};
}

// The image name has no binding: OnInitDialog shows it and ChooseImage changes it, both through
// fields_.
cPRPPropPageBistate::cPRPPropPageBistate(BistatePage& f) : ControlPropertyPage(Layout(), "Operation"), fields_(f)
{
    BindList(kShapeId, f.shape,
             {"Rectangle", "Diamond", "Circle", "Up Arrow", "Down Arrow", "Left Arrow", "Right Arrow", "Line"});
    BindColour(kOnSwatchId, kOnButtonId, f.onColour);
    BindColour(kOffSwatchId, kOffButtonId, f.offColour);
    BindCheck(kInvisibleId, f.invisible);
    BindCheck(kMomentaryId, f.momentary);
    BindCheck(kInvertId, f.invert);
    BindCheck(kUseBitmapId, f.useBitmap);
    OnCommand(kImageButtonId, [this] { ChooseImage(); });
}

// The base must run before the lines that follow, because the enabling of "Invert" set here has to
// replace the one that the base gives it.
bool cPRPPropPageBistate::OnInitDialog()
{
    ControlPropertyPage::OnInitDialog();
    SetItemText(kImageNameId, ImageNameText(fields_.imageName));
    // "Invert" only means something for a momentary button: this overrides the count rule.
    EnableItem(kInvertId, fields_.momentary.value != 0);
    return true;
}

// Keeps "Invert" in step with the momentary box after the dialog has opened. It reads the field
// and not the box, so it relies on being called once the new state has been stored.
void cPRPPropPageBistate::OnCheckRecorded(int id)
{
    if (id == kMomentaryId)
        EnableItem(kInvertId, fields_.momentary.value != 0);
}

// Picking an image changes two fields, the name and "Use bitmap". Both are left alone until a name
// has come back, so a cancelled choice alters nothing.
void cPRPPropPageBistate::ChooseImage()
{
    // Where the objects differ in their image the button does nothing, and the picker is not even
    // opened.
    if (fields_.imageName.count > 1)
        return;
    const std::optional<std::string> name = PickImage();
    if (!name)
        return;
    // "Use bitmap" is recorded as a click would record it, then set on.
    const int state = Check(kUseBitmapId);
    if (state == 2)
        fields_.useBitmap.count = 0;
    else
        fields_.useBitmap.Set(state);
    // The value is written directly, after Set has done its recording. With the box off, Set(0)
    // runs first and the value then becomes 1, matching the tick shown by the next line.
    fields_.useBitmap.value = 1;
    SetCheck(kUseBitmapId, 1);
    SetItemText(kImageNameId, *name);
    fields_.imageName.Set(*name);
}

// ----------------------------------------------------------------------------- Monostate

DialogTemplate cPRPPropPageMonostate::Layout()
{
    return {316,
            "Operation",
            200,
            50,
            {{0, ControlKind::Static, "Shape :", 7, 9, 40, 8},
             {kShapeId, ControlKind::ComboDropList, "", 50, 7, 90, 90},
             {kInvisibleId, ControlKind::CheckBox, "Invisible", 7, 28, 80, 10}}};
}

cPRPPropPageMonostate::cPRPPropPageMonostate(MonostatePage& f) : ControlPropertyPage(Layout(), "Operation")
{
    // These are the Bistate shapes in the same order without the final "Line", so positions 0 to 6
    // name the same shape on both pages. Keep the two lists in step.
    BindList(kShapeId, f.shape, {"Rectangle", "Diamond", "Circle", "Up Arrow", "Down Arrow", "Left Arrow", "Right Arrow"});
    BindCheck(kInvisibleId, f.invisible);
}

// --------------------------------------------------------------------------------- Combo

DialogTemplate CPRPPropPageCombo::Layout()
{
    // The list of states is a Custom control, so its window has to come from CustomControl.
    return {258,
            "Combo",
            180,
            130,
            {{0, ControlKind::Static, "Active states", 7, 7, 100, 8},
             {kStatesId, ControlKind::Custom, "", 7, 18, 166, 105}}};
}

CPRPPropPageCombo::CPRPPropPageCombo(ComboPage& f) : ControlPropertyPage(Layout(), "Combo"), fields_(f) {}

// Lends out the list that is a member of this page. The page remains its owner, so the pointer is
// good only as long as the page lives.
uikit::Window* CPRPPropPageCombo::CustomControl(int id)
{
    return id == kStatesId ? &list_ : ControlPropertyPage::CustomControl(id);
}

bool CPRPPropPageCombo::OnInitDialog()
{
    ControlPropertyPage::OnInitDialog();
    // The list ticks the page's copy of the flags and renames the page's copy of the texts,
    // one per flag; the control takes the renamed ones back whichever button closes the sheet.
    list_.ResetContent();
    // The list gets the address of the flags themselves, so ticks land in fields_ at once and
    // OnApply has only to judge them.
    list_.SetStates(&fields_.active.value, static_cast<int>(fields_.active.value.size()));
    list_.AllowRenaming(true);
    list_.SetTexts(&fields_.texts);
    // The texts go in twice: by address above, to receive the new names, and here as the rows to
    // display.
    for (const std::string& t : fields_.texts)
        list_.AddString(t);
    return true;
}

// Accepts the ticks or puts the earlier ones back. Flags 1, 1, 0 count as two and are accepted; 1,
// 0, 0 count as one, so the message appears and the original flags return. Only the flags are
// restored, never the renamed texts.
void CPRPPropPageCombo::OnApply()
{
    const auto active = std::count_if(fields_.active.value.begin(), fields_.active.value.end(),
                                      [](std::uint8_t f) { return f != 0; });
    if (active >= 2) {
        // The list writes the flags without going through Set, so the count has to be changed by
        // hand here.
        fields_.active.count = -1;
    } else {
        platform::Ui().MessageBox(kTooFewComboStates, platform::kMbOk);
        fields_.active.value = fields_.original;
    }
}

// ------------------------------------------------------------------------------- Numeric

DialogTemplate cPRPPropPageNumericDisplay::Layout()
{
    return {259,
            "Numeric",
            200,
            80,
            {{0, ControlKind::Static, "Domain", 7, 9, 60, 8},
             {kDomainId, ControlKind::ComboDropList, "", 80, 7, 80, 80},
             {0, ControlKind::Static, "Units", 7, 25, 60, 8},
             {kUnitsId, ControlKind::ComboDropList, "", 80, 23, 80, 90},
             {0, ControlKind::Static, "Decimal Places", 7, 41, 60, 8},
             {kDecimalPlacesId, ControlKind::ComboDropList, "", 80, 39, 80, 80},
             {0, ControlKind::Static, "Use sign where appropriate", 7, 58, 110, 8},
             {kSignId, ControlKind::CheckBox, "", 120, 57, 12, 10}}};
}

cPRPPropPageNumericDisplay::cPRPPropPageNumericDisplay(NumericPage& f) : ControlPropertyPage(Layout(), "Numeric")
{
    BindList(kDomainId, f.domain, {"Time", "Distance", "Frequency", "Gain", "Scalar", "Delay"});
    BindList(kUnitsId, f.units, {"Seconds", "Inches", "Feet", "Metres", "Hertz", "Decibels", "Scalar"});
    // Each text equals its own position, 0 to 5, so the position chosen is also the number of
    // places.
    BindList(kDecimalPlacesId, f.decimalPlaces, {"0", "1", "2", "3", "4", "5"});
    BindCheck(kSignId, f.sign);
}

// ------------------------------------------------------------- Target Window and Preset

DialogTemplate ChoicePage::Layout(int templateId, std::string caption, std::string label)
{
    return {templateId,
            std::move(caption),
            200,
            45,
            {{0, ControlKind::Static, std::move(label), 7, 7, 120, 8},
             {kListId, ControlKind::ComboDropList, "", 7, 18, 180, 90}}};
}

// The caption is used twice in one call, whose arguments may be evaluated in either order, so it
// is copied and not moved. The entries are kept by reference and must outlive the page.
ChoicePage::ChoicePage(int templateId, std::string caption, std::string label, const std::vector<std::string>& entries,
                       PageField<std::int32_t>& choice)
    : ControlPropertyPage(Layout(templateId, caption, std::move(label)), caption), entries_(entries)
{
    // The choice is bound without texts, because the entries come from the design and are added
    // when the dialog opens.
    BindList(kListId, choice);
}

// Here the base runs last: the rows have to be in the list before the bound choice can be shown as
// one of them. Clearing first keeps rows from doubling if the dialog is initialised again.
bool ChoicePage::OnInitDialog()
{
    ResetContent(kListId);
    for (const std::string& e : entries_)
        AddString(kListId, e);
    return ControlPropertyPage::OnInitDialog();
}

// Supplies only the titles to offer and the field for the answer; filling the list and choosing
// from it are left to ChoicePage.
cPRPPropPageTargetWindow::cPRPPropPageTargetWindow(TargetWindowPage& f)
    : ChoicePage(kTemplateId, "Target Window", "Target Window", f.titles, f.target)
{
}

cPRPPropPagePreset::cPRPPropPagePreset(PresetPage& f) : ChoicePage(kTemplateId, "Preset", "Preset", f.presets, f.preset)
{
}

// ------------------------------------------------------------------------------- Presets

DialogTemplate CPRPPropPagePresets::Layout()
{
    return {317,
            "Presets",
            200,
            120,
            {{kListId, ControlKind::ListBox, "", 7, 7, 120, 106},
             {kAddId, ControlKind::PushButton, "Add...", 135, 7, 55, 14},
             {kDeleteId, ControlKind::PushButton, "Delete", 135, 25, 55, 14},
             {0, ControlKind::GroupBox, "Move", 135, 46, 58, 50},
             {kUpId, ControlKind::PushButton, "Up", 140, 58, 48, 14},
             {kDownId, ControlKind::PushButton, "Down", 140, 76, 48, 14}}};
}

// The four buttons share one pattern: read the selection, change a copy of the names, store it
// with Set, then call Refresh.
CPRPPropPagePresets::CPRPPropPagePresets(PresetsPage& f) : ControlPropertyPage(Layout(), "Presets"), fields_(f)
{
    OnCommand(kAddId, [this] { Add(); });
    OnCommand(kDeleteId, [this] { Delete(); });
    OnCommand(kUpId, [this] { Move(-1); });
    OnCommand(kDownId, [this] { Move(1); });
}

// The base is not called, as this page has no bindings to show. On a new page selection_ is -1, so
// no row is selected and only "Add..." is enabled.
bool CPRPPropPagePresets::OnInitDialog()
{
    Refresh();
    return true;
}

void CPRPPropPagePresets::OnControlChanged(int id)
{
    if (id != kListId)
        return;
    selection_ = CurSel(kListId);
    UpdateButtons();
}

// Rebuilds the list from the field, which loses the list's own selection, so selection_ is applied
// again afterwards. Callers must update both the names and selection_ before calling.
void CPRPPropPagePresets::Refresh()
{
    ResetContent(kListId);
    for (const std::string& name : fields_.names.value)
        AddString(kListId, name);
    SetCurSel(kListId, selection_);
    UpdateButtons();
}

// With no names, last is -1 and nothing counts as chosen. With three names last is 2, so row 0
// allows Delete and Down but not Up, and row 2 allows Delete and Up but not Down.
void CPRPPropPagePresets::UpdateButtons()
{
    const int last = static_cast<int>(fields_.names.value.size()) - 1;
    const bool chosen = selection_ >= 0 && selection_ <= last;
    EnableItem(kAddId, true);
    EnableItem(kDeleteId, chosen);
    EnableItem(kUpId, chosen && selection_ > 0);
    EnableItem(kDownId, chosen && selection_ < last);
}

// Offers only the design presets not yet listed, so a name cannot be added twice. With design
// presets A, B, C and B already listed, the choices are A and C; picking row 1 gives B, C with C
// selected.
void CPRPPropPagePresets::Add()
{
    selection_ = CurSel(kListId);
    std::vector<std::string> missing;
    for (const std::string& p : fields_.designPresets)
        if (std::find(fields_.names.value.begin(), fields_.names.value.end(), p) == fields_.names.value.end())
            missing.push_back(p);
    PickListDialog pick("Select preset to add", missing);
    // The picked row is an index into missing, not into the design's presets. Cancelling, choosing
    // nothing or an empty list of choices all end here with the names untouched.
    if (pick.DoModal() != uikit::kIdOk || pick.Selection() < 0 || pick.Selection() >= static_cast<int>(missing.size()))
        return;
    std::vector<std::string> names = fields_.names.value;
    names.push_back(missing[static_cast<std::size_t>(pick.Selection())]);
    fields_.names.Set(std::move(names));
    selection_ = static_cast<int>(fields_.names.value.size()) - 1;
    Refresh();
}

void CPRPPropPagePresets::Delete()
{
    selection_ = CurSel(kListId);
    // Erasing at an index outside the vector would be undefined behaviour, so the selection is
    // checked against the names and not left to the disabled button.
    if (selection_ < 0 || selection_ >= static_cast<int>(fields_.names.value.size()))
        return;
    std::vector<std::string> names = fields_.names.value;
    names.erase(names.begin() + selection_);
    fields_.names.Set(std::move(names));
    // The first remaining row is selected, whichever one was deleted; -1 stands for an emptied
    // list.
    selection_ = fields_.names.value.empty() ? -1 : 0;
    Refresh();
}

// Swaps the selected name with its neighbour and lets the selection follow it. With A, B, C and
// row 1 selected, -1 gives B, A, C and selects row 0.
void CPRPPropPagePresets::Move(int by)
{
    selection_ = CurSel(kListId);
    const int other = selection_ + by;
    // The selection needs its own test: with nothing selected, -1 moved down gives 0, which would
    // pass as a valid row.
    if (selection_ < 0 || other < 0 || other >= static_cast<int>(fields_.names.value.size()))
        return;
    std::vector<std::string> names = fields_.names.value;
    std::swap(names[static_cast<std::size_t>(selection_)], names[static_cast<std::size_t>(other)]);
    fields_.names.Set(std::move(names));
    selection_ = other;
    Refresh();
}

// --------------------------------------------------------------------------- registration

void RegisterControlPropertyPages()
{
    // Wraps a maker so that its pointer to one page class is returned as a pointer to
    // PropertyPage, the one result type all the registered makers share.
    auto make = [](auto page) { return [page](ControlPages& f) -> std::unique_ptr<uikit::PropertyPage> { return page(f); }; };
    // Each maker passes on just the part of ControlPages that its page edits. The page keeps a
    // reference to that part, so nothing is copied here.
    RegisterPropertyPageMaker(kPageGeneral, make([](ControlPages& f) { return std::make_unique<cPRPPropPageGeneral>(f.general); }));
    RegisterPropertyPageMaker(kPageLocalPreset,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageLPreset>(f.localPreset); }));
    RegisterPropertyPageMaker(kPageContinuous,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageContinuous>(f.continuous); }));
    RegisterPropertyPageMaker(kPageDiscrete,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageDiscrete>(f.discrete); }));
    RegisterPropertyPageMaker(kPageBistate,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageBistate>(f.bistate); }));
    RegisterPropertyPageMaker(kPageMonostate,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageMonostate>(f.monostate); }));
    RegisterPropertyPageMaker(kPageCombo, make([](ControlPages& f) { return std::make_unique<CPRPPropPageCombo>(f.combo); }));
    RegisterPropertyPageMaker(kPageNumeric,
                              make([](ControlPages& f) { return std::make_unique<cPRPPropPageNumericDisplay>(f.numeric); }));
    RegisterPropertyPageMaker(kPageTargetWindow, make([](ControlPages& f) {
                                  return std::make_unique<cPRPPropPageTargetWindow>(f.targetWindow);
                              }));
    RegisterPropertyPageMaker(kPagePreset, make([](ControlPages& f) { return std::make_unique<cPRPPropPagePreset>(f.preset); }));
    RegisterPropertyPageMaker(kPagePresets,
                              make([](ControlPages& f) { return std::make_unique<CPRPPropPagePresets>(f.presets); }));
}

}  // namespace korvalin::mapwin
