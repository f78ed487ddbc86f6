/*
 * Finds folders from the process's own link under /proc and from environment variables, asking
 * afresh on each call. The settings, state and data folders share one lookup that does not check
 * whether the result exists, so a caller may have to create it; the documents folder is tested on
 * disk before it is chosen.
 */
#include "platform/ProgramPath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalin::platform {

std::string ExecutableDirectory()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {
// `underHome` must start with a slash, as it is joined directly to HOME. With the variable set to
// "conf" and HOME to "/home/u", "/.config" gives "/home/u/.config".
std::string UserDirectory(const char* variable, const char* underHome)
{
    if (const char* set = std::getenv(variable); set && *set == '/')
        return set;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + underHome;
    return {};
}
}  // namespace

std::string UserConfigDirectory()
{
    return UserDirectory("XDG_CONFIG_HOME", "/.config");
}

std::string UserStateDirectory()
{
    return UserDirectory("XDG_STATE_HOME", "/.local/state");
}

std::string UserDataDirectory()
{
    return UserDirectory("XDG_DATA_HOME", "/.local/share");
}

namespace {
bool IsDirectory(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
}  // namespace

std::string UserDocumentsDirectory()
{
    if (const char* set = std::getenv("XDG_DOCUMENTS_DIR"); set && *set == '/' && IsDirectory(set))
        return set;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    std::string documents = std::string(home) + "/Documents";
    return IsDirectory(documents) ? documents : home;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    // The regular-file test is needed because X_OK also succeeds on a folder that may be searched.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace korvalin::platform
