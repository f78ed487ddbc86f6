#pragma once

#include "model/Possessor.h"
#include "uikit/View.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin {
class CDEVConfigurationInstance;
class CDEVDeviceInstance;
class CDEVInfo;
class ObjectRegistry;
}  // namespace korvalin

namespace korvalin::cfgwin {

class CCFGDeviceLayoutView;
class CCFGProcessingObjectsView;

/// The forms a control pane is built on: a device's configuration window, or the macro window.
inline constexpr int kDeviceForm = 152;
inline constexpr int kMacroForm = 227;

/// The control ids of the device form.
namespace control_id {
inline constexpr int kConfigurationList = 1020;
inline constexpr int kConfigurations = 3;
inline constexpr int kPath = 1107;
inline constexpr int kMetering = 1247;
}  // namespace control_id

/// @brief The top-left pane of a configuration window: binds the window to the device the
/// design had selected when it opened, chooses which of its configurations the window shows,
/// keeps the window's title and feeds the other two panes. Holds the device and the design's
/// network, and reacts when the device goes, is renamed or changes its type.
class CCFGDeviceControlView : public uikit::View, public Possessor {
public:
    CCFGDeviceControlView(ObjectRegistry& registry, int form = kDeviceForm);
    ~CCFGDeviceControlView() override;

    void SetPanes(CCFGDeviceLayoutView* layout, CCFGProcessingObjectsView* objects);

    CDEVInfo* Network() const { return network_; }
    CDEVDeviceInstance* Device() const { return device_; }
    CDEVConfigurationInstance* Configuration() const { return configuration_; }
    bool IsDeviceForm() const { return form_ == kDeviceForm; }
    /// The device's type runs a program (its configurations are laid out and compiled).
    bool DeviceHasProgram() const;

    void OnInitialUpdate() override;
    /// The configuration list: every configuration's name in the device's order, and the
    /// selected one.
    const std::vector<std::string>& ConfigurationNames() const { return names_; }
    int SelectedConfiguration() const { return selected_; }
    /// The device's path ("(Dummy)" for an empty one; empty without a device).
    const std::string& PathText() const { return pathText_; }
    /// The device's path, " - " and the current configuration's name.
    const std::string& Title() const { return title_; }
    bool Metering() const { return metering_; }

    /// The user chose entry `index` of the configuration list.
    void SelectConfiguration(int index);
    /// The "..." button: the configurations dialog, then the configuration it leaves current.
    void OnConfigurations();
    /// The "Dynamic Metering" check box.
    void SetMetering(bool on);
    /// Shows the device's current configuration in every pane.
    void ShowCurrentConfiguration();

    /// What the window host redraws from after a change (list, texts, check box, title).
    std::function<void()> changed;
    /// The device went away: the host closes the window.
    std::function<void()> deviceGone;
    /// A configuration became the shown one (the macro form binds its panel page to it).
    std::function<void()> configurationShown;

    /// Takes the device's configuration names and current index into the list again.
    void FillConfigurationList();
    /// A configuration of the device was deleted: the list takes the rest, and when it was
    /// the shown one every pane shows the device's current configuration instead.
    void ConfigurationsChanged();

    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

private:
    void UpdateTitle();
    void UpdatePath();
    void DeviceGone();
    void Changed();

    ObjectRegistry& registry_;
    int form_;
    CDEVInfo* network_ = nullptr;
    CDEVDeviceInstance* device_ = nullptr;
    CDEVConfigurationInstance* configuration_ = nullptr;
    CCFGDeviceLayoutView* layout_ = nullptr;
    CCFGProcessingObjectsView* objects_ = nullptr;
    std::vector<std::string> names_;
    int selected_ = -1;
    std::string pathText_;
    std::string title_;
    bool metering_ = false;
};

}  // namespace korvalin::cfgwin
