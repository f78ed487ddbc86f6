#pragma once

// The two upgrade tables of the program's resources that bring the values of design files
// older than version 15 up to date: "PATCH" 300 renumbers method codes, "PATCH" 299 maps
// stored values. Both are arrays of little-endian 32-bit words, kept in the resource folder
// as PATCH/300 and PATCH/299.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

inline constexpr std::uint32_t kPatchStoredValues = 299;
inline constexpr std::uint32_t kPatchMethodCodes = 300;

/// One class key's renumbering: (old code, new code) pairs.
struct MethodCodeEntry {
    std::uint32_t classKey = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
};

/// Table 1 for values of processing objects, table 2 for values bound only to a device.
struct MethodCodeTables {
    std::vector<MethodCodeEntry> objects;
    std::vector<MethodCodeEntry> devices;
};

/// The method codes of one class key that a group's mappings apply to.
struct StoredValueClass {
    std::uint32_t classKey = 0;
    std::vector<std::uint32_t> codes;
};

/// Mappings (old value in the upper 16 bits, new in the lower 16) and the codes they apply to.
struct StoredValueGroup {
    std::vector<std::uint32_t> mappings;
    std::vector<StoredValueClass> classes;
};

/// Reads PATCH/<id> from the folder; nothing, with the reason in `error`, when it cannot be read.
std::optional<std::vector<std::uint32_t>> LoadPatchResource(const std::string& folder, std::uint32_t id,
                                                            std::string& error);
/// Every count is checked against the words there are: a damaged table gives nothing.
std::optional<MethodCodeTables> ParseMethodCodeTables(const std::vector<std::uint32_t>& words, std::string& error);
std::optional<std::vector<StoredValueGroup>> ParseStoredValueTables(const std::vector<std::uint32_t>& words,
                                                                    std::string& error);
std::vector<std::uint32_t> EncodeMethodCodeTables(const MethodCodeTables& tables);
std::vector<std::uint32_t> EncodeStoredValueTables(const std::vector<StoredValueGroup>& groups);

/// The tables the program ships.
MethodCodeTables ShippedMethodCodeTables();
std::vector<StoredValueGroup> ShippedStoredValueTables();
/// Writes words as the resource file holds them.
bool WritePatchResource(const std::string& path, const std::vector<std::uint32_t>& words);

}  // namespace korvalin
