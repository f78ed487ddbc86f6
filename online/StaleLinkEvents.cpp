/*
 * Scans the shared-memory directory for link events whose owning process has gone and unlinks
 * them. The name is checked first, then the process, then the file itself, so a file that fails
 * one test is left alone.
 */
#include "online/StaleLinkEvents.h"

#include "online/LinkFrame.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalin {

namespace {
namespace fs = std::filesystem;

// The process id of a link event name "kv<pid>-<n>-<base name>", or 0 when it is not one.
pid_t LinkEventOwner(const std::string& name)
{
    if (name.rfind("kv", 0) != 0)
        return 0;
    // In "kv4321-2-m_pRunning" the first number ends at index 6 and gives process id 4321; the
    // second must be digits too, but its value is not used.
    std::size_t at = 2, digits = name.find_first_not_of("0123456789", at);
    if (digits == at || digits == std::string::npos || name[digits] != '-')
        return 0;
    std::size_t link = name.find_first_not_of("0123456789", digits + 1);
    if (link == digits + 1 || link == std::string::npos || name[link] != '-')
        return 0;
    const std::string base = name.substr(link + 1);
    bool known = false;
    for (const char* event : {kEventKVtoCommsDataToRead, kEventKVtoCommsDataRead, kEventCommsToKVDataToRead,
                              kEventCommsToKVDataRead, kEventRunning})
        known = known || base == event;
    // Nine digits at most keep the number within a 32-bit process id.
    if (!known || digits - at > 9)
        return 0;
    return static_cast<pid_t>(std::strtol(name.substr(at, digits - at).c_str(), nullptr, 10));
}

bool IsRunning(pid_t pid)
{
    // EPERM: a process of another user holds that id now, so it runs.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}
}  // namespace

int RemoveStaleLinkEvents()
{
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = LinkEventOwner(name);
        // The test for 0 must precede IsRunning, since kill with id 0 addresses the caller's own
        // process group.
        if (pid <= 0 || pid == ::getpid() || IsRunning(pid))
            continue;
        struct stat info = {};
        // lstat looks at the entry itself, so a symbolic link is not followed and fails the
        // regular-file test.
        if (::lstat(it->path().c_str(), &info) != 0 || info.st_uid != ::geteuid() || !S_ISREG(info.st_mode))
            continue;
        if (::shm_unlink(("/" + name).c_str()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace korvalin
