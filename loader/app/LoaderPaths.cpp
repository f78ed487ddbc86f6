/*
 * Works out the path of the loader's settings file and the names tried for its running event.
 */
#include "loader/app/LoaderPaths.h"

#include "online/LinkFrame.h"
#include "platform/ProgramPath.h"

#include <filesystem>
#include <unistd.h>

namespace korvalin {

std::string LoaderSettingsPath()
{
    namespace fs = std::filesystem;
    fs::path base = platform::UserConfigDirectory();
    if (base.empty())
        base = fs::temp_directory_path();
    fs::path folder = base / "korvalin";
    std::error_code ec;
    // With an error code passed in, a failure here does not throw, and the path is returned even
    // if the folder could not be created.
    fs::create_directories(folder, ec);
    return (folder / "Loader.ini").string();
}

// Attempt 2 in process 41 gives "kv41-1000002-" followed by kEventRunning.
std::string RunningEventName(int attempt)
{
    // Link numbers from 1000000 on: the connection's own links count up from 0.
    return "kv" + std::to_string(::getpid()) + "-" + std::to_string(1000000 + attempt) + "-" + kEventRunning;
}

}  // namespace korvalin
