#include "uikit/ui/QtMdiArea.h"

#include "platform/ModalWatch.h"
#include "uikit/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegion>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace korvalin::uikit::ui {

namespace {

/// @brief Keeps a child window that deletes itself on close (its close box, the window manager,
/// Ctrl+F4, the Window menu) from going under a running loop: the code after that loop (a load
/// waiting for its device, a pump) may hold the window's view. Closed then, the window is hidden
/// at once and closed again once the loops have ended (platform::WhenLoopsEnd), which ends them
/// as Cancel.
class CloseAfterLoops : public QObject {
public:
    explicit CloseAfterLoops(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || platform::LoopsRunning() == 0)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        event->ignore();
        QWidget* outer = window;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            outer = sub;
        outer->hide();
        platform::WhenLoopsEnd(nullptr, [window = QPointer<QWidget>(window)] {
            if (window)
                window->close();
        });
        return true;
    }
};

}  // namespace

void CloseOnlyAfterLoops(QWidget* window)
{
    new CloseAfterLoops(window);
}

QtMdiArea::QtMdiArea(MdiMainFrame& mainFrame, QWidget* parent)
    : QMdiArea(parent), mainFrame_(mainFrame), goings_(new QObject(this))
{
    // A window opened or activated over a maximised one stands in its own frame, to be moved and
    // sized: it is not maximised (frameless) in its turn.
    setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (Frame* frame = FrameOf(window))
            mainFrame_.Activate(frame);
        // A window activated for the first time has just opened: from the one active before.
        if (window && !openers_.contains(window)) {
            openers_[window] = lastActive_ != window ? lastActive_ : nullptr;
            connect(window, &QObject::destroyed, goings_, [this, window] { openers_.erase(window); });
        }
        if (window)
            lastActive_ = window;
        // The window activated (a click in it, a double click that opens a panel from it) is on
        // top; what was opened from it comes up over it once the activation has raised it. A
        // window activated meanwhile (the panel that double click opened) stays on top.
        if (window)
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<QMdiSubWindow>(window)] {
                    if (window)
                        window->raise();
                    RaiseOpenedFrom(window);
                    if (QMdiSubWindow* now = currentSubWindow(); now && now != window) {
                        now->raise();
                        RaiseOpenedFrom(now);
                    }
                },
                Qt::QueuedConnection);
    });
}

QtMdiArea::~QtMdiArea()
{
    // The sub-windows go after this part of the area: what they tell it on going is not heard.
    delete goings_;
    for (QMdiSubWindow* sub : subWindowList())
        disconnect(sub, nullptr, this, nullptr);
}

QMdiSubWindow* QtMdiArea::AddWindow(QWidget* content)
{
    auto* window = new QMdiSubWindow;
    window->setWidget(content);
    CloseOnlyAfterLoops(window);
    CloseOnlyAfterLoops(content);
    // Heard before the area hears it: the area then raises the window losing the activation
    // over everything, the windows opened from it included. The order from before is put back
    // once the activation is done, and the window activated comes up over it.
    connect(window, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (!stackBefore_.empty())
            return;  // an activation of the same turn of the event loop: the order from before it holds
        for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
            stackBefore_.emplace_back(sub);
        QMetaObject::invokeMethod(this, [this] { RestoreStackFromBefore(); }, Qt::QueuedConnection);
    });
    addSubWindow(window);
    return window;
}

void QtMdiArea::SettleStack()
{
    if (!stackBefore_.empty())
        RestoreStackFromBefore();
}

void QtMdiArea::RestoreStackFromBefore()
{
    std::vector<QMdiSubWindow*> order;
    for (const QPointer<QMdiSubWindow>& sub : stackBefore_)
        if (sub && sub->mdiArea() == this)
            order.push_back(sub);
    stackBefore_.clear();
    // The windows opened since stay over those, in their order.
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
        if (std::find(order.begin(), order.end(), sub) == order.end())
            order.push_back(sub);
    // Only the windows out of place move: the longest run of windows already in their order stays,
    // and each other one goes once, just under the window that should be over it, from the top
    // down. An activation moves one or two windows, and each window restacked is repainted whole
    // with every window under it.
    std::map<const QMdiSubWindow*, std::size_t> place;
    for (std::size_t i = 0; i < order.size(); ++i)
        place[order[i]] = i;
    std::vector<std::size_t> now;
    for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
        if (auto it = place.find(sub); it != place.end())
            now.push_back(it->second);
    // The longest increasing run of `now`: its length ending at each window, and the window before.
    std::vector<std::size_t> length(now.size(), 1), before(now.size(), now.size());
    std::size_t last = now.size();
    for (std::size_t i = 0; i < now.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (now[j] < now[i] && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                before[i] = j;
            }
        if (last == now.size() || length[i] > length[last])
            last = i;
    }
    std::vector<bool> stays(order.size(), false);
    for (std::size_t i = last; i < now.size(); i = before[i])
        stays[now[i]] = true;
    for (std::size_t i = order.size(); i-- > 0;) {
        if (stays[i])
            continue;
        if (i + 1 == order.size())
            order[i]->raise();
        else
            order[i]->stackUnder(order[i + 1]);
    }
}

QMdiSubWindow* QtMdiArea::AddFrame(Frame& frame, const std::vector<QWidget*>& panes, Qt::Orientation orientation,
                                   bool fixed)
{
    QWidget* content = nullptr;
    if (panes.size() == 1) {
        content = panes.front();
    } else {
        auto* splitter = new QSplitter(orientation);
        splitter->setChildrenCollapsible(false);
        for (QWidget* pane : panes)
            splitter->addWidget(pane);
        // A static splitter of the framework: the panes keep their sizes.
        for (int i = 1; fixed && i < splitter->count(); ++i)
            splitter->handle(i)->setEnabled(false);
        content = splitter;
    }
    for (std::size_t i = 0; i < panes.size() && i < frame.Panes().size(); ++i) {
        panes_[panes[i]] = {&frame, frame.Panes()[i]};
        panes[i]->installEventFilter(this);
    }
    QMdiSubWindow* window = AddWindow(content);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromStdString(frame.Title()));
    frames_[window] = &frame;
    mainFrame_.AddChild(frame);
    connect(window, &QObject::destroyed, goings_, [this, window, panes] {
        if (auto it = frames_.find(window); it != frames_.end()) {
            mainFrame_.RemoveChild(*it->second);
            frames_.erase(it);
        }
        for (QWidget* pane : panes)
            panes_.erase(pane);
    });
    window->show();
    return window;
}

namespace {

/// Whether a window at `over` would hide more than half of one at `under`: brought up over it,
/// it would take away the window the user has just brought to the front.
bool HidesMostOf(const QRect& over, const QRect& under)
{
    const QRect both = over & under;
    return 2LL * both.width() * both.height() > static_cast<long long>(under.width()) * under.height();
}

}  // namespace

void QtMdiArea::RaiseOpenedFrom(QMdiSubWindow* window)
{
    if (window == nullptr || window->isMinimized())
        return;
    std::vector<QMdiSubWindow*> raised{window};
    for (std::size_t i = 0; i < raised.size(); ++i) {
        const QMdiSubWindow* opener = raised[i];
        for (QMdiSubWindow* sub : subWindowList(QMdiArea::StackingOrder))
            if (OpenerOf(sub) == opener && sub->isVisible() && !sub->isMinimized() &&
                !HidesMostOf(sub->geometry(), opener->geometry()) &&
                std::find(raised.begin(), raised.end(), sub) == raised.end()) {
                sub->raise();
                raised.push_back(sub);
            }
    }
}

QMdiSubWindow* QtMdiArea::OpenerOf(QMdiSubWindow* window) const
{
    auto it = openers_.find(window);
    return it == openers_.end() ? nullptr : it->second.data();
}

Frame* QtMdiArea::FrameOf(QMdiSubWindow* window) const
{
    auto it = frames_.find(window);
    return it == frames_.end() ? nullptr : it->second;
}

namespace {

/// The windows shown, in stacking order: those not minimised (which Tile and Cascade arrange),
/// or the minimised ones.
std::vector<QMdiSubWindow*> ShownWindows(QMdiArea& area, bool minimised)
{
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && sub->isMinimized() == minimised)
            windows.push_back(sub);
    return windows;
}

/// The least size the window keeps, its frame round what its content needs and its whole title,
/// never more than the client area.
QSize LeastSize(const QMdiSubWindow& sub, const QSize& area)
{
    QSize least = sub.minimumSizeHint().expandedTo(sub.minimumSize()).expandedTo(QSize(TitleWidthNeeded(sub), 0));
    if (const QWidget* content = sub.widget()) {
        const QMargins frame = sub.contentsMargins();
        least = least.expandedTo(content->minimumSizeHint().expandedTo(content->minimumSize()) +
                                 QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    }
    return least.boundedTo(area);
}

}  // namespace

namespace {

/// A window's place in a tiling: the least size it keeps, whether it keeps its size, and where it goes.
struct TilePlace {
    QMdiSubWindow* sub;
    QSize least;
    bool fixed;
    QRect at;
    /// The active window, or one the user works in throughout: minimised last.
    bool kept = false;
};

/// The property that marks a sub-window the user works in throughout.
constexpr const char* kKeptOutOfTheMinimised = "keptOutOfTheMinimised";
/// The property that marks a sub-window that makes room for itself when it opens.
constexpr const char* kMakesRoom = "makesRoomWhenOpened";
/// The property that marks a sub-window put away to make room.
constexpr const char* kMinimisedToMakeRoom = "minimisedToMakeRoom";

/// The even grid of the client area: rows of cells, the last row sharing the width among the
/// windows left for it. Empty when a window does not fit its cell.
bool PlaceInGrid(std::vector<TilePlace>& places, const QRect& area)
{
    const auto count = static_cast<int>(places.size());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        TilePlace& place = places[static_cast<std::size_t>(i)];
        const int row = i / columns;
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int width = area.width() / inRow;
        if (place.least.width() > width || place.least.height() > height)
            return false;
        const QSize size = place.fixed ? place.least : QSize(width, height);
        place.at = QRect(QPoint((i % columns) * width, row * height), size);
    }
    return true;
}

/// The rows a tiling fills, window by window: a window joins the first row with room beside
/// its windows and under the rows' height, else starts a row below them, else is left out.
class RowFiller {
public:
    struct Row {
        int width = 0;
        int height = 0;
    };
    explicit RowFiller(const QRect& area, std::vector<Row>& rows) : area_(area), rows_(rows) { rows_.clear(); }

    /// The row `least` joins, or -1 when it fits in none.
    int Join(QSize least)
    {
        std::size_t r = 0;
        while (r < rows_.size() && !(rows_[r].width + least.width() <= area_.width() &&
                                     height_ - rows_[r].height + std::max(rows_[r].height, least.height()) <= area_.height()))
            ++r;
        if (r == rows_.size()) {
            if (height_ + least.height() > area_.height())
                return -1;
            rows_.push_back({});
        }
        Row& row = rows_[r];
        height_ += std::max(row.height, least.height()) - row.height;
        row.height = std::max(row.height, least.height());
        row.width += least.width();
        return static_cast<int>(r);
    }
    int Height() const { return height_; }

private:
    const QRect& area_;
    std::vector<Row>& rows_;
    int height_ = 0;
};

/// Rows of windows, each window no smaller than its controls, the rows sharing out the room
/// left; the windows first in `places` are placed first. Returns those that fit in no row.
std::vector<TilePlace*> PlaceInRows(std::vector<TilePlace>& places, const QRect& area)
{
    std::vector<RowFiller::Row> rows;
    std::vector<std::vector<TilePlace*>> members;
    std::vector<TilePlace*> left;
    RowFiller filler(area, rows);
    for (TilePlace& place : places) {
        const int r = filler.Join(place.least);
        if (r < 0) {
            left.push_back(&place);
            continue;
        }
        members.resize(rows.size());
        members[static_cast<std::size_t>(r)].push_back(&place);
    }
    const int height = filler.Height();
    // The room below the rows goes to the rows, the room beside each row's windows to those that
    // can grow.
    int y = 0;
    const int rowCount = static_cast<int>(rows.size());
    for (int r = 0; r < rowCount; ++r) {
        const RowFiller::Row& row = rows[static_cast<std::size_t>(r)];
        const std::vector<TilePlace*>& inRow = members[static_cast<std::size_t>(r)];
        const int extraHeight = (area.height() - height) / rowCount + (r == rowCount - 1 ? (area.height() - height) % rowCount : 0);
        const int rowHeight = row.height + extraHeight;
        const auto growing = std::count_if(inRow.begin(), inRow.end(), [](const TilePlace* p) { return !p->fixed; });
        const int spare = area.width() - row.width;
        int x = 0;
        for (TilePlace* place : inRow) {
            const QSize size = place->fixed ? place->least
                                            : QSize(place->least.width() + spare / static_cast<int>(growing), rowHeight);
            place->at = QRect(QPoint(x, y), size);
            x += size.width();
        }
        y += rowHeight;
    }
    return left;
}

/// Rows of windows in the order of `places` that leave the fewest windows out, and of those
/// the least area out: every order of a few windows is tried, of more the stacking order and the
/// tallest first. `places` takes the order chosen; returns the windows left out.
std::vector<TilePlace*> PlaceInBestRows(std::vector<TilePlace>& places, const QRect& area)
{
    constexpr std::size_t kMostPermuted = 7;  // 5040 orders of a few dozen steps each
    // The first order in stacking order wins a tie: the windows worked in last stay tiled. The
    // active window and those the user works in throughout are left out last of all.
    using Score = std::tuple<std::size_t, std::size_t, long long>;
    Score best{places.size() + 1, places.size() + 1, 0};
    std::vector<std::size_t> bestOrder;
    std::vector<RowFiller::Row> rows;
    rows.reserve(places.size());
    // An order is scored by what it leaves out alone: where the others go is worked out once,
    // for the order chosen.
    auto consider = [&](const std::vector<std::size_t>& order) {
        RowFiller filler(area, rows);
        Score score{0, 0, 0};
        for (std::size_t i : order) {
            const TilePlace& place = places[i];
            if (filler.Join(place.least) >= 0)
                continue;
            std::get<0>(score) += place.kept ? 1 : 0;
            ++std::get<1>(score);
            std::get<2>(score) += static_cast<long long>(place.least.width()) * place.least.height();
        }
        if (score < best) {
            best = score;
            bestOrder = order;
        }
        return std::get<1>(score) == 0;
    };
    std::vector<std::size_t> order(places.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (places.size() <= kMostPermuted) {
        while (!consider(order) && std::next_permutation(order.begin(), order.end())) {
        }
    } else if (!consider(order)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return places[a].least.height() > places[b].least.height(); });
        if (!consider(order)) {
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return places[a].kept > places[b].kept; });
            consider(order);
        }
    }
    std::vector<TilePlace> chosen;
    chosen.reserve(places.size());
    for (std::size_t i : bestOrder)
        chosen.push_back(places[i]);
    places = std::move(chosen);
    return PlaceInRows(places, area);
}

/// One title bar down and across per window.
int CascadeStep(const QMdiArea& area, const QMdiSubWindow& first)
{
    return std::max(16, area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &first));
}

/// The minimised windows' title bars lie in rows from the bottom left corner of the client
/// area, as the area itself lines them up when it is resized: the largest bar sets the slot.
struct MinimisedRows {
    QSize slot;
    int perRow = 1;
    int rows = 0;
};

MinimisedRows RowsOf(const QRect& area, const std::vector<QMdiSubWindow*>& minimised)
{
    MinimisedRows rows;
    for (const QMdiSubWindow* sub : minimised)
        rows.slot = rows.slot.expandedTo(sub->size());
    rows.perRow = std::max(1, area.width() / std::max(1, rows.slot.width()));
    rows.rows = (static_cast<int>(minimised.size()) + rows.perRow - 1) / rows.perRow;
    return rows;
}

/// The part of the client area above the minimised windows' rows, where Tile puts the others.
QRect AboveMinimised(const QRect& area, const std::vector<QMdiSubWindow*>& minimised)
{
    const MinimisedRows rows = RowsOf(area, minimised);
    return QRect(area.topLeft(), QSize(area.width(), std::max(0, area.height() - rows.rows * rows.slot.height())));
}

/// A title bar the user sees: its window, and the middle of the bar.
struct TitleSeen {
    QMdiSubWindow* sub;
    QPoint at;
};

/// The title bar of each window the user sees now, `leftOut` left out (a window being placed is
/// shown where it will not stay): a window whose title bar is covered is lost to the user.
std::vector<TitleSeen> TitlesSeen(QMdiArea& area, const QMdiSubWindow& leftOut)
{
    std::vector<TitleSeen> titles;
    const QRect client = area.viewport()->rect();
    const QList<QMdiSubWindow*> stack = area.subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = 0; i < stack.size(); ++i) {
        QMdiSubWindow* sub = stack[i];
        if (sub == &leftOut || !sub->isVisible())
            continue;
        const QPoint title = sub->geometry().topLeft() + QPoint(sub->width() / 2, 4);
        bool seen = client.contains(title);
        for (qsizetype j = i + 1; seen && j < stack.size(); ++j)
            seen = stack[j] == &leftOut || !stack[j]->isVisible() || !stack[j]->geometry().contains(title);
        if (seen)
            titles.push_back({sub, title});
    }
    return titles;
}

int TitlesCovered(const std::vector<TitleSeen>& titles, const QRect& place)
{
    return static_cast<int>(std::count_if(titles.begin(), titles.end(), [&](const TitleSeen& title) { return place.contains(title.at); }));
}

/// What each framed window shows of itself, the windows over it and `leftOut` taken away, with
/// the window; the top one first.
std::vector<std::pair<const QMdiSubWindow*, QRegion>> PartsShown(QMdiArea& area, const QMdiSubWindow& leftOut)
{
    std::vector<std::pair<const QMdiSubWindow*, QRegion>> parts;
    QRegion over;
    const std::vector<QMdiSubWindow*> framed = ShownWindows(area, false);
    for (auto it = framed.rbegin(); it != framed.rend(); ++it) {
        if (*it == &leftOut)
            continue;
        const QRegion shown = QRegion((*it)->geometry()).subtracted(over);
        if (!shown.isEmpty())
            parts.emplace_back(*it, shown);
        over += (*it)->geometry();
    }
    return parts;
}

long long AreaCovered(const QRect& place, const QRect& under)
{
    const QRect both = place & under;
    return static_cast<long long>(both.width()) * both.height();
}

/// How much of what the windows show (but `except`) a window at `place` would cover. A region's
/// rectangles do not overlap: what the place covers of each adds up to what it covers of all.
long long ShownCovered(const std::vector<std::pair<const QMdiSubWindow*, QRegion>>& parts, const QRect& place,
                       const QMdiSubWindow* except)
{
    long long covered = 0;
    for (const auto& [sub, shown] : parts)
        if (sub != except && shown.boundingRect().intersects(place))
            for (const QRect& r : shown)
                covered += AreaCovered(place, r);
    return covered;
}

/// The places beside the windows whose title bars the user sees (the topmost few), besides the
/// corners of the client area: where a window of `size` may go without covering them.
std::vector<QPoint> PlacesBesideTheOthers(QMdiArea& area, const QMdiSubWindow& leftOut, QSize size)
{
    constexpr std::size_t kMostBeside = 6;
    std::vector<int> xs, ys;
    const std::vector<QMdiSubWindow*> framed = ShownWindows(area, false);
    for (auto it = framed.rbegin(); it != framed.rend() && xs.size() < 2 * kMostBeside; ++it) {
        if (*it == &leftOut)
            continue;
        const QRect r = (*it)->geometry();
        xs.insert(xs.end(), {r.right() + 1, r.left() - size.width()});
        ys.insert(ys.end(), {r.bottom() + 1, r.top() - size.height()});
    }
    std::vector<QPoint> places;
    for (int x : xs)
        for (int y : ys)
            places.emplace_back(x, y);
    return places;
}

/// Where a window opened from another goes: beside it where the client area has room, else where
/// it leaves the opener's title bar in view and covers the fewest title bars of the other
/// windows, then the least of the opener and then of what the other windows show (a panel under
/// the opener shows where the opener leaves it), the bottom right corner first. `client` is the
/// part of the client area it goes in, from the area's top left corner. Windows `mayGo` lets
/// go (to be minimised by MakeRoom) are weighed after the opener: their title bars count only
/// between places that cover as much of it.
QPoint PlaceBeside(QMdiArea& area, const QMdiSubWindow& window, const QMdiSubWindow& openerWindow, const QRect& client,
                   const std::function<bool(const QMdiSubWindow&)>& mayGo = {})
{
    const QRect opener = openerWindow.geometry();
    const QSize size = window.size().boundedTo(client.size());
    const int right = client.width() - size.width();
    const int bottom = client.height() - size.height();
    std::vector<QPoint> candidates{{right, bottom},
                                   {opener.right() + 1, opener.top()},
                                   {opener.left(), opener.bottom() + 1},
                                   {opener.left() - size.width(), opener.top()},
                                   {opener.left(), opener.top() - size.height()},
                                   {right, 0},
                                   {0, bottom},
                                   {0, 0}};
    const std::vector<QPoint> beside = PlacesBesideTheOthers(area, window, size);
    candidates.insert(candidates.end(), beside.begin(), beside.end());
    // The title bars the user sees now, the window being placed left out (it is shown where it
    // will not stay): it should cover none of them.
    std::vector<TitleSeen> titles = TitlesSeen(area, window);
    // The title bars of the windows that may go are counted apart, after the opener.
    const auto staying = mayGo ? std::stable_partition(titles.begin(), titles.end(), [&](const TitleSeen& t) { return !mayGo(*t.sub); })
                               : titles.end();
    const std::vector<TitleSeen> goingTitles(staying, titles.end());
    titles.erase(staying, titles.end());
    const QPoint openerTitle = opener.topLeft() + QPoint(opener.width() / 2, 4);
    // What the windows show is weighed only between places alike in all else: worked out once
    // such a tie comes.
    std::optional<std::vector<std::pair<const QMdiSubWindow*, QRegion>>> parts;
    // The opener's own title bar first (the user goes on working in it), then the other title
    // bars, then the opener, then the title bars of the windows that may go, then what the
    // others show.
    using Score = std::tuple<bool, int, long long, int, long long>;
    std::optional<Score> best;
    QPoint at;
    for (QPoint candidate : candidates) {
        candidate = QPoint(std::clamp(candidate.x(), 0, std::max(0, right)), std::clamp(candidate.y(), 0, std::max(0, bottom)));
        const QRect place(candidate, size);
        Score score{place.contains(openerTitle), 0, 0, 0, 0};
        if (best && std::get<0>(score) > std::get<0>(*best))
            continue;
        std::get<1>(score) = TitlesCovered(titles, place);
        std::get<2>(score) = AreaCovered(place, opener);
        std::get<3>(score) = goingTitles.empty() ? 0 : TitlesCovered(goingTitles, place);
        if (best && std::tie(std::get<0>(score), std::get<1>(score), std::get<2>(score), std::get<3>(score)) >
                        std::tie(std::get<0>(*best), std::get<1>(*best), std::get<2>(*best), std::get<3>(*best)))
            continue;
        if (!parts)
            parts = PartsShown(area, window);
        std::get<4>(score) = ShownCovered(*parts, place, &openerWindow);
        if (!best || score < *best) {
            best = score;
            at = candidate;
        }
    }
    return at;
}

void LineUpMinimised(const QRect& area, const std::vector<QMdiSubWindow*>& minimised)
{
    const MinimisedRows rows = RowsOf(area, minimised);
    for (std::size_t i = 0; i < minimised.size(); ++i) {
        const int column = static_cast<int>(i) % rows.perRow;
        const int row = static_cast<int>(i) / rows.perRow;
        minimised[i]->move(area.left() + column * rows.slot.width(), area.bottom() + 1 - (row + 1) * rows.slot.height());
    }
}

/// A window placed by PlaceBeside that still covers a title bar the user sees, or some of the
/// window it opens from, makes room. It is placed again, covering least of its opener and then
/// the title bars of the windows that may go (those marked MinimisedToMakeRoom, as control
/// panels). The windows that may go that it then covers and whose title bars the user would not
/// see wait minimised, their title bars in the row along the bottom as Tile leaves the windows
/// it cannot fit, and it is placed once more among what is left, above that row. Over an opener
/// that fills the client area nothing is gained.
void MakeRoom(QMdiArea& area, QMdiSubWindow& window, const QMdiSubWindow& opener)
{
    const QRect client = area.viewport()->rect();
    if (opener.isMaximized() || opener.geometry() == client)
        return;
    auto mayGo = [&](const QMdiSubWindow& sub) {
        return &sub != &opener && &sub != &window && !sub.isMinimized() && sub.property(kMinimisedToMakeRoom).toBool();
    };
    const std::vector<QMdiSubWindow*> framed = ShownWindows(area, false);
    if (std::none_of(framed.begin(), framed.end(), [&](const QMdiSubWindow* sub) { return mayGo(*sub); }))
        return;
    if (TitlesCovered(TitlesSeen(area, window), window.geometry()) == 0 && !window.geometry().intersects(opener.geometry()))
        return;
    window.move(PlaceBeside(area, window, opener, client, mayGo));
    const QRect place = window.geometry();
    const std::vector<TitleSeen> seen = TitlesSeen(area, window);
    std::vector<QMdiSubWindow*> going;
    for (QMdiSubWindow* sub : framed) {
        if (!mayGo(*sub) || !sub->geometry().intersects(place))
            continue;
        const bool titleSeen = std::any_of(seen.begin(), seen.end(), [&](const TitleSeen& t) { return t.sub == sub && !place.contains(t.at); });
        if (!titleSeen)
            going.push_back(sub);
    }
    if (going.empty())
        return;
    for (QMdiSubWindow* sub : going)
        sub->showMinimized();
    const std::vector<QMdiSubWindow*> minimised = ShownWindows(area, true);
    LineUpMinimised(client, minimised);
    for (QMdiSubWindow* sub : minimised)
        sub->raise();
    window.move(PlaceBeside(area, window, opener, AboveMinimised(client, minimised), mayGo));
}

}  // namespace

void QtMdiArea::TileWindows()
{
    std::vector<QMdiSubWindow*> windows = ShownWindows(*this, false);
    std::vector<QMdiSubWindow*> minimised = ShownWindows(*this, true);
    if (windows.empty() && minimised.empty())
        return;
    const QRect whole = viewport()->rect();
    for (QMdiSubWindow* sub : windows)
        if (sub->isMaximized())
            sub->showNormal();
    // A window's least size may follow its size (a list that needs a scroll bar once it is
    // shorter): what a window turns out to need once placed is learnt, and the tiling made again.
    std::map<QMdiSubWindow*, QSize> needs;
    std::map<QMdiSubWindow*, QSize> given;  // the size of each window's place in the last tiling
    for (int pass = 0; pass < 3; ++pass) {
        while (!windows.empty()) {
            const QRect area = AboveMinimised(whole, minimised);
            // The window on top first: when not all fit, the windows the user worked in last are tiled.
            std::vector<TilePlace> places;
            for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
                QMdiSubWindow* sub = *it;
                const bool fixed = sub->minimumSize() == sub->maximumSize();
                QSize& need = needs[sub];
                need = (fixed ? sub->size().boundedTo(area.size()) : LeastSize(*sub, area.size())).expandedTo(need);
                places.push_back({sub, need, fixed, {}, sub == currentSubWindow() || sub->property(kKeptOutOfTheMinimised).toBool()});
            }
            std::vector<TilePlace*> left;
            if (!PlaceInGrid(places, area))
                left = PlaceInBestRows(places, area);
            if (left.empty()) {
                for (const TilePlace& place : places) {
                    place.sub->setGeometry(place.at);
                    given[place.sub] = place.at.size();
                }
                break;
            }
            // A window that fits beside the others in no row waits minimised, its title bar in the
            // row along the bottom: over the others it would hide their controls, and smaller than
            // its controls it would hide its own. The rest are tiled again above that row.
            for (const TilePlace* place : left) {
                place->sub->showMinimized();
                minimised.push_back(place->sub);
                windows.erase(std::find(windows.begin(), windows.end(), place->sub));
            }
        }
        LineUpMinimised(whole, minimised);
        QCoreApplication::sendPostedEvents();
        // A window larger than its place (its least size grew with its layout, or a least size
        // its frame keeps) would lie over its neighbours or the minimised windows' title bars:
        // its size is learnt, as a least size that grew.
        // Only a window kept larger than its place counts: one that fills a larger place has
        // grown with it, and taking that for a need would tile again for nothing.
        const QSize above = AboveMinimised(whole, minimised).size();
        bool grew = false;
        for (QMdiSubWindow* sub : windows) {
            QSize now = LeastSize(*sub, above);
            const QSize place = given[sub];
            if (sub->width() > place.width() || sub->height() > place.height())
                now = now.expandedTo(sub->size().boundedTo(above));
            QSize& need = needs[sub];
            if (now.width() > need.width() || now.height() > need.height()) {
                need = need.expandedTo(now);
                grew = true;
            }
        }
        if (!grew)
            break;
    }
    // Nothing lies over a minimised window's title bar: the user finds every window.
    for (QMdiSubWindow* sub : minimised)
        sub->raise();
}

void QtMdiArea::CascadeWindows()
{
    const std::vector<QMdiSubWindow*> windows = ShownWindows(*this, false);
    if (windows.empty())
        return;
    const QRect area = viewport()->rect();
    const int step = CascadeStep(*this, *windows.front());
    const QSize share(area.width() * 2 / 3, area.height() * 2 / 3);
    QPoint at(0, 0);
    for (QMdiSubWindow* sub : windows) {
        if (sub->isMaximized())
            sub->showNormal();
        QSize size = sub->minimumSize() == sub->maximumSize() ? sub->size() : share;
        size = size.expandedTo(LeastSize(*sub, area.size())).boundedTo(area.size());
        // Back to the corner when the next place would push the window out of the area.
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
        sub->setGeometry(QRect(at, size));
        at += QPoint(step, step);
    }
}

bool QtMdiArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto it = panes_.find(watched); it != panes_.end())
            it->second.first->SetActiveView(it->second.second);
    }
    return QMdiArea::eventFilter(watched, event);
}

QWidget* AddChildWindow(QWidget* parent, QWidget* window)
{
    if (auto* area = qobject_cast<QMdiArea*>(parent)) {
        auto* ours = qobject_cast<QtMdiArea*>(area);
        QMdiSubWindow* sub = ours ? ours->AddWindow(window) : area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        if (!ours) {
            CloseOnlyAfterLoops(sub);
            CloseOnlyAfterLoops(window);
        }
        // A sub-window becoming the active one changes nothing in the activation of the top-level
        // window its content lives in: the content hears of it as a window of its own would.
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, window,
                         [window](Qt::WindowStates before, Qt::WindowStates now) {
                             if ((before ^ now) & Qt::WindowActive) {
                                 QEvent change(QEvent::ActivationChange);
                                 QCoreApplication::sendEvent(window, &change);
                             }
                         });
        return sub;
    }
    window->setParent(parent, Qt::Window);
    CloseOnlyAfterLoops(window);
    return window;
}

void ShowChildWindow(QWidget* outer, QSize content, bool fullSize)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(outer);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) {
        outer->resize(content);
        outer->show();
        return;
    }
    const QRect client = area->viewport()->rect();
    if (fullSize) {
        sub->setGeometry(client);
        sub->show();
        return;
    }
    // The frame's title bar and borders come on top of what the content asks for.
    if (sub->isMaximized())
        sub->showNormal();
    const QMargins frame = sub->contentsMargins();
    sub->resize((content + QSize(frame.left() + frame.right(), frame.top() + frame.bottom())).expandedTo(sub->minimumSizeHint()));
    // Not shown yet, it opens from the window active now.
    if (QWidget* opener = OpeningFrom(area); opener && opener != sub)
        PlaceBesideOpener(sub, opener);
    KeepInsideClientArea(sub);
    sub->show();
}

QWidget* OpeningFrom(QWidget* parent)
{
    auto* area = qobject_cast<QMdiArea*>(parent);
    QMdiSubWindow* opener = area ? area->currentSubWindow() : nullptr;
    return opener && opener->isVisible() && !opener->isMinimized() ? opener : nullptr;
}

void PlaceBesideOpener(QWidget* outer, QWidget* opener)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(outer);
    auto* from = qobject_cast<QMdiSubWindow*>(opener);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (area && from && from != sub && from->mdiArea() == area && !sub->isMaximized() && !sub->isMinimized()) {
        // Shown, the window took the activation, and the area raised the one it left over the
        // windows opened from that one until the order is put back: put back first, so that
        // their title bars count as seen.
        if (auto* ours = qobject_cast<QtMdiArea*>(area))
            ours->SettleStack();
        sub->move(PlaceBeside(*area, *sub, *from, area->viewport()->rect()));
        if (sub->property(kMakesRoom).toBool())
            MakeRoom(*area, *sub, *from);
    }
}

void KeepInsideClientArea(QWidget* outer)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(outer);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect client = area->viewport()->rect();
    const QSize size = sub->size().boundedTo(client.size());
    QPoint at = sub->pos();
    at.setX(std::clamp(at.x(), 0, std::max(0, client.width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, client.height() - size.height())));
    sub->setGeometry(QRect(at, size));
}

void KeepOutOfTheMinimised(QWidget* outer)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer))
        sub->setProperty(kKeptOutOfTheMinimised, true);
}

void MakeRoomWhenOpened(QWidget* outer)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer))
        sub->setProperty(kMakesRoom, true);
}

void MinimisedToMakeRoom(QWidget* outer)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer))
        sub->setProperty(kMinimisedToMakeRoom, true);
}

void BringUpFromWindowMenu(QWidget* window)
{
    BringToFront(window);
    auto* sub = qobject_cast<QMdiSubWindow*>(OuterFrameOf(window));
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || sub->isMaximized() || sub->isMinimized())
        return;
    if (auto* ours = qobject_cast<QtMdiArea*>(area))
        ours->SettleStack();
    // Over the others now, it hides the title bars they showed: the user could not bring them
    // up again. Where another place covers fewer, it goes there, covering least of the others.
    const QRect client = area->viewport()->rect();
    const QSize size = sub->size().boundedTo(client.size());
    const int right = client.width() - size.width();
    const int bottom = client.height() - size.height();
    const std::vector<TitleSeen> titles = TitlesSeen(*area, *sub);
    const auto parts = PartsShown(*area, *sub);
    auto score = [&](QPoint at) {
        const QRect place(at, size);
        return std::tuple<int, long long, int>{TitlesCovered(titles, place), ShownCovered(parts, place, nullptr),
                                               (at - sub->pos()).manhattanLength()};
    };
    std::vector<QPoint> candidates{sub->pos(), {0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    const std::vector<QPoint> beside = PlacesBesideTheOthers(*area, *sub, size);
    candidates.insert(candidates.end(), beside.begin(), beside.end());
    const auto stay = score(sub->pos());
    if (std::get<0>(stay) == 0)
        return;
    QPoint at = sub->pos();
    auto best = stay;
    for (QPoint candidate : candidates) {
        candidate = QPoint(std::clamp(candidate.x(), 0, std::max(0, right)), std::clamp(candidate.y(), 0, std::max(0, bottom)));
        if (const auto s = score(candidate); s < best) {
            best = s;
            at = candidate;
        }
    }
    // Moved only for fewer title bars covered: the user's window otherwise stays where it was.
    if (std::get<0>(best) < std::get<0>(stay))
        sub->move(at);
}

void BringToFront(QWidget* window)
{
    QWidget* outer = OuterFrameOf(window);
    if (outer->isMinimized()) {
        outer->showNormal();
        // Back at its place from before, but not over the title bars of the windows still
        // minimised, when it fits above them.
        auto* sub = qobject_cast<QMdiSubWindow*>(outer);
        if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
            const QRect room = AboveMinimised(area->viewport()->rect(), ShownWindows(*area, true));
            if (room.height() >= sub->height() && room.width() >= sub->width())
                sub->move(sub->x(), std::min(sub->y(), room.bottom() + 1 - sub->height()));
        }
    }
    outer->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

bool IsActiveChild(const QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->mdiArea())
        return sub->mdiArea()->currentSubWindow() == sub;
    return window->isActiveWindow();
}

int TitleWidthNeeded(const QMdiSubWindow& sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    option.text = sub.windowTitle();
    option.titleBarFlags = sub.windowFlags();
    option.titleBarState = sub.windowState().toInt();
    option.subControls = QStyle::SC_All;
    constexpr int kWide = 2000;
    option.rect = QRect(0, 0, kWide, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub));
    const QRect label = sub.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &sub);
    // QMdiSubWindow draws its title in the title-bar font the application keeps for it, bold
    // in some styles: measured bold, so that it fits either way.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    constexpr int kSlack = 16;  // the style's own spacing round the text
    return kWide - label.width() + QFontMetrics(font).horizontalAdvance(option.text) + kSlack;
}

QWidget* OuterFrameOf(QWidget* window)
{
    return qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
}

}  // namespace korvalin::uikit::ui
