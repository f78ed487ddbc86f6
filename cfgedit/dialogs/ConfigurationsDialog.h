#pragma once

#include "classlib/CAES24Path.h"
#include "model/UndoRecordKinds.h"
#include "uikit/Dialog.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace korvalin {

class CDEVDeviceInstance;

/// @brief "Device Configurations..." (template 153): lists a device's configurations, the
/// current one marked, and adds, renames and deletes them; "Activate" ends the dialog with the
/// chosen configuration, which the opener then activates. Names are unique within the device
/// (exact comparison), 1 to 21 characters. Adding and renaming can be undone.
class ConfigurationsDialog : public uikit::Dialog {
public:
    static constexpr int kTemplateId = 153;
    static constexpr int kList = 1015;
    static constexpr int kNew = 3;
    static constexpr int kRename = 5;
    static constexpr int kDelete = 6;
    static constexpr int kActivate = 7;
    static constexpr int kClose = uikit::kIdOk;
    static constexpr int kDeviceName = 1019;
    static constexpr int kMaxNameLength = 21;
    /// The kinds of the undo records of adding and renaming.
    static constexpr std::int32_t kUndoConfigurationAdded = undo_kind::kConfigurationAdded;
    static constexpr std::int32_t kUndoConfigurationRenamed = undo_kind::kConfigurationRenamed;
    static constexpr std::int32_t kUndoConfigurationActivated = undo_kind::kConfigurationActivated;

    /// `chosen`: the device's current configuration, as the opener activates it afterwards.
    ConfigurationsDialog(CDEVDeviceInstance& device, int chosen);
    static uikit::DialogTemplate Layout();

    /// The configuration the opener activates once the dialog closed by Close or Activate.
    int ChosenIndex() const { return chosen_; }
    /// Called after a configuration was deleted (the opener updates itself).
    std::function<void()> onDeleted;

protected:
    bool OnInitDialog() override;

private:
    void FillList();
    void FocusChosen();
    /// The selected row becomes the chosen one; false when no row is selected.
    bool TakeSelection();
    /// Asks for a name until it is unique in the device (`keep` may stay); none when cancelled.
    std::optional<std::string> AskName(const std::string& prompt, const std::string* keep);
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnActivate();

    CDEVDeviceInstance& device_;
    CAES24Path path_;
    int chosen_;
};

/// Opens the configurations dialog on the device and activates the configuration it leaves
/// chosen (the activation can be undone); returns the dialog's result. A device that goes while
/// the dialog is open (its design closed) closes it: Cancel, and the device is not touched.
int EditDeviceConfigurations(CDEVDeviceInstance& device, std::function<void()> onDeleted = {});

}  // namespace korvalin
