#pragma once

#include "widgets/CCFGClassTreeCtrl.h"
#include "widgets/CPercentGauge.h"
#include "uikit/View.h"

#include <optional>

namespace korvalin::cfgwin {

class CCFGDeviceControlView;
class CCFGDeviceLayoutView;

/// The pane's Compile command (and its button's id).
inline constexpr uikit::CommandId kCompileCommand = 32898;

/// Where the pane's children stand in a client area of a given size.
struct ObjectsPaneLayout {
    gfx::Rect label;
    gfx::Rect tree;
    /// Empty in a macro window, which has neither.
    gfx::Rect compileButton;
    gfx::Rect gauge;
};

/// @brief The bottom-left pane of a configuration window: the processing-object classes the
/// shown configuration may use, by their library groups, to drag onto the layout; in a
/// device's window also the gauge of the configuration's estimated DSP use and the Compile
/// button. The tree and the gauge are its children; the window host shows them.
class CCFGProcessingObjectsView : public uikit::View, public ClassDropSite {
public:
    CCFGProcessingObjectsView();
    ~CCFGProcessingObjectsView() override;

    void SetPanes(CCFGDeviceControlView* control, CCFGDeviceLayoutView* layout);

    /// The children's places: margins of 3 dialog units, the tree from 12 dialog units down to
    /// the button and the gauge (each as wide as the tree) at the bottom. `baseUnits` are the
    /// dialog base units of the pane's font.
    ObjectsPaneLayout LayoutFor(gfx::Size client, gfx::Size baseUnits) const;

    void OnInitialUpdate() override;
    /// The classes of the device's current configuration, under their groups; empty without a
    /// device.
    void FillClassTree();

    CCFGClassTreeCtrl& Tree() { return tree_; }
    CPercentGauge& Gauge() { return gauge_; }
    bool HasGauge() const;

    /// A new check was asked for: the gauge says so until its result comes.
    void ShowUpdating();
    /// A finished check: its usage in percent (none: the configuration could not be checked,
    /// and the gauge keeps its last figure).
    void ShowUsage(std::optional<int> percent);

    /// Compile: off-line, the shown configuration's images dropped, the device compiled.
    void OnCompile();

    // Where a class dragged from the tree may go.
    Kind WindowAt(gfx::Point screen) const override;
    gfx::Point ScreenToLayout(gfx::Point screen) const override;
    void DropProcessingObject(std::uint32_t classId, gfx::Point layoutClient) override;

private:
    CCFGDeviceControlView* control_ = nullptr;
    CCFGDeviceLayoutView* layout_ = nullptr;
    CCFGClassTreeCtrl tree_;
    CPercentGauge gauge_;
};

}  // namespace korvalin::cfgwin
