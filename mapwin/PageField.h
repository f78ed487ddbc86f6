#pragma once

#include <cstdint>

namespace korvalin::mapwin {

/// @brief One setting of a property page shared by every selected control. Loading counts
/// how many neighbours in the selection differ (0 none has it, 1 all agree, 2 or more mixed);
/// a change by the user marks it -1, and only such fields are stored back.
template <class T>
struct PageField {
    T value{};
    std::int16_t count = 0;

    /// The counting rule: the first control, or one that differs from the last, adds one.
    void Load(const T& v)
    {
        if (count == 0 || !(value == v))
            ++count;
        value = v;
    }
    /// The user's change.
    void Set(const T& v)
    {
        value = v;
        count = -1;
    }
    bool Changed() const { return count == -1; }
    bool Mixed() const { return count >= 2; }
    /// Takes the page's value into `field` only when the user changed it.
    template <class U>
    void Store(U& field) const
    {
        if (count == -1)
            field = static_cast<U>(value);
    }
};

}  // namespace korvalin::mapwin
