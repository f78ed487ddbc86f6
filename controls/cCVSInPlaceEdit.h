#pragma once

#include "mapwin/cCVSTextAttributes.h"
#include "uikit/MenuTable.h"

#include <functional>
#include <optional>
#include <string>

namespace korvalin::uikit {
class ScrollView;
}

namespace korvalin::controls {

// Window styles of the in-place edit box (the edit window style bits).
inline constexpr unsigned kEditStyleChild = 0x40000000;
inline constexpr unsigned kEditStyleVisible = 0x10000000;
inline constexpr unsigned kEditStyleMultiline = 0x0004;
inline constexpr unsigned kEditStyleAutoVScroll = 0x0040;
inline constexpr unsigned kEditStyleAutoHScroll = 0x0080;
inline constexpr unsigned kEditStyleWantReturn = 0x1000;
/// One line: Enter ends the edit.
inline constexpr unsigned kEditStyleSingleLine = kEditStyleChild | kEditStyleVisible | kEditStyleAutoHScroll;
/// Several lines: Enter starts a new line; leaving the box ends the edit.
inline constexpr unsigned kEditStyleLines =
    kEditStyleChild | kEditStyleVisible | kEditStyleMultiline | kEditStyleAutoVScroll | kEditStyleWantReturn;

// The in-place edit's context menu and its commands.
inline constexpr int kMenuInPlaceEdit = 175;
inline constexpr int kCmdEditCopy = 57634;
inline constexpr int kCmdEditCut = 57635;
inline constexpr int kCmdEditPaste = 57637;

/// @brief The edit box a control opens over itself for the user to type its text: how the
/// box ends. Every way out (Enter in a one-line box, the focus moving away, a press outside
/// the box) hands the text to the owner once; there is no cancel. The window that shows the
/// box derives from it and reports its events here.
class cCVSInPlaceEdit : public mapwin::InPlaceEditBox {
public:
    using Owner = std::function<void(const std::string& text)>;

    explicit cCVSInPlaceEdit(unsigned style) : style_(style) {}

    /// Who receives the text when the edit ends; it usually destroys the box.
    void SetOwner(Owner owner) { owner_ = std::move(owner); }
    void SetTextColour(gfx::Colour c)
    {
        textColour_ = c;
        TextColourChanged();
    }
    gfx::Colour TextColour() const { return textColour_; }
    unsigned Style() const { return style_; }
    bool WantsReturn() const { return (style_ & kEditStyleWantReturn) != 0; }

    /// The text in the box now.
    virtual std::string Text() const = 0;

    // The box's events. Each may end the edit, and with it delete the box: the caller returns
    // at once afterwards.
    void OnFocusLost();
    /// Enter: true when it ended the edit; a box that wants returns keeps it as a new line.
    bool OnEnter();
    /// A press outside the box while it holds the mouse.
    void OnPressOutside();

    /// The box's context menu (menu 175): Cut, Copy and Paste of its text.
    static uikit::MenuItem ContextMenu();
    /// A command of that menu, on the box; false for any other command.
    bool OnContextCommand(int command);

    /// The background behind text of colour `text`: grey behind white text, which the white
    /// box would hide; none otherwise.
    static std::optional<gfx::Colour> TextBackground(gfx::Colour text);

    /// 1: the edit ends when the box loses the focus, on Enter and on a press outside.
    std::int32_t endOnFocusLoss = 1;

protected:
    virtual void TextColourChanged() {}
    /// The clipboard commands on the box's selected text.
    virtual void CutSelection() {}
    virtual void CopySelection() {}
    virtual void PasteClipboard() {}

private:
    void End();

    unsigned style_;
    gfx::Colour textColour_ = 0;
    Owner owner_;
};

/// Finds the window a view's in-place edits open in; null when the view has none.
using InPlaceEditParentFinder = std::function<mapwin::InPlaceEditParent*(uikit::ScrollView& view)>;
/// Installs the finder (the Qt hosts, or a test's); an empty one removes it.
void SetInPlaceEditParentFinder(InPlaceEditParentFinder finder);

/// Opens the in-place edit of `text` over `r` (view coordinates) in the view's window, with
/// the owner receiving the text at the end. False (nothing opened) without a window for it.
bool OpenInPlaceEdit(mapwin::cCVSTextAttributes& attributes, uikit::ScrollView* view, const std::string& text,
                     const gfx::Rect& r, unsigned style, gfx::Colour textColour, cCVSInPlaceEdit::Owner owner);

}  // namespace korvalin::controls
