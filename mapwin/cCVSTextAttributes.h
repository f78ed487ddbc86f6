#pragma once

#include "mapwin/cCVSBorderAttributes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvalin::mapwin {

/// The pixels per inch of the screen the stored fonts are measured on.
inline constexpr int kScreenPixelsPerInch = 96;

/// The font the screen gives for `tenths` tenths of a point of `face`: only the height (in
/// pixels, negative), the default character set and the face; every other field 0.
gfx::LogFont PointFont(const std::string& face, int tenths, int pixelsPerInch = kScreenPixelsPerInch);
/// The point size a font's height shows (the height rounded half away from zero).
int PointSizeOfFont(const gfx::LogFont& font, int pixelsPerInch = kScreenPixelsPerInch);

void CopyLogFont(gfx::LogFont& destination, const gfx::LogFont& source);

/// Horizontal and vertical justification (the Text page's lists by index).
enum TextAlignment : std::int32_t { kAlignNear = 0, kAlignCentre = 1, kAlignFar = 2 };

/// @brief The edit box over a control in which the user types its text in the control's own
/// font. A control's window makes it; the text set places and fills it.
class InPlaceEditBox {
public:
    virtual ~InPlaceEditBox() = default;
    /// The rectangle the text is formatted in.
    virtual void SetFormatRect(const gfx::Rect& r) = 0;
    virtual void SetFont(const gfx::LogFont& font) = 0;
    virtual void SetText(const std::string& text) = 0;
    /// Selects the whole text, scrolls the caret into view and takes the focus.
    virtual void SelectAllAndFocus() = 0;
};

/// @brief The window an in-place edit opens over: it makes the edit box as its child.
class InPlaceEditParent {
public:
    virtual ~InPlaceEditParent() = default;
    virtual std::unique_ptr<InPlaceEditBox> CreateEditBox(const gfx::Rect& r, unsigned style) = 0;
};

/// @brief The font, text colour and justification of every map control that shows text (and
/// of the layout's text elements): it draws a text into a rectangle and opens the in-place
/// edit of a control's text.
class cCVSTextAttributes : public virtual cCVSAttributeBase {
public:
    /// 10-point Arial, black, left and top.
    cCVSTextAttributes();
    /// Copies the font, the justification and the colour; the copy has no edit box.
    cCVSTextAttributes(const cCVSTextAttributes& other);
    cCVSTextAttributes& operator=(const cCVSTextAttributes& other);
    ~cCVSTextAttributes() override;

    /// Ends the in-place edit's font (the owning control calls it when the edit ends).
    virtual void DeleteFont();
    virtual void ApplyDescriptor(const DialogBoxElement& element);
    virtual DialogBoxElement& FillDescriptor(DialogBoxElement& element) const;
    virtual void StoreFromPage(const ControlPages& pages);
    virtual void LoadIntoPage(ControlPages& pages) const;
    /// int32 colour, horizontal and vertical alignment, then the 60-byte font record. A record
    /// that cannot be a font is refused and the set keeps what it had.
    virtual void Serialize(platform::Archive& ar);

    /// Draws `text` in the font, placed in `r` by the justification; nothing for no text.
    void DrawText(gfx::DeviceContext& dc, std::optional<std::string_view> text, const gfx::Rect& r) const;
    /// Opens the edit box over `r` as a child of `parent`, holding `text` all selected.
    void BeginInPlaceEdit(const std::string& text, const gfx::Rect& r, InPlaceEditParent& parent, unsigned style);
    /// The open edit box, or null; the owning control ends it with EndInPlaceEdit.
    InPlaceEditBox* EditBox() const { return editBox_.get(); }
    void EndInPlaceEdit() { editBox_.reset(); }
    /// The font of the open in-place edit, if any.
    const std::optional<gfx::LogFont>& EditFont() const { return editFont_; }

    gfx::LogFont font;
    std::int32_t horizontalAlignment = kAlignNear;
    std::int32_t verticalAlignment = kAlignNear;
    gfx::Colour textColour = 0;

private:
    std::optional<gfx::LogFont> editFont_;
    std::unique_ptr<InPlaceEditBox> editBox_;
};

}  // namespace korvalin::mapwin
