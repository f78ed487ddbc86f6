#pragma once

#include "loader/app/CTestApp.h"
#include "uikit/ui/QtCommandBinding.h"

#include <QMainWindow>

namespace korvalin::loader_ui {

/// @brief The loader's main window: the frame's menu and keys over an empty view; every
/// command goes along the frame's route.
class LoaderWindow : public QMainWindow {
public:
    explicit LoaderWindow(CTestApp& app);

    uikit::ui::QtCommandBinding& Commands() { return commands_; }

private:
    CTestApp& app_;
    uikit::ui::QtCommandBinding commands_;
};

}  // namespace korvalin::loader_ui
