#include "mapwin/ui/MapWindow.h"

#include "diagram/ui/QtTrackSource.h"
#include "gfx/ui/QtGfx.h"
#include "document/MapWindowRecord.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/view/CCVSView.h"
#include "mapwin/view/CMAPFrame.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QFont>
#include <QFontMetrics>
#include <QStyleOptionTab>
#include <QStyleOptionTitleBar>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvalin::mapwin::ui {

namespace {

/// Every open map window; a window that was closed leaves a null pointer, dropped on the next look.
std::vector<QPointer<MapWindow>>& Windows()
{
    static std::vector<QPointer<MapWindow>> windows;
    std::erase_if(windows, [](const QPointer<MapWindow>& w) { return w.isNull(); });
    return windows;
}

/// The window activated last; the one opened last stands in when that one closed.
QPointer<MapWindow>& LastActive()
{
    static QPointer<MapWindow> window;
    return window;
}

/// A window without a placement opens big enough to work on a page.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 420;

/// The user's "Open map windows at full size." preference.
bool& OpenFullSize()
{
    static bool full = false;
    return full;
}

/// Fits the window's frame round a page extent: the extent plus whatever the frame, the tab
/// strip and the scroll host take around the page's viewport.
void FitAround(QWidget* outer, MapWindow& window, std::pair<std::int32_t, std::int32_t> extent)
{
    if (extent.first <= 0 || extent.second <= 0 || window.Tabs().count() == 0)
        return;
    const QWidget& viewport = window.HostAt(window.Tabs().currentIndex() >= 0 ? window.Tabs().currentIndex() : 0).Viewport();
    const QSize around = outer->size() - viewport.size();
    window.updateGeometry();  // its least size follows its pages
    auto* sub = qobject_cast<QMdiSubWindow*>(outer);  // a top-level window's title bar is the window manager's
    outer->resize(std::max(extent.first + around.width(), sub ? uikit::ui::TitleWidthNeeded(*sub) : 0), extent.second + around.height());
    // Grown from where it stands, it may pass the client area's edge: moved back inside.
    uikit::ui::KeepInsideClientArea(outer);
}

/// The pointer path of a press in a map view: a switch held down waits for its release on it and
/// a handle resize follows it. One source serves every view; a left press hands it to the view
/// that took the press.
diagram::ui::QtTrackSource& ViewTrackSource()
{
    static diagram::ui::QtTrackSource source(nullptr);
    return source;
}

QWidget* OuterFrame(QWidget* window) { return uikit::ui::OuterFrameOf(window); }

/// A tab's fill and the colour its title is drawn in.
struct TabColours {
    QColor fill;
    QColor title;
};

/// Tabs in their pages' background colours, so that a page is known by its colour before it is
/// shown, each title in a colour that can be read on its tab.
class ColouredTabBar : public QTabBar {
public:
    ColouredTabBar(std::function<TabColours(int)> colourOf, QWidget* parent)
        : QTabBar(parent), colourOf_(std::move(colourOf))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            painter.drawControl(QStyle::CE_TabBarTabShape, option);
            const TabColours colours = colourOf_(i);
            // Inside the tab's frame; the current tab's open edge stays as the style drew it.
            painter.fillRect(tabRect(i).adjusted(2, 2, -2, i == currentIndex() ? 0 : -1), colours.fill);
            option.palette.setColor(QPalette::WindowText, colours.title);
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        }
    }

private:
    std::function<TabColours(int)> colourOf_;
};

/// The map window's tab strip, with a coloured tab bar that shows only while there are two
/// pages or more to choose between: a single page fills the window. The bar is worked with the
/// mouse and never holds the keyboard focus, which belongs to the page shown: a focus left on
/// a bar that hides would make the main window, once active again, hand its focus (and the
/// active map window with it) to the first map window that can take it.
class MapTabs : public QTabWidget {
public:
    MapTabs(std::function<TabColours(int)> colourOf, QWidget* parent) : QTabWidget(parent)
    {
        setTabBar(new ColouredTabBar(std::move(colourOf), this));
        setTabBarAutoHide(true);
        tabBar()->setFocusPolicy(Qt::NoFocus);
        setFocusPolicy(Qt::NoFocus);
    }
};

/// What lies under a screen point as a dragging map view sees it. Every window of the designer
/// counts: its map windows, control panels and page designers are top-level windows of their
/// own here, and a control is dragged from one to another.
WindowUnderCursor LocateFrom(const CCVSView& from, gfx::Point screen)
{
    auto* source = dynamic_cast<uikit::ui::QtWindowHost*>(from.Host());
    QWidget* under = QApplication::widgetAt(screen.x, screen.y);
    if (!source || !under)
        return {};
    for (QWidget* w = under; w; w = w->parentWidget())
        if (auto* host = qobject_cast<uikit::ui::QtWindowHost*>(w)) {
            if (auto* view = dynamic_cast<CCVSView*>(&host->Hosted()))
                return {WindowUnderCursor::MapView, view};
            if (auto* target = dynamic_cast<MapControlDropTarget*>(&host->Hosted()))
                return {WindowUnderCursor::DropTarget, nullptr, target};
            break;
        }
    return {WindowUnderCursor::Other, nullptr};
}

}  // namespace

MapWindow::MapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, QWidget* parent)
    : QWidget(parent), document_(document),
      tabs_(new MapTabs(
          [this](int index) {
              if (!frame_ || index >= frame_->TabCount())
                  return TabColours{QColor(Qt::lightGray), QColor(Qt::black)};
              return TabColours{gfx::ToQColor(frame_->TabColour(index)), gfx::ToQColor(frame_->TabTitleColour(index))};
          },
          this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    SetMapViewLocator(LocateFrom);
    frame_ = std::make_unique<CMAPFrame>(document, record);
    for (int i = 0; i < frame_->TabCount(); ++i)
        AddTab(i);
    frame_->tabAdded = [this](int index) {
        AddTab(index);
        tabs_->setCurrentIndex(index);
    };
    frame_->tabRemoved = [this](int index) {
        const bool focused = isAncestorOf(QApplication::focusWidget());
        delete tabs_->widget(index);
        FocusCurrentPage(focused);
    };
    frame_->tabRetitled = [this](int index) {
        tabs_->setTabText(index, QString::fromStdString(frame_->TabTitle(index)));
        ShowCurrentTitle();
    };
    if (frame_->CurrentTab() >= 0)
        tabs_->setCurrentIndex(frame_->CurrentTab());
    // A client area activating this window gives the window the focus, which passes it on to the
    // page shown (FocusCurrentPage).
    setFocusPolicy(Qt::ClickFocus);
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        frame_->SelectTab(index);
        ShowCurrentTitle();
        FocusCurrentPage(isAncestorOf(QApplication::focusWidget()));
    });
    ShowCurrentTitle();
    FocusCurrentPage(false);
}

MapWindow::~MapWindow()
{
    // The hosts go while the views they show still exist, telling this window nothing more.
    for (int i = 0; i < tabs_->count(); ++i)
        HostAt(i).Viewport().removeEventFilter(this);
    delete tabs_;
    frame_.reset();
}

void MapWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && uikit::ui::IsActiveChild(this))
        LastActive() = this;
    QWidget::changeEvent(event);
}

QSize MapWindow::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    if (!frame_ || !frame_->IsControlPanel() || frame_->TabCount() == 0)
        return least;
    // The largest of its pages, as their views scroll over them.
    QSize pages(0, 0);
    for (int i = 0; i < frame_->TabCount(); ++i) {
        const gfx::Size extent = frame_->ViewAt(i).TotalSize();
        pages = pages.expandedTo(QSize(extent.cx, extent.cy));
    }
    if (pages.isEmpty())
        return least;
    // What the tab widget takes round its page: its frame, and the tab strip while it shows.
    const QWidget* page = tabs_->currentWidget();
    const QSize around = page ? tabs_->size() - page->size() : QSize(0, 0);
    return least.expandedTo(pages + around.expandedTo(QSize(0, 0)));
}

void MapWindow::TrackPlacement(QWidget* outer)
{
    outer_ = outer;
    outer->installEventFilter(this);
}

bool MapWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        for (int i = 0; i < tabs_->count(); ++i)
            if (watched == &HostAt(i).Viewport()) {
                CCVSView& view = frame_->ViewAt(i);
                type == QEvent::FocusIn ? view.OnSetFocus() : view.OnKillFocus();
            }
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        qobject_cast<uikit::ui::QtWindowHost*>(watched) != nullptr) {
        // Seen before the view takes the press: whatever waits for the release follows this view.
        ViewTrackSource().Follow(static_cast<QWidget*>(watched));
        diagram::SetTrackSource(&ViewTrackSource());
    }
    if (type == QEvent::Paint && qobject_cast<uikit::ui::QtWindowHost*>(watched) != nullptr) {
        // The page repainted, perhaps in a new background colour (Map Preferences): so does its tab.
        tabs_->tabBar()->update();
    }
    if (watched == outer_ && frame_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)) {
        const QRect at = outer_->geometry();
        const CMAPFrame::Shown shown = outer_->isMinimized()   ? CMAPFrame::Shown::Minimised
                                       : outer_->isMaximized() ? CMAPFrame::Shown::Maximised
                                                               : CMAPFrame::Shown::Normal;
        frame_->FramePlaced({at.left(), at.top(), at.left() + at.width(), at.top() + at.height()}, shown);
    }
    return QWidget::eventFilter(watched, event);
}

uikit::ui::QtScrollViewHost& MapWindow::HostAt(int index)
{
    return *static_cast<uikit::ui::QtScrollViewHost*>(tabs_->widget(index));
}

void MapWindow::AddTab(int index)
{
    auto* host = new uikit::ui::QtScrollViewHost(frame_->ViewAt(index), tabs_);
    host->Viewport().installEventFilter(this);
    tabs_->insertTab(index, host, QString::fromStdString(frame_->TabTitle(index)));
}

void MapWindow::FocusCurrentPage(bool hadFocus)
{
    // Whoever gives this window the focus (the client area activating it, the main window
    // active again) gives it to the page shown.
    const int current = tabs_->currentIndex();
    QWidget* page = current >= 0 ? &HostAt(current).Viewport() : nullptr;
    setFocusProxy(page);
    if (page && hadFocus)
        page->setFocus(Qt::OtherFocusReason);
}

void MapWindow::ShowCurrentTitle()
{
    const int current = tabs_->currentIndex();
    setWindowTitle(current >= 0 ? QString::fromStdString(frame_->TabTitle(current)) : QStringLiteral("Map Window"));
}

MapWindow* OpenMapWindow(QWidget* parent, CAPPKorvalinDoc& document, CMapWindowRecord& record,
                         const RecordRect* placement)
{
    InstallMapPrinting(parent);
    auto* window = new MapWindow(document, record);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* outer = uikit::ui::AddChildWindow(parent, window);
    // A page opened from its own placement stands there; a window the user placed before stands
    // where it was left; any other takes the default place.
    auto placed = [](const RecordRect* r) { return r && r->right > r->left && r->bottom > r->top; };
    if (!placed(placement))
        placement = window->Frame().StoredPlacement();
    if (placed(placement))
        outer->setGeometry(placement->left, placement->top, placement->right - placement->left,
                           placement->bottom - placement->top);
    else
        outer->resize(kDefaultWidth, kDefaultHeight);
    // A control panel's window fits its pages; it may be fitted again when they are made again.
    window->Frame().fitToPages = [window, outer](std::pair<std::int32_t, std::int32_t> extent) {
        FitAround(outer, *window, extent);
    };
    if (OpenFullSize() && outer != window) {
        // Full size inside the main window: the whole of its client area, from its corner.
        if (QWidget* area = outer->parentWidget())
            outer->setGeometry(0, 0, area->width(), area->height());
    }
    // Shown, it becomes the active window: the one it opens from is the active one now.
    QWidget* opener = uikit::ui::OpeningFrom(parent);
    if (record.maximised || (OpenFullSize() && outer == window))
        outer->showMaximized();
    else if (record.minimised)
        outer->showMinimized();
    else
        outer->show();
    if (!placed(placement) && !record.maximised && !record.minimised && !OpenFullSize()) {
        window->layout()->activate();
        window->Frame().SizeToPages();
        // A new window, a control panel above all, goes beside the window it was opened from:
        // the configuration it belongs to stays in view where the area has room.
        if (opener)
            uikit::ui::PlaceBesideOpener(outer, opener);
    }
    // Wherever it was placed before, it opens inside the client area as it is now.
    uikit::ui::KeepInsideClientArea(outer);
    // A page of the design is where the user works; a control panel is picked from and put away.
    if (!window->Frame().IsControlPanel())
        uikit::ui::KeepOutOfTheMinimised(outer);
    else
        uikit::ui::MinimisedToMakeRoom(outer);
    window->TrackPlacement(outer);
    Windows().push_back(window);
    LastActive() = window;
    return window;
}

void SetMapWindowsOpenFullSize(bool full) { OpenFullSize() = full; }

MapWindow* FindMapWindowOf(const DesignPage& page)
{
    for (const QPointer<MapWindow>& window : Windows())
        if (window->Frame().TabOf(page) >= 0)
            return window;
    return nullptr;
}

void SelectMapTabOf(const DesignPage& page)
{
    if (MapWindow* window = FindMapWindowOf(page))
        window->Tabs().setCurrentIndex(window->Frame().TabOf(page));
}

void ShowMapWindowOf(const DesignPage& page)
{
    MapWindow* window = FindMapWindowOf(page);
    if (!window)
        return;
    uikit::ui::BringToFront(window);
    window->Tabs().setCurrentIndex(window->Frame().TabOf(page));
    LastActive() = window;
}

void CloseMapWindowOf(const DesignPage& page)
{
    if (MapWindow* window = FindMapWindowOf(page))
        delete OuterFrame(window);
}

void CloseMapWindows(const CAPPKorvalinDoc& document)
{
    std::vector<QPointer<MapWindow>> windows = Windows();
    for (const QPointer<MapWindow>& window : windows)
        if (window && &window->Document() == &document)
            delete OuterFrame(window);
}

CCVSView* ActiveMapView()
{
    const std::vector<QPointer<MapWindow>>& windows = Windows();
    auto active = std::find_if(windows.begin(), windows.end(),
                               [](const QPointer<MapWindow>& w) { return uikit::ui::IsActiveChild(w); });
    MapWindow* window = active != windows.end() ? active->data() : windows.empty() ? nullptr : windows.back().data();
    if (window == nullptr || window->Frame().CurrentTab() < 0)
        return nullptr;
    return &window->Frame().ViewAt(window->Frame().CurrentTab());
}

CMAPFrame* ActiveMapFrame()
{
    const std::vector<QPointer<MapWindow>>& windows = Windows();
    MapWindow* window = LastActive() ? LastActive().data() : windows.empty() ? nullptr : windows.back().data();
    return window ? &window->Frame() : nullptr;
}

int MapViewCount(const CAPPKorvalinDoc& document)
{
    int count = 0;
    for (const QPointer<MapWindow>& window : Windows())
        if (&window->Document() == &document)
            count += window->Frame().TabCount();
    return count;
}

MapWindow* ActiveMapWindow(const CAPPKorvalinDoc& document)
{
    MapWindow* window = nullptr;
    if (MapWindow* last = LastActive(); last && &last->Document() == &document)
        window = last;
    const std::vector<QPointer<MapWindow>>& windows = Windows();
    for (auto it = windows.rbegin(); it != windows.rend() && !window; ++it)
        if (&(*it)->Document() == &document)
            window = *it;
    // Inside a main window, only while it is the window the user works in: a map window hidden
    // behind the network window is not the one the menus speak of.
    auto* sub = window ? qobject_cast<QMdiSubWindow*>(OuterFrame(window)) : nullptr;
    if (sub && sub->mdiArea()) {
        QMdiSubWindow* current = sub->mdiArea()->currentSubWindow();
        auto* active = current ? dynamic_cast<MapWindow*>(current->widget()) : nullptr;
        return active && &active->Document() == &document ? active : nullptr;
    }
    return window;
}

DesignPage* ActiveMapPage(const CAPPKorvalinDoc& document)
{
    MapWindow* window = ActiveMapWindow(document);
    if (!window || window->Frame().CurrentTab() < 0)
        return nullptr;
    return window->Frame().ViewAt(window->Frame().CurrentTab()).DataSet();
}

void RemoveMapTabOf(const DesignPage& page)
{
    MapWindow* window = FindMapWindowOf(page);
    if (!window)
        return;
    // The page may leave the design: its view goes now, and with it the window when it was the
    // window's only tab.
    window->Frame().RemovePage(page);
    if (window->Frame().TabCount() == 0)
        delete OuterFrame(window);
}

}  // namespace korvalin::mapwin::ui
