#pragma once

#include "gfx/LogFont.h"
#include "uikit/Frame.h"
#include "uikit/View.h"
#include "uikit/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

/// @brief What the tab window asks of the real windows of its pages and its frame.
class TabPageHost {
public:
    virtual ~TabPageHost() = default;
    virtual void ShowPage(uikit::Window& page, bool show) = 0;
    /// Moves and sizes a page (tab window client coordinates), without redrawing.
    virtual void MovePage(uikit::Window& page, const gfx::Rect& rect) = 0;
    /// A page window goes (the tab window then drops the page).
    virtual void DestroyPage(uikit::Window& page) = 0;
    /// The last page went: the frame holding the tab window closes.
    virtual void DestroyParentFrame() = 0;
    /// Pages of a window with a border get a sunken client edge.
    virtual void SetClientEdge(uikit::Window& page, bool on) { (void)page, (void)on; }
};

/// @brief The strip of coloured tabs that fills a frame's client area and holds the frame's
/// pages: one page shown at a time, one tab per page, the tab bar shown only from the second
/// page on. Map windows hold one page per map page; the control-port frame holds its port pages.
class cTabWnd : public uikit::Window {
public:
    /// Run-time class name and schema.
    static constexpr const char* kClassName = "cTabWnd";
    static constexpr int kSchema = 0xFFFF;
    /// The bar's background, the border of no current tab, and the colour white tabs take.
    static constexpr gfx::Colour kDefaultColour = 0xC0C0C0;
    static constexpr int kBarHeight = 27;

    /// What a new view is made from: the design it shows (null: the first page's).
    struct CreateContext {
        uikit::Document* document = nullptr;
    };
    using ViewFactory = std::function<std::unique_ptr<uikit::View>()>;

    cTabWnd();
    ~cTabWnd() override;

    /// Creates the window in `parent` (its frame, whose active view the pages become) with
    /// the tab font. Returns 1.
    int Create(const std::string& title, uikit::Frame* parent, TabPageHost* host);
    /// Makes a new view page from the factory; 1 on success, 0 when the view cannot be made
    /// or there is neither a context nor a first page to take the design from.
    int AddView(const std::string& title, const ViewFactory& factory, const CreateContext* context,
                gfx::Colour colour);
    /// Makes an existing window a page; `firstPane` is the view that becomes active when the
    /// page is shown (a splitter's pane at row 0, column 0). Returns 1.
    int AddPage(const std::string& title, uikit::Window& window, gfx::Colour colour, uikit::View* firstPane = nullptr);
    /// Destroys a page and its tab; the last page closes the frame.
    void RemovePage(uikit::Window& page);

    uikit::Window* GetPage(int index) const;
    int GetPageIndex(const uikit::Window& window) const;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    void SelectPageByIndex(int index);
    void SelectPage(uikit::Window& window);
    int CurrentTab() const { return current_; }
    const std::string& TabText(int index) const { return titles_.at(static_cast<std::size_t>(index)); }
    void SetTabText(int index, const std::string& text);
    /// The colour of tab `index` (0 when there is none).
    gfx::Colour TabColour(int index) const;
    /// `index` as a 16-bit number: -1 is the current tab. White is kept as the default grey.
    void SetTabColour(int index, gfx::Colour colour);
    int BarHeight() const { return barHeight_; }
    /// What a frame adds to a page's size for the bar when it holds more than one page.
    static gfx::Size GetTabBarSize() { return {0, 32}; }
    /// Grows a page size to the size of the tab window that shows such a page.
    void AdjustFrameSize(gfx::Size& size) const;
    /// The page rectangle in the window's client area.
    gfx::Rect PageRect() const;
    /// The rectangle of every tab as painted.
    std::vector<gfx::Rect> TabRects(const std::function<int(const std::string&)>& textWidth, int bottom) const;

    /// Border around the pages (left, right and bottom), set by the owning frame.
    int borderWidth = 0;

    void OnPaint(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnSize(gfx::Size size) override;

private:
    struct Page {
        uikit::Window* window = nullptr;
        std::unique_ptr<uikit::View> owned;
        uikit::View* activeView = nullptr;
    };
    /// Adds the page with its tab and shows it.
    void Append(Page page, const std::string& title, gfx::Colour colour);
    void ShowPageAt(int index);
    void LayoutPages();
    void EraseBorders(gfx::DeviceContext& dc);
    void DrawTab(gfx::DeviceContext& dc, gfx::Rect r, gfx::Colour colour, const std::string& title);
    int TextWidth(const std::string& text) const;

    std::vector<gfx::Colour> colours_;
    int barHeight_ = 0;
    std::vector<std::string> titles_;
    int current_ = -1;
    gfx::LogFont font_;
    bool created_ = false;
    uikit::Frame* parent_ = nullptr;
    TabPageHost* host_ = nullptr;
    std::vector<Page> pages_;
};

}  // namespace korvalin
