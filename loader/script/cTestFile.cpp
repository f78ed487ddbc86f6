#include "loader/script/cTestFile.h"

namespace korvalin {

bool cTestFile::ReadTitle(std::string& title)
{
    Rewind();
    char line[kTitleSize] = {};
    if (!SkipTo("[TITLE]") || ReadLine(line, kTitleSize) < 0)
        return false;
    RemoveChar(line, '"');
    title = line;
    return true;
}

std::uint16_t cTestFile::ReadHandle(const char* section)
{
    Rewind();
    char line[kHandleLineSize] = {};
    if (!SkipTo(section) || ReadLine(line, kHandleLineSize) < 0)
        return 0;
    // Counted only while it can still be a handle: digits beyond would wrap a number too
    // large for one round to a handle the script never named.
    std::uint32_t value = 0;
    for (const char* c = line; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + static_cast<std::uint32_t>(*c - '0');
        if (value > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t cTestFile::ReadTestUnitHandle()
{
    return ReadHandle("[TEST_UNIT_HANDLE]");
}

std::uint16_t cTestFile::ReadFirstHandle()
{
    return ReadHandle("[FIRST_HANDLE]");
}

}  // namespace korvalin
