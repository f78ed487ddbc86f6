/*
 * Chooses which network the simulator gets and, when the user has named none, writes the open
 * design's devices to a text file for it. DescribeDevices builds that text from the network's
 * device list, EnvironmentFor stores it and returns the variable assignment that points to it, and
 * Describe words the choice for display without writing a file. A description named by the user
 * takes precedence in both.
 */
#include "network/SimulatedDesignNetwork.h"

#include "network/DeviceInstance.h"
#include "network/NetworkDeviceEntry.h"
#include "network/NetworkInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvalin {

namespace {
constexpr const char* kVariable = "KORVALIN_COMMS_NETWORK";
constexpr const char* kBesideProgram = "comms-network.txt";
constexpr const char* kDesignFile = "design-network.txt";

/// How the simulation names a device type, the software it runs and the designer version it
/// asks for: the versions of the shipped software, so that no loader is offered.
struct SimulatedType {
    std::int32_t typeId;
    const char* name;
    int version;
    int designer;
};
constexpr SimulatedType kTypes[] = {
    {0x300, "4760", 146, 115}, {0x303, "4700", 134, 110}, {0x304, "4730", 122, 110}, {0x305, "4780", 104, 115}};

// A type outside the table gives null, which DescribeDevices takes as the sign to leave the device
// out.
const SimulatedType* TypeOf(std::int32_t typeId)
{
    for (const SimulatedType& type : kTypes)
        if (type.typeId == typeId)
            return &type;
    return nullptr;
}
}  // namespace

SimulatedDesignNetwork::SimulatedDesignNetwork(std::string stateFolder) : folder_(std::move(stateFolder)) {}

std::string SimulatedDesignNetwork::UsersDescription(const std::string& programFolder)
{
    // A variable that is set but empty counts as not set. Its path is returned without a look at
    // the disk, unlike the file beside the program, which must exist.
    if (const char* chosen = std::getenv(kVariable); chosen && *chosen)
        return chosen;
    const std::string beside = programFolder + "/" + kBesideProgram;
    // With an error code the check does not throw: a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    return !programFolder.empty() && std::filesystem::is_regular_file(beside, ec) ? beside : std::string();
}

std::string SimulatedDesignNetwork::DescribeDevices(CDEVInfo& network)
{
    std::ostringstream text;
    text << "# The devices of the open design, written by the designer for comms.\n";
    unsigned serial = 0;
    for (CDEVDeviceInstance* device : network.GetDevices()) {
        const NetworkDeviceEntry entry = NetworkDeviceEntry::FromDesign(*device);
        const SimulatedType* type = TypeOf(entry.deviceType);
        // The macro pseudo-device and types no hardware exists for are not on a network.
        if (!type)
            continue;
        // Eight fixed digits, eight of the serial number and the terminator make 17 characters.
        // The first device listed gets 4B56445300000001; a skipped device uses up no number.
        char id[17];
        std::snprintf(id, sizeof id, "4B564453%08X", ++serial);
        text << "\n[device]\ntype = " << type->name << "\nname = " << entry.path.GetDeviceName() << "\nid = " << id
             << "\nversion = " << type->version << "\ndesigner = " << type->designer << "\n";
        // An option the entry does not hold is written as 0.
        auto option = [&](std::size_t i) { return i < entry.options.size() ? entry.options[i].value : 0; };
        if (entry.deviceType == 0x300 || entry.deviceType == 0x305)
            text << "option1 = " << option(0) << "\noption2 = " << option(1) << "\n";
        else if (entry.deviceType == 0x303)
            text << "hardware = " << (option(0) & 1) << "\n";  // the 4700's one option is bit 0
    }
    return text.str();
}

std::string SimulatedDesignNetwork::EnvironmentFor(CDEVInfo& network, const std::string& programFolder)
{
    // A design without devices yet gets the built-in network, so that going online shows what
    // a network holds.
    const std::string description = DescribeDevices(network);
    // The text starts with a comment line even for a design without devices, so a device section
    // is looked for instead of testing for empty text.
    if (!UsersDescription(programFolder).empty() || folder_.empty() || description.find("[device]") == std::string::npos)
        return {};
    // A folder that cannot be created is not reported here; opening the file then fails and the
    // final test returns an empty entry.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::string path = folder_ + "/" + kDesignFile;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << description;
    // Closing flushes the buffered text, so the test below also catches a write that fails only at
    // the end.
    out.close();
    return out ? std::string(kVariable) + "=" + path : std::string();
}

std::string SimulatedDesignNetwork::Describe(const std::string& programFolder, CDEVInfo& network)
{
    const std::string named = UsersDescription(programFolder);
    if (!named.empty())
        return "Simulated network: " + std::filesystem::path(named).filename().string();
    return DescribeDevices(network).find("[device]") == std::string::npos ? "Simulated network: the built-in one"
                                                                         : "Simulated network: the devices of this design";
}

}  // namespace korvalin
