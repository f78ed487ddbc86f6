#pragma once

#include <optional>
#include <string>

namespace korvalin::platform {

/// @brief The C library's settings (`GLIBC_TUNABLES`) that ask its allocator for huge pages
/// for the heap, made from the settings the program was started with: nullopt when those
/// already say what the heap's pages are (so a user's own choice, also "=0", is kept).
std::optional<std::string> TunablesWithHugePageHeap(const char* current);

/// @brief Starts this program again, at once and with the same arguments, with an allocator
/// that asks the kernel for huge pages, when the kernel gives them only on request and the
/// program was not started so. A show-size design is a hundred megabytes of small objects:
/// with 4 KB pages, touching them first costs a page fault each, which on some machines takes
/// longer than building the design. Call it first in main, before any thread or resource
/// exists; when the program cannot be started again it simply goes on as it is.
void RestartWithHugePageHeapIfUseful(char** argv);

}  // namespace korvalin::platform
