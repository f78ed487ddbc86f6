#pragma once

#include <cstdint>

namespace korvalin {

/// @brief The option condition of a class-library record: the record applies while the option
/// named by string number `option` has `value`; a value of -1 means it always applies.
struct OptionCondition {
    std::uint16_t option = 0;
    std::int16_t value = -1;

    bool IsUnconditional() const { return value == -1; }
    friend bool operator==(const OptionCondition&, const OptionCondition&) = default;
};

}  // namespace korvalin
