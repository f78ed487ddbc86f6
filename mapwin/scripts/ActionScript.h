#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin {
class CCOMDataSetStatus;
class DesignPreset;
class ObjectRegistry;
class Possession;
class cCVSScriptInfo;
}  // namespace korvalin

namespace korvalin::mapwin {

/// @brief One command of an action script: the keyword (the text up to the first blank) and
/// the argument (the rest, without surrounding white space).
struct ActionCommand {
    std::string keyword;
    std::string argument;

    /// Whether the keyword is `name`, whatever its case.
    bool Is(std::string_view name) const;
};

/// A script holds at most this many commands; the text after them is not read.
inline constexpr std::size_t kMaxActionCommands = 128;

/// Splits a script at every ";" into its commands (an empty script is one empty command, and
/// a ";" at the end makes an empty last one). Blanks around a ";" stay: a command that begins
/// with a blank has an empty keyword.
std::vector<ActionCommand> SplitActionScript(std::string_view script);

/// The argument's first word and the rest without surrounding white space.
std::pair<std::string, std::string> SplitFirstWord(std::string_view argument);

/// The object a script names: registered under that name alone, as parameter-preset stores
/// are, or as a link (whose name-only identity is of kind 1). Null when none is.
Possession* FindNamedObject(ObjectRegistry* registry, const std::string& name);

/// @brief What running a script asks of the open design: its registry, its global presets,
/// the level of the user logged in, and the windows of its pages.
class ActionScriptHost {
public:
    virtual ~ActionScriptHost() = default;
    virtual ObjectRegistry* Registry() = 0;
    /// The global preset of that name, or null.
    virtual DesignPreset* FindPreset(const std::string& name) = 0;
    /// The logged-in user's level (1 has every right).
    virtual std::int32_t UserLevel() const = 0;
    /// Shows the window of the page with that type name and number; nothing when none.
    virtual void ShowPage(const std::string& typeName, std::int32_t number) = 0;
    /// The names of the design's global presets, in the design's order.
    virtual std::vector<std::string> PresetNames() { return {}; }
    /// One state per open map window of the design.
    virtual void CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list);
    /// Brings the captured map windows back.
    virtual void RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list);
    /// Recalls the preset as the operator's choice (the preset's own recall unless the host
    /// also has the devices to tell).
    virtual void RecallPreset(DesignPreset& preset);
};

/// The host of the design being operated (not owned), or null; the map windows install it.
ActionScriptHost* GetActionScriptHost();
void SetActionScriptHost(ActionScriptHost* host);

/// Runs the commands in order; DELAY ends the run. A script started while another one runs
/// (a control that a recalled preset or a switched link reaches, running its own script) is
/// not run, so scripts that set each other off cannot go on without end. False when the
/// script was not run for that reason.
bool RunActionScript(std::string_view script, ActionScriptHost& host);
/// Through the installed host; nothing without one.
bool RunActionScript(std::string_view script);
/// PRESET, PPRESET, LINK or MAP; any other keyword, or an empty argument, does nothing.
void RunActionCommand(const ActionCommand& command, ActionScriptHost& host);

/// Digests the script for the control ports into `info`, whose kind the caller sets to 0
/// first: the target of the one command that names one, kind 4 with no target when several
/// do. Looking up a preset shows the same messages as running.
void ParseActionScriptInfo(cCVSScriptInfo& info, std::string_view script, ActionScriptHost& host);

}  // namespace korvalin::mapwin
