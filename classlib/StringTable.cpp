/*
 * Keeps numbered texts in slots, with an index from text to number, and gives a text shared by
 * several files a single number. BeginFile has to run before a file's ReadStdBlock, since it sets
 * the base by which that file's numbers are lifted. MapFileNumber then translates the file's
 * numbers until the next BeginFile drops the remap pairs.
 */
#include "classlib/StringTable.h"

#include "classlib/CPRSException.h"
#include "classlib/ClassLibReader.h"

#include <new>

namespace korvalin {

namespace {
constexpr const char* kStringTableModule = "StringTable";
constexpr std::uint16_t kTableKind = 5;
constexpr std::uint16_t kEntryKind = 4;
}  // namespace

std::int32_t StringTableHash(const char* text)
{
    if (!text)
        return 0;
    std::int32_t sum = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        // The cast makes bytes above 127 negative whatever the sign of char on the platform: 0xE9
        // counts as -23. Order does not matter, so "ab" and "BA" both give 131.
        sum += static_cast<std::int8_t>(c);
    }
    return sum;
}

StringTable::StringTable() : slots_(kBlockSize) {}

void StringTable::BeginFile()
{
    // The first file on a new table gets base 1, which leaves number 0 free to mean not found.
    // With 250 as the highest number the base is 251, and the file's number 3 becomes 254.
    fileBase_ = static_cast<std::uint16_t>(highestNumber_ + 1);
    remap_.clear();
    remapIndex_.clear();
}

void StringTable::Add(std::uint16_t number, const std::string& text)
{
    // Raised before the text is looked up, so a number that ends up remapped also counts and the
    // next file starts above it.
    if (number > highestNumber_)
        highestNumber_ = number;
    if (number < slots_.size() && slots_[number])
        KORVALIN_PRS_THROW(kPrsDuplicateString, kStringTableModule);
    std::int32_t hash = StringTableHash(text.c_str());
    Trim();
    if (auto it = byText_.find(text); it != byText_.end()) {
        remap_.push_back(RemapPair{number, it->second});
        remapIndex_.emplace(number, it->second);  // the first pair for a number wins
        return;
    }
    auto entry = std::make_unique<Entry>(Entry{text, number, hash});
    // Grows in whole blocks: 1500 gives 1024 + 1500 - 476 = 2048 slots. The index is filled after
    // this succeeds, so a dropped text cannot be found.
    if (number >= slots_.size()) {
        try {
            slots_.resize(kBlockSize + number - (number % kBlockSize));
        } catch (const std::bad_alloc&) {
            return;  // no room for the slots: the text is dropped
        }
    }
    byText_.emplace(text, number);
    slots_[number] = std::move(entry);
    if (number > highestSlot_)
        highestSlot_ = number;
}

std::uint16_t StringTable::AddOrFind(const std::string& text)
{
    if (std::uint16_t found = Find(text))
        return found;
    auto number = static_cast<std::uint16_t>(highestNumber_ + 1);
    Add(number, text);
    return number;
}

std::uint16_t StringTable::Find(const std::string& text) const
{
    auto it = byText_.find(text);
    return it == byText_.end() ? 0 : it->second;
}

const std::string* StringTable::Get(std::uint16_t number) const
{
    if (number >= slots_.size() || !slots_[number])
        return nullptr;
    return &slots_[number]->text;
}

std::uint16_t StringTable::MapFileNumber(std::uint16_t number) const
{
    auto n = static_cast<std::uint16_t>(fileBase_ + number);
    if (remapIndex_.empty())
        return n;
    auto it = remapIndex_.find(n);
    return it == remapIndex_.end() ? n : it->second;
}

std::unique_ptr<StringTable::Entry> StringTable::RemoveAt(std::uint16_t number)
{
    if (number >= slots_.size() || !slots_[number])
        return nullptr;
    std::unique_ptr<Entry> entry = std::move(slots_[number]);
    if (auto it = byText_.find(entry->text); it != byText_.end() && it->second == number)
        byText_.erase(it);
    // Finding the next filled slot is left to Trim, which Add calls before it compares against
    // highestSlot_.
    if (number == highestSlot_)
        highestSlotExact_ = false;
    return entry;
}

void StringTable::Trim()
{
    if (highestSlotExact_)
        return;
    while (highestSlot_ >= 0 && !slots_[static_cast<std::size_t>(highestSlot_)])
        --highestSlot_;
    highestSlotExact_ = true;
}

void StringTable::Clear()
{
    for (auto& slot : slots_)
        slot.reset();
    byText_.clear();
    remap_.clear();
    remapIndex_.clear();
    // Not exact: the next Trim finds slot 0 empty, unless it was filled again, and settles on -1.
    highestSlot_ = 0;
    highestSlotExact_ = false;
}

void StringTable::ReadStdBlock(ClassLibReader& in, std::uint16_t selector)
{
    std::int16_t tables = in.ReadI16();
    for (std::int16_t t = 0; t < tables; ++t) {
        SubRecord table(in);
        if (table.Kind() != kTableKind)
            KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kStringTableModule);
        std::uint16_t tableSelector = in.ReadU16();
        in.ReadU16();  // written 0, not interpreted
        if (tableSelector != 0 && tableSelector != selector)
            continue;  // the frame end skips the table
        std::int16_t entries = in.ReadI16();
        for (std::int16_t e = 0; e < entries; ++e) {
            SubRecord entry(in);
            if (entry.Kind() != kEntryKind)
                KORVALIN_PRS_THROW(kPrsUnrecognisedBlock, kStringTableModule);
            // This number defines a text, so it is just lifted by the base; MapFileNumber is for
            // numbers that refer to one.
            auto number = static_cast<std::uint16_t>(in.ReadU16() + fileBase_);
            std::string text = in.ReadCountedString();
            Add(number, text);
        }
    }
}

}  // namespace korvalin
