/*
 * Reads the system clock, local calendar time and file birth times, and formats calendar times.
 */
#include "chronik/ChronikClock.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace korvalin {

std::time_t SystemChronikClock::Now() const
{
    return std::time(nullptr);
}

std::tm SystemChronikClock::LocalTime(std::time_t t) const
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

std::optional<std::time_t> FileCreationTime(const std::string& path)
{
    struct statx sx {};
    // statx can succeed without supplying a birth time, so the returned mask is checked too.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return std::nullopt;
    return static_cast<std::time_t>(sx.stx_btime.tv_sec);
}

std::string FormatTime(const char* format, const std::tm& tm)
{
    char buffer[256];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    // strftime returns 0 when text and terminator exceed 256 bytes, giving an empty string.
    return std::string(buffer, n);
}

}  // namespace korvalin
