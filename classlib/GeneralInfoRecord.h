#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

class ClassLibReader;
class ClassLibWriter;

/// @brief What a class-library file says about itself: name, version, date and a free text.
/// Two files with the same name are taken to be the same file read twice.
class GeneralInfoRecord {
public:
    enum PresentField : std::uint32_t { kName = 1, kVersion = 2, kDate = 4, kText = 8 };

    /// Reads the body of a "GENR" block.
    void Read(ClassLibReader& in);
    /// Writes the body of a "GENR" block with a sub-record for every present field.
    void Write(ClassLibWriter& out) const;
    /// Same name, compared case-sensitively; nothing else is compared.
    bool IsSameFile(const GeneralInfoRecord& other) const { return Name == other.Name; }

    /// Local time of the given minute, daylight saving decided by the system.
    static std::int64_t LocalTime(int year, int month, int day, int hour, int minute);

    std::string Name;
    std::int32_t Version = 0;
    std::uint32_t PresentFields = 0;
    std::int64_t Date = 0;  ///< seconds since 1 January 1970
    std::string Text;
};

}  // namespace korvalin
