#include "diagram/ui/QtTrackSource.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace korvalin::diagram::ui {

QtTrackSource::QtTrackSource(QWidget* widget) : widget_(widget) {}

void QtTrackSource::Follow(QWidget* widget) { widget_ = widget; }

std::vector<Point> QtTrackSource::TrackPoints()
{
    points_.clear();
    if (widget_ == nullptr)
        return points_;
    QPointer<QWidget> guard(widget_);
    QEventLoop loop;
    tracking_ = true;
    widget_->installEventFilter(this);
    widget_->grabMouse();
    while (tracking_ && guard)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    if (guard) {
        widget_->releaseMouse();
        widget_->removeEventFilter(this);
    }
    return points_;
}

bool QtTrackSource::eventFilter(QObject* watched, QEvent* event)
{
    if (!tracking_ || watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        points_.push_back({p.x(), p.y()});
        return true;
    }
    case QEvent::MouseButtonRelease: {
        QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        points_.push_back({p.x(), p.y()});
        tracking_ = false;
        return true;
    }
    case QEvent::Hide:
    case QEvent::UngrabMouse: tracking_ = false; return false;
    default: return false;
    }
}

}  // namespace korvalin::diagram::ui
