#pragma once

// Dragging a map view's selection with real mouse events (offscreen): pressed on the selection,
// moved a step so the drag starts, moved over the drop point, released there.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace korvalin::test {

/// `press` and `drop` are in `source`'s coordinates (the drop may lie over another window).
inline void DragSelection(QWidget* source, QPoint press, QPoint drop)
{
    QTest::mousePress(source, Qt::LeftButton, {}, press);
    const QPointF step = QPointF(press) + QPointF(10, 10);
    QMouseEvent started(QEvent::MouseMove, step, source->mapToGlobal(step), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(source, &started);
    QMouseEvent over(QEvent::MouseMove, QPointF(drop), source->mapToGlobal(QPointF(drop)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(source, &over);
    QTest::mouseRelease(source, Qt::LeftButton, {}, drop);
}

}  // namespace korvalin::test
