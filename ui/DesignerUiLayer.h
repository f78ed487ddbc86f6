#pragma once

#include "doc/ui/QtDocDialogs.h"
#include "host/ui/ProgramUiLayer.h"

namespace korvalin::ui {

/// @brief The designer's start of the window layer: the programs' own, with the design
/// document's dialogs (the login's picture) drawn by the same dialog host.
class DesignerUiLayer : public ProgramUiLayer {
public:
    bool Start(const std::string& programDirectory)
    {
        if (!ProgramUiLayer::Start(programDirectory))
            return false;
        doc_ui::InstallDocDialogs(Dialogs());
        return true;
    }
};

}  // namespace korvalin::ui
