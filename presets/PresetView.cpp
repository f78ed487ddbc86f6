/*
 * Lets a user create, store, recall and delete a design's global presets and choose the devices
 * one covers. A button or list event reaches a handler, which asks Current() for the selected
 * preset, compares the user's level with the preset's and then acts on the preset or the document.
 * A list row and a position in the document's presets are the same number, so code that changes
 * the presets has to bring the list and currentIndex_ back in line. The device dialog edits a
 * vector of ticks and touches the preset only when OK is pressed.
 */
#include "presets/PresetView.h"

#include "widgets/RenameDialog.h"
#include "document/KorvalinDoc.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "presets/GlobalPreset.h"

#include <algorithm>

namespace korvalin {

using uikit::ControlKind;
using uikit::DialogTemplate;

namespace {

/// The longest preset name.
constexpr int kNameLimit = 21;

void Refuse()
{
    platform::Ui().MessageBox(CCOMPresetView::kNoAccess, platform::kMbIconError);
}

}  // namespace

// CCOMPresetView

DialogTemplate CCOMPresetView::Layout()
{
    DialogTemplate t{kTemplateId, "Presets", 232, 160, {}};
    t.controls.push_back({kList, ControlKind::ListBox, "", 7, 7, 124, 146});
    const std::pair<int, const char*> buttons[] = {
        {kNew, "New..."}, {kStore, "Store"}, {kRecall, "Recall"}, {kDelete, "Delete"}, {kDevices, "Devices..."}};
    // Five buttons at a step of 18 take the tops 7, 25, 43, 61 and 79; the last ends at 93, just
    // above the first label at 100. A sixth button would run into that label.
    int y = 7;
    for (const auto& [id, text] : buttons) {
        t.controls.push_back({id, ControlKind::PushButton, text, 140, y, 84, 14});
        y += 18;
    }
    t.controls.push_back({-1, ControlKind::Static, "Security Level To Edit : ", 140, 100, 84, 9});
    t.controls.push_back({kEditLevel, ControlKind::ComboDropList, "", 140, 110, 84, 100});
    t.controls.push_back({-2, ControlKind::Static, "Security Level To Recall : ", 140, 128, 84, 9});
    t.controls.push_back({kRecallLevel, ControlKind::ComboDropList, "", 140, 138, 84, 100});
    return t;
}

CCOMPresetView::CCOMPresetView(CAPPKorvalinDoc& document) : Dialog(Layout()), document_(document)
{
    // Its buttons' questions and dialogs are about the design, which may close while they wait.
    Hold(uikit::WatchKey(document));
    // Store has no handler here because its id arrives through OnCancel.
    OnCommand(kNew, [this] { OnNew(); });
    OnCommand(kDelete, [this] { OnDelete(); });
    OnCommand(kRecall, [this] { OnRecallCommand(); });
    OnCommand(kDevices, [this] { OnDevices(); });
}

bool CCOMPresetView::OnInitDialog()
{
    // Row 0 is "Level 1", so a level is always its row plus one; the selection and level handlers
    // convert on that basis.
    for (int combo : {kEditLevel, kRecallLevel})
        for (int level = 1; level <= kLevels; ++level)
            AddString(combo, "Level " + std::to_string(level));
    return true;
}

void CCOMPresetView::OnInitialUpdate()
{
    ResetContent(kList);
    for (const auto& preset : document_.presets)
        AddString(kList, preset->name);
    // Row -1 leaves an empty list without a selection. OnSelectionChanged then takes the row into
    // currentIndex_ and sets the buttons to match.
    SetCurSel(kList, document_.presets.empty() ? -1 : 0);
    OnSelectionChanged();
}

CCOMPreset* CCOMPresetView::Current() const
{
    // The range is tested on each call because the document's presets can change between two
    // commands. Callers must expect null, also when the entry is another kind of DesignPreset.
    if (currentIndex_ < 0 || static_cast<std::size_t>(currentIndex_) >= document_.presets.size())
        return nullptr;
    return dynamic_cast<CCOMPreset*>(document_.presets[static_cast<std::size_t>(currentIndex_)].get());
}

bool CCOMPresetView::MayEdit(const CCOMPreset& preset) const
{
    // A user of level 3 may edit a preset whose level is 3 or 10, but not one whose level is 2.
    return document_.currentUserLevel <= preset.editLevel;
}

bool CCOMPresetView::MayRecall(const CCOMPreset& preset) const
{
    return document_.currentUserLevel <= preset.recallLevel;
}

bool CCOMPresetView::CheckEditAccess(const CCOMPreset& preset) const
{
    if (MayEdit(preset))
        return true;
    Refuse();
    return false;
}

void CCOMPresetView::OnControlChanged(int id)
{
    if (id == kList)
        OnSelectionChanged();
    else if (id == kEditLevel || id == kRecallLevel)
        OnLevelChanged(id);
}

void CCOMPresetView::OnSelectionChanged()
{
    currentIndex_ = CurSel(kList);
    const CCOMPreset* preset = Current();
    if (!preset) {
        // With no preset selected there is nothing to store into, recall or delete.
        for (int id : {kEditLevel, kRecallLevel, kStore, kDelete, kRecall})
            EnableItem(id, false);
        return;
    }
    SetCurSel(kEditLevel, preset->editLevel - 1);
    SetCurSel(kRecallLevel, preset->recallLevel - 1);
    const bool editable = MayEdit(*preset);
    // The Devices button is not switched here, so OnDevices makes its own checks for a preset and
    // for access.
    for (int id : {kEditLevel, kRecallLevel, kStore, kDelete})
        EnableItem(id, editable);
    EnableItem(kRecall, MayRecall(*preset));
}

void CCOMPresetView::OnLevelChanged(int combo)
{
    CCOMPreset* preset = Current();
    const int entry = CurSel(combo);
    if (!preset || entry < 0)
        return;
    // For a user of level 4, picking "Level 2" gives entry 1; 2 is below 4, so the level becomes 4
    // and the combo goes to row 3. Picking "Level 6" is stored as 6.
    std::int32_t& level = combo == kEditLevel ? preset->editLevel : preset->recallLevel;
    // Nobody gives a preset a more privileged level than their own.
    if (entry + 1 < document_.currentUserLevel) {
        level = document_.currentUserLevel;
        SetCurSel(combo, level - 1);
    } else {
        level = entry + 1;
    }
    document_.SetModifiedFlag();
}

void CCOMPresetView::OnNew()
{
    RenameDialog ask("Enter name for new Preset", std::string(), kNameLimit);
    if (ask.DoModal() != uikit::kIdOk)
        return;
    auto* preset = dynamic_cast<CCOMPreset*>(document_.AddNewPreset(ask.Text()));
    if (!preset)
        return;
    // The creator's own level lets them edit and recall the new preset at once. The clamp keeps it
    // within the combos' ten rows, so a user level of 0 gives 1.
    const std::int32_t own = std::clamp(document_.currentUserLevel, 1, kLevels);
    preset->editLevel = own;
    preset->recallLevel = own;
    AddString(kList, preset->name);
    // The entry is found by the start of its name, as the list box finds it.
    const std::vector<std::string>& names = Items(kList);
    const auto found = std::find_if(names.begin(), names.end(),
                                    [&](const std::string& n) { return n.rfind(preset->name, 0) == 0; });
    SetCurSel(kList, static_cast<int>(found - names.begin()));
    currentIndex_ = CurSel(kList);
    preset->Store();
    OnSelectionChanged();
    document_.RefreshPresetCombo();
    document_.SetModifiedFlag();
}

void CCOMPresetView::OnStore()
{
    // Both checks are made here whatever the button's state, since OnCancel also leads to this
    // method.
    CCOMPreset* preset = Current();
    if (!preset || !CheckEditAccess(*preset))
        return;
    preset->Store();
    // A success, not a warning: the box says so with its icon.
    platform::Ui().MessageBox("Preset " + preset->name + " has been stored.", platform::kMbOk | platform::kMbIconInformation);
    document_.SetModifiedFlag();
}

void CCOMPresetView::OnDelete()
{
    CCOMPreset* preset = Current();
    if (!preset || !CheckEditAccess(*preset))
        return;
    if (platform::Ui().MessageBox("Are you sure you wish to delete this preset?",
                                  platform::kMbYesNo | platform::kMbIconInformation) != platform::MessageBoxResult::Yes)
        return;
    // A load running meanwhile may be sending the preset to its device: it ends first, and the
    // device it took away is then told to load again (platform::WhenLoopsEnd).
    platform::WhenLoopsEnd(uikit::WatchKey(*this), [this, preset] {
        auto& presets = document_.presets;
        // The deletion may run later than the question, so the preset is looked up again by
        // address. The captured pointer is only compared, which means that a preset already gone
        // is simply not found.
        const auto it = std::find_if(presets.begin(), presets.end(), [preset](const auto& p) { return p.get() == preset; });
        if (it == presets.end())
            return;
        presets.erase(it);
        OnInitialUpdate();
        // Refilling the list selected its first preset. Clearing that choice makes Current()
        // return null, so a repeated Delete does nothing until the user picks an entry.
        SetCurSel(kList, -1);
        currentIndex_ = -1;
        document_.RefreshPresetCombo();
        document_.SetModifiedFlag();
    });
}

void CCOMPresetView::OnRecallCommand()
{
    CCOMPreset* preset = Current();
    if (!preset)
        return;
    if (!MayRecall(*preset)) {
        Refuse();
        return;
    }
    // Current() has just proved the index to be in range, so the cast cannot wrap a -1 into a huge
    // position.
    document_.RecallPreset(static_cast<std::size_t>(currentIndex_));
}

void CCOMPresetView::OnDevices()
{
    CCOMPreset* preset = Current();
    if (!preset || !CheckEditAccess(*preset))
        return;
    DevicesToIncludeDialog dialog(*preset, document_);
    if (dialog.DoModal() == uikit::kIdOk)
        document_.SetModifiedFlag();
}

// DevicesToIncludeDialog

DialogTemplate DevicesToIncludeDialog::Layout()
{
    DialogTemplate t{kTemplateId, "Devices to include", 180, 150, {}};
    t.controls.push_back({kList, ControlKind::Custom, "", 7, 7, 166, 116});
    t.controls.push_back({uikit::kIdOk, ControlKind::DefPushButton, "OK", 36, 129, 50, 14});
    t.controls.push_back({uikit::kIdCancel, ControlKind::PushButton, "Cancel", 94, 129, 50, 14});
    return t;
}

DevicesToIncludeDialog::DevicesToIncludeDialog(CCOMPreset& preset, CAPPKorvalinDoc& document)
    : Dialog(Layout()), preset_(preset), document_(document)
{
    Hold(&preset);
    Hold(uikit::WatchKey(document));
}

bool DevicesToIncludeDialog::OnInitDialog()
{
    list_.ResetContent();
    ticks_.clear();
    if (CDEVInfo* network = document_.Network())
        for (CDEVDeviceInstance* device : network->GetDevices()) {
            list_.AddString(device->Path.GetText());
            ticks_.push_back(preset_.Excludes(*device) ? 0 : 1);
        }
    // The states are handed over once there is one tick per row; OnOK reads the choices back from
    // the same vector.
    list_.SetStates(&ticks_, static_cast<int>(ticks_.size()));
    return true;
}

void DevicesToIncludeDialog::OnOK()
{
    // This comes before the new exclusions are added, because it moves the present ones aside and
    // would take the new ones with them.
    preset_.BeginDeviceSelection();
    if (CDEVInfo* network = document_.Network()) {
        const std::vector<CDEVDeviceInstance*>& devices = network->GetDevices();
        // Tick i belongs to device i of the network's list, the order in which OnInitDialog added
        // the rows. The double bound stops at the shorter of the two.
        for (std::size_t i = 0; i < devices.size() && i < ticks_.size(); ++i)
            if (ticks_[i] == 0)
                preset_.excludedDevices.push_back(devices[i]);
    }
    preset_.ApplyDeviceSelection();
    EndDialog(uikit::kIdOk);
}

}  // namespace korvalin
