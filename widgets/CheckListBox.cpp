/*
 * Draws a list of texts with a square before the items that have a state, and turns clicks into
 * ticks, selection changes or a rename. items_ and selected_ grow and shrink together, so an index
 * valid in one is valid in the other, while states_ and texts_ are borrowed vectors that may be
 * null or shorter. A click left of textOffset_ goes to the squares, and one further right to the
 * selection. A plain click on the sole selected item starts a rename, which ends in CommitRename
 * or CancelRename.
 */
#include "widgets/CheckListBox.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr gfx::Colour kSelection = gfx::Rgb(0, 0, 128);
constexpr gfx::Colour kMixedFill = gfx::Rgb(192, 192, 192);
constexpr gfx::Colour kMixedCross = gfx::Rgb(128, 128, 128);
}  // namespace

int CheckListBox::AddString(std::string text)
{
    items_.push_back(std::move(text));
    selected_.push_back(false);
    InvalidateAll();
    return static_cast<int>(items_.size()) - 1;
}

void CheckListBox::ResetContent()
{
    items_.clear();
    selected_.clear();
    // Ending the rename here makes CommitRename return early, so an edit still open cannot write
    // its text to an item added later.
    renaming_ = -1;
    InvalidateAll();
}

void CheckListBox::SetStates(std::vector<std::uint8_t>* states, int count)
{
    // The pointer is kept and OnLButtonDown writes through it, so the vector must outlive the list
    // or be replaced by another call.
    states_ = states;
    stateCount_ = count;
    InvalidateAll();
}

bool CheckListBox::IsSelected(int index) const
{
    return index >= 0 && index < static_cast<int>(selected_.size()) && selected_[static_cast<std::size_t>(index)];
}

std::vector<int> CheckListBox::Selection() const
{
    // The indices come out in ascending order; the Shift range in OnLButtonDown relies on front()
    // being the lowest and back() the highest.
    std::vector<int> selection;
    for (std::size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i])
            selection.push_back(static_cast<int>(i));
    return selection;
}

void CheckListBox::SetSel(int index, bool on)
{
    if (index >= 0 && index < static_cast<int>(selected_.size()))
        selected_[static_cast<std::size_t>(index)] = on;
    InvalidateAll();
}

int CheckListBox::State(int index) const
{
    // Only items below the state count that the owner's array reaches have a state.
    if (!states_ || index < 0 || index >= stateCount_ || index >= static_cast<int>(states_->size()))
        return 0;
    return (*states_)[static_cast<std::size_t>(index)];
}

gfx::Rect CheckListBox::ItemRect(int index) const
{
    return {0, index * itemHeight_, ClientRect().right, (index + 1) * itemHeight_};
}

int CheckListBox::ItemAt(gfx::Point p) const
{
    // Division truncates toward zero, so without this test y = -5 would give -5 / 16 = 0 and hit
    // the first item.
    if (p.y < 0)
        return -1;
    int index = p.y / itemHeight_;
    return index < static_cast<int>(items_.size()) ? index : -1;
}

void CheckListBox::OnPaint(gfx::DeviceContext& dc)
{
    dc.FillSolidRect(ClientRect(), gfx::GetSystemColour(gfx::SystemColour::Window));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        DrawItem(dc, i);
}

void CheckListBox::DrawItem(gfx::DeviceContext& dc, int index)
{
    gfx::Rect item = ItemRect(index);
    // State() returns 0 both for an empty square and for no state at all, so the same bounds are
    // tested here to decide whether to draw a square.
    bool hasState = states_ && index < stateCount_ && index < static_cast<int>(states_->size());
    if (hasState) {
        gfx::Rect square{item.left + 2, item.top + 2, item.left + item.Height() - 2, item.bottom - 2};
        int state = State(index);
        dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
        dc.SelectBrush(gfx::Brush::None());
        if (state == 2)
            dc.SelectBrush(gfx::Brush::Solid(kMixedFill));
        dc.Rectangle(square);
        if (state == 1 || state == 2) {
            dc.SelectPen(gfx::Pen::Solid(state == 1 ? gfx::kBlack : kMixedCross));
            dc.MoveTo(square.TopLeft());
            dc.LineTo(square.BottomRight());
            dc.MoveTo({square.right, square.top});
            dc.LineTo({square.left, square.bottom});
        }
        // The grey cross runs into the corners of the outline, so the black frame is drawn again
        // on top, with no brush so that the cross stays visible.
        if (state == 2) {
            dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
            dc.SelectBrush(gfx::Brush::None());
            dc.Rectangle(square);
        }
    }
    // OnLButtonDown uses this value as the border between squares and texts, so a changed item
    // height moves that border only at the next paint.
    textOffset_ = item.left + item.Height();
    gfx::Rect text{textOffset_, item.top, item.right, item.bottom};
    bool selected = IsSelected(index);
    dc.FillSolidRect(text, selected ? kSelection : gfx::GetSystemColour(gfx::SystemColour::Window));
    dc.SetTextColour(selected ? gfx::kWhite : gfx::GetSystemColour(gfx::SystemColour::WindowText));
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    dc.DrawText(items_[static_cast<std::size_t>(index)], text, gfx::kDtSingleLine | gfx::kDtVCenter | gfx::kDtNoPrefix);
}

void CheckListBox::OnLButtonDown(unsigned flags, gfx::Point p)
{
    bool extend = (flags & (uikit::kMkShift | uikit::kMkControl)) != 0;
    int index = ItemAt(p);
    if (p.x < textOffset_) {
        if (!states_)
            return;
        auto set = [this](int i, std::uint8_t v) {
            if (i >= 0 && i < stateCount_ && i < static_cast<int>(states_->size()))
                (*states_)[static_cast<std::size_t>(i)] = v;
        };
        // With Shift or Ctrl the clicked item does not matter, only the selection does. Selected
        // states 1, 0, 2 all become 1, and a second such click finds all ticked and clears them.
        if (extend) {
            std::vector<int> selection = Selection();
            bool allTicked = std::all_of(selection.begin(), selection.end(), [this](int i) { return State(i) == 1; });
            for (int i : selection)
                set(i, allTicked ? 0 : 1);
        } else if (index >= 0) {
            set(index, State(index) == 1 ? 0 : 1);
        }
        InvalidateAll();
        return;
    }
    if (index < 0)
        return;
    std::vector<int> selection = Selection();
    std::size_t at = static_cast<std::size_t>(index);
    // Ctrl is tested first and so wins over Shift. With nothing selected, any click on a text
    // lands here and selects its item.
    if ((flags & uikit::kMkControl) || selection.empty()) {
        selected_[at] = !selected_[at];
    } else if (flags & uikit::kMkShift) {
        // The range spans the old selection and the clicked item: with 2 and 5 selected, a click
        // on 7 selects 2 to 7, and a click on 3 selects 2 to 5.
        int low = std::min(index, selection.front());
        int high = std::max(index, selection.back());
        std::fill(selected_.begin(), selected_.end(), false);
        for (int i = low; i <= high; ++i)
            selected_[static_cast<std::size_t>(i)] = true;
    } else if (selection.size() > 1) {
        std::fill(selected_.begin(), selected_.end(), false);
        selected_[at] = true;
    } else if (selection.front() == index) {
        StartRename(index);
    } else {
        std::fill(selected_.begin(), selected_.end(), false);
        selected_[at] = true;
    }
    InvalidateAll();
}

void CheckListBox::StartRename(int index)
{
    if (!renamingAllowed_)
        return;
    // Set before the editor opens, because CommitRename takes the item to change from renaming_
    // and not from an argument.
    renaming_ = index;
    gfx::Rect item = ItemRect(index);
    const gfx::Rect place{textOffset_, item.top, ClientRect().right, item.bottom};
    const std::string& shown = items_[static_cast<std::size_t>(index)];
    if (showEditor_)
        showEditor_(index, place, shown);
    else if (Host())
        Host()->EditTextInPlace(place, shown, [this](std::optional<std::string> typed) {
            if (typed)
                CommitRename(*typed);
            else
                CancelRename();
        });
}

void CheckListBox::CommitRename(const std::string& text)
{
    if (renaming_ < 0 || renaming_ >= static_cast<int>(items_.size()))
        return;
    std::size_t at = static_cast<std::size_t>(renaming_);
    items_[at] = text;
    // The owner's texts may be fewer than the items; the item then changes in the list alone.
    if (texts_ && at < texts_->size())
        (*texts_)[at] = text;
    renaming_ = -1;
    InvalidateAll();
}

}  // namespace korvalin
