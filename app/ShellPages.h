#pragma once

#include "uikit/CommandIds.h"

namespace korvalin {

class CAPPDesignerApp;

/// @brief The commands whose windows are the preference pages, the image gallery, the kit
/// list and the design's property sheet with its title block page. The application routes
/// them here; each opens its window once that window's entry function is joined in.
namespace shellpages {
/// The commands routed here: Preferences (32914), Image Gallery (32839), Kit List (32913),
/// System Design File (32915).
bool IsShellPageCommand(uikit::CommandId id);
/// Whether the command has a window to open (its menu item and button are enabled).
bool IsAvailable(CAPPDesignerApp& app, uikit::CommandId id);
/// Opens the command's window.
void Run(CAPPDesignerApp& app, uikit::CommandId id);
}  // namespace shellpages

}  // namespace korvalin
