/*
 * Reserves a uniquely named empty file in the temporary folder and removes it by path in the
 * destructor. Only the path is kept in between, because the descriptor is closed straight after
 * creation.
 */
#include "loader/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/File.h"

namespace korvalin {

TemporaryFile::TemporaryFile(const std::string& prefix, const std::string& suffix)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    std::string pattern = (folder / (prefix + "-XXXXXX" + suffix)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps replaces the six X's in place, so it needs a writable, terminated buffer, and the
    // suffix length tells it where they end.
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw platform::FileException(platform::FileException::Cause::Generic, pattern,
                                      "cannot create a temporary file " + pattern + ": " + std::strerror(errno));
    ::close(fd);
    path_ = name.data();
}

TemporaryFile::~TemporaryFile()
{
    std::remove(path_.c_str());
}

}  // namespace korvalin
