/*
 * Builds numbered names from a prefix and a counter that stops at INT32_MAX instead of
 * overflowing, after which Next repeats the same name.
 */
#include "classlib/NameCounter.h"

namespace korvalin {

std::string NameCounter::Next()
{
    if (LastNumber < INT32_MAX)
        ++LastNumber;
    return Prefix + std::to_string(LastNumber);
}

std::string NameCounter::Peek() const
{
    // Takes the same step as Next without storing it.
    return Prefix + std::to_string(LastNumber < INT32_MAX ? LastNumber + 1 : LastNumber);
}

NameCounter& DeviceNameCounter()
{
    static NameCounter counter;
    return counter;
}

NameCounter& ProcessingObjectNameCounter()
{
    static NameCounter counter;
    return counter;
}

}  // namespace korvalin
