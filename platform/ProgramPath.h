#pragma once

#include <string>

namespace korvalin::platform {

/// The folder of the running program (no trailing slash); empty when it cannot be told.
std::string ExecutableDirectory();

/// The user's settings folder: $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
/// (A relative XDG path is ignored, as the base-directory convention says.)
std::string UserConfigDirectory();

/// The user's state folder (logs and the like): $XDG_STATE_HOME, else ~/.local/state; empty
/// when neither is known.
std::string UserStateDirectory();

/// The user's data folder (services, shared data): $XDG_DATA_HOME, else ~/.local/share; empty
/// when neither is known.
std::string UserDataDirectory();

/// Where the user keeps documents, for the first folder a save or export dialog shows: an
/// absolute $XDG_DOCUMENTS_DIR that exists, else ~/Documents when it exists, else the home
/// folder; empty when none is known. (An installed program's own folder is not writable.)
std::string UserDocumentsDirectory();

/// True when `path` names an executable regular file.
bool IsExecutableFile(const std::string& path);

}  // namespace korvalin::platform
