#pragma once

namespace korvalin::uikit::ui {
class QtDialogHost;
}

namespace korvalin::paneldesigner::ui {

/// Draws the glyph lists of the item dialogs as the panel shows them: each item an 18 x 18
/// square, bright green when selected, dark green otherwise (grey while disabled), with its
/// character in the panel's own font.
void InstallPageDesignerDialogs(uikit::ui::QtDialogHost& host);

}  // namespace korvalin::paneldesigner::ui
