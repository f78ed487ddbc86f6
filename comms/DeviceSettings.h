#pragma once

#include "comms/DeviceFiles.h"
#include "comms/DeviceValues.h"
#include "comms/LoaderBehaviour.h"
#include "comms/SoftwareLoadResponder.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvalin::comms {

/// @brief What one simulated device is: its type, name, id, software and options, and the
/// words it reports about its loaded state.
struct DeviceSettings {
    std::uint16_t typeCode = 4760;
    std::string name;
    std::array<std::uint8_t, 8> id{};
    /// Software version times 100.
    std::uint16_t version = 146;
    std::uint16_t option1 = 0;
    std::uint16_t option2 = 0;
    std::uint16_t hardware = 0;
    /// The designer version (times 100) the device asks for.
    std::uint16_t designerVersion = 100;
    std::uint16_t configuration = 0;
    std::string text1;
    std::string text2;
    std::uint16_t dataCheckWord = 0;
    std::uint16_t parameterChecksum = 0;
    std::uint16_t loadCounter = 0;
    /// Answers every value set with a value report of the new value.
    bool echoValues = false;
    /// How the device answers the program loader.
    LoaderBehaviour loader;
    /// How the device meets the designer's software loader.
    SoftwareLoadBehaviour software;
    /// Faults the device shows from the start.
    DeviceFaults faults;
    /// How often subscribed values are reported again, in milliseconds.
    std::uint32_t reportMs = 250;
    /// Faults its file store shows on request.
    DeviceFileBehaviour files;
};

}  // namespace korvalin::comms
