#pragma once

// Clicks on a map page's controls in Operate mode with real mouse events (offscreen).

#include "mapwin/cCVSControl.h"
#include "mapwin/view/CCVSView.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace korvalin::test {

/// The centre of a control in the viewport's coordinates, `dy` below it.
inline QPoint CentreOf(mapwin::cCVSControl& control, const mapwin::CCVSView& view, int dy = 0)
{
    const gfx::Rect r = control.ItemRect();
    const gfx::Point scroll = view.ScrollPosition();
    return {(r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 + dy - scroll.y};
}

/// A click on a control that holds the press until the release comes (a switch, a script or
/// link button): the release is queued to come while the press waits for it.
inline void ClickHeld(QWidget* viewport, QPoint at)
{
    QTimer::singleShot(30, viewport, [viewport, at] { QTest::mouseRelease(viewport, Qt::LeftButton, {}, at); });
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

}  // namespace korvalin::test
