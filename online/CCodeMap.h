#pragma once

#include <cstdint>

namespace korvalin {

/// @brief A constant table of (code, value) pairs with a default value; it neither owns nor
/// copies its pairs. Only tests use it so far.
class CCodeMap {
public:
    struct Pair {
        std::int32_t code;
        std::int32_t value;
    };

    /// Stores the table; returns it.
    CCodeMap& Init(std::int32_t count, std::int32_t defaultValue, const Pair* pairs);
    /// The value of the first pair with `code`; the default when none matches.
    std::int32_t Lookup(std::int32_t code) const;

private:
    const Pair* pairs_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t default_ = 0;
};

}  // namespace korvalin
