#pragma once

#include <string>

namespace korvalin::platform {

/// The folder of the running program (no trailing slash); empty when it cannot be told.
std::string ExecutableDirectory();

/// True when `path` names an executable regular file.
bool IsExecutableFile(const std::string& path);

}  // namespace korvalin::platform
