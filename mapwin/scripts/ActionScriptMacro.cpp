/*
 * Converts action scripts between the form that names objects and the form a macro stores, where
 * numbers stand for them. Going in, each PPRESET or LINK target is looked up in the host's
 * registry and the builder supplies its number; coming back, MacroScriptNames supplies the names.
 * Both directions use SplitActionScript and put the separators back, so a command keeps its
 * position even when its content is dropped.
 */
#include "mapwin/scripts/ActionScriptMacro.h"

#include "mapwin/scripts/ActionScript.h"
#include "model/ByteOrderArchive.h"
#include "model/ObjectRegistry.h"
#include "values/Links.h"
#include "values/PresetStores.h"

#include <charconv>

namespace korvalin::mapwin {
namespace {

constexpr std::uint8_t kSeparator = ';';

/// The leading decimal number of a text, 0 when it has none.
std::int32_t LeadingNumber(std::string_view text)
{
    // std::from_chars leaves n alone on failure, so text without a number, or with one out of
    // range, gives 0; "12 On" gives 12.
    std::int32_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

/// The macro's text of a PPRESET or LINK command, or none when its target is not registered.
std::optional<std::string> MacroText(const ActionCommand& command, ActionScriptMacroBuilder& builder,
                                     ActionScriptHost& host)
{
    // Callers pass only PPRESET and LINK, so whatever is not PPRESET is handled as LINK below. The
    // builder is asked for an index only once the target is found, since asking may add an entry
    // to the macro.
    ObjectRegistry* registry = host.Registry();
    if (command.argument.empty() || registry == nullptr)
        return std::nullopt;
    if (command.Is("PPRESET")) {
        const auto [storeName, stateName] = SplitFirstWord(command.argument);
        auto* store = dynamic_cast<cLocalPresetStore*>(FindNamedObject(registry, storeName));
        cLocalPreset* state = store != nullptr ? store->FindState(stateName) : nullptr;
        if (state == nullptr)
            return std::nullopt;
        return "PPRESET 0 " + std::to_string(builder.IndexOfPresetStore(*state));
    }
    auto* link = dynamic_cast<CLNKAssociation*>(FindNamedObject(registry, command.argument));
    if (link == nullptr)
        return std::nullopt;
    return "LINK " + std::to_string(builder.IndexOfLink(*link));
}

std::string RewriteArgument(const ActionCommand& command, MacroScriptNames& names)
{
    if (command.argument.empty())
        return {};
    if (command.Is("PPRESET")) {
        // The number is the store's, as the macro writer numbers it ("PPRESET 0 %d"): a
        // value's name would name no store, and the command would never recall anything.
        const std::size_t blank = command.argument.find(' ');
        const std::optional<std::string> name =
            names.PresetStoreName(LeadingNumber(command.argument.substr(0, blank)));
        if (!name)
            return {};
        // The rest keeps its leading blank: with store 0 named "Local:7", the argument "0 3"
        // becomes "Local:7 3".
        return blank == std::string::npos ? *name : *name + command.argument.substr(blank);
    }
    if (command.Is("LINK"))
        return names.PresetStoreName(LeadingNumber(command.argument)).value_or(std::string());
    if (command.Is("MAP")) {
        // Gives the number and type name in the order RunActionCommand reads them: a page of
        // number 4 and type "Main" becomes "4 Main".
        const auto page = names.ControlPanelPage(LeadingNumber(command.argument));
        return page ? std::to_string(page->first) + " " + page->second : std::string();
    }
    return command.argument;
}

}  // namespace

void WriteCountedText(ByteOrderArchive& ar, const std::string& text)
{
    // Adding 2 and clearing the lowest bit leaves room for the NUL and makes the length even: 2
    // characters give 4 (NUL and pad), 3 give 4 (NUL only), none gives 2.
    const std::size_t length = (text.size() + 2) & ~std::size_t{1};
    ar.WriteShort(static_cast<std::uint16_t>(length));
    ar.Write(text.data(), text.size());
    for (std::size_t i = text.size(); i < length; ++i)
        ar << std::uint8_t{0};
}

void WriteZeroDword(ByteOrderArchive& ar) { ar.WriteLong(0); }

void WriteActionScriptToMacro(std::string_view script, ByteOrderArchive& ar, ActionScriptMacroBuilder& builder,
                              ActionScriptHost& host, bool asStringIds)
{
    const std::vector<ActionCommand> commands = SplitActionScript(script);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ActionCommand& command = commands[i];
        if (command.Is("PPRESET") || command.Is("LINK")) {
            if (const std::optional<std::string> text = MacroText(command, builder, host)) {
                if (asStringIds)
                    ar.WriteShort(builder.AddString(*text));
                else
                    WriteCountedText(ar, *text);
            }
        } else if (!command.Is("PRESET")) {
            WriteCountedText(ar, {});
        }
        // Written after every command but the last, also after one that wrote nothing, so the
        // count of separators still tells the command's place.
        if (i + 1 < commands.size())
            ar << kSeparator;
    }
}

std::string ActionScriptMacroText(std::string_view script, ActionScriptMacroBuilder& builder, ActionScriptHost& host)
{
    std::string text;
    const std::vector<ActionCommand> commands = SplitActionScript(script);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0)
            text += static_cast<char>(kSeparator);
        if (commands[i].Is("PPRESET") || commands[i].Is("LINK"))
            text += MacroText(commands[i], builder, host).value_or(std::string());
    }
    return text;
}

std::string RewriteActionScriptFromMacro(std::string_view script, MacroScriptNames& names)
{
    std::string text;
    const std::vector<ActionCommand> commands = SplitActionScript(script);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0)
            text += ';';
        // The blank is added even before an empty argument; SplitActionScript reads "LINK " back
        // as an empty argument, which RunActionCommand skips.
        text += commands[i].keyword + " " + RewriteArgument(commands[i], names);
    }
    return text;
}

}  // namespace korvalin::mapwin
