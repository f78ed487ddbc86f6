#include "platform/HeapPages.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace korvalin::platform {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePageHeap = "glibc.malloc.hugetlb";

// In "always" mode the kernel gives huge pages without being asked, and in "never" mode it
// gives none: only "madvise" makes asking worth a second start.
bool KernelGivesHugePagesOnRequest()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[madvise]") != std::string::npos;
}

// A sanitizer brings its own allocator, which the C library's settings do not reach.
constexpr bool kOwnAllocator =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// A program run under valgrind would leave it when it started itself again (valgrind follows
// no child by default), so the profile would miss the whole run.
bool RunUnderValgrind()
{
    const char* preloaded = std::getenv("LD_PRELOAD");
    return preloaded && std::strstr(preloaded, "vgpreload") != nullptr;
}

}  // namespace

std::optional<std::string> TunablesWithHugePageHeap(const char* current)
{
    const std::string settings = current ? current : "";
    if (settings.find(kHugePageHeap) != std::string::npos)
        return std::nullopt;
    const std::string mine = std::string(kHugePageHeap) + "=1";
    return settings.empty() ? mine : settings + ":" + mine;
}

void RestartWithHugePageHeapIfUseful(char** argv)
{
    if (kOwnAllocator || !argv || !argv[0] || RunUnderValgrind() || !KernelGivesHugePagesOnRequest())
        return;
    const char* before = std::getenv(kTunables);
    const std::optional<std::string> settings = TunablesWithHugePageHeap(before);
    if (!settings)
        return;
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    // The program's file by its name, not the link itself, which names another file to a tool
    // that runs programs under it.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    ::setenv(kTunables, settings->c_str(), 1);
    ::execv(path, argv);
    // Not started again: go on as before, with the settings it was started with.
    kept ? ::setenv(kTunables, kept->c_str(), 1) : ::unsetenv(kTunables);
}

}  // namespace korvalin::platform
