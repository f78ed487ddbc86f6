#include "cfgedit/ports/ControlPortView.h"

#include "classlib/BoxDescriptorRecord.h"
#include "classlib/PRSInfo.h"
#include "classlib/PortDescriptorRecord.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSComboBox.h"
#include "controls/cCVSDropDownList.h"
#include "controls/cCVSParamPresetBar.h"
#include "controls/cCVSScriptButton.h"
#include "controls/cCVSSpinButton.h"
#include "gfx/DeviceContext.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSScriptInfo.h"
#include "mapwin/cCVSStateAttributes.h"
#include "model/ObjectRegistry.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "platform/UiServices.h"
#include "uikit/DialogHost.h"
#include "values/ManagedValue.h"
#include "values/PresetStores.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin::ports {

// ---------------------------------------------------------------- blocks

std::vector<PortGroup> ContactClosureGroups(const BoxDescriptorRecord& type)
{
    auto text = [&type](std::uint16_t id) { return type.Text(id); };
    std::vector<PortGroup> groups;
    for (const DevicePortDescriptorRecord* record : type.GetDevicePorts()) {
        if (record == nullptr || record->PortType != kContactClosureGroup)
            continue;
        PortGroup& group = groups.emplace_back();
        group.name = text(record->NameId);
        for (int i = 0; i < record->InputCount; ++i)
            group.inputs.push_back(i < static_cast<int>(record->InputNames.size()) ? text(record->InputNames[i]) : "");
        for (int i = 0; i < record->OutputCount; ++i)
            group.outputs.push_back(i < static_cast<int>(record->OutputNames.size()) ? text(record->OutputNames[i]) : "");
    }
    return groups;
}

cCCPPortBlock::cCCPPortBlock(const PortGroup& group, gfx::Point at)
    : name(group.name), inputs(static_cast<int>(group.inputs.size())), outputs(static_cast<int>(group.outputs.size()))
{
    const int width = kPortWidth * std::max(inputs, outputs) + 55;
    int height = inputs == 0 ? 30 : kPortHeight + 50;
    if (outputs > 0)
        height += kPortHeight + 20;
    rect = gfx::Rect{at.x, at.y, at.x + width, at.y + height};
    for (int n = 0; n < inputs; ++n) {
        const int left = at.x + 45 + n * kPortWidth, top = at.y + 25;
        ports.push_back({cCCPPortItem::kInput, {left, top, left + kPortWidth, top + kPortHeight + 20},
                         group.inputs[static_cast<std::size_t>(n)]});
    }
    for (int n = 0; n < outputs; ++n) {
        const int left = at.x + 45 + n * kPortWidth, top = at.y + 45 + kPortHeight;
        ports.push_back({cCCPPortItem::kOutput, {left, top, left + kPortWidth, top + kPortHeight + 20},
                         group.outputs[static_cast<std::size_t>(n)]});
    }
}

int cCCPPortBlock::PortAt(gfx::Point p) const
{
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].rect.Contains(p))
            return static_cast<int>(i);
    return -1;
}

cCCPPortItem* cCCPPortBlock::ItemOn(int port) const
{
    for (cCCPPortItem* item : items)
        if (item->Port == port)
            return item;
    return nullptr;
}

int cCCPPortBlock::FirstFreePort(int start, std::int32_t kind) const
{
    for (int port = std::max(start, 0); port < static_cast<int>(ports.size()); ++port)
        if (ports[static_cast<std::size_t>(port)].kind == kind && ItemOn(port) == nullptr)
            return port;
    return -1;
}

std::vector<cCCPPortBlock> LayOutBlocks(const std::vector<PortGroup>& groups)
{
    std::vector<cCCPPortBlock> blocks;
    gfx::Point at{5, 30};
    for (const PortGroup& group : groups) {
        blocks.emplace_back(group, at);
        at.x = blocks.back().rect.right + 5;
    }
    return blocks;
}

gfx::Size ContentSize(const std::vector<cCCPPortBlock>& blocks)
{
    int width = 5, tallest = 0;
    for (const cCCPPortBlock& block : blocks) {
        width += block.rect.Width() + 5;
        tallest = std::max(tallest, block.rect.Height());
    }
    return {std::max(width, 200), std::max(tallest + 35, 100)};
}

// ---------------------------------------------------------------- dialogs

namespace {

struct DialogText {
    int id;
    std::vector<std::pair<int, const char*>> buttons;
    const char* prompt;
};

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
        if (id == 318) {
            t.controls.push_back({1001, uikit::ControlKind::Static,
                                  "Please choose how you would like this control to be realised.", 7, 66, 236, 10});
            y = 80;
        }
        const int width = 236 / static_cast<int>(d.buttons.size()) - 4;
        int x = 7;
        for (const auto& [button, text] : d.buttons) {
            t.controls.push_back({button, uikit::ControlKind::PushButton, text, x, y, width, 14});
            x += width + 4;
        }
        t.height = y + 22;
    }
    return t;
}

}  // namespace

RealisationDialog::RealisationDialog(int templateId) : uikit::Dialog(TemplateOf(templateId))
{
    for (const uikit::ControlTemplate& control : Template().controls)
        if (control.kind == uikit::ControlKind::PushButton && control.id != uikit::kIdCancel)
            OnCommand(control.id, [this, id = control.id] { EndDialog(id); });
}

int RealisationDialog::Ask(int templateId)
{
    RealisationDialog dialog(templateId);
    return dialog.DoModal();
}

// ---------------------------------------------------------------- the view

namespace {

/// The identity of the value a control shows and changes (empty when it binds none).
Identity BindingOf(mapwin::cCVSControl& control)
{
    if (auto* ref = dynamic_cast<mapwin::ManagedValueRef*>(&control))
        return static_cast<const Identity&>(*ref);
    return {};
}

std::unique_ptr<cCVSScriptInfo> StoredInfo(const mapwin::cCVSScriptInfo& digest)
{
    auto info = std::make_unique<cCVSScriptInfo>();
    info->Target = digest.target;
    info->Kind = digest.kind;
    info->Argument = digest.argument;
    return info;
}

ObjectRegistry* RegistryOf(const CDEVDeviceInstance& device)
{
    return device.GetRegistry() ? device.GetRegistry() : GetDesignRegistry();
}

}  // namespace

namespace {

constexpr std::int32_t kPortEditUndo = 30;

/// The assignments of one configuration as they were before an edit in a control-port view.
class PortItemsUndo : public CDiagramUndoRecord {
public:
    PortItemsUndo(cCCPView& view, CDEVConfigurationInstance& configuration)
        : view_(view), configuration_(configuration)
    {
        for (const auto& item : configuration.PortItems) {
            auto copy = std::make_unique<cCCPPortItem>(item->PortKind);
            copy->CopyFrom(*item);
            copy->DeadState = item->DeadState;
            items_.push_back(std::move(copy));
        }
    }
    std::int32_t GetKind() const override { return kPortEditUndo; }
    void Undo() override { view_.RestoreItems(configuration_, std::move(items_)); }
    const cCCPView& View() const { return view_; }
    const CDEVConfigurationInstance& Configuration() const { return configuration_; }

private:
    cCCPView& view_;
    CDEVConfigurationInstance& configuration_;
    std::vector<std::unique_ptr<cCCPPortItem>> items_;
};

}  // namespace

cCCPView::cCCPView(CDEVDeviceInstance& device) : device_(device)
{
    if (const BoxDescriptorRecord* type = device.GetType())
        blocks_ = LayOutBlocks(ContactClosureGroups(*type));
    content_ = ContentSize(blocks_);
    SetScrollSizes(content_);
    AttachItems();
}

cCCPView::~cCCPView()
{
    if (!deviceGone_)
        ForgetDevice();
}

void cCCPView::ForgetDevice()
{
    // The steps of this view's edits hold its configurations: they go with it.
    UndoHistory::Instance().Forget([this](const CDiagramUndoRecord& record) {
        return record.GetKind() == kPortEditUndo && &static_cast<const PortItemsUndo&>(record).View() == this;
    });
    pendingUndo_.reset();
    deviceGone_ = true;
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    for (auto& configuration : device_.Configurations)
        for (auto& item : configuration->PortItems)
            if (item->Editor == this)
                item->Editor = nullptr;
}

void cCCPView::ForgetLostConfigurations()
{
    if (deviceGone_)
        return;
    auto lost = [this](const CDEVConfigurationInstance& configuration) {
        return std::none_of(device_.Configurations.begin(), device_.Configurations.end(),
                            [&configuration](const auto& kept) { return kept.get() == &configuration; });
    };
    UndoHistory::Instance().Forget([this, &lost](const CDiagramUndoRecord& record) {
        if (record.GetKind() != kPortEditUndo)
            return false;
        const auto& step = static_cast<const PortItemsUndo&>(record);
        return &step.View() == this && lost(step.Configuration());
    });
    if (pendingUndo_ && lost(static_cast<const PortItemsUndo&>(*pendingUndo_).Configuration()))
        pendingUndo_.reset();
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    dragging_ = false;
}

CDEVConfigurationInstance* cCCPView::Configuration() const
{
    return deviceGone_ ? nullptr : device_.GetCurrentConfiguration();
}

std::vector<std::string> cCCPView::ConfigurationNames() const
{
    std::vector<std::string> names;
    if (deviceGone_)
        return names;
    for (const auto& configuration : device_.Configurations)
        names.push_back(configuration->Name);
    return names;
}

int cCCPView::CurrentConfigurationIndex() const { return deviceGone_ ? -1 : device_.CurrentConfiguration; }

void cCCPView::SelectConfiguration(int index)
{
    if (deviceGone_ || index < 0 || index >= static_cast<int>(device_.Configurations.size()))
        return;
    CDEVDeviceInstance::GoOffline();
    device_.SelectConfigurationByName(device_.Configurations[static_cast<std::size_t>(index)]->Name);
    AttachItems();
    Changed();
}

bool cCCPView::HasWireChoice() const { return !deviceGone_ && device_.GetTypeId() == 773; }

bool cCCPView::IsTwoWire() const { return Configuration() && Configuration()->TwoWire; }

void cCCPView::SetTwoWire(bool twoWire)
{
    if (CDEVConfigurationInstance* configuration = Configuration()) {
        configuration->TwoWire = twoWire;
        device_.SetNeedsLoad(true);
    }
}

void cCCPView::AttachItems()
{
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    if (CDEVConfigurationInstance* configuration = Configuration())
        for (auto& item : configuration->PortItems) {
            if (item->Bank < 0 || item->Bank >= static_cast<int>(blocks_.size()))
                continue;
            item->Configuration = configuration;
            item->Editor = this;
            blocks_[static_cast<std::size_t>(item->Bank)].items.push_back(item.get());
            if (item->Type == PortPreset || item->Type == PortParameterPreset || item->Type == PortCommandSeries)
                item->Active = true;
        }
    InvalidateAll();
}

void cCCPView::Changed()
{
    InvalidateAll();
    if (changed)
        changed();
}

cCCPView::Hit cCCPView::PortUnder(gfx::Point document)
{
    for (cCCPPortBlock& block : blocks_)
        if (block.rect.Contains(document))
            return {&block, block.PortAt(document)};
    return {};
}

cCCPPortItem* cCCPView::Place(cCCPPortBlock& block, int& start, std::int32_t kind, std::int32_t type, const Identity& value)
{
    const int port = block.FirstFreePort(start, kind);
    if (port < 0)
        return nullptr;
    start = port + 1;
    CDEVConfigurationInstance* configuration = Configuration();
    auto item = std::make_unique<cCCPPortItem>(kind);
    item->Type = type;
    item->Bank = static_cast<std::int32_t>(&block - blocks_.data());
    item->Port = port;
    item->Value = value;
    item->Configuration = configuration;
    item->Editor = this;
    item->Bind(RegistryOf(device_));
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
    const int start = std::max(hit.port, 0);
    Remember();
    const std::size_t before = Configuration()->PortItems.size();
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
    DropControls(controls, Host() ? Host()->ScreenToClient(screen) : screen);
}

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
            const auto* discrete = dynamic_cast<CCOMManagedDiscrete*>(control.GetBoundValue());
            const int options = discrete ? discrete->stateCount : static_cast<int>(combo.stateNames.size());
            for (int i = 0; i < options; ++i) {
                if (!combo.IsStateEnabled(i))
                    continue;
                cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortOptionButton, value);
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
        std::vector<mapwin::cCVSScriptInfo> digests;
        for (int which = 0;; ++which) {
            mapwin::cCVSScriptInfo info;
            if (!button->GetScriptInfo(which, info))
                break;
            digests.push_back(info);
        }
        PlaceScriptCommands(block, start, digests, false);
        return true;
    }
    case mapwin::kMapParamPresetBar: {
        // One recall of each state of the bar's store.
        const auto* bar = dynamic_cast<controls::cCVSParamPresetBar*>(&control);
        cLocalPresetStore* store = bar ? bar->Store() : nullptr;
        if (!store)
            return true;
        std::vector<mapwin::cCVSScriptInfo> digests;
        for (std::size_t state = 0; state < store->GetStates().size(); ++state) {
            mapwin::cCVSScriptInfo& info = digests.emplace_back();
            info.kind = mapwin::cCVSScriptInfo::kParamPreset;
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
        std::vector<mapwin::cCVSScriptInfo> digests;
        for (int entry = 0; entry < static_cast<int>(list->names.size()); ++entry) {
            mapwin::cCVSScriptInfo info;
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

void cCCPView::PlaceScriptCommands(cCCPPortBlock& block, int start, std::vector<mapwin::cCVSScriptInfo>& digests,
                                   bool askFirst)
{
    if (std::any_of(digests.begin(), digests.end(), [](const auto& d) { return d.kind == mapwin::cCVSScriptInfo::kSeveral; })) {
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
        cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortCommandSeries, Identity());
        if (!item)
            return;
        item->Active = true;
        item->DeadState = answer == RealisationDialog::kWithDeadState;
        std::vector<std::unique_ptr<cCVSScriptInfo>> infos;
        for (const mapwin::cCVSScriptInfo& digest : digests)
            infos.push_back(StoredInfo(digest));
        item->TakeScriptInfos(infos);
        return;
    }
    ObjectRegistry* registry = RegistryOf(device_);
    for (const mapwin::cCVSScriptInfo& digest : digests) {
        if (digest.kind == mapwin::cCVSScriptInfo::kParamPreset) {
            auto* store = registry ? dynamic_cast<cLocalPresetStore*>(registry->Find(digest.target)) : nullptr;
            if (!store)
                continue;
            cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortParameterPreset, store->GetIdentity());
            if (!item)
                return;
            item->Active = true;
            item->Argument = digest.argument;
            const auto& states = store->GetStates();
            if (digest.argument >= 0 && digest.argument < static_cast<int>(states.size()))
                item->Name = states[static_cast<std::size_t>(digest.argument)]->name;
        } else if (digest.kind == mapwin::cCVSScriptInfo::kPreset) {
            cCCPPortItem* item = Place(block, from, cCCPPortItem::kInput, PortPreset, Identity());
            if (!item)
                return;
            item->Active = true;
            item->Name = digest.target.GetName();
        }
    }
}

void cCCPView::Remember()
{
    pendingUndo_.reset();
    if (CDEVConfigurationInstance* configuration = Configuration(); configuration && !UndoHistory::Instance().IsReplaying())
        pendingUndo_ = std::make_unique<PortItemsUndo>(*this, *configuration);
}

void cCCPView::CommitEdit(bool changed)
{
    std::unique_ptr<CDiagramUndoRecord> record = std::move(pendingUndo_);
    if (!changed || !record)
        return;
    UndoHistory::Instance().AddRecord(record.release());
    UndoHistory::Instance().Commit();
}

void cCCPView::RestoreItems(CDEVConfigurationInstance& configuration, std::vector<std::unique_ptr<cCCPPortItem>> items)
{
    if (deviceGone_)
        return;
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    tracked_ = nullptr;
    configuration.PortItems = std::move(items);
    for (auto& item : configuration.PortItems)
        item->Configuration = &configuration;
    AttachItems();
    device_.SetNeedsLoad(true);
    Changed();
}

void cCCPView::RemoveItem(cCCPPortItem& item)
{
    for (cCCPPortBlock& block : blocks_)
        std::erase(block.items, &item);
    if (tracked_ == &item)
        tracked_ = nullptr;
    if (CDEVConfigurationInstance* configuration = item.Configuration)
        std::erase_if(configuration->PortItems, [&item](const auto& owned) { return owned.get() == &item; });
    if (!deviceGone_)
        device_.SetNeedsLoad(true);
    Changed();
}

void cCCPView::ItemChanged(cCCPPortItem&) { InvalidateAll(); }

void cCCPView::SelectItemsBoundTo(const Identity* identity)
{
    for (cCCPPortBlock& block : blocks_)
        for (cCCPPortItem* item : block.items)
            item->Selected = identity != nullptr && item->IsBoundTo(*identity);
    InvalidateAll();
}

// ---------------------------------------------------------------- mouse and keys

void cCCPView::OnLButtonDown(unsigned, gfx::Point p)
{
    if (Host())
        Host()->SetFocus();
    const Hit hit = PortUnder(ClientToDocument(p));
    cCCPPortItem* item = hit.block && hit.port >= 0 ? hit.block->ItemOn(hit.port) : nullptr;
    SelectItemsBoundTo(nullptr);
    if (lowerPage_)
        lowerPage_->DeselectAllExcept({}, nullptr);
    if (!item)
        return;
    item->Selected = true;
    if (lowerPage_)
        lowerPage_->SelectControlsBoundTo(item->Value);
    tracked_ = item;
    trackedBlock_ = hit.block;
    pressed_ = p;
    dragging_ = false;
    dragOver_ = -1;
    if (Host())
        Host()->SetCapture();
    InvalidateAll();
}

int cCCPView::MoveTarget(gfx::Point document) const
{
    if (!tracked_ || !trackedBlock_)
        return -1;
    const int port = trackedBlock_->PortAt(document);
    if (port < 0 || trackedBlock_->ports[static_cast<std::size_t>(port)].kind != tracked_->PortKind)
        return -1;
    cCCPPortItem* on = trackedBlock_->ItemOn(port);
    return on == nullptr || on == tracked_ ? port : -1;
}

void cCCPView::OnMouseMove(unsigned, gfx::Point p)
{
    if (!tracked_)
        return;
    if (!dragging_ && std::abs(p.x - pressed_.x) <= 5 && std::abs(p.y - pressed_.y) <= 5)
        return;
    dragging_ = true;
    const gfx::Point document = ClientToDocument(p);
    dragOver_ = trackedBlock_->PortAt(document);
    if (Host())
        Host()->SetCursor(MoveTarget(document) >= 0 ? kCursorMoveHere : kCursorNoDrop);
    InvalidateAll();
}

void cCCPView::OnLButtonUp(unsigned, gfx::Point p)
{
    if (!tracked_)
        return;
    if (dragging_) {
        const int port = MoveTarget(ClientToDocument(p));
        if (port >= 0 && port != tracked_->Port) {
            Remember();
            tracked_->Port = port;
            device_.SetNeedsLoad(true);
            CommitEdit(true);
        }
    }
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    dragging_ = false;
    dragOver_ = -1;
    if (Host()) {
        Host()->ReleaseCapture();
        Host()->SetCursor(kCursorArrow);
    }
    Changed();
}

bool cCCPView::OnKeyDown(int key, unsigned)
{
    constexpr int kBackspace = 0x08, kDelete = 0x2E;
    if (key != kDelete && key != kBackspace)
        return false;
    std::vector<cCCPPortItem*> selected;
    for (cCCPPortBlock& block : blocks_)
        for (cCCPPortItem* item : block.items)
            if (item->Selected)
                selected.push_back(item);
    Remember();
    for (cCCPPortItem* item : selected)
        RemoveItem(*item);
    CommitEdit(!selected.empty());
    return false;
}

std::optional<std::string> cCCPView::ToolTipAt(gfx::Point p) const
{
    const gfx::Point document = ClientToDocument(p);
    for (const cCCPPortBlock& block : blocks_) {
        const int port = block.PortAt(document);
        cCCPPortItem* item = port >= 0 ? block.ItemOn(port) : nullptr;
        if (!item)
            continue;
        switch (item->Type) {
        case PortPreset:
            return "Preset : " + item->Name;
        case PortParameterPreset:
            return "Parameter Preset : " + item->Name;
        default:
            break;
        }
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(item->BoundObject());
        if (!value)
            return std::nullopt;
        return item->Type == PortOptionButton ? value->GetDescription() + " : " + item->Name : value->GetDescription();
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- drawing

namespace {

/// A short mark of what the assignment does, drawn on its picture.
const char* MarkOf(std::int32_t type)
{
    switch (type) {
    case PortDirect: return "D";
    case PortToggle: return "T";
    case PortAnalog: return "A";
    case PortStepUp: return "+";
    case PortStepDown: return "-";
    case PortLed: return "L";
    case PortOptionButton: return "O";
    case PortPreset: return "P";
    case PortOptionAnalog: return "OA";
    case PortParameterPreset: return "PP";
    case PortCommandSeries: return "S";
    case PortLedInverted: return "IL";
    case PortInvertedDirect: return "ID";
    default: return "?";
    }
}

void DrawPortPicture(gfx::DeviceContext& dc, const gfx::Rect& picture)
{
    dc.FillSolidRect(picture, gfx::Rgb(64, 64, 64));
    dc.SelectPen(gfx::Pen::Solid(gfx::Rgb(160, 160, 160)));
    dc.SelectBrush(gfx::Brush::Solid(gfx::kBlack));
    const int cx = (picture.left + picture.right) / 2, cy = picture.top + kPortHeight / 2;
    dc.Ellipse({cx - 6, cy - 6, cx + 6, cy + 6});
}

void DrawItemPicture(gfx::DeviceContext& dc, const gfx::Rect& picture, const cCCPPortItem& item)
{
    const bool output = item.PortKind == cCCPPortItem::kOutput;
    dc.FillSolidRect(picture.Inflate(-1, -1), output ? gfx::Rgb(200, 40, 40) : gfx::Rgb(40, 160, 60));
    gfx::Rect text = picture;
    dc.SetTextColour(gfx::kWhite);
    dc.DrawText(MarkOf(item.Type), text, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
}

}  // namespace

void cCCPView::OnDraw(gfx::DeviceContext& dc)
{
    dc.FillSolidRect({0, 0, std::max(content_.cx, 2000), std::max(content_.cy, 2000)}, gfx::kBlack);
    dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 8));
    dc.SetTextColour(gfx::kWhite);
    dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
    gfx::Rect caption{5, 5, 85, 25};
    dc.DrawText("Configuration: ", caption, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
    if (blocks_.empty()) {
        gfx::Rect none{0, 0, 200, 100};
        dc.DrawText("No Contact ClosurePorts", none, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        return;
    }
    for (const cCCPPortBlock& block : blocks_) {
        gfx::Rect edge = block.rect;
        dc.DrawEdge(edge, gfx::kEdgeBump, gfx::kBfRect);
        dc.SetTextColour(gfx::kWhite);
        gfx::Rect name{block.rect.left, block.rect.top + 5, block.rect.right, block.rect.top + 25};
        dc.DrawText(block.name, name, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        gfx::Rect inputs{block.rect.left + 3, block.rect.top + kPortHeight + 5, block.rect.left + 45,
                         block.rect.top + kPortHeight + 25};
        // The row labels have the 42 pixels left of the first port: a smaller face keeps
        // "Outputs" whole where the system's sans serif is wider than the one the layout knew.
        dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 7));
        if (block.inputs > 0)
            dc.DrawText("Inputs", inputs, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
        if (block.outputs > 0) {
            gfx::Rect outputs = inputs.Offset(0, kPortHeight + 20);
            dc.DrawText("Outputs", outputs, gfx::kDtLeft | gfx::kDtVCenter | gfx::kDtSingleLine);
        }
        dc.SelectFont(gfx::LogFont::FromPoints("MS Sans Serif", 8));
        for (const cCCPPort& port : block.ports) {
            const gfx::Rect picture{port.rect.left, port.rect.top, port.rect.right, port.rect.top + kPortHeight};
            DrawPortPicture(dc, picture);
            gfx::Rect label{port.rect.left - 5, picture.bottom + 5, port.rect.right + 5, picture.bottom + 25};
            dc.SetTextColour(gfx::kWhite);
            dc.DrawText(port.label, label, gfx::kDtCenter | gfx::kDtSingleLine);
        }
        for (const cCCPPortItem* item : block.items) {
            if (item->Port < 0 || item->Port >= static_cast<int>(block.ports.size()))
                continue;
            const gfx::Rect& port = block.ports[static_cast<std::size_t>(item->Port)].rect;
            DrawItemPicture(dc, {port.left, port.top, port.right, port.top + kPortHeight}, *item);
            if (!item->Active)
                dc.FillRect(port, gfx::Brush::Hatched(gfx::HatchStyle::DiagCross, gfx::kBlack));
            if (item->Selected) {
                dc.FrameRect(port.Inflate(1, 1), gfx::Brush::Solid(gfx::kWhite));
                dc.FrameRect(port.Inflate(2, 2), gfx::Brush::Solid(gfx::kWhite));
            }
        }
        if (dragging_ && tracked_ && trackedBlock_ == &block && dragOver_ >= 0) {
            const gfx::Rect over = block.ports[static_cast<std::size_t>(dragOver_)].rect.Inflate(2, 2);
            dc.FrameRect(over, gfx::Brush::Solid(gfx::Rgb(255, 255, 0)));
            dc.FrameRect(over.Inflate(-1, -1), gfx::Brush::Solid(gfx::Rgb(255, 255, 0)));
        }
    }
}

}  // namespace korvalin::ports
