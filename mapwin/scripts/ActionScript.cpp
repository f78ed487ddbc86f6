/*
 * Splits a script into commands of a keyword and an argument, then either carries them out or sums
 * up the target they name. Both paths find presets through the host and other objects by name in
 * the host's registry, so a digest and a run resolve a name alike. What a command does goes
 * through the host or the object found. One installed host and one running flag are shared by the
 * whole program.
 */
#include "mapwin/scripts/ActionScript.h"

#include "document/DocumentWindows.h"
#include "document/MapWindowRecord.h"
#include "config/cCVSScriptInfo.h"
#include "model/ObjectRegistry.h"
#include "platform/UiServices.h"
#include "values/Links.h"
#include "values/NetworkObject.h"
#include "values/PresetStores.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace korvalin::mapwin {

// Emptied even though this default has no windows to report, so states from an earlier capture do
// not linger in the list.
void ActionScriptHost::CaptureWindowStates(std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) { list.clear(); }

void ActionScriptHost::RestoreWindowStates(const std::vector<std::unique_ptr<CCOMDataSetStatus>>& list) { (void)list; }

void ActionScriptHost::RecallPreset(DesignPreset& preset) { preset.Recall(); }

namespace {

ActionScriptHost* installedHost = nullptr;
// One flag for all hosts: a script started through a second host is refused as well while the
// first one runs.
bool running = false;

// The cast matters: std::isspace is undefined for a negative char, which bytes above 127 are where
// char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trim(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
    // base() turns the reverse position into one past the last character kept. For a text of
    // blanks only, first is the end and last the beginning, so the test below yields an empty
    // string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

/// The global preset, when the user may recall it; otherwise the user is told why not.
DesignPreset* AccessiblePreset(const std::string& name, ActionScriptHost& host)
{
    DesignPreset* preset = host.FindPreset(name);
    if (preset == nullptr) {
        platform::Ui().MessageBox("Preset '" + name + "' not found", platform::kMbOk);
        return nullptr;
    }
    // A lower level means more rights. With a recallLevel of 3, users of level 1 to 3 pass and a
    // user of level 4 is refused.
    if (preset->recallLevel < host.UserLevel()) {
        platform::Ui().MessageBox("You do not have access to preset '" + name + "'.",
                                  platform::kMbOk | platform::kMbIconError);
        return nullptr;
    }
    return preset;
}

template <class Object>
Object* FindRegistered(const std::string& name, ActionScriptHost& host)
{
    // The cast turns an object of another type into null, so callers treat a wrong kind of object
    // like an unregistered name.
    return dynamic_cast<Object*>(FindNamedObject(host.Registry(), name));
}

/// The store a PPRESET argument names and the index of the state it names (the number of
/// states when the store has no state of that name).
std::pair<cLocalPresetStore*, std::int32_t> FindStoreState(const std::string& argument, ActionScriptHost& host)
{
    const auto [storeName, stateName] = SplitFirstWord(argument);
    cLocalPresetStore* store = FindRegistered<cLocalPresetStore>(storeName, host);
    return {store, store != nullptr ? store->IndexOfState(stateName) : 0};
}

void SwitchLink(CLNKAssociation& link)
{
    // The state being switched to, not the present one. It is fixed before Enable or Disable runs,
    // because the network, the link and its holders must all be told the same value.
    const std::int32_t state = link.IsEnabled() ? 0 : 1;
    PossessionValueNotice notice(kNoticeValueChanged, state);
    if (ValueNetwork* network = ValueNetwork::Find(link.GetRegistry()); network != nullptr && network->IsOnline())
        link.SendEnabledState(state, notice);
    if (state != 0)
        link.Enable();
    else
        link.Disable();
    link.NotifyHolders(notice, nullptr, true, true);
}

/// The digest takes a target: the first one found names it, a second makes it "several".
void TakeTarget(cCVSScriptInfo& info, std::int32_t kind, const Identity& target, std::int32_t argument)
{
    // kSeveral is not kNone either, so a third or later target keeps the digest at "several". This
    // is why the caller has to reset the kind first.
    if (info.kind != cCVSScriptInfo::kNone) {
        info.kind = cCVSScriptInfo::kSeveral;
        info.target = Identity();
        return;
    }
    info.kind = kind;
    info.target = target;
    info.argument = argument;
}

}  // namespace

bool ActionCommand::Is(std::string_view name) const
{
    // Sizes are compared first because std::equal reads as many characters of name as the keyword
    // has.
    return keyword.size() == name.size() &&
           std::equal(keyword.begin(), keyword.end(), name.begin(), [](unsigned char a, unsigned char b) {
               return std::toupper(a) == std::toupper(b);
           });
}

// Works on a view that shrinks from the front. "LINK A; MAP 2 Main" gives keyword "LINK" with
// argument "A", then an empty keyword with argument "MAP 2 Main", because the second text starts
// with its blank.
std::vector<ActionCommand> SplitActionScript(std::string_view script)
{
    std::vector<ActionCommand> commands;
    for (;;) {
        const std::size_t separator = script.find(';');
        const std::string_view text = script.substr(0, separator);
        const std::size_t blank = text.find(' ');
        ActionCommand command;
        command.keyword = std::string(text.substr(0, blank));
        if (blank != std::string_view::npos)
            command.argument = Trim(text.substr(blank + 1));
        commands.push_back(std::move(command));
        // Tested after the push, so the 128th command is kept and whatever follows its separator
        // is dropped.
        if (separator == std::string_view::npos || commands.size() == kMaxActionCommands)
            return commands;
        script.remove_prefix(separator + 1);
    }
}

std::pair<std::string, std::string> SplitFirstWord(std::string_view argument)
{
    const std::size_t blank = argument.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(argument), {}};
    return {std::string(argument.substr(0, blank)), Trim(argument.substr(blank + 1))};
}

Possession* FindNamedObject(ObjectRegistry* registry, const std::string& name)
{
    if (registry == nullptr)
        return nullptr;
    // The order decides when a name is used twice: an object under the plain name wins over a
    // link, and the numbered store is tried last.
    Identity identity(name);
    if (Possession* found = registry->Find(identity))
        return found;
    identity.SetKind(1);
    if (Possession* found = registry->Find(identity))
        return found;
    // A parameter-preset store is numbered, its name "Local:" and its number: a script naming
    // it is answered through the number.
    constexpr std::string_view kStorePrefix = "Local:";
    if (!name.starts_with(kStorePrefix))
        return nullptr;
    std::int32_t number = 0;
    const char* first = name.data() + kStorePrefix.size();
    const char* last = name.data() + name.size();
    // The number must fill the whole rest of the name: "Local:12" gives 12, while "Local:" and
    // "Local:12a" find nothing.
    if (auto [end, error] = std::from_chars(first, last, number); error != std::errc() || end != last)
        return nullptr;
    Identity store;
    store.SetNameAndNumber(static_cast<std::uint32_t>(number), name);
    return registry->Find(store);
}

ActionScriptHost* GetActionScriptHost() { return installedHost; }
void SetActionScriptHost(ActionScriptHost* host) { installedHost = host; }

bool RunActionScript(std::string_view script, ActionScriptHost& host)
{
    if (running)
        return false;
    running = true;
    // Clears the flag on every way out, exceptions included. It is created only after the test
    // above, so a refused inner script leaves the outer one's flag set.
    struct Done {
        ~Done() { running = false; }
    } done;
    for (const ActionCommand& command : SplitActionScript(script)) {
        if (command.Is("DELAY"))
            break;
        RunActionCommand(command, host);
    }
    return true;
}

bool RunActionScript(std::string_view script)
{
    return installedHost != nullptr && RunActionScript(script, *installedHost);
}

void RunActionCommand(const ActionCommand& command, ActionScriptHost& host)
{
    if (command.argument.empty())
        return;
    if (command.Is("PRESET")) {
        if (DesignPreset* preset = AccessiblePreset(command.argument, host))
            host.RecallPreset(*preset);
    } else if (command.Is("PPRESET")) {
        if (auto [store, state] = FindStoreState(command.argument, host); store != nullptr) {
            // RecallCurrent takes no index, so the state has to be made current first.
            store->current = state;
            store->RecallCurrent();
        }
    } else if (command.Is("LINK")) {
        if (auto* link = FindRegistered<CLNKAssociation>(command.argument, host))
            SwitchLink(*link);
    } else if (command.Is("MAP")) {
        const auto [numberText, typeName] = SplitFirstWord(command.argument);
        // Stays 0 when the first word does not start with a number. "2 Main" asks for page number
        // 2 of type "Main".
        std::int32_t number = 0;
        std::from_chars(numberText.data(), numberText.data() + numberText.size(), number);
        host.ShowPage(typeName, number);
    }
}

void ParseActionScriptInfo(cCVSScriptInfo& info, std::string_view script, ActionScriptHost& host)
{
    // Nothing is recalled or switched here. "PRESET A;LINK B" first sets kPreset, then turns to
    // kSeveral if both are found; a MAP command leaves the digest unchanged.
    for (const ActionCommand& command : SplitActionScript(script)) {
        if (command.argument.empty())
            continue;
        if (command.Is("PRESET")) {
            if (DesignPreset* preset = AccessiblePreset(command.argument, host))
                TakeTarget(info, cCVSScriptInfo::kPreset, Identity(preset->name), 0);
        } else if (command.Is("PPRESET")) {
            if (auto [store, state] = FindStoreState(command.argument, host); store != nullptr)
                TakeTarget(info, cCVSScriptInfo::kParamPreset, store->GetIdentity(), state);
        } else if (command.Is("LINK")) {
            if (auto* link = FindRegistered<CLNKAssociation>(command.argument, host))
                TakeTarget(info, cCVSScriptInfo::kLink, link->GetIdentity(), 0);
        }
    }
}

}  // namespace korvalin::mapwin
