#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace korvalin {

/// @brief The time as Chronik sees it: now, and a moment in local calendar terms. Injected so
/// that backups and day changes can be tested on any date.
class ChronikClock {
public:
    virtual ~ChronikClock() = default;
    virtual std::time_t Now() const = 0;
    virtual std::tm LocalTime(std::time_t t) const = 0;
};

/// @brief The system's clock and time zone.
class SystemChronikClock : public ChronikClock {
public:
    std::time_t Now() const override;
    std::tm LocalTime(std::time_t t) const override;
};

/// When a file was created: its birth time; empty where the file system keeps none, or when
/// the file cannot be found.
std::optional<std::time_t> FileCreationTime(const std::string& path);

/// strftime of a calendar time.
std::string FormatTime(const char* format, const std::tm& tm);

}  // namespace korvalin
