#pragma once

#include <string>

namespace korvalin {

/// The configuration pins a device's audio channels carry, by which the compiler places them:
/// channel `index` 0 to 7 is "In1" to "In8" ("Out1" to "Out8"), 8 to 15 is "Channel1 In" to
/// "Channel8 In" ("Channel1 Out" to "Channel8 Out"); empty for any other index.
std::string ChannelPinName(int index, bool output);
inline constexpr int kChannelPinCount = 16;

}  // namespace korvalin
