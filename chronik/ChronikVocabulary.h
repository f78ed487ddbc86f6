#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvalin
{

/// @brief The event vocabulary an installation ships in its event database: the classes, types,
/// subtypes and string groups by which the devices' events are named, and the design-file row
/// that holds events of no saved design.
///
/// The table lives in ChronikVocabulary.cpp, one row per line, so that it reads as the list of
/// events the devices report. The viewer itself never writes these tables; only the tool that
/// lays the delivered database (and the tests) do.
struct VocabularyClass {
    std::int32_t classId;
    const char* name;
};

struct VocabularyType {
    std::int32_t typeId;
    const char* name;
    std::int32_t priority;  // sort key of the list's "Type" column: the gravest first
    std::int32_t iconIndex; // image of the type in the list's image strip
};

/// The models on which a subtype occurs.
enum VocabularyModel : unsigned {
    kOn4760 = 1,  // the main DSP device
    kOn4700 = 2,  // the further family member
    kOn4730 = 4,  // the remote control panel
    kOn47602 = 8, // the second edition of the main DSP device
};

struct VocabularySubtype {
    std::int32_t subtypeId;
    std::int32_t typeId;
    std::int32_t classId;
    const char* name;
    const char* description;
    std::int32_t priority; // sort key of the list's "Event" column
    unsigned models;       // VocabularyModel flags
    /// How the designer turns the event's parameter bytes into its details: %C byte, %D 16-bit,
    /// %L 32-bit, %f float, %F configuration name, %P preset name, %S a string-group text.
    const char* formatString;
    const char* help;
};

struct VocabularyStringGroup {
    std::int32_t stringGroupId;
    const char* texts; // the group's texts separated by "|", addressed by part number from 0
};

struct VocabularyKdf {
    std::int32_t kdfId;
    const char* name;
};

class ChronikVocabulary
{
  public:
    static std::span<const VocabularyClass> Classes();  ///< Only tests call it.
    static std::span<const VocabularyType> Types();  ///< Only tests call it.
    static std::span<const VocabularySubtype> Subtypes();  ///< Only tests call it.
    static std::span<const VocabularyStringGroup> StringGroups();  ///< Only tests call it.
    static std::span<const VocabularyKdf> Kdfs();  ///< Only tests call it.

    /// The subtype under which the designer files an event record of a device that it cannot
    /// read (its text holds the record's type and bytes).
    static constexpr std::int32_t kDamagedEventRecord = 504;

    /// The string code of a group's part, as a device sends it for a %S directive.
    static constexpr std::int32_t StringCode(std::int32_t group, std::int32_t part)
    {
        return group * 256 + part;
    }

    /// Writes the vocabulary into the reference tables of a new event database (made by
    /// ChronikSchema::CreateDatabase), in one transaction; throws DatabaseError on failure.
    static void WriteInto(const std::string& path);
};

}  // namespace korvalin
