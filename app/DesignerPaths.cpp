#include "app/DesignerPaths.h"

#include <cstdlib>
#include <filesystem>

namespace korvalin {

std::string DesignerProfilePath()
{
    namespace fs = std::filesystem;
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        base = fs::temp_directory_path();
    fs::path folder = base / "korvalin";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / "Korvalin.INI").string();
}

}  // namespace korvalin
