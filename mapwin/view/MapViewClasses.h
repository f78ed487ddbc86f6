#pragma once

namespace korvalin {

/// Registers the stored classes of the map windows' pages and installs them as the pages of
/// every new design.
void RegisterMapViewClasses();

}  // namespace korvalin
