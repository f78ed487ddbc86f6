#include "uikit/ui/QtMdiArea.h"

#include "uikit/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace korvalin::uikit::ui {

QtMdiArea::QtMdiArea(MdiMainFrame& mainFrame, QWidget* parent) : QMdiArea(parent), mainFrame_(mainFrame)
{
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (Frame* frame = FrameOf(window))
            mainFrame_.Activate(frame);
    });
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
    QMdiSubWindow* window = addSubWindow(content);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromStdString(frame.Title()));
    frames_[window] = &frame;
    mainFrame_.AddChild(frame);
    connect(window, &QObject::destroyed, this, [this, window, panes] {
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

Frame* QtMdiArea::FrameOf(QMdiSubWindow* window) const
{
    auto it = frames_.find(window);
    return it == frames_.end() ? nullptr : it->second;
}

namespace {

/// The windows Tile and Cascade arrange: those shown and not minimised, in stacking order.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea& area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder))
        if (sub->isVisible() && !sub->isMinimized())
            windows.push_back(sub);
    return windows;
}

/// The least size the window keeps, never more than the client area.
QSize LeastSize(const QMdiSubWindow& sub, const QSize& area)
{
    return sub.minimumSizeHint().expandedTo(sub.minimumSize()).boundedTo(area);
}

}  // namespace

void QtMdiArea::TileWindows()
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows(*this);
    if (windows.isEmpty())
        return;
    const QRect area = viewport()->rect();
    const auto count = static_cast<int>(windows.size());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int rows = (count + columns - 1) / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized())
            sub->showNormal();
        const int row = i / columns;
        // The last row shares the width among the windows left for it.
        const int inRow = row == rows - 1 ? count - row * columns : columns;
        const int width = area.width() / inRow;
        const QSize size = QSize(width, height).expandedTo(LeastSize(*sub, area.size()));
        const QSize fixed = sub->minimumSize() == sub->maximumSize() ? sub->size().boundedTo(area.size()) : size;
        const int x = std::min((i % columns) * width, area.width() - fixed.width());
        const int y = std::min(row * height, area.height() - fixed.height());
        sub->setGeometry(QRect(QPoint(std::max(0, x), std::max(0, y)), fixed));
    }
}

void QtMdiArea::CascadeWindows()
{
    const QList<QMdiSubWindow*> windows = ArrangedWindows(*this);
    if (windows.isEmpty())
        return;
    const QRect area = viewport()->rect();
    // One title bar down and across per window.
    const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()));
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
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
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
    const QMargins frame = sub->contentsMargins();
    const QSize size = (content + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()))
                           .expandedTo(sub->minimumSizeHint())
                           .boundedTo(client.size());
    QPoint at = sub->pos();
    at.setX(std::clamp(at.x(), 0, std::max(0, client.width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, client.height() - size.height())));
    sub->setGeometry(QRect(at, size));
    sub->show();
}

void BringToFront(QWidget* window)
{
    QWidget* outer = OuterFrameOf(window);
    if (outer->isMinimized())
        outer->showNormal();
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

QWidget* OuterFrameOf(QWidget* window)
{
    return qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
}

}  // namespace korvalin::uikit::ui
