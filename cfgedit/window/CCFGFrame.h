#pragma once

#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGDeviceLayoutView.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "uikit/Frame.h"

#include <optional>
#include <vector>

namespace korvalin {
struct ResourceCheckResult;
}

namespace korvalin::cfgwin {

/// The splitter bars of a configuration window, in pixels: their widths and gaps between the
/// columns and between the rows, and both when compact.
inline constexpr int kColumnBar = 7;
inline constexpr int kRowBar = 5;
inline constexpr int kCompactBar = 1;
/// The side panes' first size and the layout pane's.
inline constexpr int kSidePaneHeight = 117;

/// @brief The frame of a configuration window without its window: the control pane and the
/// processing-objects pane on the left, one over the other, and the layout on the right. It
/// shows the device the design had selected when it opened. A device without a program shows
/// the layout alone, read-only, with both bars one pixel thin.
class CCFGFrame : public uikit::Frame {
public:
    explicit CCFGFrame(ObjectRegistry& registry);
    ~CCFGFrame() override;
    CCFGFrame(const CCFGFrame&) = delete;
    CCFGFrame& operator=(const CCFGFrame&) = delete;

    CCFGDeviceControlView& ControlPane() { return control_; }
    CCFGProcessingObjectsView& ObjectsPane() { return objects_; }
    CCFGDeviceLayoutView& LayoutView() { return layout_; }
    CDEVDeviceInstance* Device() const { return control_.Device(); }

    /// Whether the side panes show: the device's type has a program.
    bool ShowsSidePanes() const;
    /// Whether the bars are one pixel thin (no side panes).
    bool Compact() const { return !ShowsSidePanes(); }
    /// The bar between the side panes and the layout can be dragged only with side panes; the
    /// one between the two side panes never.
    bool ColumnBarMovable() const { return ShowsSidePanes(); }

    /// The panes' first update, once the window exists: the layout becomes the active view.
    void InitialUpdate(int formHeight);
    /// The window's client area became `clientHeight` high: the control row's new height.
    int OnSize(int clientHeight);
    int ControlRowHeight() const { return controlRow_; }
    int FormHeight() const { return formHeight_; }

protected:
    /// A frame whose control pane is built on `form` (the macro window's).
    CCFGFrame(ObjectRegistry& registry, int form);

private:
    CCFGDeviceControlView control_;
    CCFGProcessingObjectsView objects_;
    CCFGDeviceLayoutView layout_;
    int formHeight_ = 0;
    int controlRow_ = 0;
};

/// A background check of `configuration` finished: the window showing it puts the usage in its
/// gauge. Nothing when no open window shows the configuration (closed meanwhile).
void RedrawView(const CDEVConfigurationInstance& configuration, const ResourceCheckResult& result);

}  // namespace korvalin::cfgwin
