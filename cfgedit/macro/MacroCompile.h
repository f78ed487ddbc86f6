#pragma once

#include <string>
#include <vector>

namespace korvalin {

class CAPPKorvalinDoc;
class CDEVConfigurationInstance;
class CDEVInfo;
class MacroBuilder;
class MacroPanel;

/// Adds a configuration of the user-macro pseudo-device to the builder as one macro: its
/// option exports brought up to date, its name and revision, layout and group. The revision
/// then grows by one, so the next compile writes the next one. A configuration without macro
/// data gets fresh data first.
void AddConfigurationMacro(MacroBuilder& builder, CDEVConfigurationInstance& configuration);

/// @brief One macro to compile: a configuration whose layout holds the wired group, and the
/// panel that goes with it (none for a macro without controls).
struct MacroSource {
    CDEVConfigurationInstance* configuration = nullptr;
    MacroPanel* panel = nullptr;
};

/// Builds one macro per source and writes the macro file to `path`. Empty when written, else
/// the reason nothing was (an earlier file of that name is then left as it was).
std::string CompileMacroFile(CDEVInfo& network, const std::vector<MacroSource>& macros, const std::string& path);

/// The macro window's Compile: every macro of the design (each configuration of its "User
/// Macro" pseudo-device, with the macro page in the same place as its panel) into the one file
/// at `path`. Empty when written, else the reason nothing was.
std::string CompileDesignMacros(CAPPKorvalinDoc& design, const std::string& path);

}  // namespace korvalin
