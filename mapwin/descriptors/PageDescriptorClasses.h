#pragma once

namespace korvalin {

/// Makes the map views' Morph command and the document's control panels work through the
/// descriptor layer.
void RegisterPageDescriptorClasses();

}  // namespace korvalin
