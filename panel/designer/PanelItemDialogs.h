#pragma once

#include "gfx/Bitmap.h"
#include "uikit/Dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

/// @brief "Page Properties" (template 326): one entry of a list ("None" first) chosen in a
/// drop list under a prompt. Also the global-preset choice, under its own caption and prompt.
class CPanelTargetDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 326;
    static constexpr int kCombo = 1102;
    static constexpr int kPrompt = 1221;

    CPanelTargetDialog() : CPanelTargetDialog(Layout()) {}
    static uikit::DialogTemplate Layout();

    std::vector<std::string> Entries;
    /// On opening the entry to select; afterwards the chosen entry (index 0 = the first).
    std::string SelectedText;
    int SelectedIndex = 0;
    std::string CaptionText;
    std::string PromptText;

protected:
    explicit CPanelTargetDialog(uikit::DialogTemplate layout) : Dialog(std::move(layout)) {}
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
};

/// @brief "Preset Properties" (template 327): one preset, or a list of presets, on a key.
class CPanelPresetDialog : public CPanelTargetDialog {
public:
    static constexpr int kTemplateId = 327;
    static constexpr int kSingleRadio = 1246;
    static constexpr int kListRadio = 1214;

    CPanelPresetDialog();
    static uikit::DialogTemplate Layout();

    bool Single = false;

protected:
    bool OnInitDialog() override;

private:
    void ChooseSingle(bool single);
};

/// @brief "Text Properties" (template 328): the text a key or the title shows, in lines.
class CPanelTextDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 328;
    static constexpr int kEdit = 1011;

    CPanelTextDialog() : Dialog(Layout()) {}
    static uikit::DialogTemplate Layout();

    std::string Text;
    /// Longest text taken; -1 for none set.
    std::int32_t LengthLimit = -1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(uikit::DataExchange& dx) override;
};

/// @brief "Password" (template 329): none, six digits, or eight letters (blank-padded).
class CPanelPasswordDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 329;
    static constexpr int kStyleCombo = 208;
    static constexpr int kLetterEdit = 1220;
    static constexpr int kDigitEdit = 1221;
    enum Style : std::int32_t { kNone = 0, kNumeric = 1, kLetters = 2 };

    CPanelPasswordDialog() : Dialog(Layout()) {}
    static uikit::DialogTemplate Layout();

    std::int32_t PasswordStyle = kNone;
    std::string Password;
    int NumericLength = 1;
    int TextLength = 1;

protected:
    bool OnInitDialog() override;
    void OnControlChanged(int id) override;
    void OnOK() override;

private:
    void ShowEdits();
};

/// @brief "Action Properties" (template 330) of a two-state key: momentary (optionally sending
/// its on state on release) or toggling between two panel glyphs.
class CPanelActionDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 330;
    static constexpr int kDirectRadio = 1222;
    static constexpr int kToggleRadio = 1223;
    static constexpr int kOnCombo = 1224;
    static constexpr int kOffCombo = 1225;
    static constexpr int kInvertedCheck = 1226;
    /// The glyph lists offer the panel-font characters from this one on.
    static constexpr int kFirstGlyph = 127;
    static constexpr int kGlyphCount = 9;

    CPanelActionDialog();
    static uikit::DialogTemplate Layout();

    std::uint8_t OnGlyph = 130;
    std::uint8_t OffGlyph = 131;
    std::int32_t Direct = 0;
    std::int32_t Inverted = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void EnableForAction();
};

/// @brief "Action Properties" (template 343) of a key with a list: stepped with the key or
/// with the encoder.
class CPanelListDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 343;
    static constexpr int kButtonRadio = 1222;
    static constexpr int kEncoderRadio = 1223;

    CPanelListDialog() : Dialog(Layout()) {}
    static uikit::DialogTemplate Layout();

    std::int32_t OnEncoder = 0;

protected:
    void DoDataExchange(uikit::DataExchange& dx) override;
};

/// @brief "Bitmap Selection" (template 358): the page's background picture with Select New
/// Bitmap (ends with kSelectNew), OK (kClose) and Clear Bitmap (kClear).
class CPanelBitmapDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 358;
    static constexpr int kPicture = 1235;
    static constexpr int kSelectNew = 1;
    static constexpr int kClose = 2;
    static constexpr int kClear = 206;

    CPanelBitmapDialog();
    ~CPanelBitmapDialog() override;
    static uikit::DialogTemplate Layout();

    /// The picture shown; an empty one when the page's image cannot be found.
    gfx::Bitmap Image;

    uikit::Window* CustomControl(int id) override;

protected:
    void OnOK() override { EndDialog(kSelectNew); }
    void OnCancel() override { EndDialog(kClose); }

private:
    std::unique_ptr<uikit::Window> picture_;
};

}  // namespace korvalin
