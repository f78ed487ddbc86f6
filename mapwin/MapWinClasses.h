#pragma once

namespace korvalin {

/// Registers the stored classes of map pages (cCVSScriptInfo, and the aspects and bands of response graphs) with the class registry; the
/// map objects themselves are made by type id through the map-object factory.
void RegisterMapWindowClasses();

}  // namespace korvalin
