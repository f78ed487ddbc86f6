#pragma once

#include "uikit/Resources.h"
#include "uikit/ui/QtCommonDialogs.h"
#include "uikit/ui/QtDialogHost.h"

#include <optional>
#include <string>

namespace korvalin::ui {

/// @brief What a Qt program installs of the window layer at start-up and removes at exit: the
/// resource folder beside the program with the shared bitmaps, the dialog host and the common
/// dialogs. A program adds its own dialogs' decorations to `Dialogs()`.
class ProgramUiLayer {
public:
    ProgramUiLayer() = default;
    ~ProgramUiLayer();
    ProgramUiLayer(const ProgramUiLayer&) = delete;
    ProgramUiLayer& operator=(const ProgramUiLayer&) = delete;

    /// Reads the resources of `programDirectory`; false once the user has been told that they
    /// are missing (the one fatal start-up failure: the program then ends).
    bool Start(const std::string& programDirectory);

    uikit::ui::QtDialogHost& Dialogs() { return dialogs_; }

private:
    std::optional<uikit::Resources> resources_;
    uikit::ui::QtDialogHost dialogs_;
    uikit::ui::QtCommonDialogs common_;
};

}  // namespace korvalin::ui
