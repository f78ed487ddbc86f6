/*
 * Turns profile settings into the words that start the communications process, and looks for its
 * executable. FromProfile fills the program and arguments, which Argv and Text then join without
 * changing them. FindCommsProgram works apart from these, on a name and a folder alone. Only
 * FromProfile touches the profile, and it may write to it.
 */
#include "online/CommsCommandLine.h"

#include "platform/Profile.h"
#include "platform/ProgramPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace korvalin {

namespace {
constexpr const char* kBaudRates[] = {"9600", "19200", "38400", "57600", "115200"};
constexpr int kDefaultBaudRate = 2;
constexpr int kDefaultComPort = 1;
constexpr int kComPortCount = 4;
}  // namespace

std::string CommsCommandLine::Text() const
{
    std::string text = program + " ";
    for (const auto& word : arguments)
        text += " " + word;
    return text;
}

std::vector<std::string> CommsCommandLine::Argv() const
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

CommsCommandLine CommsCommandLine::FromProfile(platform::Profile& profile, std::uint32_t pcHandle)
{
    CommsCommandLine line;
    line.program = profile.GetString("Communications", "Port1");
    if (line.program.empty()) {
        profile.WriteString("Communications", "Port1", "Comms");
        line.program = profile.GetString("Communications", "Port1", "Comms");
    }
    int baud = profile.GetInt("Preferences", "BaudRate", kDefaultBaudRate);
    if (baud < 0 || baud >= static_cast<int>(std::size(kBaudRates)))
        baud = kDefaultBaudRate;
    int port = profile.GetInt("Preferences", "ComPort", kDefaultComPort);
    if (port < 0 || port >= kComPortCount)
        port = kDefaultComPort;
    // Room enough: "0x", at most eight hex digits and the end mark take 11 bytes.
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%X", static_cast<unsigned>(pcHandle));
    // The profile counts ports from 0 but the word counts from 1: the defaults, baud index 2 and
    // port 1, give "38400" and "2".
    line.arguments = {kBaudRates[baud], std::to_string(port + 1), handle};
    return line;
}

std::string FindCommsProgram(const std::string& name, const std::string& programDirectory)
{
    if (name.find('/') != std::string::npos || programDirectory.empty())
        return name;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> candidates{name, lower};
    // The ending is tested on the lower-case copy, so "Comms.EXE" is tried as Comms.EXE,
    // comms.exe, Comms, then comms. A name that is just ".exe" is left whole, as cutting it would
    // leave an empty candidate.
    if (lower.size() > 4 && lower.ends_with(".exe")) {
        candidates.push_back(name.substr(0, name.size() - 4));
        candidates.push_back(lower.substr(0, lower.size() - 4));
    }
    for (const auto& candidate : candidates) {
        std::string path = programDirectory + "/" + candidate;
        if (platform::IsExecutableFile(path))
            return path;
    }
    return name;
}

}  // namespace korvalin
