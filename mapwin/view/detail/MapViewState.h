#pragma once
// What the map view's files share: the program-wide object being placed and the installed
// printer.

#include "mapwin/view/CCVSView.h"

#include <memory>

namespace korvalin::mapwin::detail {

/// The one object being placed, program-wide: it survives switching between views.
std::unique_ptr<cCVSControl>& Placing();

/// The printer the window layer installed; empty where nothing prints.
MapPrinter& InstalledPrinter();

}  // namespace korvalin::mapwin::detail
