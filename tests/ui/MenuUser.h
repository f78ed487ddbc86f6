#pragma once

// The main window's menus as the user works them: an item found by the texts the user reads,
// its state brought up to date as opening its menu does, and chosen only when it is offered.

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace korvalin::testing {

/// The main menu's item `item` of the menu `menu` (as the user reads them), its state brought up
/// to date as opening the menu does; null when there is none.
inline QAction* MenuAction(QMainWindow& main, const QString& menu, const QString& item)
{
    for (QAction* top : main.menuBar()->actions()) {
        if (!top->menu() || QString(top->text()).remove(QLatin1Char('&')) != menu)
            continue;
        emit top->menu()->aboutToShow();
        for (QAction* action : top->menu()->actions())
            if (QString(action->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == item)
                return action;
    }
    return nullptr;
}

/// Whether the menu bar shows the menu `menu`.
inline bool MenuShown(QMainWindow& main, const QString& menu)
{
    for (QAction* top : main.menuBar()->actions())
        if (top->menu() && QString(top->text()).remove(QLatin1Char('&')) == menu)
            return top->isVisible();
    return false;
}

/// Chooses a menu item as the user does: the menu must be shown, the item there and enabled.
inline bool Choose(QMainWindow& main, const QString& menu, const QString& item)
{
    EXPECT_TRUE(MenuShown(main, menu)) << menu.toStdString();
    QAction* action = MenuAction(main, menu, item);
    EXPECT_NE(action, nullptr) << menu.toStdString() << " > " << item.toStdString();
    if (!action || !action->isEnabled() || !action->isVisible()) {
        ADD_FAILURE() << menu.toStdString() << " > " << item.toStdString() << " is not offered";
        return false;
    }
    action->trigger();
    QApplication::processEvents();
    return true;
}

}  // namespace korvalin::testing
