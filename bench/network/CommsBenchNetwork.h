#pragma once

// What the benchmarks that go online through our comms process share: the network of devices
// comms simulates, a UI that needs no posted work, and the link's host.

#include "online/CommsSession.h"
#include "platform/Profile.h"
#include "platform/RecordingUiServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace korvalin::bench {

/// A fresh temporary folder holding the description of `devices` devices D1.. of comms, each
/// with `settings` (lines after its id, ending with an empty line), which comms is told to
/// simulate. Returns the folder.
inline std::string MakeCommsNetwork(const char* prefix, int devices, const std::string& settings)
{
    std::string folder = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    folder = ::mkdtemp(folder.data());
    std::ostringstream description;
    for (int i = 1; i <= devices; ++i)
        // An id is 8 bytes: "KV" and the device's number in the other six.
        description << "[device]\ntype = 4780\nname = D" << i << "\nid = 4B56" << std::hex
                    << std::setw(12) << std::setfill('0') << i << std::dec << std::setfill(' ')
                    << '\n'
                    << settings;
    std::ofstream(folder + "/network.txt") << description.str();
    ::setenv("KORVALIN_COMMS_NETWORK", (folder + "/network.txt").c_str(), 1);
    return folder;
}

/// Forgets the network comms was told to simulate and removes its folder.
inline void RemoveCommsNetwork(const std::string& folder)
{
    ::unsetenv("KORVALIN_COMMS_NETWORK");
    std::filesystem::remove_all(folder);
}

/// Posted work is not needed: the waits drain the link's queue themselves.
class QuietUi : public platform::RecordingUiServices {
public:
    void PostToUiThread(std::function<void()>) override {}
};

/// The link's host: a profile in the folder naming our comms program as port 1.
class LinkHost : public CommsSessionHost {
public:
    explicit LinkHost(const std::string& folder) : folder_(folder), profile_(folder + "/Korvalin.INI")
    {
        profile_.WriteString("Communications", "Port1", KORVALIN_COMMS_PATH);
    }
    platform::Profile& Profile() override { return profile_; }
    std::optional<std::uint32_t> PcHandle() override { return 0; }
    std::string LogDirectory() override { return folder_; }

private:
    std::string folder_;
    platform::Profile profile_;
};

}  // namespace korvalin::bench
