#pragma once

// What the macro creation window asks of the rest of the designer: the macro builder that
// writes the macro file, and where macro files live. The designer installs them; tests replace
// them.

#include <functional>
#include <optional>
#include <string>

namespace korvalin {
class CAPPKorvalinDoc;
}

namespace korvalin::macrowin {

struct MacroWindowServices {
    /// Builds every macro of the design (the "User Macro" pseudo-device's configurations with
    /// their panel pages) and writes them into the macro file at `path`: none on success, else
    /// the text to show. Unset: Compile tells that no builder is installed.
    std::function<std::optional<std::string>(CAPPKorvalinDoc& document, const std::string& path)> buildMacros;
    /// The macro directory ([Paths] "MacroFiles"); unset or empty: the working directory.
    std::function<std::string()> macroDirectory;
};

/// The program's services (one set for the macro creation window).
MacroWindowServices& MacroServices();

}  // namespace korvalin::macrowin
