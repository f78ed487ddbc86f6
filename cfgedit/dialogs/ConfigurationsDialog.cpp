/*
 * Lets the user add, rename, delete and choose a device's configurations in a modal dialog, and
 * activates the chosen one after it has closed. The dialog changes the device at once for the
 * first three but only remembers the choice in `chosen_`; EditDeviceConfigurations reads it and
 * does the activation. List rows and indexes into the device's Configurations are the same number
 * throughout, so the list is refilled after each change. Adding, renaming and activating leave
 * undo records, which find their configuration again by address because it may be gone by the time
 * they run.
 */
#include "cfgedit/dialogs/ConfigurationsDialog.h"

#include "widgets/RenameDialog.h"
#include "model/UndoHistory.h"
#include "network/DeviceInstance.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"

#include <algorithm>

namespace korvalin {

using namespace uikit;

namespace {

/// The configuration if the device still holds it; records of the history outlive changes.
CDEVConfigurationInstance* StillThere(CDEVDeviceInstance& device, const CDEVConfigurationInstance* configuration)
{
    // Only addresses are compared and the remembered pointer is never dereferenced, so it may
    // belong to a configuration deleted since; the result is null then.
    for (auto& c : device.Configurations)
        if (c.get() == configuration)
            return c.get();
    return nullptr;
}

// Returns the number of configurations, one past the last valid index, when nothing matches. The
// undo records pass only what StillThere has just found, so they get a usable index.
std::size_t IndexOf(const CDEVDeviceInstance& device, const CDEVConfigurationInstance* configuration)
{
    for (std::size_t i = 0; i < device.Configurations.size(); ++i)
        if (device.Configurations[i].get() == configuration)
            return i;
    return device.Configurations.size();
}

/// Undoing an add deletes the configuration again, while it is still there and still empty.
class ConfigurationAdded : public CDiagramUndoRecord {
public:
    ConfigurationAdded(CDEVDeviceInstance& device, const CDEVConfigurationInstance* configuration)
        : device_(device), configuration_(configuration)
    {
    }
    std::int32_t GetKind() const override { return ConfigurationsDialog::kUndoConfigurationAdded; }
    void Undo() override
    {
        CDEVConfigurationInstance* c = StillThere(device_, configuration_);
        // A configuration that has received processing objects since is kept, and so is the last
        // one left, the same minimum of one that OnDelete enforces.
        if (c && c->GetProcessingObjects().empty() && device_.Configurations.size() > 1)
            device_.DeleteConfiguration(IndexOf(device_, c));
    }

private:
    CDEVDeviceInstance& device_;
    const CDEVConfigurationInstance* configuration_;
};

/// Undoing a rename gives the old name back, unless another configuration took it meanwhile.
class ConfigurationRenamed : public CDiagramUndoRecord {
public:
    ConfigurationRenamed(CDEVDeviceInstance& device, const CDEVConfigurationInstance* configuration, std::string old)
        : device_(device), configuration_(configuration), old_(std::move(old))
    {
    }
    std::int32_t GetKind() const override { return ConfigurationsDialog::kUndoConfigurationRenamed; }
    void Undo() override
    {
        CDEVConfigurationInstance* c = StillThere(device_, configuration_);
        // Example: "A" was renamed to "B" and a new "A" exists now; the old name is found, so "B"
        // keeps its name and names stay unique.
        if (c && !device_.FindConfigurationByName(old_))
            device_.RenameConfiguration(IndexOf(device_, c), old_);
    }

private:
    CDEVDeviceInstance& device_;
    const CDEVConfigurationInstance* configuration_;
    std::string old_;
};

/// Undoing an activation makes the configuration current before it current again, and every
/// window showing the device goes back with it.
class ConfigurationActivated : public CDiagramUndoRecord {
public:
    ConfigurationActivated(CDEVDeviceInstance& device, const CDEVConfigurationInstance* before)
        : device_(device), before_(before)
    {
    }
    std::int32_t GetKind() const override { return ConfigurationsDialog::kUndoConfigurationActivated; }
    void Undo() override
    {
        // If the earlier configuration was deleted meanwhile, the undo does nothing and the
        // current one stays.
        if (const CDEVConfigurationInstance* c = StillThere(device_, before_))
            device_.ChooseConfiguration(IndexOf(device_, c));
    }

private:
    CDEVDeviceInstance& device_;
    const CDEVConfigurationInstance* before_;
};

// Hands the record to the history and commits at once, so that an add, a rename or an activation
// is not left pending to join a later change. The caller gives the pointer away and must not
// delete it.
void Record(CDiagramUndoRecord* record)
{
    UndoHistory& history = UndoHistory::Instance();
    history.AddRecord(record);
    history.Commit();
}

}  // namespace

DialogTemplate ConfigurationsDialog::Layout()
{
    return {kTemplateId,
            "Device Configurations",
            222,
            160,
            {{-1, ControlKind::GroupBox, "Device", 7, 4, 208, 26},
             {-1, ControlKind::Static, "Name :", 14, 16, 26, 8},
             {kDeviceName, ControlKind::Static, "", 42, 16, 166, 8},
             {-1, ControlKind::GroupBox, "Configurations", 7, 34, 208, 118},
             {kList, ControlKind::ListBox, "", 14, 46, 138, 100},
             {kNew, ControlKind::PushButton, "New", 158, 46, 50, 14},
             {kRename, ControlKind::PushButton, "Rename", 158, 64, 50, 14},
             {kDelete, ControlKind::PushButton, "Delete", 158, 82, 50, 14},
             {kActivate, ControlKind::PushButton, "Activate", 158, 100, 50, 14},
             {kClose, ControlKind::DefPushButton, "Close", 158, 132, 50, 14}}};
}

ConfigurationsDialog::ConfigurationsDialog(CDEVDeviceInstance& device, int chosen)
    : Dialog(Layout()), device_(device), path_(device.GetPath()), chosen_(chosen)
{
    // kClose gets no handler here: it equals kIdOk, the result OnActivate also ends with, so the
    // opener treats both buttons alike.
    OnCommand(kNew, [this] { OnNew(); });
    OnCommand(kRename, [this] { OnRename(); });
    OnCommand(kDelete, [this] { OnDelete(); });
    OnCommand(kActivate, [this] { OnActivate(); });
}

bool ConfigurationsDialog::OnInitDialog()
{
    // The rows must exist before FocusChosen can select one of them.
    FillList();
    FocusChosen();
    SetItemText(kDeviceName, path_.GetDeviceName());
    return true;
}

// Rebuilds the rows in the order of Configurations, which is what lets TakeSelection use a row
// number as an index. Clearing the list loses its selection, so callers select a row again
// afterwards.
void ConfigurationsDialog::FillList()
{
    ResetContent(kList);
    const int current = device_.CurrentConfiguration;
    for (std::size_t i = 0; i < device_.Configurations.size(); ++i) {
        const int row = AddString(kList, device_.Configurations[i]->Name);
        // The current configuration carries the mark; every row keeps the mark's room.
        ItemLook look;
        look.indent = 16;
        look.checkMark = row == current;
        SetItemLook(kList, row, look);
    }
}

void ConfigurationsDialog::FocusChosen()
{
    GotoControl(kList);
    SetCurSel(kList, chosen_);
}

// On false `chosen_` keeps its earlier value, so a click without a selection does not alter what
// Close will activate.
bool ConfigurationsDialog::TakeSelection()
{
    const int row = CurSel(kList);
    if (row < 0 || row >= static_cast<int>(device_.Configurations.size()))
        return false;
    chosen_ = row;
    return true;
}

// Each round opens a fresh, empty input, so a rejected name has to be typed again. Only cancelling
// or an acceptable name ends the loop.
std::optional<std::string> ConfigurationsDialog::AskName(const std::string& prompt, const std::string* keep)
{
    for (;;) {
        RenameDialog ask(prompt, std::string{}, kMaxNameLength);
        if (ask.DoModal() != kIdOk)
            return std::nullopt;
        const std::string& name = ask.Text();
        // Tested before uniqueness, because on a rename the search would find the configuration's
        // own name and reject it as a duplicate.
        if (keep && name == *keep)
            return name;
        if (!device_.FindConfigurationByName(name))
            return name;
        platform::Ui().MessageBox("Configuration name must be unique within this device");
    }
}

void ConfigurationsDialog::OnNew()
{
    if (const auto name = AskName("Please enter name for new configuration", nullptr)) {
        // A null result is taken as the device having run out of handles; nothing is recorded then
        // and the list stays as it is.
        if (CDEVConfigurationInstance* added = device_.AddConfiguration(*name)) {
            Record(new ConfigurationAdded(device_, added));
            FillList();
        } else {
            platform::Ui().MessageBox("The device has no handles left for another configuration",
                                      platform::kMbIconWarning);
        }
    }
    // The new configuration is not selected: `chosen_` still names the earlier row, so closing now
    // does not activate the addition.
    FocusChosen();
}

void ConfigurationsDialog::OnRename()
{
    // From here the row is the chosen one even if the rename is cancelled, so a following Close
    // activates it.
    if (!TakeSelection())
        return FocusChosen();
    CDEVConfigurationInstance* configuration = device_.Configurations[static_cast<std::size_t>(chosen_)].get();
    // Copied rather than referenced, since the rename replaces Name while the undo record still
    // needs the old text.
    const std::string old = configuration->Name;
    const auto name = AskName("Enter new name for '" + old + "'", &old);
    // Confirming the unchanged name changes nothing and leaves no undo step.
    if (name && *name != old) {
        device_.RenameConfiguration(static_cast<std::size_t>(chosen_), *name);
        Record(new ConfigurationRenamed(device_, configuration, old));
        FillList();
    }
    FocusChosen();
}

void ConfigurationsDialog::OnDelete()
{
    if (device_.Configurations.size() <= 1) {
        platform::Ui().MessageBox("Device must have at least one configuration!");
        return FocusChosen();
    }
    if (!TakeSelection())
        return FocusChosen();
    // This reference points into the configuration about to be deleted, so it must not be used
    // after DeleteConfiguration.
    const std::string& name = device_.Configurations[static_cast<std::size_t>(chosen_)]->Name;
    if (platform::Ui().MessageBox("Are you sure you want to delete the '" + name + "' Configuration",
                                  platform::kMbYesNo | platform::kMbIconWarning) != platform::MessageBoxResult::Yes)
        return FocusChosen();
    device_.DeleteConfiguration(static_cast<std::size_t>(chosen_));
    FillList();
    // The choice moves to the row above: deleting row 2 of rows 0 to 2 leaves 1 chosen. Deleting
    // row 0 keeps 0, which is now the former row 1. Without this step, deleting the last row would
    // leave the index out of range.
    if (chosen_ > 0)
        --chosen_;
    FocusChosen();
    // Called last, when the device, the list and `chosen_` agree again. Unlike the other changes,
    // a deletion adds no undo record.
    if (onDeleted)
        onDeleted();
}

void ConfigurationsDialog::OnActivate()
{
    if (!TakeSelection())
        return FocusChosen();
    // The mark does not move yet, because it follows CurrentConfiguration, which the opener
    // changes only after the dialog has ended.
    FillList();
    SetCurSel(kList, chosen_);
    EndDialog(kIdOk);
}

int EditDeviceConfigurations(CDEVDeviceInstance& device, std::function<void()> onDeleted)
{
    // A negative current index becomes 0, so the dialog opens on the first row.
    ConfigurationsDialog dialog(device, std::max(device.CurrentConfiguration, 0));
    dialog.onDeleted = std::move(onDeleted);
    // The design may close while the dialog (or a question of its own) waits: it then ends as
    // by Cancel, and the device it went with is not touched.
    platform::ModalWatch watch({&device});
    const int result = dialog.DoModal();
    if (watch.Lost())
        return kIdCancel;
    // Closed from the title bar or with Escape, the dialog activates nothing: a row only looked
    // at (a rename or a deletion not gone through) stays as it was. What was added, renamed or
    // deleted stands, and a deleted current configuration has already given way.
    if (result == kIdCancel)
        return result;
    const auto chosen = static_cast<std::size_t>(dialog.ChosenIndex());
    // Read before the switch, as the undo record needs the configuration that was current until
    // now.
    const CDEVConfigurationInstance* before = device.GetCurrentConfiguration();
    // Choosing the configuration that is already current activates nothing and adds no undo step.
    if (chosen < device.Configurations.size() && device.Configurations[chosen].get() != before) {
        // Selecting by name hits the right configuration because the dialog keeps names unique
        // within the device.
        device.SelectConfigurationByName(device.Configurations[chosen]->Name);
        Record(new ConfigurationActivated(device, before));
    }
    return result;
}

}  // namespace korvalin
