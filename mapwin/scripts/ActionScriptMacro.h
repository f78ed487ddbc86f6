#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvalin {
class ByteOrderArchive;
class CLNKAssociation;
class cLocalPreset;
}  // namespace korvalin

namespace korvalin::mapwin {

class ActionScriptHost;

/// @brief What writing a script into a macro asks of the macro compile: string ids, and the
/// macro's numbers of the links and parameter-preset states the script names.
class ActionScriptMacroBuilder {
public:
    virtual ~ActionScriptMacroBuilder() = default;
    /// The id of the text in the macro's string table (added when new).
    virtual std::uint16_t AddString(const std::string& text) = 0;
    /// The macro's index of the link (added when new).
    virtual std::int32_t IndexOfLink(CLNKAssociation& link) = 0;
    /// The macro's index of the parameter-preset state (added when new).
    virtual std::int32_t IndexOfPresetStore(cLocalPreset& state) = 0;
};

/// Writes the script in a macro's form: each command as a string id (`asStringIds`) or a
/// counted text, a byte ';' between them. PPRESET and LINK name their target by the macro's
/// number ("PPRESET 0 %d", "LINK %d"), or write nothing when it is not registered; PRESET
/// writes nothing; every other command an empty counted text.
void WriteActionScriptToMacro(std::string_view script, ByteOrderArchive& ar, ActionScriptMacroBuilder& builder,
                              ActionScriptHost& host, bool asStringIds);

/// The same macro form as one text, for records that keep a script by its string number:
/// the commands as `WriteActionScriptToMacro` writes them, joined by ';' (a command written
/// as an empty text or as nothing stays empty).
std::string ActionScriptMacroText(std::string_view script, ActionScriptMacroBuilder& builder, ActionScriptHost& host);

/// A counted text of a macro: a 16-bit length (the text, its NUL, rounded up to even), the
/// text, the NUL and a pad byte where needed.
void WriteCountedText(ByteOrderArchive& ar, const std::string& text);

/// A 32-bit zero: the empty value field of a descriptor item.
void WriteZeroDword(ByteOrderArchive& ar);

/// @brief The names that the numbers of a macro's scripts stand for in the placed macro.
class MacroScriptNames {
public:
    virtual ~MacroScriptNames() = default;
    /// The name of the instance's parameter-preset store n.
    virtual std::optional<std::string> PresetStoreName(std::int32_t n) = 0;
    /// The number and type name of the instance's control-panel page n (from 0).
    virtual std::optional<std::pair<std::int32_t, std::string>> ControlPanelPage(std::int32_t n) = 0;
};

/// A macro's script turned back into the name form against the placed macro's names: the
/// numbers of PPRESET, LINK and MAP become names (an argument without a name becomes empty);
/// other commands stay as they are.
std::string RewriteActionScriptFromMacro(std::string_view script, MacroScriptNames& names);

}  // namespace korvalin::mapwin
