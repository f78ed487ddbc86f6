#pragma once

#include <cstdint>
#include <string>

#include "platform/UiServices.h"

namespace korvalin {

class cParamList;

/// @brief What the test engine asks of the operator: message boxes (without owner window, with
/// their own titles), the prompt dialog with one button per choice, and the beep. The test-run
/// dialog implements it; tests script the answers.
class cTestPrompter {
public:
    static constexpr std::uint16_t kNoChoice = 65535;

    virtual ~cTestPrompter() = default;
    virtual platform::MessageBoxResult Box(const std::string& text, const std::string& title, unsigned style) = 0;
    /// Shows the prompt for a "dialog" command line (from the keyword on); the index of the
    /// button pressed (0 for the first), or kNoChoice when the prompt was closed.
    virtual std::uint16_t Prompt(const std::string& commandLine, cParamList& params) = 0;
    virtual void Beep() {}
};

}  // namespace korvalin
