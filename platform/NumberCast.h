#pragma once

#include <cmath>
#include <concepts>
#include <limits>

// Converting a real that lies outside an integer type's range (or is NaN) to that type is
// undefined behaviour. Reals that come from files, fields or the wire go through here: the
// result is always an integer of the type, the nearest one the rule allows.
namespace korvalin::platform {

/// x truncated toward zero and held to T's range (an infinity gives T's end on its side);
/// NaN gives `whenNan`.
template <std::integral T>
T TruncateTo(double x, T whenNan = 0)
{
    if (std::isnan(x))
        return whenNan;
    // 2 to the power of T's value bits: the first real above T's range, exact in a double.
    constexpr double kAbove = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    constexpr double kLowest = static_cast<double>(std::numeric_limits<T>::min());
    if (x >= kAbove)
        return std::numeric_limits<T>::max();
    if (x <= kLowest)
        return std::numeric_limits<T>::min();
    return static_cast<T>(x);
}

/// x rounded to the nearest integer (halves away from zero), held to T's range; NaN gives
/// `whenNan`.
template <std::integral T>
T RoundTo(double x, T whenNan = 0)
{
    return TruncateTo<T>(std::round(x), whenNan);
}

}  // namespace korvalin::platform
