/*
 * Manages a set of pages of which one is shown, with a bar of tabs above them once there are two
 * or more. pages_, titles_ and colours_ run in parallel, so a page's index also finds its title
 * and colour. AddView and AddPage both end in Append, and page changes go through ShowPageAt,
 * which updates current_, the windows' visibility and the frame's active view. The host does the
 * moving, showing and destroying of windows. Painting and hit testing both take the tab positions
 * from TabRects.
 */
#include "widgets/cTabWnd.h"

#include <algorithm>

namespace korvalin {

namespace {
constexpr gfx::Colour kGrey = 0x808080;
}

cTabWnd::cTabWnd() = default;

cTabWnd::~cTabWnd() = default;

int cTabWnd::Create(const std::string&, uikit::Frame* parent, TabPageHost* host)
{
    font_ = gfx::LogFont::FromPoints("MS Sans Serif", 8);
    // Both pointers are borrowed and may be null; the other methods test them before use.
    parent_ = parent;
    host_ = host;
    created_ = true;
    return 1;
}

gfx::Rect cTabWnd::PageRect() const
{
    gfx::Rect r = ClientRect();
    // With a 200 by 100 client area, barHeight_ 20 and borderWidth 2, the page gets (2, 20) to
    // (198, 98).
    r.top += barHeight_;
    r.left += borderWidth;
    r.right -= borderWidth;
    r.bottom -= borderWidth;
    // When the window is lower than its bar, the top is pulled up to the bottom, so the page's
    // height is zero and not negative.
    if (r.bottom < r.top)
        r.top = r.bottom;
    return r;
}

int cTabWnd::AddView(const std::string& title, const ViewFactory& factory, const CreateContext* context,
                     gfx::Colour colour)
{
    uikit::Document* document = nullptr;
    if (context) {
        document = context->document;
    } else {
        // Without a context the design comes from the first page.
        if (pages_.empty() || !pages_.front().activeView)
            return 0;
        document = pages_.front().activeView->GetDocument();
    }
    std::unique_ptr<uikit::View> view;
    // A factory that throws or returns null gives 0 before anything is appended, so the existing
    // pages stay as they were.
    try {
        view = factory ? factory() : nullptr;
    } catch (...) {
        return 0;
    }
    if (!view)
        return 0;
    view->SetDocument(document);
    Page page;
    // The raw pointers stay valid when ownership moves into the page and when pages_ reallocates,
    // because the view itself does not move.
    page.window = view.get();
    page.activeView = view.get();
    page.owned = std::move(view);
    if (host_) {
        host_->MovePage(*page.window, PageRect());
        host_->SetClientEdge(*page.window, borderWidth > 0);
    }
    // The initial update is made here only for a view added without a context, and only after its
    // document is set.
    if (!context)
        page.activeView->OnInitialUpdate();
    Append(std::move(page), title, colour);
    return 1;
}

void cTabWnd::Append(Page page, const std::string& title, gfx::Colour colour)
{
    pages_.push_back(std::move(page));
    titles_.push_back(title);
    colours_.push_back(colour);
    // The three vectors must already hold the new entry, since this makes it the current page.
    ShowPageAt(static_cast<int>(pages_.size()) - 1);
    if (titles_.size() >= 2)
        barHeight_ = kBarHeight;
    // The second page brings in the bar, which shrinks PageRect(), so the earlier pages and the
    // new one are all placed again.
    LayoutPages();
    InvalidateAll();
}

int cTabWnd::AddPage(const std::string& title, uikit::Window& window, gfx::Colour colour, uikit::View* firstPane)
{
    if (host_)
        host_->MovePage(window, PageRect());
    Page page;
    page.window = &window;
    // A window that is not a view and comes without firstPane gets no active view; showing it then
    // leaves the frame's active view unchanged.
    page.activeView = firstPane ? firstPane : dynamic_cast<uikit::View*>(&window);
    Append(std::move(page), title, colour);
    return 1;
}

void cTabWnd::RemovePage(uikit::Window& window)
{
    int index = GetPageIndex(window);
    if (index < 0)
        return;
    std::size_t at = static_cast<std::size_t>(index);
    // The frame lets go of the view before the view is destroyed, so it does not keep a dangling
    // pointer.
    if (parent_ && pages_[at].activeView && parent_->ActiveView() == pages_[at].activeView)
        parent_->SetActiveView(nullptr);
    // Comes before the erase, which frees a view that the page owns and would leave `window`
    // dangling.
    if (host_)
        host_->DestroyPage(window);
    pages_.erase(pages_.begin() + index);
    titles_.erase(titles_.begin() + index);
    if (at < colours_.size())
        colours_.erase(colours_.begin() + index);
    if (titles_.empty()) {
        current_ = -1;
        // The last page takes the whole frame with it; the method returns at once and touches no
        // member after this call.
        if (host_)
            host_->DestroyParentFrame();
        return;
    }
    if (titles_.size() == 1) {
        barHeight_ = 0;
        LayoutPages();
    }
    // The first page is shown whichever page was removed, which also replaces a current_ that the
    // erase may have made stale.
    ShowPageAt(0);
    InvalidateAll();
}

uikit::Window* cTabWnd::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return nullptr;
    return pages_[static_cast<std::size_t>(index)].window;
}

int cTabWnd::GetPageIndex(const uikit::Window& window) const
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].window == &window)
            return static_cast<int>(i);
    return -1;
}

void cTabWnd::ShowPageAt(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return;
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
        if (i != index && host_)
            host_->ShowPage(*pages_[static_cast<std::size_t>(i)].window, false);
    // Changes even without a host, so the painted tabs follow the selection regardless.
    current_ = index;
    Page& page = pages_[static_cast<std::size_t>(index)];
    if (host_)
        host_->ShowPage(*page.window, true);
    if (parent_ && page.activeView)
        parent_->SetActiveView(page.activeView);
}

void cTabWnd::SelectPageByIndex(int index)
{
    if (!GetPage(index))
        return;
    ShowPageAt(index);
    Invalidate({0, 0, ClientRect().right, barHeight_});
}

void cTabWnd::SelectPage(uikit::Window& window)
{
    // An unknown window gives index -1, which SelectPageByIndex ignores.
    SelectPageByIndex(GetPageIndex(window));
}

void cTabWnd::SetTabText(int index, const std::string& text)
{
    if (index < 0 || index >= static_cast<int>(titles_.size()))
        return;
    titles_[static_cast<std::size_t>(index)] = text;
    InvalidateAll();
}

gfx::Colour cTabWnd::TabColour(int index) const
{
    if (index < 0 || index >= static_cast<int>(colours_.size()))
        return 0;
    return colours_[static_cast<std::size_t>(index)];
}

void cTabWnd::SetTabColour(int index, gfx::Colour colour)
{
    // Only the low 16 bits count, read as signed: 65535 becomes -1 and, like -1 itself, means the
    // current page. With no page current, n stays -1 and the call does nothing.
    int n = static_cast<std::int16_t>(index);
    if (n == -1)
        n = current_;
    if (n < 0 || n >= static_cast<int>(colours_.size()))
        return;
    // White stands for "no colour of its own" here and is stored as the default colour.
    colours_[static_cast<std::size_t>(n)] = colour == gfx::kWhite ? kDefaultColour : colour;
    InvalidateAll();
}

void cTabWnd::AdjustFrameSize(gfx::Size& size) const
{
    gfx::Rect client = ClientRect();
    gfx::Rect page = PageRect();
    // Adds what the bar and borders take up: with barHeight_ 20 and borderWidth 2, a large enough
    // window adds 4 to the width and 22 to the height.
    size.cx += client.Width() - page.Width();
    size.cy += client.Height() - page.Height();
}

void cTabWnd::LayoutPages()
{
    if (!host_)
        return;
    gfx::Rect r = PageRect();
    for (Page& page : pages_)
        host_->MovePage(*page.window, r);
}

void cTabWnd::OnSize(gfx::Size)
{
    LayoutPages();
}

int cTabWnd::TextWidth(const std::string& text) const
{
    // Without a host to measure, six pixels per character are assumed, so a four-letter title
    // counts as 24.
    return Host() ? Host()->MeasureText(text, font_).cx : static_cast<int>(text.size()) * 6;
}

std::vector<gfx::Rect> cTabWnd::TabRects(const std::function<int(const std::string&)>& textWidth, int bottom) const
{
    std::vector<gfx::Rect> rects;
    int x = 4;
    for (const std::string& title : titles_) {
        // Tabs touch each other, each 12 pixels wider than its title: text widths 30 and 50 give
        // tabs from 4 to 46 and from 46 to 108.
        int width = textWidth(title) + 12;
        rects.push_back({x, 4, x + width, bottom});
        x += width;
    }
    return rects;
}

void cTabWnd::EraseBorders(gfx::DeviceContext& dc)
{
    if (borderWidth <= 0)
        return;
    gfx::Rect client = ClientRect();
    // The borders take the current tab's colour, so tab, strip and borders look like one frame
    // around the page.
    gfx::Colour colour = current_ >= 0 ? TabColour(current_) : kDefaultColour;
    dc.FillSolidRect({client.left, barHeight_, client.left + borderWidth, client.bottom}, colour);
    dc.FillSolidRect({client.right - borderWidth, barHeight_, client.right, client.bottom}, colour);
    dc.FillSolidRect({client.left, client.bottom - borderWidth, client.right, client.bottom}, colour);
}

void cTabWnd::DrawTab(gfx::DeviceContext& dc, gfx::Rect r, gfx::Colour colour, const std::string& title)
{
    dc.SelectPen(gfx::Pen::Solid(gfx::kWhite));
    dc.SelectBrush(gfx::Brush::Solid(colour));
    dc.RoundRect(r, {3, 3});
    dc.SelectPen(gfx::Pen::None());
    // Squares off the rounded lower corners and runs four pixels past the tab, over the line along
    // the bar, so that the current tab opens into the strip below.
    dc.FillSolidRect({r.left, r.top + 3, r.right, r.bottom + 4}, colour);
    auto line = [&dc](gfx::Colour c, gfx::Point from, gfx::Point to) {
        dc.SelectPen(gfx::Pen::Solid(c));
        dc.MoveTo(from);
        dc.LineTo(to);
    };
    line(gfx::kWhite, {r.left, r.bottom}, {r.left, r.top + 2});
    line(kGrey, {r.right - 1, r.bottom}, {r.right - 1, r.top + 2});
    line(gfx::kBlack, {r.right, r.bottom}, {r.right, r.top + 3});
    dc.SetTextColour(colour == gfx::kBlack ? gfx::kWhite : gfx::kBlack);
    gfx::Rect text = r;
    dc.DrawText(title, text, gfx::kDtSingleLine | gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtNoPrefix);
}

void cTabWnd::OnPaint(gfx::DeviceContext& dc)
{
    EraseBorders(dc);
    // The borders are already painted, as they are needed without a bar too; a hidden bar has
    // height 0 and ends here.
    if (barHeight_ < 10)
        return;
    gfx::Rect client = ClientRect();
    gfx::Colour currentColour = current_ >= 0 ? TabColour(current_) : kDefaultColour;
    dc.FillSolidRect({0, 0, client.right, barHeight_}, kDefaultColour);
    gfx::Pen pen = gfx::Pen::Solid(currentColour == gfx::kWhite ? gfx::kBlack : gfx::kWhite);
    dc.SelectFont(font_);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    std::vector<gfx::Rect> rects =
        TabRects([&dc](const std::string& t) { return dc.GetTextExtent(t).cx; }, barHeight_ - 5);
    // Order matters: the other tabs come first, then the line across their feet, then the current
    // tab over both, and last the strip that covers what the tabs painted below the line.
    for (int i = 0; i < static_cast<int>(rects.size()); ++i)
        if (i != current_)
            DrawTab(dc, rects[static_cast<std::size_t>(i)], TabColour(i), titles_[static_cast<std::size_t>(i)]);
    dc.SelectPen(pen);
    dc.MoveTo({0, barHeight_ - 5});
    dc.LineTo({client.right, barHeight_ - 5});
    if (current_ >= 0 && current_ < static_cast<int>(rects.size())) {
        gfx::Rect r = rects[static_cast<std::size_t>(current_)];
        // The current tab overlaps its neighbours and stands out: one from 46 to 108 with top 4 is
        // drawn from 45 to 109 with top 2.
        r.left -= 1;
        r.right += 1;
        r.top -= 2;
        DrawTab(dc, r, currentColour, titles_[static_cast<std::size_t>(current_)]);
    }
    dc.FillSolidRect({0, barHeight_ - 4, client.right, barHeight_}, currentColour);
    if (borderWidth == 0) {
        dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
        dc.MoveTo({0, barHeight_ - 1});
        dc.LineTo({client.right, barHeight_ - 1});
    }
}

void cTabWnd::OnLButtonDown(unsigned, gfx::Point p)
{
    if (barHeight_ == 0)
        return;
    // The rectangles reach down to the full bar height, not five pixels short as in painting, so
    // the strip under a tab counts as part of it.
    std::vector<gfx::Rect> rects = TabRects([this](const std::string& t) { return TextWidth(t); }, barHeight_);
    for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
        if (rects[static_cast<std::size_t>(i)].Contains(p)) {
            if (i != current_) {
                ShowPageAt(i);
                // The whole window is repainted because the borders change colour along with the
                // tab.
                InvalidateAll();
            }
            return;
        }
    }
}

}  // namespace korvalin
