#pragma once

#include <string>

namespace korvalin {

/// The designer's profile file: "Korvalin.INI" in `$XDG_CONFIG_HOME/korvalin` (else
/// `~/.config/korvalin`), since the program directory of an installed program is not writable.
/// The folder is created when missing.
std::string DesignerProfilePath();

}  // namespace korvalin
