// The "AX" control-system section: the controls of the device's control-system page numbered
// for the control system and written as records, preset buttons and bars among them.
#include "network/DeviceData.h"

#include "model/WireEncoding.h"
#include "network/detail/DeviceDataWriters.h"

#include <algorithm>
#include <array>

namespace korvalin {

using detail::kHighestNumber;
using detail::kPresetValueKey;
using detail::WriteByte;

namespace {

// Turns the controls of a page into numbered records. Numbering takes two passes over the list:
// the first claims the numbers that controls already carry, the second gives the lowest free ones
// to those standing at -1, so a carried number is not lost to a control that merely needed one.
// Levels and channels are drawn from separate tables, so a level and a channel may share a number.
// WriteAmxSection does no numbering and writes what the controls hold, so CollectAmxControls has
// to run first on the same list, which it changes in place.
constexpr std::uint16_t kPresetFormat = 8;

// Marks which numbers are taken; slot 0 stays unused so that a number indexes the array directly.
// The claims must all come before the first Assign, or Assign could hand out a number that a later
// control already carries.
struct NumberTable {
    std::array<bool, kHighestNumber + 1> used{};

    void Claim(std::int32_t& number)
    {
        if (number < 1 || number > kHighestNumber)
            return;
        // The first holder keeps a number and a later one loses it: if two controls carry 7, the
        // second becomes -1 and is renumbered by Assign.
        if (used[static_cast<std::size_t>(number)])
            number = -1;
        else
            used[static_cast<std::size_t>(number)] = true;
    }
    void Assign(std::int32_t& number)
    {
        if (number != -1)
            return;
        // With 1, 2 and 4 taken, the next number given is 3. When none is free the number stays
        // -1.
        for (std::int32_t n = 1; n <= kHighestNumber; ++n)
            if (!used[static_cast<std::size_t>(n)]) {
                used[static_cast<std::size_t>(n)] = true;
                number = n;
                return;
            }
    }
    std::int32_t Highest() const
    {
        for (std::int32_t n = kHighestNumber; n >= 1; --n)
            if (used[static_cast<std::size_t>(n)])
                return n;
        return 1;
    }
};


// A record takes 32 bytes in either format, because both branches below fill a four-byte value
// field.
void WriteAmxRecord(ByteOrderArchive& ar, const AmxControl& control, std::uint8_t type, std::int32_t number,
                    std::uint16_t format)
{
    ar.WriteLong(static_cast<std::uint32_t>(control.deviceHandle));
    ar.WriteLong(static_cast<std::uint32_t>(control.valueHandle));
    WriteByte(ar, type);
    WriteByte(ar, static_cast<std::uint8_t>(number & 0xFF));
    ar.WriteLong(control.valueKey);
    ar.WriteShort(format);
    const ControlDescription& d = control.description;
    if (format == kPresetFormat) {
        ar.WriteLong(d.value);
    } else {
        // Only the low 16 bits of the value are written, followed by two zero bytes: 5 goes out as
        // 0005 0000, where the preset format writes 0000 0005.
        ar.WriteShort(static_cast<std::uint16_t>(d.value));
        ar.WriteShort(0);
    }
    ar.WriteShort(d.word1);
    ar.WriteShort(d.word2);
    ar.WriteLong(d.long1);
    ar.WriteLong(d.long2);
}

// A preset belongs to no device value, so both handles are -1, written as 0xFFFFFFFF, and the
// value field alone says which preset is meant.
void WritePresetRecord(ByteOrderArchive& ar, std::int32_t channel, std::uint32_t value)
{
    AmxControl preset;
    preset.deviceHandle = -1;
    preset.valueHandle = -1;
    preset.valueKey = kPresetValueKey;
    preset.description.value = value;
    WriteAmxRecord(ar, preset, 3, channel, kPresetFormat);
}

}  // namespace

std::int32_t CollectAmxControls(std::vector<AmxControl>& controls, std::int32_t counters[5])
{
    // Counting happens in the claiming pass, so a control is counted whether or not a number is
    // found for it. Slot 2 is not raised by any kind and stays 0.
    std::fill(counters, counters + 5, 0);
    NumberTable levels, channels;
    for (AmxControl& c : controls) {
        switch (c.kind) {
        case 4: case 5: case 12:
            ++counters[0];
            levels.Claim(c.level);
            break;
        case 13:
            // A control without items gets one unnumbered item per state, none for a negative
            // count. Its level is reset so that the second pass takes it from the new items: with
            // channels 1 and 2 taken, three states become 3, 4 and 5 and the level 3.
            if (c.items.empty()) {
                c.items.assign(static_cast<std::size_t>(std::max(c.stateCount, 0)), -1);
                c.level = -1;
            }
            for (std::int32_t& item : c.items) {
                ++counters[1];
                channels.Claim(item);
            }
            break;
        case 14:
            ++counters[1];
            channels.Claim(c.channel);
            break;
        case 17:
            ++counters[3];
            channels.Claim(c.channel);
            break;
        case 20:
            ++counters[4];
            c.level = -1;
            channels.Claim(c.channel);
            break;
        case 24:
            for (AmxControl::BarState& state : c.states) {
                ++counters[1];
                channels.Claim(state.channel);
            }
            break;
        default:
            break;
        }
    }
    for (AmxControl& c : controls) {
        switch (c.kind) {
        case 4: case 5: case 12:
            levels.Assign(c.level);
            break;
        case 13:
            for (std::int32_t& item : c.items)
                channels.Assign(item);
            if (c.level == -1 && !c.items.empty())
                c.level = c.items.front();
            break;
        case 14: case 17:
            channels.Assign(c.channel);
            break;
        case 20:
            channels.Assign(c.channel);
            // This has to follow the channel's assignment, since an unset second number borrows
            // the channel. The second number is what WriteAmxSection writes for this kind.
            if (c.secondNumber == -1)
                c.secondNumber = c.channel;
            break;
        case 24:
            for (AmxControl::BarState& state : c.states)
                channels.Assign(state.channel);
            break;
        default:
            break;
        }
    }
    return channels.Highest();
}

void WriteAmxSection(ByteOrderArchive& ar, const std::vector<AmxControl>& controls)
{
    WriteTag(ar, "AX");
    ArchiveSection section;
    section.Begin(ar);
    // The count is of the records written: every item of a multi-state control carries its own
    // channel, so each gets a record, and a bar state left without a number gets none.
    std::uint16_t records = 0;
    // The count begins while records is still 0 and ends after the loop, once records has its
    // final value; it lies inside the section, so it is ended before the section is.
    ArchiveCount count;
    count.Begin(ar, records);
    for (const AmxControl& c : controls) {
        const std::uint16_t format = c.description.format;
        switch (c.kind) {
        case 4: case 5: case 12:
            WriteAmxRecord(ar, c, 5, c.level, format);
            ++records;
            break;
        case 13:
            for (std::int32_t item : c.items) {
                WriteAmxRecord(ar, c, 6, item, 1);
                ++records;
            }
            break;
        case 14:
            WriteAmxRecord(ar, c, 1, c.channel, 1);
            ++records;
            break;
        case 20:
            WriteAmxRecord(ar, c, 4, c.secondNumber, format);
            ++records;
            break;
        case 17:
            WritePresetRecord(ar, c.channel, static_cast<std::uint32_t>(c.presetIndex));
            ++records;
            break;
        case 24:
            for (const AmxControl::BarState& state : c.states)
                if (state.channel != -1) {
                    // The store number fills the upper 16 bits and the state index the lower:
                    // store 2, state 5 gives 0x00020005. A kind-17 record carries its plain index
                    // in the same field.
                    WritePresetRecord(ar, state.channel,
                                      (std::uint32_t{state.storeNumber} << 16) | state.stateIndex);
                    ++records;
                }
            break;
        default:
            break;
        }
    }
    count.End();
    section.End();
}

}  // namespace korvalin
