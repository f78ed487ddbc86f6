#include "host/ui/IdlePump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace korvalin::ui {

namespace {
// Events after which the application's state may have changed, so its commands and
// background work deserve a look. Paints, layouts, polishing and the like only follow
// such changes, and the idle pass itself causes many of them.
bool WorthAPass(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Close:
    case QEvent::Timer:
    case QEvent::MetaCall:
        return true;
    default:
        return false;
    }
}
}  // namespace

IdlePump::IdlePump(std::function<void()> idle, QObject* parent) : QObject(parent), idle_(std::move(idle))
{
    QCoreApplication::instance()->installEventFilter(this);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (!pending_ || queued_)
            return;
        queued_ = true;
        // Not run here: the idle work may open a message box, which must not nest inside the
        // dispatcher's own wait.
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                pending_ = false;
                idle_();
            },
            Qt::QueuedConnection);
    });
}

IdlePump::~IdlePump()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool IdlePump::eventFilter(QObject* watched, QEvent* event)
{
    // The pump's own queued call is the pass, not a reason for another.
    if (watched != this && WorthAPass(event->type()))
        pending_ = true;
    return false;
}

}  // namespace korvalin::ui
