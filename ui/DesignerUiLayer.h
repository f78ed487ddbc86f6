#pragma once

#include "document/ui/QtDocDialogs.h"
#include "host/ui/ProgramUiLayer.h"
#include "mapwin/ui/NumericEdit.h"
#include "panel/designer/ui/GlyphCombo.h"

namespace korvalin::ui {

/// @brief The designer's start of the window layer: the programs' own, with the design
/// document's dialogs (the login's picture), the page designer's glyph lists and the property
/// pages' number boxes drawn by the same dialog host.
class DesignerUiLayer : public ProgramUiLayer {
public:
    bool Start(const std::string& programDirectory)
    {
        if (!ProgramUiLayer::Start(programDirectory))
            return false;
        doc_ui::InstallDocDialogs(Dialogs());
        paneldesigner::ui::InstallPageDesignerDialogs(Dialogs());
        mapwin::ui::InstallNumberBoxes();
        return true;
    }
};

}  // namespace korvalin::ui
