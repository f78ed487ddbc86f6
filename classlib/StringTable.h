#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvalin {

class ClassLibReader;

/// Sum of the text's bytes taken as signed 8-bit values, "a" to "z" counted as upper case; 0
/// for a null text.
std::int32_t StringTableHash(const char* text);

/// @brief The numbered texts of the class library. Every file numbers its texts from its own
/// zero; the table lifts each file's numbers above those of the files before it and maps a
/// later file's number for a known text onto the earlier number.
class StringTable {
public:
    static constexpr std::uint32_t kBlockSize = 1024;

    struct Entry {
        std::string text;
        std::uint16_t number = 0;
        std::int32_t hash = 0;
    };
    struct RemapPair {
        std::uint16_t fileNumber = 0;   ///< the number as the current file defines it, base added
        std::uint16_t tableNumber = 0;  ///< the number of the entry that already holds the text
    };

    StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    /// Opens the numbering window of the next file and drops the previous file's remap pairs.
    void BeginFile();
    /// Stores a text under a number, or remaps the number when the text is already stored.
    /// Raises code 8 when the number is taken.
    void Add(std::uint16_t number, const std::string& text);
    std::uint16_t AddOrFind(const std::string& text);
    /// The number of the entry with exactly this text; 0 when there is none.
    std::uint16_t Find(const std::string& text) const;
    /// The text of a number, or null.
    const std::string* Get(std::uint16_t number) const;
    /// Translates a number as the current file stores it into the table's numbering.
    std::uint16_t MapFileNumber(std::uint16_t number) const;
    /// Empties a slot and hands its entry to the caller (dropping it deletes it).
    std::unique_ptr<Entry> RemoveAt(std::uint16_t number);
    void Trim();
    /// Deletes every entry and remap pair; the numbering goes on above HighestNumber.
    void Clear();
    /// Reads the body of an "STD" block; tables whose selector is neither 0 nor `selector` are
    /// skipped.
    void ReadStdBlock(ClassLibReader& in, std::uint16_t selector);

    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(slots_.size()); }
    std::uint16_t FileBase() const { return fileBase_; }
    std::uint16_t HighestNumber() const { return highestNumber_; }
    std::int32_t HighestSlot() const { return highestSlot_; }
    const std::vector<RemapPair>& Remaps() const { return remap_; }

private:
    std::vector<std::unique_ptr<Entry>> slots_;
    std::int32_t highestSlot_ = 0;
    bool highestSlotExact_ = true;
    std::uint16_t fileBase_ = 0;
    std::uint16_t highestNumber_ = 0;
    std::vector<RemapPair> remap_;
    // Indexes over the slots and the remap pairs, so that a library of thousands of texts
    // loads in linear time; they answer exactly what a scan in number order would.
    std::unordered_map<std::string, std::uint16_t> byText_;
    std::unordered_map<std::uint16_t, std::uint16_t> remapIndex_;
};

}  // namespace korvalin
