/*
 * Implements the single pop-up list that drop-list controls share, together with their closed
 * face, the pop-up's placement and the storage of their texts. OpenDropList gathers the contents
 * and position, and Open shows the pop-up and captures the mouse, so presses elsewhere arrive here
 * too. A choice or a cancel goes through Pick, which closes the list and then calls the owner
 * back, while Close alone tells the owner nothing. A non-null owner_ is what marks the list as
 * open, so an owner must close it before it or its view goes away.
 */
#include "controls/cCVSDropListBox.h"

#include "gfx/DeviceContext.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSTextAttributes.h"
#include "model/ArchiveText.h"
#include "model/CStringList.h"
#include "uikit/ScrollView.h"

#include <algorithm>

namespace korvalin::controls {

namespace {
constexpr gfx::Colour kListBackground = 0xFFFFFF;
constexpr gfx::Colour kWhiteTextBackground = 0x808080;
constexpr gfx::Colour kChosenGround = 0x800000;  // dark blue, 0x00BBGGRR
/// Controls wider than this carry the scroll-down button, 20 pixels of their right.
constexpr int kButtonWidth = 20;
constexpr int kTextInset = 3;
constexpr int kListGap = 2;
}  // namespace

// Created on first use. Having one instance means that at most one list is open at a time.
cCVSDropListBox& DropList()
{
    static cCVSDropListBox list;
    return list;
}

void CloseDropListOf(const mapwin::cCVSControl& control)
{
    if (DropList().IsOpenFor(control))
        DropList().Close();
}

void cCVSDropListBox::Open(mapwin::cCVSControl& owner, uikit::WindowHost& over, const gfx::Rect& screen, Contents contents)
{
    // A list still open for another control is closed first, without a callback to that control.
    Close();
    owner_ = &owner;
    contents_ = std::move(contents);
    size_ = {screen.Width(), screen.Height()};
    // The press that opened the list comes up over it or elsewhere: either way not a pick.
    pressedInside_ = false;
    over.ShowPopup(*this, screen);
    SetCapture();
}

void cCVSDropListBox::Close()
{
    if (owner_ == nullptr)
        return;
    // The owner's view shows the list; a view whose window went has no host, and the list's
    // pop-up went with that window.
    uikit::WindowHost* over = owner_->view != nullptr ? owner_->view->Host() : nullptr;
    // Cleared before the capture is released: losing the capture can call OnCaptureChanged, which
    // would otherwise take this for a cancel and call the owner back.
    owner_ = nullptr;
    ReleaseCapture();
    if (over != nullptr)
        over->HidePopup(*this);
}

bool cCVSDropListBox::Inside(gfx::Point p) const
{
    // The right and bottom edges are outside: a list 100 wide takes x from 0 to 99.
    return p.x >= 0 && p.y >= 0 && p.x < size_.cx && p.y < size_.cy;
}

int cCVSDropListBox::EntryAt(gfx::Point p) const
{
    // The height test also guards the division below.
    if (!Inside(p) || contents_.itemHeight <= 0)
        return -1;
    const int entry = p.y / contents_.itemHeight;
    // With rows 16 high, y = 35 gives entry 2. The pop-up is one row taller than its entries, so a
    // point in that blank last row gives -1.
    return entry < static_cast<int>(contents_.entries.size()) ? entry : -1;
}

void cCVSDropListBox::Pick(bool picked)
{
    // Kept in a local because Close() clears owner_. The callback comes last, so the owner may run
    // a script or open a list again with the mouse already released.
    mapwin::cCVSControl* owner = owner_;
    picked_ = picked;
    Close();
    if (owner != nullptr)
        owner->OnDropListDone();
}

void cCVSDropListBox::OnLButtonDown(unsigned, gfx::Point p)
{
    if (owner_ == nullptr)
        return;
    if (!Inside(p)) {
        Pick(false);
        return;
    }
    pressedInside_ = true;
    const int entry = EntryAt(p);
    // A different entry is taken on the press itself. The current entry or the blank row does
    // nothing yet; the release closes the list.
    if (entry >= 0 && entry != contents_.selected) {
        // Stored before Pick(), which calls the owner back at once.
        contents_.selected = entry;
        Pick(true);
    }
}

void cCVSDropListBox::OnLButtonUp(unsigned, gfx::Point p)
{
    // Read and cleared together, so one press inside serves one release only. Close() is used
    // below instead of Pick(), so the owner gets no callback and does not run its current script
    // again.
    const bool pressedInside = pressedInside_;
    pressedInside_ = false;
    // The entry already chosen, clicked again: the list closes and nothing changes.
    if (owner_ != nullptr && pressedInside && Inside(p))
        Close();
}

void cCVSDropListBox::OnCaptureChanged()
{
    // During Close() owner_ is already null, so only a capture lost to something else counts as a
    // cancel.
    if (owner_ != nullptr)
        Pick(false);
}

void cCVSDropListBox::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect all{0, 0, size_.cx, size_.cy};
    dc.FillSolidRect(all, kListBackground);
    dc.FrameRect(all, gfx::Brush::Solid(0));
    const int saved = dc.SaveState();
    dc.SelectFont(contents_.font);
    dc.SetBackgroundMode(gfx::BackgroundMode::Opaque);
    for (int i = 0; i < static_cast<int>(contents_.entries.size()); ++i) {
        // Row 2 at height 16 covers y from 32 to 48, matching the division in EntryAt. One pixel
        // is left free at each side for the frame.
        gfx::Rect line{1, i * contents_.itemHeight, size_.cx - 1, (i + 1) * contents_.itemHeight};
        const bool chosen = i == contents_.selected;
        // White text on the white list would vanish: it gets a grey ground.
        const gfx::Colour ground = chosen ? kChosenGround
                                   : contents_.textColour == kListBackground ? kWhiteTextBackground
                                                                             : kListBackground;
        dc.FillSolidRect(line, ground);
        dc.SetTextColour(chosen ? kListBackground : contents_.textColour);
        dc.SetBackgroundColour(ground);
        // Moved in only after the fill, so the ground colour spans the whole row and just the text
        // is inset.
        line.left += kTextInset;
        dc.DrawText(contents_.entries[static_cast<std::size_t>(i)], line, gfx::kDtSingleLine | gfx::kDtVCenter);
    }
    dc.RestoreState(saved);
}

void DrawDropFace(mapwin::cCVSControl& control, const mapwin::cCVSTextAttributes& text, gfx::DeviceContext& dc,
                  const std::string* shown)
{
    const gfx::Rect r = control.ItemRect();
    const int saved = dc.SaveState();
    control.DrawBackground(dc, r);
    control.DrawEdges(dc, r);
    gfx::Rect textRect = r;
    if (r.Width() > kButtonWidth) {
        // For a control at 0,0 that is 100 by 20, the button runs from 81 to 98 across and 2 to 18
        // down. The arrow's centre is then 89,10 and the text area ends at 80, before its own
        // inset.
        gfx::Rect button{r.right - 19, r.top + 2, r.right - 2, r.bottom - 2};
        dc.DrawEdge(button, gfx::kEdgeRaised, gfx::kBfRect | gfx::kBfMiddle | gfx::kBfAdjust);
        const int cx = (button.left + button.right) / 2;
        const int cy = (button.top + button.bottom) / 2;
        const gfx::Point arrow[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        dc.SelectPen(gfx::Pen::Solid(0));
        dc.SelectBrush(gfx::Brush::Solid(0));
        dc.Polygon(arrow);
        textRect.right -= kButtonWidth;
    }
    if (shown != nullptr) {
        textRect = {textRect.left + kTextInset, textRect.top + kTextInset, textRect.right - kTextInset,
                    textRect.bottom - kTextInset};
        text.DrawText(dc, *shown, textRect);
    }
    dc.RestoreState(saved);
}

void OpenDropList(mapwin::cCVSControl& owner, const mapwin::cCVSTextAttributes& text, std::vector<std::string> entries,
                  int selected)
{
    // While any list is open a further request is ignored, so a double-click does not restart it.
    if (DropList().IsOpen() || owner.view == nullptr || owner.view->Host() == nullptr)
        return;
    cCVSDropListBox::Contents contents;
    // Counted before the move below empties the vector.
    const int count = static_cast<int>(entries.size());
    contents.entries = std::move(entries);
    // With -1 no row is highlighted, and any entry then differs from the selection and can be
    // picked.
    contents.selected = selected >= 0 && selected < count ? selected : -1;
    contents.font = text.font;
    contents.textColour = text.textColour;
    // This one height sizes the pop-up, places the rows and maps clicks to entries, so the three
    // agree.
    contents.itemHeight = DropListItemHeight(owner, text.font);
    const gfx::Rect screen = DropListRect(owner, count, contents.itemHeight);
    DropList().Open(owner, *owner.view->Host(), screen, std::move(contents));
}

gfx::Rect DropListRect(mapwin::cCVSControl& control, int entries, int itemHeight)
{
    if (control.view == nullptr || control.view->Host() == nullptr)
        return {};
    gfx::Rect r = control.ItemRect();
    if (r.Width() > kButtonWidth)
        r.right -= kButtonWidth;
    // One row more than the entries: three entries at height 16 give 64 pixels.
    const int height = itemHeight * (entries + 1);
    r.top = r.bottom + kListGap;
    r.bottom = r.top + height;
    const gfx::Point scroll = control.ScrollOffset();
    // The item rectangle is in page coordinates, so the scroll offset comes off before the
    // conversion to the screen.
    r = control.ClientToScreen(r.Offset(-scroll.x, -scroll.y));
    uikit::WindowHost& host = *control.view->Host();
    const int clientBottom = host.ClientToScreen({0, host.ClientRect().bottom}).y;
    // A list that would pass the window's lower edge is moved up with its height kept: with the
    // edge at 600, a list from 580 to 644 goes to 536 to 600.
    if (r.bottom > clientBottom) {
        r.bottom = clientBottom;
        r.top = r.bottom - height;
    }
    return r;
}

int DropListItemHeight(const mapwin::cCVSControl& control, const gfx::LogFont& font)
{
    if (control.view == nullptr || control.view->Host() == nullptr)
        return 16;
    // At least 1, so that a font measuring 0 cannot collapse the rows or make EntryAt reject every
    // point.
    return std::max(1, control.view->Host()->MeasureText("Xg", font).cy);
}

void SerializeTexts(std::vector<std::string>& texts, platform::Archive& ar)
{
    CStringList list;
    if (ar.IsStoring())
        for (const std::string& text : texts)
            list.AddTail(text);
    // Works in both directions: it writes the list filled above, or fills the empty one, whose
    // texts then replace the caller's.
    SerializeStringList(list, ar);
    if (ar.IsLoading()) {
        texts.clear();
        for (list.First(); list.IsValid(); list.Next())
            texts.push_back(list.GetCurrent());
    }
}

}  // namespace korvalin::controls
