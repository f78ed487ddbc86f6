/*
 * Keeps a scroll view and its two scroll bars in step, in both directions. The viewport's
 * scrollStateChanged signal leads to Sync, which copies range, page, line and position from the
 * view into the bars; a bar that moves sends its value back to the view. The syncing_ flag breaks
 * the loop between the two.
 */
#include "uikit/ui/QtScrollViewHost.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvalin::uikit::ui {

QtScrollViewHost::QtScrollViewHost(ScrollView& view, QWidget* parent) : QWidget(parent), view_(view)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    viewport_ = new QtWindowHost(view, this);
    // A view's background is the window colour of text and lists.
    viewport_->setBackgroundRole(QPalette::Base);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    grid->addWidget(viewport_, 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    connect(viewport_, &QtWindowHost::scrollStateChanged, this, [this] { Sync(); });
    // Each bar drives one axis, so the other coordinate is read back from the view unchanged.
    connect(vertical_, &QScrollBar::valueChanged, this, [this](int y) {
        if (!syncing_)
            view_.ScrollToPosition({view_.ScrollPosition().x, y});
    });
    connect(horizontal_, &QScrollBar::valueChanged, this, [this](int x) {
        if (!syncing_)
            view_.ScrollToPosition({x, view_.ScrollPosition().y});
    });
    Sync();
}

void QtScrollViewHost::Sync()
{
    // setRange and setValue can emit valueChanged. A shrinking range may clamp the old value
    // first, and without the flag that passing value would scroll the view.
    syncing_ = true;
    gfx::Point max = view_.MaxPosition();
    gfx::Size page = view_.PageSize();
    gfx::Size line = view_.LineSize();
    vertical_->setRange(0, max.y);
    vertical_->setPageStep(page.cy);
    vertical_->setSingleStep(line.cy);
    vertical_->setValue(view_.ScrollPosition().y);
    vertical_->setVisible(max.y > 0);
    horizontal_->setRange(0, max.x);
    horizontal_->setPageStep(page.cx);
    horizontal_->setSingleStep(line.cx);
    horizontal_->setValue(view_.ScrollPosition().x);
    horizontal_->setVisible(max.x > 0);
    syncing_ = false;
}

void QtScrollViewHost::wheelEvent(QWheelEvent* e)
{
    // One wheel notch is 120 units: a delta of 240 gives 2 steps, so -6 lines.
    int steps = e->angleDelta().y() / 120;
    if (steps != 0)
        view_.ScrollByLines(0, -3 * steps);
    e->accept();
}

}  // namespace korvalin::uikit::ui
