/*
 * Shows classes as a two-level tree and carries one from there to a drop site. Filling builds the
 * items in roots_; drawing, hit testing and the scroll size all work from the same flattened list
 * of visible rows, so a row's index times its height gives its place. A press on a class moves
 * mode_ to Dragging and a double click moves it to Placing, with the mouse captured; both end in
 * Drop unless Escape or a lost capture cancels them. selected_ points into roots_ and names the
 * class being carried, so it must not outlive the items.
 */
#include "widgets/CCFGClassTreeCtrl.h"

#include "classlib/ClassDescriptor.h"
#include "classlib/PRSInfo.h"
#include "uikit/MenuTable.h"

#include <algorithm>
#include <map>

namespace korvalin {

namespace {
constexpr gfx::Colour kHighlight = gfx::Rgb(0, 0, 128);

void SortItems(std::vector<ClassTreeItem>& items)
{
    // Stable, so items with equal names keep the order in which they were given.
    std::stable_sort(items.begin(), items.end(),
                     [](const ClassTreeItem& a, const ClassTreeItem& b) { return a.text < b.text; });
}

// Walks depth first, each parent before its children. The rows point into the given vectors and
// hold only until those change.
void CollectRows(const std::vector<ClassTreeItem>& items, int depth, std::vector<CCFGClassTreeCtrl::Row>& rows)
{
    for (const ClassTreeItem& item : items) {
        rows.push_back({&item, depth});
        if (item.expanded)
            CollectRows(item.children, depth + 1, rows);
    }
}
}  // namespace

std::vector<std::uint32_t> CCFGClassTreeCtrl::AllClassIds(const PRSInfo& library)
{
    std::vector<std::uint32_t> ids;
    for (const ClassDescriptor* c : library.GetClasses(true))
        ids.push_back(c->Id);
    return ids;
}

void CCFGClassTreeCtrl::DeleteAllItems()
{
    // Ended first so that no drag goes on with an item about to be destroyed.
    if (mode_ != Mode::None)
        EndMode();
    roots_.clear();
    selected_ = nullptr;
    UpdateScrollSizes();
    InvalidateAll();
}

void CCFGClassTreeCtrl::Fill(const std::vector<std::uint32_t>& classIds)
{
    DeleteAllItems();
    if (!library_)
        return;
    // Group items by the group's name number; inserted on first use, last at the root.
    std::map<std::uint16_t, std::size_t> groupItems;
    for (std::uint32_t id : classIds) {
        const ClassDescriptor* cls = library_->FindClass(id);
        if (!cls)
            continue;
        ClassTreeItem item{cls->GetName(), id, {}, true};
        if (const GroupRecord* group = library_->FindGroup(cls->GroupId)) {
            auto it = groupItems.find(group->NameId);
            if (it == groupItems.end()) {
                roots_.push_back(ClassTreeItem{library_->GetString(group->NameId), 0, {}, true});
                it = groupItems.emplace(group->NameId, roots_.size() - 1).first;
            }
            // Reached by index, since a pointer into roots_ could dangle when a later push_back
            // moves the items.
            roots_[it->second].children.push_back(std::move(item));
        } else {
            roots_.push_back(std::move(item));
        }
    }
    // Sorting waits until here because it moves the roots, and groupItems holds their positions.
    for (ClassTreeItem& root : roots_)
        SortItems(root.children);
    SortItems(roots_);
    UpdateScrollSizes();
    InvalidateAll();
}

std::vector<CCFGClassTreeCtrl::Row> CCFGClassTreeCtrl::VisibleRows() const
{
    std::vector<Row> rows;
    CollectRows(roots_, 0, rows);
    return rows;
}

void CCFGClassTreeCtrl::UpdateScrollSizes()
{
    int rows = static_cast<int>(VisibleRows().size());
    SetScrollSizes({ClientRect().Width(), rows * kRowHeight}, {0, 0}, {kRowHeight, kRowHeight});
}

// Divides the document y by the row height: y 40 gives row 2. At depth 1, x below 19 misses, 19 to
// 37 is the button column and 38 onwards the label, with no limit on the right.
CCFGClassTreeCtrl::Hit CCFGClassTreeCtrl::HitTest(gfx::Point client)
{
    gfx::Point doc = ClientToDocument(client);
    if (doc.y < 0)
        return {};
    std::vector<Row> rows = VisibleRows();
    std::size_t index = static_cast<std::size_t>(doc.y / kRowHeight);
    if (index >= rows.size())
        return {};
    const Row& row = rows[index];
    int labelLeft = (row.depth + 1) * kIndent;
    if (doc.x < row.depth * kIndent)
        return {};
    // Rows of this tree are only reached through VisibleRows of the tree's own items.
    auto* item = const_cast<ClassTreeItem*>(row.item);
    return {item, doc.x < labelLeft};
}

// Group items carry 0. The id is looked up again because SetLibrary can change the library without
// refilling the tree.
bool CCFGClassTreeCtrl::NamesClass(const ClassTreeItem* item) const
{
    return item && item->classId != 0 && library_ && library_->FindClass(item->classId);
}

void CCFGClassTreeCtrl::OnDraw(gfx::DeviceContext& dc)
{
    const gfx::Rect client = ClientRect();
    const gfx::Point pos = ScrollPosition();
    // Drawing uses document coordinates, so the visible area is the client rectangle moved by the
    // scroll position.
    dc.FillSolidRect(client.Offset(pos), gfx::kWhite);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    const gfx::Pen dotted = gfx::Pen::Styled(gfx::PenStyle::Dot, gfx::Rgb(128, 128, 128));
    std::vector<Row> rows = VisibleRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const int top = static_cast<int>(i) * kRowHeight;
        if (top + kRowHeight < pos.y || top > pos.y + client.Height())
            continue;
        const int mid = top + kRowHeight / 2;
        const int lineX = row.depth * kIndent + kIndent / 2;
        gfx::Pen old = dc.SelectPen(dotted);
        dc.MoveTo({lineX, top});
        dc.LineTo({lineX, mid});
        dc.MoveTo({lineX, mid});
        // The end pixel is left out: at depth 1 the line runs from 28 to 37, up to the label
        // column at 38.
        dc.LineTo({lineX + kIndent / 2 + 1, mid});
        dc.SelectPen(old);
        if (!row.item->children.empty()) {
            // The expand button: a boxed minus, with a plus when collapsed.
            gfx::Rect box{lineX - 4, mid - 4, lineX + 5, mid + 5};
            dc.SelectPen(gfx::Pen::Solid(gfx::Rgb(128, 128, 128)));
            dc.SelectBrush(gfx::Brush::Solid(gfx::kWhite));
            dc.Rectangle(box);
            dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
            dc.MoveTo({lineX - 2, mid});
            dc.LineTo({lineX + 3, mid});
            if (!row.item->expanded) {
                dc.MoveTo({lineX, mid - 2});
                dc.LineTo({lineX, mid + 3});
            }
        }
        const int labelLeft = (row.depth + 1) * kIndent + 2;
        const gfx::Size extent = dc.GetTextExtent(row.item->text);
        if (row.item == selected_) {
            dc.FillSolidRect({labelLeft - 1, top, labelLeft + extent.cx + 2, top + kRowHeight}, kHighlight);
            dc.SetTextColour(gfx::kWhite);
        } else {
            dc.SetTextColour(gfx::kBlack);
        }
        dc.TextOut({labelLeft, top + (kRowHeight - extent.cy) / 2}, row.item->text);
    }
}

void CCFGClassTreeCtrl::OnLButtonDown(unsigned, gfx::Point p)
{
    // In placing mode the button is not held down, so this press is the drop, whatever row it
    // hits.
    if (mode_ == Mode::Placing) {
        Drop(p);
        return;
    }
    Hit hit = HitTest(p);
    if (!hit.item)
        return;
    if (hit.onButton) {
        if (!hit.item->children.empty()) {
            hit.item->expanded = !hit.item->expanded;
            UpdateScrollSizes();
            InvalidateAll();
        }
        return;
    }
    selected_ = hit.item;
    if (Host())
        Host()->SetFocus();
    InvalidateAll();
    if (NamesClass(hit.item)) {
        mode_ = Mode::Dragging;
        SetCapture();
    }
}

void CCFGClassTreeCtrl::OnLButtonDblClk(unsigned, gfx::Point p)
{
    Hit hit = HitTest(p);
    if (!hit.item || hit.onButton)
        return;
    selected_ = hit.item;
    InvalidateAll();
    if (NamesClass(hit.item)) {
        // OnLButtonUp ends only Dragging, so releasing the button after the double click leaves
        // this mode on.
        mode_ = Mode::Placing;
        SetCapture();
    }
}

void CCFGClassTreeCtrl::OnMouseMove(unsigned, gfx::Point p)
{
    if (mode_ == Mode::None)
        return;
    gfx::Point screen = Host() ? Host()->ClientToScreen(p) : p;
    // Without a site the answer is never LayoutView, so Drop then places nothing.
    if (site_)
        under_ = site_->WindowAt(screen);
    else
        under_ = ClientRect().Contains(p) ? ClassDropSite::Kind::Tree : ClassDropSite::Kind::Elsewhere;
    SetCursor(under_ == ClassDropSite::Kind::Elsewhere ? kNoDropCursor : kDragCursor);
}

void CCFGClassTreeCtrl::OnLButtonUp(unsigned, gfx::Point p)
{
    if (mode_ == Mode::Dragging)
        Drop(p);
}

void CCFGClassTreeCtrl::Drop(gfx::Point client)
{
    // Brings under_ up to date for the drop point; this needs mode_ still set, as OnMouseMove
    // returns at once in None.
    OnMouseMove(0, client);
    const ClassTreeItem* item = selected_;
    // Kept before EndMode, which resets under_.
    bool overLayout = under_ == ClassDropSite::Kind::LayoutView;
    EndMode();
    if (overLayout && site_ && NamesClass(item)) {
        gfx::Point screen = Host() ? Host()->ClientToScreen(client) : client;
        site_->DropProcessingObject(item->classId, site_->ScreenToLayout(screen));
    }
}

void CCFGClassTreeCtrl::EndMode()
{
    // Cleared before the capture is released, so that OnCaptureChanged finds nothing left to do if
    // the release triggers it.
    mode_ = Mode::None;
    under_ = ClassDropSite::Kind::Elsewhere;
    ReleaseCapture();
    SetCursor(uikit::kCursorArrow);
}

bool CCFGClassTreeCtrl::OnKeyDown(int key, unsigned)
{
    if (key == uikit::key::kEscape && mode_ != Mode::None)
        EndMode();
    // The key then gets the tree's ordinary handling.
    return false;
}

// Losing the capture cancels the mode without a drop; there is no capture left to release, so
// EndMode is not used.
void CCFGClassTreeCtrl::OnCaptureChanged()
{
    if (mode_ != Mode::None) {
        mode_ = Mode::None;
        SetCursor(uikit::kCursorArrow);
    }
}

}  // namespace korvalin
