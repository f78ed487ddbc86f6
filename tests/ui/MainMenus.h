#pragma once

// The main window's menus worked as the user reads them (MenuUser.h), and the design windows
// inside it.

#include "MenuUser.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace korvalin::testing {

/// The first child window of the main window's client area that is a `W`.
template <class W> W* ChildWindow(QMdiArea& area)
{
    for (QMdiSubWindow* sub : area.subWindowList())
        if (auto* window = dynamic_cast<W*>(sub->widget()))
            return window;
    return nullptr;
}

}  // namespace korvalin::testing
