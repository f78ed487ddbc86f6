#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvalin::panel {

/// @brief One "TI" record as the firmware reads it.
struct TypeInfo {
    std::string_view unit, unitThousands;
    int decimals = 0;
    bool showPlus = false;
    int format = 8;
    std::int32_t lowSpecial = 0, lowestRegular = 0, highestRegular = 0, highSpecial = 0;
    std::string_view lowText, highText;
};

/// @brief The panel's parameter RAM: the "PB" body, the "TI" records and the "OL" body one
/// after the other in 20,000 bytes, numbers kept big-endian as received. Values are stepped,
/// looked up in the option list and turned into text here.
///
/// Everything read from the blocks is checked: a block that does not fit the RAM is not
/// loaded, a parameter number counts only when it starts a group inside the "PB" body, and an
/// option lookup stops at the end of the option list.
class ParameterTables {
public:
    static constexpr std::size_t kRamSize = 20000;
    static constexpr int kNoText = -1;

    void Reset();
    bool LoadParameterTable(std::span<const std::uint8_t> block);
    bool LoadTypeTable(std::span<const std::uint8_t> block);
    bool LoadOptionList(std::span<const std::uint8_t> block);

    bool TablesPresent() const { return tablesPresent_; }
    /// True when `p` is the first word of a parameter group of the loaded "PB" body.
    bool ValidParameter(std::uint32_t p) const;
    /// True when an option list may start at `offset` (inside the "OL" body).
    bool ValidOptionOffset(std::uint32_t offset) const { return offset < olSize_; }

    std::int32_t Value(std::uint32_t p) const { return Word(p, 2); }
    std::int32_t RangeStart(std::uint32_t p) const { return Word(p, 3); }
    std::int32_t RangeEnd(std::uint32_t p) const { return Word(p, 4); }
    std::int32_t Step(std::uint32_t p) const { return Word(p, 5); }
    /// The parameter's type record; false when its index lies outside "TI".
    bool Type(std::uint32_t p, TypeInfo& out) const;

    int ValueFormat(std::uint32_t p) const;
    bool StepValue(std::uint32_t p, int steps, bool send);
    bool StepValueWrapping(std::uint32_t p, int steps, bool send);
    bool StepOption(std::uint32_t p, int steps, bool send, std::uint32_t optionOffset, bool wrap);
    bool SetOption(std::uint32_t p, int index, bool send, std::uint32_t optionOffset);
    int OptionIndexOf(std::uint32_t p, std::uint32_t optionOffset) const;
    /// The text of option `index` of the list at `optionOffset`; false past the list's end.
    bool OptionText(int index, std::uint32_t optionOffset, std::string_view& text) const;
    bool OptionValue(int index, std::uint32_t optionOffset, std::int32_t& value) const;
    /// The current value as text into `out` (NUL-terminated); false when it has no text.
    bool FormatValue(std::uint32_t p, char* out, std::size_t size) const;
    /// Tells the network that a value changed: nothing to do in the simulator.
    void SendValue(std::uint32_t) {}
    bool ParameterAvailable(std::uint32_t) const { return true; }

private:
    std::int32_t Word(std::uint32_t p, int k) const;
    void SetValue(std::uint32_t p, std::int32_t v);
    /// Byte offset of option `index` of the list at `offset` inside the "OL" body, or -1.
    long OptionAt(int index, std::uint32_t offset) const;
    bool Store(std::uint32_t p, std::int32_t oldValue, std::int64_t newValue, bool send);

    std::array<std::uint8_t, kRamSize> ram_{};
    std::size_t pbSize_ = 0, tiStart_ = 0, tiSize_ = 0, olStart_ = 0, olSize_ = 0;
    std::size_t tiCount_ = 0;
    std::size_t used_ = 0;
    bool parameterTablePresent_ = false;
    bool tablesPresent_ = false;
};

}  // namespace korvalin::panel
