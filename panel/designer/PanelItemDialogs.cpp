/*
 * Implements the small modal dialogs through which a key's target, preset, text, password, action
 * and list place and the page's bitmap are chosen. A caller fills the public fields, runs DoModal,
 * and reads the fields back when it returns OK. OnInitDialog or the data exchange carries the
 * fields into the controls; handlers then copy choices back at once or leave that to OnOK. Fields
 * can therefore have changed in a cancelled dialog, so a caller must look at the result before
 * using them.
 */
#include "panel/designer/PanelItemDialogs.h"

#include "platform/UiServices.h"
#include "uikit/DataExchange.h"
#include "uikit/Window.h"

#include <algorithm>
#include <cctype>

namespace korvalin {

using namespace uikit;

namespace {

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return prefix.size() <= text.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values other than EOF, which a signed char can
               // hold, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

/// The framework's string selection: the first entry that begins with `text`, case ignored.
int FindEntry(const std::vector<std::string>& entries, const std::string& text)
{
    // An empty text matches the first entry, because it is a prefix of whatever stands there; with
    // no match the result is -1.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (StartsWithIgnoringCase(entries[i], text))
            return static_cast<int>(i);
    return -1;
}

std::string WithoutTrailingBlanks(std::string text)
{
    // For a text of blanks alone, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

/// Shows a picture scaled into the control's rectangle.
class PictureWindow : public Window {
public:
    explicit PictureWindow(const gfx::Bitmap& image) : image_(image) {}
    void OnPaint(gfx::DeviceContext& dc) override
    {
        // There is nothing to draw without a picture, and the rectangle is known just while a
        // control hosts the window.
        if (image_.IsNull() || !Host())
            return;
        dc.DrawBitmap(image_, Host()->ClientRect(), image_.Bounds());
    }

private:
    const gfx::Bitmap& image_;
};

}  // namespace

// --- target ---------------------------------------------------------------------------------

DialogTemplate CPanelTargetDialog::Layout()
{
    return {kTemplateId,
            "Page Properties",
            186,
            70,
            {{kPrompt, ControlKind::Static, "Page to change to :", 7, 7, 172, 9},
             {kCombo, ControlKind::ComboDropList, "", 7, 19, 172, 80},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 48, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 48, 50, 14}}};
}

bool CPanelTargetDialog::OnInitDialog()
{
    ResetContent(kCombo);
    for (const std::string& entry : Entries)
        AddString(kCombo, entry);
    // The first entry is the fallback when SelectedText is not among the entries.
    SetCurSel(kCombo, 0);
    if (const int found = FindEntry(Entries, SelectedText); found >= 0)
        SetCurSel(kCombo, found);
    // The fields are taken back from the combo, so that OK without a further choice returns an
    // index and a text that belong together. With no entries the index is 0 and the text stays as
    // it was.
    SelectedIndex = std::max(0, CurSel(kCombo));
    if (SelectedIndex < static_cast<int>(Entries.size()))
        SelectedText = Entries[static_cast<std::size_t>(SelectedIndex)];
    SetCaption(CaptionText);
    SetItemText(kPrompt, PromptText);
    return true;
}

void CPanelTargetDialog::OnControlChanged(int id)
{
    if (id != kCombo)
        return;
    const int index = CurSel(kCombo);
    if (index < 0 || index >= static_cast<int>(Entries.size()))
        return;
    SelectedIndex = index;
    SelectedText = Entries[static_cast<std::size_t>(index)];
}

// --- preset ---------------------------------------------------------------------------------

CPanelPresetDialog::CPanelPresetDialog() : CPanelTargetDialog(Layout())
{
    // The base class gets this class's layout, which repeats the ids kPrompt and kCombo; that lets
    // the inherited handlers serve both dialogs.
    OnCommand(kSingleRadio, [this] { ChooseSingle(true); });
    OnCommand(kListRadio, [this] { ChooseSingle(false); });
}

DialogTemplate CPanelPresetDialog::Layout()
{
    return {kTemplateId,
            "Preset Properties",
            186,
            100,
            {{kSingleRadio, ControlKind::RadioButton, "Put a single preset on this button", 7, 7, 172, 10, kStyleGroup},
             {kListRadio, ControlKind::RadioButton, "Put a list of presets on this button", 7, 20, 172, 10},
             {kPrompt, ControlKind::Static, "Preset :", 7, 38, 172, 9, kStyleGroup},
             {kCombo, ControlKind::ComboDropList, "", 7, 50, 172, 80},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 78, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 78, 50, 14}}};
}

bool CPanelPresetDialog::OnInitDialog()
{
    CPanelTargetDialog::OnInitDialog();
    SetCheck(kSingleRadio, Single ? 1 : 0);
    SetCheck(kListRadio, Single ? 0 : 1);
    // A list uses the whole store, so there is no single entry to choose in that mode.
    EnableItem(kCombo, Single);
    return true;
}

void CPanelPresetDialog::ChooseSingle(bool single)
{
    Single = single;
    EnableItem(kCombo, single);
}

// --- text -----------------------------------------------------------------------------------

DialogTemplate CPanelTextDialog::Layout()
{
    return {kTemplateId,
            "Text Properties",
            186,
            92,
            {{-1, ControlKind::Static, "Displayed text :", 7, 7, 172, 9},
             {kEdit, ControlKind::Edit, "", 7, 19, 172, 42, kStyleMultiline},
             {kIdOk, ControlKind::DefPushButton, "OK", 38, 70, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 98, 70, 50, 14}}};
}

bool CPanelTextDialog::OnInitDialog()
{
    if (LengthLimit > 0)
        LimitText(kEdit, LengthLimit);
    return Dialog::OnInitDialog();
}

void CPanelTextDialog::DoDataExchange(DataExchange& dx)
{
    // One exchange serves both ways: it shows Text at the start and stores the edited text at the
    // end.
    dx.Text(kEdit, Text);
}

// --- password -------------------------------------------------------------------------------

DialogTemplate CPanelPasswordDialog::Layout()
{
    // Both edits lie in the same place, and ShowEdits shows one of them at a time.
    return {kTemplateId,
            "Password",
            160,
            84,
            {{-1, ControlKind::Static, "Style :", 7, 7, 60, 9},
             {kStyleCombo, ControlKind::ComboDropList, "", 7, 18, 146, 60},
             {-1, ControlKind::Static, "Password :", 7, 36, 60, 9},
             {kLetterEdit, ControlKind::Edit, "", 7, 47, 146, 14},
             {kDigitEdit, ControlKind::Edit, "", 7, 47, 146, 14},
             {kIdOk, ControlKind::DefPushButton, "OK", 25, 66, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 85, 66, 50, 14}}};
}

bool CPanelPasswordDialog::OnInitDialog()
{
    ResetContent(kStyleCombo);
    // The order matters, because the combo index is used directly as the password style.
    for (const char* style : {"None", "Numeric", "Alphabet"})
        AddString(kStyleCombo, style);
    // A style outside the list is pulled to the nearest entry: 5 selects index 2, "Alphabet".
    SetCurSel(kStyleCombo, std::clamp(PasswordStyle, 0, 2));
    LimitText(kDigitEdit, NumericLength);
    LimitText(kLetterEdit, TextLength);
    // This must follow the selection, as ShowEdits reads the style from the combo.
    ShowEdits();
    return true;
}

void CPanelPasswordDialog::ShowEdits()
{
    const int style = CurSel(kStyleCombo);
    EnableItem(kDigitEdit, style != kNone);
    EnableItem(kLetterEdit, style != kNone);
    ShowItem(kDigitEdit, style != kLetters);
    ShowItem(kLetterEdit, style == kLetters);
    // The edit is filled from Password, which this dialog changes just on OK, so switching the
    // style discards what was typed. Blanks at the end are left out for letters, since OnOK adds
    // them as padding.
    if (style == kNumeric)
        SetItemText(kDigitEdit, Password.substr(0, static_cast<std::size_t>(NumericLength)));
    else if (style == kLetters)
        SetItemText(kLetterEdit, WithoutTrailingBlanks(Password).substr(0, static_cast<std::size_t>(TextLength)));
}

void CPanelPasswordDialog::OnControlChanged(int id)
{
    if (id == kStyleCombo) {
        ShowEdits();
        return;
    }
    // The panel's password pages know only digits, and only capitals and blanks.
    const std::string typed = ItemText(id);
    // Typing "ab1 c" into the letter edit gives "AB C": letters become capitals, the blank stays
    // and the digit is dropped.
    std::string kept;
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (id == kDigitEdit && std::isdigit(u))
            kept += c;
        else if (id == kLetterEdit && (std::isalpha(u) || c == ' '))
            kept += static_cast<char>(std::toupper(u));
    }
    // Text is written back just when it differs. Filtered text passes the filter unchanged, so a
    // change notice caused by this call would end here.
    if (kept != typed)
        SetItemText(id, kept);
}

void CPanelPasswordDialog::OnOK()
{
    const int style = std::max(0, CurSel(kStyleCombo));
    if (style == kNumeric) {
        const std::string digits = ItemText(kDigitEdit);
        // The length has to match exactly; otherwise the dialog stays open with Password and
        // PasswordStyle as they were.
        if (static_cast<int>(digits.size()) != NumericLength) {
            platform::Ui().MessageBox("Numeric passwords must be " + std::to_string(NumericLength) + " long.");
            GotoControl(kDigitEdit);
            return;
        }
        Password = digits;
    } else if (style == kLetters) {
        Password = ItemText(kLetterEdit);
        // Short text is padded and long text is not cut: "MAIN" with a TextLength of 8 gets four
        // blanks, and an empty entry becomes eight.
        Password.resize(std::max(Password.size(), static_cast<std::size_t>(TextLength)), ' ');
    }
    // For the style without a password, Password itself is left as it was.
    PasswordStyle = style;
    EndDialog(kIdOk);
}

// --- action ---------------------------------------------------------------------------------

CPanelActionDialog::CPanelActionDialog() : Dialog(Layout())
{
    OnCommand(kDirectRadio, [this] {
        Direct = 1;
        EnableForAction();
    });
    OnCommand(kToggleRadio, [this] {
        Direct = 0;
        EnableForAction();
    });
    OnCommand(kInvertedCheck, [this] { Inverted = Check(kInvertedCheck) ? 1 : 0; });
}

DialogTemplate CPanelActionDialog::Layout()
{
    return {kTemplateId,
            "Action Properties",
            200,
            112,
            {{-1, ControlKind::GroupBox, "Action", 7, 4, 88, 42},
             {kDirectRadio, ControlKind::RadioButton, "Direct action", 14, 16, 76, 10, kStyleGroup},
             {kToggleRadio, ControlKind::RadioButton, "Toggle action", 14, 30, 76, 10},
             {-1, ControlKind::GroupBox, "Toggle", 104, 4, 88, 64, kStyleGroup},
             {-1, ControlKind::Static, "On :", 111, 18, 24, 9},
             {kOnCombo, ControlKind::ComboDropList, "", 138, 16, 46, 120},
             {-1, ControlKind::Static, "Off :", 111, 42, 24, 9},
             {kOffCombo, ControlKind::ComboDropList, "", 138, 40, 46, 120},
             {-1, ControlKind::GroupBox, "Direct", 7, 50, 88, 22},
             {kInvertedCheck, ControlKind::CheckBox, "Inverted", 14, 58, 76, 10},
             {kIdOk, ControlKind::DefPushButton, "OK", 45, 90, 50, 14},
             {kIdCancel, ControlKind::PushButton, "Cancel", 105, 90, 50, 14}}};
}

bool CPanelActionDialog::OnInitDialog()
{
    for (int combo : {kOnCombo, kOffCombo}) {
        ResetContent(combo);
        // Entries are consecutive character codes, so index and glyph differ by kFirstGlyph here,
        // in the selection below and in OnOK.
        for (int i = 0; i < kGlyphCount; ++i)
            AddString(combo, std::string(1, static_cast<char>(kFirstGlyph + i)));
    }
    SetCurSel(kOnCombo, OnGlyph - kFirstGlyph);
    SetCurSel(kOffCombo, OffGlyph - kFirstGlyph);
    SetCheck(kInvertedCheck, Inverted ? 1 : 0);
    SetCheck(kDirectRadio, Direct ? 1 : 0);
    SetCheck(kToggleRadio, Direct ? 0 : 1);
    EnableForAction();
    return true;
}

void CPanelActionDialog::EnableForAction()
{
    // Glyphs count for a toggle action and inversion for a direct one. Disabling a control does
    // not touch its field, so switching back and forth loses nothing.
    EnableItem(kOnCombo, Direct == 0);
    EnableItem(kOffCombo, Direct == 0);
    EnableItem(kInvertedCheck, Direct != 0);
}

void CPanelActionDialog::OnOK()
{
    // A glyph outside the offered ones stays as it was.
    if (const int on = CurSel(kOnCombo); on >= 0)
        OnGlyph = static_cast<std::uint8_t>(on + kFirstGlyph);
    if (const int off = CurSel(kOffCombo); off >= 0)
        OffGlyph = static_cast<std::uint8_t>(off + kFirstGlyph);
    EndDialog(kIdOk);
}

// --- list -----------------------------------------------------------------------------------

DialogTemplate CPanelListDialog::Layout()
{
    return {kTemplateId,
            "Action Properties",
            140,
            70,
            {{-1, ControlKind::GroupBox, "Action", 7, 4, 126, 42},
             {kButtonRadio, ControlKind::RadioButton, "List on button", 14, 16, 110, 10, kStyleGroup},
             {kEncoderRadio, ControlKind::RadioButton, "List on encoder", 14, 30, 110, 10},
             {kIdOk, ControlKind::DefPushButton, "OK", 15, 52, 50, 14, kStyleGroup},
             {kIdCancel, ControlKind::PushButton, "Cancel", 75, 52, 50, 14}}};
}

void CPanelListDialog::DoDataExchange(DataExchange& dx)
{
    // Radio works with the position in the group, where kButtonRadio is 0 and kEncoderRadio is 1;
    // the last line turns it back into the flag.
    int index = OnEncoder ? 1 : 0;
    dx.Radio(kButtonRadio, index);
    OnEncoder = index == 1 ? 1 : 0;
}

// --- bitmap ---------------------------------------------------------------------------------

CPanelBitmapDialog::CPanelBitmapDialog() : Dialog(Layout())
{
    // The button's id becomes the dialog's result, by which the caller knows to remove the
    // background.
    OnCommand(kClear, [this] { EndDialog(kClear); });
}

CPanelBitmapDialog::~CPanelBitmapDialog() = default;

DialogTemplate CPanelBitmapDialog::Layout()
{
    return {kTemplateId,
            "Bitmap Selection",
            200,
            120,
            {{kPicture, ControlKind::Custom, "", 36, 7, 128, 64},
             {kSelectNew, ControlKind::PushButton, "Select New Bitmap", 7, 98, 70, 14},
             {kClose, ControlKind::DefPushButton, "OK", 83, 98, 50, 14},
             {kClear, ControlKind::PushButton, "Clear Bitmap", 139, 98, 54, 14}}};
}

Window* CPanelBitmapDialog::CustomControl(int id)
{
    if (id != kPicture)
        return nullptr;
    // The window is created on the first request and owned by the dialog. It refers to Image
    // without copying it, so Image has to stay alive while the window can paint.
    if (!picture_)
        picture_ = std::make_unique<PictureWindow>(Image);
    return picture_.get();
}

}  // namespace korvalin
