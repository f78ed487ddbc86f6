#include "uikit/ui/QtMdiArea.h"

#include "uikit/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QSplitter>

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
