#pragma once

namespace korvalin {

/// Registers the stored classes of map pages (the aspects and bands of response graphs) with the class
/// registry; the script digests are registered with the configurations' classes (config/), the map
/// objects themselves are made by type id through the map-object factory.
void RegisterMapWindowClasses();

}  // namespace korvalin
