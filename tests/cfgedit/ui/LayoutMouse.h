#pragma once

// The user's mouse on a configuration layout shown through its real widgets: classes dragged
// from the class tree, wires drawn from pin to pin.

#include "widgets/CCFGClassTreeCtrl.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin::test {

inline void Send(QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButtons buttons,
                 Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(local), QPointF(to->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

/// Drags the class's row of `tree` (shown in `treeViewport`) to a point of the layout's
/// viewport, as the user's mouse would.
inline void DragClass(CCFGClassTreeCtrl& tree, QWidget* treeViewport, QWidget* layoutViewport, std::uint32_t classId,
                      QPoint onLayout)
{
    const auto rows = tree.VisibleRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.item->classId == classId; });
    ASSERT_NE(row, rows.end()) << classId;
    const int top = static_cast<int>(row - rows.begin()) * CCFGClassTreeCtrl::kRowHeight;
    tree.ScrollToPosition({0, std::max(0, top - 20)});
    const QPoint press(2 * CCFGClassTreeCtrl::kIndent + 10, top - tree.ScrollPosition().y + CCFGClassTreeCtrl::kRowHeight / 2);
    const QPoint drop = treeViewport->mapFromGlobal(layoutViewport->mapToGlobal(onLayout));
    Send(treeViewport, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    Send(treeViewport, QEvent::MouseMove, (press + drop) / 2, Qt::LeftButton);
    Send(treeViewport, QEvent::MouseMove, drop, Qt::LeftButton);
    Send(treeViewport, QEvent::MouseButtonRelease, drop, Qt::NoButton, Qt::LeftButton);
}

/// Draws a wire with the mouse from one pin to another: a click on each, a move between.
inline void Wire(QWidget* viewport, const cfgwin::CCFGDeviceLayoutView& view, const CCFGPin* from, const CCFGPin* to)
{
    ASSERT_TRUE(from && to);
    const gfx::Point offset = view.ScrollPosition();
    const QPoint a(from->Position().x - offset.x, from->Position().y - offset.y);
    const QPoint b(to->Position().x - offset.x, to->Position().y - offset.y);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, a);
    Send(viewport, QEvent::MouseMove, (a + b) / 2, Qt::NoButton);
    Send(viewport, QEvent::MouseMove, b, Qt::NoButton);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, b);
}

inline const CCFGPin* FirstPin(diagram::CDiagramItem* item, int kind)
{
    for (auto& port : item->ports)
        if (const CCFGPin* pin = AsPin(port.get()); pin && pin->GetKind() == kind)
            return pin;
    return nullptr;
}

}  // namespace korvalin::test
