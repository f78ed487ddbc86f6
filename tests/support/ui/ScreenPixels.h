#pragma once

// What a window shows on the screen, for tests of what a change repaints.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace korvalin::test {

/// The pixels of `widget` as its top-level window flushed them once the queued repaints ran, not
/// a fresh paint: a part the repaints left out shows as it was left.
inline QImage OnScreen(QWidget& widget)
{
    QApplication::processEvents();
    QWidget* top = widget.window();
    const QPoint at = widget.mapTo(top, QPoint());
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height()).toImage();
}

}  // namespace korvalin::test
