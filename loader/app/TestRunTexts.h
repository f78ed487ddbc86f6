#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {

struct BoxRecord;
class cParamList;

/// @brief The seven texts the test run shows about the device under test.
struct DeviceInfoTexts {
    std::string boxType;
    std::string name;
    std::string version;
    std::string serial;
    std::string board1;
    std::string board2;
    std::string jumpers;
};

/// "Box type: 4760", "Device name: U1", "Software version: 1.23", "Device serial number: ..."
/// (the last six serial bytes), the board names of a 4760 and the jumpers A to D.
DeviceInfoTexts MakeDeviceInfo(const BoxRecord& record);

/// Longest prompt text shown; a longer one is not shown at all.
inline constexpr std::size_t kMaxPromptText = 500;
/// Most buttons a prompt has; further quoted texts make none.
inline constexpr std::size_t kMaxPromptButtons = 10;
/// The id of the first prompt button; the choice is the id minus this.
inline constexpr int kFirstPromptButton = 32700;

/// The text of an operator prompt: the first quoted text of the command line with every "%"
/// and the character after it replaced by the value of the next argument ("%f": a floating
/// reference, else an integer one shown as its low 16 bits, unsigned). An argument that gives
/// nothing, or a "%" with no argument left, inserts nothing.
std::string MakePromptText(const std::string& commandLine, cParamList& params);

/// The button captions of a prompt: every quoted text after the first, at most ten.
std::vector<std::string> PromptButtonTexts(const std::string& commandLine);

}  // namespace korvalin
