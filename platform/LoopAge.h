#pragma once

#include <cstdint>

namespace korvalin::platform {

/// @brief When an object a running loop may hold was made, against the loops: kept by the
/// object (a design, view, window, device, control, preset) and given to `ModalWatch::Gone` by
/// its destructor, so that the rule of `WhenLoopsEnd` is checked rather than remembered. An
/// object that goes under a loop begun after it was made (a loop whose code may hold it) breaks
/// the rule: the sanitized build stops the program then, naming the object; other builds let
/// it go as before. An object made inside a loop may go inside it. A copy is a new object.
class LoopAge {
public:
    LoopAge();
    LoopAge(const LoopAge&) : LoopAge() {}
    LoopAge& operator=(const LoopAge&) { return *this; }

    /// A loop that began after the object was made runs now.
    bool UnderYoungerLoop() const;

private:
    std::uint64_t loopsBegun_;
};

}  // namespace korvalin::platform
