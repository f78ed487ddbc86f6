/*
 * Turns the text of a network description into a list of device settings. Load chooses the source,
 * LoadFile reads a file into memory within a size limit, and both end in Parse, which walks the
 * lines and hands each "key = value" to ApplyKey for the device opened last. ApplyKey offers the
 * key to the helpers for software, loader, fault and file settings before it tries the plain
 * numeric ones. The first line that is not understood stops the parse and is named in the error.
 */
#include "comms/NetworkDescription.h"

#include "platform/ProgramPath.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvalin::comms {

namespace {
// Goes through the same Parse as a file, so an edit here has to keep to the same syntax or
// starting without a file fails.
const char kDefaultNetwork[] = R"(# The simulated network used when no other is chosen.
[device]
type = 4760
name = Stage DSP
id = 4B56000000000001
version = 146
option1 = 3
designer = 115
text1 = Main
text2 = 1.46

[device]
type = 4760
name = Foyer DSP
id = 4B56000000000002
version = 146
option1 = 1
designer = 115

[device]
type = 4730
name = Lobby Panel
id = 4B56000000000003
version = 122
designer = 110

[device]
type = 4780
name = Studio DSP
id = 4B56000000000004
version = 104
option1 = 2
option2 = 1
designer = 115
)";

// The one device type that the network's type table calls 4780 is the library's box 773
// (0x305), named "4760II"; a device of that type announces its box number.
constexpr std::uint16_t kNameOf4760II = 4780;
constexpr std::uint16_t kTypeOf4760II = 0x305;

// The carriage return counts as blank because files are opened in binary mode, where a line ending
// in CR LF keeps its CR.
std::string Trim(const std::string& text)
{
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ParseNumber(const std::string& text, unsigned long limit, std::uint16_t& out)
{
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // strtoul turns an empty text into 0 with `end` at the terminator, so emptiness needs its own
    // test. `out` is written only on success.
    if (text.empty() || *end != '\0' || value > limit)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool ParseId(const std::string& text, std::array<std::uint8_t, 8>& id)
{
    if (text.size() != 16)
        return false;
    // Digits are taken in pairs, in reading order: 4B56000000000001 gives 4B, 56, five zero bytes
    // and 01.
    for (std::size_t i = 0; i < 8; ++i) {
        char* end = nullptr;
        std::string pair = text.substr(2 * i, 2);
        unsigned long byte = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0')
            return false;
        id[i] = static_cast<std::uint8_t>(byte);
    }
    return true;
}

// The order of the branches matters: keys whose values are text or several words must be taken
// before ParseNumber, which refuses anything but one number up to 0xFFFF. A false from the
// software, loader or file helper only moves on to the next branch, while the id and fault keys
// end at their own result. "type = 4780" is stored as 773, the same as "type = 0x305".
bool ApplyKey(DeviceSettings& device, const std::string& key, const std::string& value)
{
    std::uint16_t number = 0;
    if (key == "name")
        device.name = value;
    else if (key == "text1")
        device.text1 = value;
    else if (key == "text2")
        device.text2 = value;
    else if (key == "id")
        return ParseId(value, device.id);
    else if (ApplySoftwareKey(device.software, key, value))
        return true;
    else if (ApplyLoaderKey(device.loader, key, value))
        return true;
    else if (key == "lose" || key == "busy" || key == "reportms")
        return ApplyFaultKey(device.faults, device.reportMs, key, value);
    else if (ApplyFileKey(device.files, key, value))
        return true;
    else if (!ParseNumber(value, 0xFFFF, number))
        return false;
    else if (key == "type")
        device.typeCode = number == kNameOf4760II ? kTypeOf4760II : number;
    else if (key == "version")
        device.version = number;
    else if (key == "option1")
        device.option1 = number;
    else if (key == "option2")
        device.option2 = number;
    else if (key == "hardware")
        device.hardware = number;
    else if (key == "designer")
        device.designerVersion = number;
    else if (key == "configuration")
        device.configuration = number;
    else if (key == "check")
        device.dataCheckWord = number;
    else if (key == "checksum")
        device.parameterChecksum = number;
    else if (key == "loadcounter")
        device.loadCounter = number;
    else if (key == "echo")
        device.echoValues = number != 0;
    else
        return false;
    return true;
}
}  // namespace

const char* NetworkDescription::DefaultText()
{
    return kDefaultNetwork;
}

bool NetworkDescription::Parse(const std::string& text, NetworkDescription& out, std::string& error)
{
    // Earlier contents are dropped at once, and after a failure `out` still holds the devices read
    // up to the faulty line, so it is complete only when the result is true.
    out.devices.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "[device]") {
            out.devices.emplace_back();
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them: "name = A=B" names
        // the device "A=B". A key before the first [device] is an error.
        auto equals = line.find('=');
        if (out.devices.empty() || equals == std::string::npos ||
            !ApplyKey(out.devices.back(), Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)))) {
            error = "network description, line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    return true;
}

bool NetworkDescription::Load(NetworkDescription& out, std::string& error)
{
    std::string path;
    // A path set in the environment is not tested here, so a wrong one ends in LoadFile's error
    // and not in a fallback. An empty variable counts as unset.
    if (const char* chosen = std::getenv("KORVALIN_COMMS_NETWORK"); chosen && *chosen)
        path = chosen;
    else if (std::string beside = platform::ExecutableDirectory() + "/comms-network.txt"; std::ifstream(beside))
        path = beside;
    if (path.empty())
        return Parse(kDefaultNetwork, out, error);
    return LoadFile(path, out, error);
}

bool NetworkDescription::LoadFile(const std::string& path, NetworkDescription& out, std::string& error)
{
    // A description is a few lines per device; anything near this size is not one.
    constexpr std::streamsize kMaxDescriptionBytes = 1 << 20;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read network description " + path;
        return false;
    }
    // Read as it comes rather than into a buffer of the largest size: every start of comms
    // reads one, and filling a mebibyte first cost more than the rest of the reading.
    std::string text;
    std::array<char, 4096> chunk;
    while (file) {
        file.read(chunk.data(), chunk.size());
        // The last read usually comes up short and sets the fail state, yet its bytes are valid;
        // gcount tells how many to keep.
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (text.size() > static_cast<std::size_t>(kMaxDescriptionBytes)) {
            error = "network description " + path + " is longer than 1 MB";
            return false;
        }
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal finish.
    if (file.bad()) {
        error = "cannot read network description " + path;
        return false;
    }
    return Parse(text, out, error);
}

}  // namespace korvalin::comms
