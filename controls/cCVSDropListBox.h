#pragma once

#include "gfx/GfxTypes.h"
#include "uikit/Window.h"

#include <string>
#include <vector>

namespace korvalin::platform {
class Archive;
}
namespace korvalin::mapwin {
class cCVSControl;
class cCVSTextAttributes;
}  // namespace korvalin::mapwin

namespace korvalin::controls {

/// @brief The list that a combo box or a drop-down list pops up under itself in Operate mode.
/// It holds the mouse while open: a press on another entry picks it, a press on the entry
/// already chosen closes the list on the release, and a press outside (or the mouse taken
/// away) hands the owner the chosen entry as it stands. Either way the owner hears
/// `OnDropListDone` and reads `Selected()`, and the list closes.
///
/// One list serves the program: only one can hold the mouse at a time.
class cCVSDropListBox : public uikit::Window {
public:
    /// What the list shows and where.
    struct Contents {
        std::vector<std::string> entries;
        /// The entry chosen when the list opens, -1 for none.
        int selected = -1;
        gfx::LogFont font;
        gfx::Colour textColour = 0;
        int itemHeight = 16;
    };

    /// Opens the list for `owner` as a pop-up of `over` (the host of the owner's view) at
    /// `screen`; a list open for another control closes first, without picking. The owner
    /// closes it before it leaves its view.
    void Open(mapwin::cCVSControl& owner, uikit::WindowHost& over, const gfx::Rect& screen, Contents contents);
    /// Closes the list without telling the owner.
    void Close();
    bool IsOpen() const { return owner_ != nullptr; }
    /// Whether the owner was last handed an entry picked in the list, rather than the one
    /// chosen as it stood (a press outside, the mouse taken away).
    bool Picked() const { return picked_; }
    bool IsOpenFor(const mapwin::cCVSControl& control) const { return owner_ == &control; }
    int Selected() const { return contents_.selected; }
    const std::vector<std::string>& Entries() const { return contents_.entries; }
    /// The entry at a client point, -1 for none.
    int EntryAt(gfx::Point p) const;

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    void OnCaptureChanged() override;

private:
    /// The list closes, then the owner reads the chosen entry.
    void Pick(bool picked);
    bool Inside(gfx::Point p) const;

    mapwin::cCVSControl* owner_ = nullptr;
    gfx::Size size_;
    Contents contents_;
    bool pressedInside_ = false;
    bool picked_ = false;
};

/// The program's drop list.
cCVSDropListBox& DropList();
/// Closes the list when it is open for `control` (which leaves its view or goes).
void CloseDropListOf(const mapwin::cCVSControl& control);

/// The face that combo boxes and drop-down lists share: background and edge, the scroll-down
/// button at the right of a control wider than 20 pixels, and `text` (none: nothing) 3 pixels
/// inside what is left.
void DrawDropFace(mapwin::cCVSControl& control, const mapwin::cCVSTextAttributes& text, gfx::DeviceContext& dc,
                  const std::string* shown);
/// Opens the program's list under `owner` with `entries` in the text set's font and colour,
/// `selected` (-1: none) chosen; nothing while a list is open or without a view.
void OpenDropList(mapwin::cCVSControl& owner, const mapwin::cCVSTextAttributes& text, std::vector<std::string> entries,
                  int selected);
/// Where a control's list opens on the screen: under the control (less its button), as high
/// as `entries` + 1 items, moved up to end at the bottom of the view's client area when it
/// would pass it. Empty without a view.
gfx::Rect DropListRect(mapwin::cCVSControl& control, int entries, int itemHeight);
/// The item height of a list in `font`, measured by the control's view (16 without one).
int DropListItemHeight(const mapwin::cCVSControl& control, const gfx::LogFont& font);

/// A list of texts in the design file's string-list form.
void SerializeTexts(std::vector<std::string>& texts, platform::Archive& ar);

}  // namespace korvalin::controls
