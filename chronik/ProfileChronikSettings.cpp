/*
 * Reads and writes single preferences in one section of a profile file. A read first looks for the
 * key and gives an empty optional when it is absent, so a caller can tell that from a stored empty
 * text. A write first creates the folder and is not tried when that fails.
 */
#include "chronik/ProfileChronikSettings.h"

#include "platform/ProgramPath.h"

#include <charconv>
#include <filesystem>
#include <strings.h>

namespace korvalin {

namespace {
constexpr const char* kSection = "Prefs";
}

std::string ProfileChronikSettings::DefaultPath()
{
    std::filesystem::path base = platform::UserConfigDirectory();
    if (base.empty())
        base = ".";
    return (base / "Qormix" / "Chronik.conf").string();
}

ProfileChronikSettings::ProfileChronikSettings() : profile_(DefaultPath()) {}

ProfileChronikSettings::ProfileChronikSettings(std::string path) : profile_(std::move(path)) {}

// Compares without regard to case, so "showall" finds a key stored as "ShowAll".
bool ProfileChronikSettings::Has(const std::string& name) const
{
    for (const auto& key : profile_.GetKeys(kSection))
        if (::strcasecmp(key.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

bool ProfileChronikSettings::PrepareFolder() const
{
    std::error_code ec;
    const auto folder = std::filesystem::path(profile_.GetPath()).parent_path();
    // A bare file name has no parent folder, so nothing is created and the call succeeds. The
    // error code decides the result, because create_directories also returns false for a folder
    // that already exists.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return !ec;
}

std::optional<std::int32_t> ProfileChronikSettings::ReadInt(const std::string& name) const
{
    if (!Has(name))
        return std::nullopt;
    const std::string text = profile_.GetString(kSection, name);
    std::int32_t value = 0;
    // Both checks are needed: "12x" parses as 12 but stops before the end, while 3000000000 is
    // consumed whole and reported as out of range.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value that is not a whole number counts as missing, so its default is written back.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool ProfileChronikSettings::WriteInt(const std::string& name, std::int32_t value)
{
    return PrepareFolder() && profile_.WriteInt(kSection, name, value);
}

std::optional<std::string> ProfileChronikSettings::ReadString(const std::string& name) const
{
    if (!Has(name))
        return std::nullopt;
    return profile_.GetString(kSection, name);
}

bool ProfileChronikSettings::WriteString(const std::string& name, const std::string& value)
{
    return PrepareFolder() && profile_.WriteString(kSection, name, value);
}

}  // namespace korvalin
