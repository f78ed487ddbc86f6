// Map controls dropped on a port: the assignments each control becomes, with the dialogs that
// ask how it is realised.
#include "cfgedit/ports/ControlPortView.h"

#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSParamPresetBar.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "config/cCVSScriptInfo.h"
#include "mapwin/cCVSStateAttributes.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "platform/UiServices.h"
#include "uikit/DialogHost.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin::ports {

// ---------------------------------------------------------------- dialogs

namespace {

// One question: the template id by which it is asked, its buttons from left to right, each with
// the id that becomes the answer, and the text above them.
struct DialogText {
    int id;
    std::vector<std::pair<int, const char*>> buttons;
    const char* prompt;
};

// DropControl and PlaceScriptCommands ask by these ids: 250 for faders, rotaries and edit
// controls, 276 for combo boxes and lists of commands, 296 for switches, 318 for a series of
// commands and 331 for LEDs. An id changed here must be changed at its callers too.
const DialogText kDialogs[] = {
    {250,
     {{RealisationDialog::kAnalogInput, "Analog Input"}, {RealisationDialog::kUpDownPair, "Up/Down Pair"},
      {uikit::kIdCancel, "Cancel"}},
     "The control you have chosen can be placed onto the control ports as either a single analog input or a pair of "
     "up/down spin buttons.\n\nPlease choose which method you would like to use, by selecting the appropriate button "
     "below."},
    {276,
     {{RealisationDialog::kAnalogInput, "Analog Input"}, {RealisationDialog::kButtons, "Buttons"},
      {uikit::kIdCancel, "Cancel"}},
     "The control you have chosen can be placed onto the control ports as either a single analog input or a number of "
     "discrete buttons.\n\nPlease choose which method you would like to use, by selecting the appropriate button "
     "below."},
    {296,
     {{RealisationDialog::kDirectAction, "Direct Action"},
      {RealisationDialog::kInvertedDirectAction, "Inverted Direct Action"},
      {RealisationDialog::kToggleAction, "Toggle Action"},
      {uikit::kIdCancel, "Cancel"}},
     "The button you have chosen has three modes of operation, 'direct action', 'inverted direct action' or 'toggle "
     "action'. \n\nPlease choose which mode you would like it to use, by selecting the appropriate button below."},
    {318,
     {{RealisationDialog::kWithDeadState, "With \"dead state\""},
      {RealisationDialog::kWithoutDeadState, "Without \"dead state\""},
      {uikit::kIdCancel, "Cancel"}},
     "The control you have chosen can be placed onto the control ports with a \"dead state\" to facilitate a switch in "
     "series with a rotary/fader allowing changes between states without passing through all intermediate states."},
    {331,
     {{RealisationDialog::kNormal, "Normal"}, {RealisationDialog::kInverted, "Inverted"}, {uikit::kIdCancel, "Cancel"}},
     "The control you have chosen can be placed as normal or inverted to allow reverse action.\n\nPlease choose how you "
     "would like this control to be realised."},
};

// Builds the dialog from its table row. An id that is not in the table gives a template without
// text or buttons.
uikit::DialogTemplate TemplateOf(int id)
{
    uikit::DialogTemplate t;
    t.id = id;
    t.caption = "Korvalin Designer";
    t.width = 250;
    t.height = 110;
    for (const DialogText& d : kDialogs) {
        if (d.id != id)
            continue;
        t.controls.push_back({1000, uikit::ControlKind::Static, d.prompt, 7, 7, 236, 56});
        int y = 66;
        // This question has a second line of text at 66, so its buttons move down to 80.
        if (id == 318) {
            t.controls.push_back({1001, uikit::ControlKind::Static,
                                  "Please choose how you would like this control to be realised.", 7, 66, 236, 10});
            y = 80;
        }
        // The buttons share the 236 units equally with 4 between them. Three buttons get 236 / 3 -
        // 4 = 74 each and start at 7, 85 and 163; four get 55 each.
        const int width = 236 / static_cast<int>(d.buttons.size()) - 4;
        int x = 7;
        for (const auto& [button, text] : d.buttons) {
            t.controls.push_back({button, uikit::ControlKind::PushButton, text, x, y, width, 14});
            x += width + 4;
        }
        // Replaces the provisional 110: the button's 14 plus 8 below it, which makes 88, or 102
        // with the extra line.
        t.height = y + 22;
    }
    return t;
}

}  // namespace

// Each button except Cancel closes the dialog with its own id, so the result of DoModal is the
// answer itself. The id is copied into the handler because the loop's control reference does not
// outlive its turn.
RealisationDialog::RealisationDialog(int templateId) : uikit::Dialog(TemplateOf(templateId))
{
    for (const uikit::ControlTemplate& control : Template().controls)
        if (control.kind == uikit::ControlKind::PushButton && control.id != uikit::kIdCancel)
            OnCommand(control.id, [this, id = control.id] { EndDialog(id); });
}

// Blocks until the user has answered. Callers compare the result with the answers they offered and
// take anything else as a cancel.
int RealisationDialog::Ask(int templateId)
{
    RealisationDialog dialog(templateId);
    return dialog.DoModal();
}

namespace {

/// The identity of the value a control shows and changes (empty when it binds none).
Identity BindingOf(mapwin::cCVSControl& control)
{
    if (auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(&control))
        return static_cast<const Identity&>(*ref);
    return {};
}

// The device's own registry comes before the design's. The result can still be null, which
// PlaceScriptCommands checks before it looks up a store.
ObjectRegistry* RegistryOf(const CDEVDeviceInstance& device)
{
    return device.GetRegistry() ? device.GetRegistry() : GetDesignRegistry();
}

}  // namespace

// Makes one assignment on the first free port of the given kind at or after start, and returns
// null when there is none. On success start moves past the port taken, so a run of calls with the
// same variable fills ports from left to right; on failure it stays unchanged. The caller must
// have made sure that there is a current configuration, since it is used here without a check.
cCCPPortItem* cCCPView::Place(cCCPPortBlock& block, int& start, std::int32_t kind, std::int32_t type, const Identity& value)
{
    const int port = block.FirstFreePort(start, kind);
    if (port < 0)
        return nullptr;
    start = port + 1;
    CDEVConfigurationInstance* configuration = Configuration();
    auto item = std::make_unique<cCCPPortItem>(kind);
    item->Type = type;
    // The bank is the block's index, worked out from its address: the third block gives 2. The
    // block must therefore be an element of blocks_ and not a copy.
    item->Bank = static_cast<std::int32_t>(&block - blocks_.data());
    item->Port = port;
    item->Value = value;
    item->Configuration = configuration;
    item->Editor = this;
    item->Bind(RegistryOf(device_));
    // The plain pointer is taken before the move empties item. The configuration owns the
    // assignment; the block's list only refers to it and must not outlive it.
    cCCPPortItem* placed = item.get();
    configuration->PortItems.push_back(std::move(item));
    block.items.push_back(placed);
    return placed;
}

void cCCPView::DropControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point p)
{
    const Hit hit = PortUnder(ClientToDocument(p));
    if (Configuration() == nullptr || hit.block == nullptr)
        return;
    // A drop on the block but beside its ports gives port -1, and the search then starts at the
    // block's first port.
    const int start = std::max(hit.port, 0);
    // Remember has to run before the first assignment is made. CommitEdit is then told whether the
    // number of items has grown, so a drop in which every question was cancelled is reported as no
    // change.
    Remember();
    const std::size_t before = Configuration()->PortItems.size();
    // Each control starts from the same port, but the search skips ports that earlier controls
    // have filled. Two spin buttons dropped on port 2 land on 2 and 3 if both are free inputs.
    for (mapwin::cCVSControl* control : controls) {
        if (!DropControl(*hit.block, start, *control))
            break;  // an LED's Cancel ends the whole drop
        device_.SetNeedsLoad(true);
    }
    CommitEdit(Configuration()->PortItems.size() != before);
    Changed();
}

void cCCPView::DropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen)
{
    // Without a host window there is nothing to convert by, and the point is used as it is.
    DropControls(controls, Host() ? Host()->ScreenToClient(screen) : screen);
}

// Turns one control into assignments according to its kind. False comes back only when the LED
// question is cancelled. A cancel elsewhere, an unsupported kind or a full block returns true, so
// the next control still gets its turn.
bool cCCPView::DropControl(cCCPPortBlock& block, int start, mapwin::cCVSControl& control)
{
    const Identity value = BindingOf(control);
    int from = start;
    switch (control.GetKind()) {
    case mapwin::kMapFader:
    case mapwin::kMapRotary:
    case mapwin::kMapEditControl:
        switch (RealisationDialog::Ask(250)) {
        case RealisationDialog::kAnalogInput:
            Place(block, from, cCCPPortItem::kInput, PortAnalog, value);
            break;
        case RealisationDialog::kUpDownPair:
            // Place has moved from past the up button's port, so the down button goes to the next
            // free input to its right. It is tried only when the up button found a port.
            if (Place(block, from, cCCPPortItem::kInput, PortStepUp, value))
                Place(block, from, cCCPPortItem::kInput, PortStepDown, value);
            break;
        default:
            break;
        }
        return true;
    case mapwin::kMapLed: {
        const int answer = RealisationDialog::Ask(331);
        if (answer != RealisationDialog::kNormal && answer != RealisationDialog::kInverted)
            return false;
        const auto* state = dynamic_cast<mapwin::cCVSStateAttributes*>(&control);
        // The LED is the one control here that takes an output port. Its argument is the state
        // that counts as on, or 1 when the control has no state attributes.
        if (cCCPPortItem* item = Place(block, from, cCCPPortItem::kOutput,
                                       answer == RealisationDialog::kNormal ? PortLed : PortLedInverted, value))
            item->Argument = state ? state->onState : 1;
        return true;
    }
    case mapwin::kMapComboBox: {
        auto& combo = static_cast<controls::cCVSComboBox&>(control);
        const int answer = RealisationDialog::Ask(276);
        if (answer == RealisationDialog::kAnalogInput) {
            Place(block, from, cCCPPortItem::kInput, PortOptionAnalog, value);
        } else if (answer == RealisationDialog::kButtons) {
            // The bound value's own state count goes before the control's list of names, which may
            // be shorter; an option without a name gets an empty one.
            const auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(control.GetBoundValue());
            const int options = discrete ? discrete->stateCount : static_cast<int>(combo.stateNames.size());
            for (int i = 0; i < options; ++i) {
                // A disabled state uses up no port, and the argument keeps the real state number.
                // With state 1 of three disabled, two neighbouring ports get the arguments 0 and
                // 2.
                if (!combo.IsStateEnabled(i))
                    continue;
                cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortOptionButton, value);
                // When the block is full, the buttons placed so far stay.
                if (!item)
                    break;
                item->Argument = i;
                item->Name = i < static_cast<int>(combo.stateNames.size()) ? combo.stateNames[static_cast<std::size_t>(i)] : "";
            }
        }
        return true;
    }
    case mapwin::kMapSwitch: {
        const auto* state = dynamic_cast<mapwin::cCVSStateAttributes*>(&control);
        // A switch that is forced off has its mode settled, so no question is asked: it becomes a
        // toggle that carries its off state.
        if (state && state->forcedOff) {
            if (cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortToggle, value))
                item->Argument = state->offState;
            return true;
        }
        switch (RealisationDialog::Ask(296)) {
        case RealisationDialog::kDirectAction:
            Place(block, from, cCCPPortItem::kInput, PortDirect, value);
            break;
        case RealisationDialog::kToggleAction:
            Place(block, from, cCCPPortItem::kInput, PortToggle, value);
            break;
        case RealisationDialog::kInvertedDirectAction:
            Place(block, from, cCCPPortItem::kInput, PortInvertedDirect, value);
            break;
        default:
            break;
        }
        return true;
    }
    case mapwin::kMapSpinButton: {
        // Only the sign of the increment counts, and zero is taken as a step down.
        const bool up = static_cast<controls::cCVSSpinButton&>(control).increment > 0;
        Place(block, from, cCCPPortItem::kInput, up ? PortStepUp : PortStepDown, value);
        return true;
    }
    case mapwin::kMapPresetButton:
    case mapwin::kMapScriptButton: {
        // The press script's commands, then the release script's.
        auto* button = dynamic_cast<controls::cCVSScriptButton*>(&control);
        if (!button)
            return true;
        std::vector<cCVSScriptInfo> digests;
        // The number of scripts is not known beforehand: the loop runs until the button reports
        // that it has no script at this index.
        for (int which = 0;; ++which) {
            cCVSScriptInfo info;
            if (!button->GetScriptInfo(which, info))
                break;
            digests.push_back(info);
        }
        // With false the question between analog input and buttons is left out, so two commands of
        // one kind lead straight to the dead state question.
        PlaceScriptCommands(block, start, digests, false);
        return true;
    }
    case mapwin::kMapParamPresetBar: {
        // One recall of each state of the bar's store.
        const auto* bar = dynamic_cast<controls::cCVSParamPresetBar*>(&control);
        cLocalPresetStore* store = bar ? bar->Store() : nullptr;
        if (!store)
            return true;
        std::vector<cCVSScriptInfo> digests;
        // The digests are made here rather than read from scripts: each names the store and a
        // state number, from which PlaceScriptCommands finds the state and its name again.
        for (std::size_t state = 0; state < store->GetStates().size(); ++state) {
            cCVSScriptInfo& info = digests.emplace_back();
            info.kind = cCVSScriptInfo::kParamPreset;
            info.target = store->GetIdentity();
            info.argument = static_cast<std::int32_t>(state);
        }
        PlaceScriptCommands(block, start, digests, true);
        return true;
    }
    case mapwin::kMapDropDownList:
    case mapwin::kMapPresetCombo: {
        // The script of each entry, in entry order.
        const auto* list = dynamic_cast<controls::cCVSDropDownList*>(&control);
        if (!list)
            return true;
        std::vector<cCVSScriptInfo> digests;
        for (int entry = 0; entry < static_cast<int>(list->names.size()); ++entry) {
            cCVSScriptInfo info;
            // An entry that yields no script info is left out, so a digest's position can differ
            // from its entry's number.
            if (list->GetScriptInfo(entry, info))
                digests.push_back(info);
        }
        PlaceScriptCommands(block, start, digests, true);
        return true;
    }
    default:
        return true;
    }
}

// Places a list of commands either as one series on a single input or as a separate input for each
// command. A series needs all commands to be of one kind; a single command or a mixed list goes
// straight to separate inputs. Where a series is possible and askFirst is set, the user chooses
// between the two.
void cCCPView::PlaceScriptCommands(cCCPPortBlock& block, int start, std::vector<cCVSScriptInfo>& digests,
                                   bool askFirst)
{
    // One entry that stands for several commands rejects the whole list, before any question is
    // asked or any port taken.
    if (std::any_of(digests.begin(), digests.end(), [](const auto& d) { return d.kind == cCVSScriptInfo::kSeveral; })) {
        platform::Ui().MessageBox("This control cannot be resolved for a control port");
        return;
    }
    int from = start;
    const bool oneKind = std::all_of(digests.begin(), digests.end(), [&](const auto& d) { return d.kind == digests.front().kind; });
    bool series = digests.size() != 1 && oneKind;
    if (series && askFirst) {
        const int answer = RealisationDialog::Ask(276);
        if (answer != RealisationDialog::kAnalogInput && answer != RealisationDialog::kButtons)
            return;
        series = answer == RealisationDialog::kAnalogInput;
    }
    if (series) {
        const int answer = RealisationDialog::Ask(318);
        if (answer != RealisationDialog::kWithDeadState && answer != RealisationDialog::kWithoutDeadState)
            return;
        // The item gets an empty value because it stands for a whole list of commands, which it
        // receives below as script infos.
        cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortCommandSeries, Identity());
        if (!item)
            return;
        item->Active = true;
        item->DeadState = answer == RealisationDialog::kWithDeadState;
        std::vector<std::unique_ptr<cCVSScriptInfo>> infos;
        // The digests belong to the caller and are only copied; the item is handed separate
        // objects.
        for (const cCVSScriptInfo& digest : digests)
            infos.push_back(std::make_unique<cCVSScriptInfo>(digest));
        item->TakeScriptInfos(infos);
        return;
    }
    ObjectRegistry* registry = RegistryOf(device_);
    for (const cCVSScriptInfo& digest : digests) {
        if (digest.kind == cCVSScriptInfo::kParamPreset) {
            auto* store = registry ? dynamic_cast<cLocalPresetStore*>(registry->Find(digest.target)) : nullptr;
            // A command whose store cannot be found is skipped before Place is called, so it
            // leaves no gap in the ports.
            if (!store)
                continue;
            cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortParameterPreset, store->GetIdentity());
            // No free input is left, so the remaining commands are dropped, while the items
            // already placed stay.
            if (!item)
                return;
            item->Active = true;
            item->Argument = digest.argument;
            const auto& states = store->GetStates();
            // The state number is checked before it is used as an index. Outside the range the
            // item keeps its argument but gets no name from the store.
            if (digest.argument >= 0 && digest.argument < static_cast<int>(states.size()))
                item->Name = states[static_cast<std::size_t>(digest.argument)]->name;
        } else if (digest.kind == cCVSScriptInfo::kPreset) {
            // The preset is kept by its name alone, and the item's value stays empty. A digest of
            // any kind other than these two gets no port.
            cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortPreset, Identity());
            if (!item)
                return;
            item->Active = true;
            item->Name = digest.target.GetName();
        }
    }
}

}  // namespace korvalin::ports
