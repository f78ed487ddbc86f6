#pragma once

#include "comms/LoaderResponder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvalin::comms {

/// @brief How a device meets the designer's software loader, with faults on request (keys of
/// `ApplySoftwareKey`).
struct SoftwareLoadBehaviour {
    /// From this data message on (counted from 1 since the device was selected, messages sent
    /// again included) the device takes nothing and answers nothing: it stopped mid-load.
    std::uint32_t stopAt = 0;
    /// This data message (counted as above) arrives damaged: its sum does not match.
    std::uint32_t damagedAt = 0;
};

/// Applies "swstopat" or "swdamaged" = message number; false for another key or a wrong value.
bool ApplySoftwareKey(SoftwareLoadBehaviour& behaviour, const std::string& key, const std::string& value);

/// @brief A device's side of the designer's software loader (the protocol is described in
/// `network/SoftwareLoad.h`): selected by its id, it takes the data messages of its unit type
/// in sequence into its flash and acknowledges where asked.
///
/// A message whose length, sum or unit type is wrong is dropped. A message after a gap is
/// dropped too, so that the device takes nothing out of order; one it already took is not
/// taken again. An acknowledgement of a message says the device holds every message up to it,
/// so a device that missed one stays silent until the designer sends it again.
class SoftwareLoadResponder {
public:
    using Send = std::function<void(std::uint32_t type, const std::vector<std::uint8_t>& payload)>;

    SoftwareLoadResponder(SoftwareLoadBehaviour behaviour, LoaderResponder& flash, std::uint16_t unitType,
                          std::array<std::uint8_t, 8> id);

    /// Type 22: device id, then 1 (take part) or 0; the device with that id answers type 2.
    void OnSelect(std::span<const std::uint8_t> payload, const Send& send);
    /// Type 23: a data message or the reboot.
    void OnData(std::span<const std::uint8_t> payload, const Send& send);
    /// Type 32, or the reboot message: the device starts again and leaves the load.
    void Reboot();

    bool Selected() const { return selected_; }
    int Reboots() const { return reboots_; }
    /// Data messages taken (each once) since the device was last selected.
    std::uint32_t MessagesTaken() const { return expected_ - 1; }

private:
    SoftwareLoadBehaviour behaviour_;
    LoaderResponder& flash_;
    std::uint16_t unitType_;
    std::array<std::uint8_t, 8> id_;
    bool selected_ = false;
    bool stopped_ = false;
    std::uint32_t expected_ = 1;
    std::uint32_t received_ = 0;
    int reboots_ = 0;
};

}  // namespace korvalin::comms
