/*
 * Finds the profile's INI path, in the temporary directory when no configuration directory is
 * given.
 */
#include "app/DesignerPaths.h"

#include "platform/ProgramPath.h"

#include <filesystem>

namespace korvalin {

std::string DesignerProfilePath()
{
    namespace fs = std::filesystem;
    fs::path base = platform::UserConfigDirectory();
    if (base.empty())
        base = fs::temp_directory_path();
    fs::path folder = base / "korvalin";
    std::error_code ec;
    // With ec a failure doesn't throw; the path is returned regardless.
    fs::create_directories(folder, ec);
    return (folder / "Korvalin.INI").string();
}

}  // namespace korvalin
