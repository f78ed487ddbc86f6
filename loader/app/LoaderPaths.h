#pragma once

#include <string>

namespace korvalin {

/// The loader's settings file "Loader.ini" in `$XDG_CONFIG_HOME/korvalin` (else
/// `~/.config/korvalin`); the folder is created when missing.
std::string LoaderSettingsPath();

/// The named event the loader's main frame holds while it runs: "m_pRunning" behind a link
/// prefix "kv<process id>-<n>-" of its own, so that two loaders never share it and a killed
/// loader's name is cleared as a link's would be.
std::string RunningEventName(int attempt);

}  // namespace korvalin
