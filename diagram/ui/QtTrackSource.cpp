#include "diagram/ui/QtTrackSource.h"

#include "platform/ModalWatch.h"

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
    cancelled_ = false;
    if (widget_ == nullptr)
        return points_;
    QPointer<QWidget> guard(widget_);
    QEventLoop loop;
    // A modal loop as a dialog's is: what the press is about may go while the button is held,
    // and its watch then ends the wait as an escape.
    platform::RunningModal running([this, &loop] {
        cancelled_ = true;
        tracking_ = false;
        loop.wakeUp();
    });
    if (running.Refused()) {
        cancelled_ = true;
        return points_;
    }
    tracking_ = true;
    widget_->installEventFilter(this);
    widget_->grabMouse();
    while (tracking_ && guard)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    tracking_ = false;
    if (guard) {
        widget_->releaseMouse();
        widget_->removeEventFilter(this);
    } else {
        cancelled_ = true;  // the window pressed in went
    }
    if (cancelled_)
        points_.clear();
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
