/*
 * Shows a single-selection list and, while the mouse is over an item whose text is wider than the
 * list, a pop-up with that text. Mouse moves and timer ticks both end in UpdateTip, which shows,
 * keeps or hides the tip. The first move starts the timer, and the timer runs until it finds the
 * cursor outside the list, when it hides the tip and stops itself. tip_.text doubles as the record
 * of what is on display, so clearing it forces the next update to measure again.
 */
#include "widgets/HoverTipListBox.h"

namespace korvalin {

namespace {
constexpr gfx::Colour kHighlight = gfx::Rgb(0, 0, 128);

void DrawItem(gfx::DeviceContext& dc, const gfx::Rect& r, const std::string& text, bool selected)
{
    dc.FillSolidRect(r, selected ? kHighlight : gfx::kWhite);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.SetTextColour(selected ? gfx::kWhite : gfx::kBlack);
    gfx::Rect text_rect = r.Inflate(-1, 0);
    dc.DrawText(text, text_rect, gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix);
}
}  // namespace

HoverTipListBox::~HoverTipListBox()
{
    // The host was given a reference to tip_, which is a member, so the pop-up has to be taken
    // down before the member is destroyed.
    HideTip();
}

void HoverTipListBox::Tip::OnPaint(gfx::DeviceContext& dc)
{
    gfx::Rect r = ClientRect();
    dc.SelectFont(font);
    // The same routine as for the list's rows, so the tip matches the row's colours; the frame
    // comes last because the row's fill would cover it.
    DrawItem(dc, r, text, selected);
    dc.FrameRect(r, gfx::Brush::Solid(gfx::kBlack));
}

int HoverTipListBox::AddString(std::string text)
{
    items_.push_back(std::move(text));
    InvalidateAll();
    return static_cast<int>(items_.size()) - 1;
}

void HoverTipListBox::ResetContent()
{
    items_.clear();
    selection_ = -1;
    top_ = 0;
    HideTip();
    InvalidateAll();
}

void HoverTipListBox::SetCurSel(int index)
{
    // An index outside the items clears the selection instead of being ignored.
    selection_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
    InvalidateAll();
}

int HoverTipListBox::ItemAt(gfx::Point p) const
{
    if (!ClientRect().Contains(p))
        return -1;
    int index = top_ + p.y / kItemHeight;
    return index < static_cast<int>(items_.size()) ? index : -1;
}

void HoverTipListBox::OnPaint(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    dc.FillSolidRect(client, gfx::kWhite);
    dc.SelectFont(font_);
    for (int i = top_; i < static_cast<int>(items_.size()); ++i) {
        int y = (i - top_) * kItemHeight;
        // A row that is only partly visible at the bottom is still drawn; the loop ends at the
        // first row that starts below the client area.
        if (y >= client.bottom)
            break;
        DrawItem(dc, {0, y, client.right, y + kItemHeight}, items_[static_cast<std::size_t>(i)], i == selection_);
    }
}

void HoverTipListBox::HideTip()
{
    if (tipShown_ && Host())
        Host()->HidePopup(tip_);
    tipShown_ = false;
    tip_.text.clear();
}

void HoverTipListBox::UpdateTip(gfx::Point p)
{
    int index = ItemAt(p);
    if (index < 0) {
        HideTip();
        return;
    }
    std::string text = items_[static_cast<std::size_t>(index)].substr(0, kMaxTipText);
    // The timer calls this repeatedly, so an unchanged tip is left alone rather than measured and
    // shown again.
    if (tipShown_ && text == tip_.text)
        return;
    tip_.text.clear();
    // Without a host the extent is zero and the width test below returns early, which is why
    // Host() is used unchecked after it.
    gfx::Size extent = Host() ? Host()->MeasureText(text, font_) : gfx::Size{};
    if (extent.cx <= ClientRect().Width()) {
        HideTip();
        return;
    }
    tip_.text = std::move(text);
    tip_.selected = index == selection_;
    tip_.font = font_;
    gfx::Point at = Host()->ClientToScreen({-1, (index - top_) * kItemHeight - 1});
    // Showing again hides the old tip first, so a moved tip never leaves a copy behind.
    Host()->ShowPopup(tip_, gfx::Rect::FromSize(at, {extent.cx + 5, extent.cy + 2}));
    tipShown_ = true;
}

void HoverTipListBox::OnMouseMove(unsigned, gfx::Point p)
{
    UpdateTip(p);
    if (!timerRunning_) {
        SetTimer(kTimerId, 10);
        timerRunning_ = true;
    }
}

void HoverTipListBox::OnLButtonDown(unsigned, gfx::Point p)
{
    // The next update measures again (the selection shown in the tip may change).
    tip_.text.clear();
    int index = ItemAt(p);
    if (index >= 0)
        SetCurSel(index);
}

void HoverTipListBox::OnTimer(int id)
{
    if (id != kTimerId)
        return;
    std::optional<gfx::Point> cursor = Host() ? Host()->CursorOverWindow() : std::nullopt;
    // The timer polls the cursor because the list itself may get no mouse move once the cursor has
    // left it.
    if (cursor && ClientRect().Contains(*cursor)) {
        UpdateTip(*cursor);
        return;
    }
    HideTip();
    KillTimer(kTimerId);
    timerRunning_ = false;
}

}  // namespace korvalin
