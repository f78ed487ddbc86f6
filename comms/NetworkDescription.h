#pragma once

#include "comms/DeviceSettings.h"

#include <string>
#include <vector>

namespace korvalin::comms {

/// @brief The devices of a simulated network, read from a small text file.
///
/// Each device starts with a line "[device]" followed by "key = value" lines: type (4760,
/// 4700, 4730, 4780; 4780 is the device type 0x305, which may be written so), name, id (16 hex digits), version (times 100), option1, option2,
/// hardware, designer (version times 100), configuration, text1, text2, check, checksum,
/// loadcounter, echo (1 answers value sets with value reports), the faults of
/// `ApplyFaultKey` (lose, busy, reportms; DeviceValues.h), the file faults of `ApplyFileKey`
/// (DeviceFiles.h), and the loader's keys of `ApplyLoaderKey` (LoaderBehaviour.h). Numbers may be decimal or
/// 0x-hexadecimal; '#' starts a comment line.
struct NetworkDescription {
    std::vector<DeviceSettings> devices;

    /// Reads a description; false with `error` naming the line when it is not one.
    static bool Parse(const std::string& text, NetworkDescription& out, std::string& error);
    /// The network used when no description is chosen: four devices of the known types. Only tests call it.
    static const char* DefaultText();
    /// The description chosen by the environment variable KORVALIN_COMMS_NETWORK (a file),
    /// else the file "comms-network.txt" beside the program, else the default.
    static bool Load(NetworkDescription& out, std::string& error);
    /// Reads the description in a file; false with `error` when it cannot be read or is not one.
    static bool LoadFile(const std::string& path, NetworkDescription& out, std::string& error);
};

}  // namespace korvalin::comms
