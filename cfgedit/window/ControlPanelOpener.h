#pragma once

#include <cstddef>

namespace korvalin {
class CDEVInstanceBase;
}

namespace korvalin::cfgwin {

/// @brief Opens the control panel of a device or processing object of the design: what a
/// configuration window asks of the design it shows (the design document opens them).
class ControlPanelOpener {
public:
    virtual ~ControlPanelOpener() = default;
    /// Opens, or brings forward when open, the panel pages of `owner` with page `panelIndex`
    /// shown.
    virtual void OpenControlPanel(CDEVInstanceBase& owner, std::size_t panelIndex) = 0;
};

}  // namespace korvalin::cfgwin
