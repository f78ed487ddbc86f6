#pragma once

#include "uikit/ui/QtDialogHost.h"

namespace korvalin::doc_ui {

/// Teaches the Qt dialog host the design document's dialogs: the login dialog shows the
/// resource bitmap 223 in its picture control (nothing when the resources hold none).
void InstallDocDialogs(uikit::ui::QtDialogHost& host);

}  // namespace korvalin::doc_ui
