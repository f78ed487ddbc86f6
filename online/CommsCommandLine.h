#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::platform {
class Profile;
}

namespace korvalin {

/// @brief The command that starts the communications process: the program named in the
/// profile and its three words (baud rate, port digit, the PC's handle as "0x%X").
///
/// The words are passed to the program one by one, never through a shell, so a profile value
/// cannot add arguments or commands.
struct CommsCommandLine {
    /// [Communications] Port1 as read (quotes removed).
    std::string program;
    std::vector<std::string> arguments;

    /// The command line as one text: the program, two blanks, then the words one blank apart.
    /// Only tests call it.
    std::string Text() const;
    /// argv for the process: the program as named, then the words.
    std::vector<std::string> Argv() const;

    /// Reads [Communications] Port1 (an empty value is written back as "Comms"), [Preferences]
    /// BaudRate (0-4, default 2) and ComPort (0-3, default 1; out-of-range values take the
    /// default).
    static CommsCommandLine FromProfile(platform::Profile& profile, std::uint32_t pcHandle);
};

/// Finds the communications program. A name with a folder is taken as it is; a bare name is
/// looked for beside the running program first (as written, then in lower case and without a
/// ".exe" ending, since the profile may come from a system that ignores case), else left to
/// the PATH search.
std::string FindCommsProgram(const std::string& name, const std::string& programDirectory);

}  // namespace korvalin
