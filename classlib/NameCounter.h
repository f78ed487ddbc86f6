#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

/// @brief Automatic names of new devices ("U1", "U2" ...) and processing objects ("P1" ...).
class NameCounter {
public:
    /// The next name; the counter moves on.
    std::string Next();
    /// The name Next would give.
    std::string Peek() const;
    void Reset() { LastNumber = 0; }
    void SetPrefix(std::string prefix) { Prefix = std::move(prefix); }
    /// Never lowers the counter: loading an object named P7 raises it to 7.
    void RaiseTo(std::int32_t number)
    {
        if (number > LastNumber)
            LastNumber = number;
    }

    std::int32_t LastNumber = 0;
    std::string Prefix;
};

/// The program-wide counter of device names (prefix "U", set by every device-type header).
NameCounter& DeviceNameCounter();
/// The program-wide counter of processing-object names (prefix "P", set by every class header).
NameCounter& ProcessingObjectNameCounter();

}  // namespace korvalin
