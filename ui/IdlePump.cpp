#include "ui/IdlePump.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

namespace korvalin::ui {

IdlePump::IdlePump(std::function<void()> idle, QObject* parent) : QObject(parent), idle_(std::move(idle))
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
        if (!queued_)
            ranSinceWake_ = false;
    });
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (ranSinceWake_ || queued_)
            return;
        queued_ = true;
        // Not run here: the idle work may open a message box, which must not nest inside the
        // dispatcher's own wait.
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            ranSinceWake_ = true;
            idle_();
        });
    });
}

}  // namespace korvalin::ui
