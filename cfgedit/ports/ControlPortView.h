#pragma once

// The control-port editor without its windows: the port blocks of a device type, the view that
// draws them with the assignments of the current configuration, the drop of map controls onto
// a port with the dialogs that ask how each is realised, moving and deleting assignments.

#include "config/ConfigurationParts.h"
#include "model/CDiagramUndoRecord.h"
#include "gfx/GfxTypes.h"
#include "mapwin/view/CCVSView.h"
#include "uikit/Dialog.h"
#include "uikit/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {
class BoxDescriptorRecord;
class CDEVConfigurationInstance;
class CDEVDeviceInstance;
namespace mapwin {
class cCVSControl;
class cCVSObjectList;
}  // namespace mapwin
class cCVSScriptInfo;
}  // namespace korvalin

namespace korvalin::ports {

/// The port-group records of a device type that are contact-closure ports.
inline constexpr std::int32_t kContactClosureGroup = 772;
/// One frame of the port and item pictures.
inline constexpr int kPortWidth = 20;
inline constexpr int kPortHeight = 29;
// Cursors of the view: the arrow, over a port the dragged assignment may go to, and elsewhere.
inline constexpr int kCursorArrow = 104;
inline constexpr int kCursorMoveHere = 156;
inline constexpr int kCursorNoDrop = 162;

/// @brief One contact-closure port of a block: input (1) or output (2), where it is drawn
/// (picture at the top, label below) and its label.
struct cCCPPort {
    std::int32_t kind = cCCPPortItem::kInput;
    gfx::Rect rect;
    std::string label;
};

/// @brief A port group of the device type as the class library names it.
struct PortGroup {
    std::string name;
    std::vector<std::string> inputs, outputs;
};

/// The contact-closure port groups of the device type, in record order.
std::vector<PortGroup> ContactClosureGroups(const BoxDescriptorRecord& type);

/// @brief One port group on the view: its ports (inputs first, then outputs) and the
/// assignments shown on them, which belong to the configuration.
class cCCPPortBlock {
public:
    /// The block of `group` with its top-left corner at `at`.
    cCCPPortBlock(const PortGroup& group, gfx::Point at);

    /// The index of the port whose rectangle holds `p`, or -1.
    int PortAt(gfx::Point p) const;
    /// The assignment on port `port`, or null.
    cCCPPortItem* ItemOn(int port) const;
    /// From `start` on, the first port of `kind` that no assignment occupies, or -1.
    int FirstFreePort(int start, std::int32_t kind) const;

    gfx::Rect rect;
    std::string name;
    int inputs = 0;
    int outputs = 0;
    std::vector<cCCPPort> ports;
    std::vector<cCCPPortItem*> items;
};

/// The blocks of the groups laid out left to right from (5, 30), five pixels apart.
std::vector<cCCPPortBlock> LayOutBlocks(const std::vector<PortGroup>& groups);
/// The size the view needs: at least 200 × 100.
gfx::Size ContentSize(const std::vector<cCCPPortBlock>& blocks);

/// @brief The dialogs that ask how a dropped control becomes assignments: 250 (analog input
/// or up/down pair), 276 (analog input or buttons), 296 (direct, inverted direct or toggle
/// action), 318 (with or without a dead state) and 331 (normal or inverted). Each button ends
/// the dialog with its own id; Cancel with 2.
class RealisationDialog : public uikit::Dialog {
public:
    static constexpr int kAnalogInput = 206;
    static constexpr int kUpDownPair = 207;
    static constexpr int kButtons = 207;
    static constexpr int kDirectAction = 1198;
    static constexpr int kToggleAction = 1199;
    static constexpr int kInvertedDirectAction = 1201;
    static constexpr int kWithDeadState = 1215;
    static constexpr int kWithoutDeadState = 1216;
    static constexpr int kNormal = 1227;
    static constexpr int kInverted = 1228;

    explicit RealisationDialog(int templateId);
    /// Runs dialog `templateId` and returns the id of the button that ended it.
    static int Ask(int templateId);
};

/// @brief The upper pane of the control-port window: the device's port blocks with the
/// assignments of its current configuration. Map controls dropped on a block become
/// assignments; an assignment can be dragged to a free port of its kind in its block and
/// deleted with Delete or Backspace.
class cCCPView : public uikit::ScrollView, public PortItemEditor, public mapwin::MapControlDropTarget {
public:
    explicit cCCPView(CDEVDeviceInstance& device);
    ~cCCPView() override;

    const std::vector<cCCPPortBlock>& Blocks() const { return blocks_; }
    gfx::Size Content() const { return content_; }
    CDEVDeviceInstance& Device() const { return device_; }
    /// The configuration names for the list above the blocks, and the current one's index.
    std::vector<std::string> ConfigurationNames() const;
    int CurrentConfigurationIndex() const;
    /// The user chose another configuration: the program goes offline and the device makes
    /// it current; the view then shows its assignments.
    void SelectConfiguration(int index);
    /// The 4760II wires its ports with two or three wires, kept per configuration.
    bool HasWireChoice() const;
    bool IsTwoWire() const;
    void SetTwoWire(bool twoWire);

    /// The device is leaving the design: the view lets go of its assignments and shows the
    /// empty blocks from then on.
    void ForgetDevice();
    /// Shows the assignments of the current configuration on their blocks.
    void AttachItems();
    /// A configuration was deleted: the steps of the edits made to it leave the undo history.
    void ForgetLostConfigurations();
    /// The map page of the current configuration's controls (the lower pane), which the view
    /// clears and selects in step with its own selection; null for none.
    void LinkLowerPage(mapwin::cCVSObjectList* page) { lowerPage_ = page; }
    /// Makes assignments of the dropped controls on the block under `p` (view coordinates),
    /// starting at the port under it.
    void DropControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point p);
    /// A drag of a map page's selection released over the view (`screen` coordinates).
    void DropMapControls(const std::vector<mapwin::cCVSControl*>& controls, gfx::Point screen) override;
    /// Selects the assignments bound to `identity` (none: clears the selection).
    void SelectItemsBoundTo(const Identity* identity);
    /// Called after every change of the assignments (the window renews what it shows).
    std::function<void()> changed;

    /// Undo: the configuration's assignments become `items` again (the view shows them when
    /// the configuration is current).
    void RestoreItems(CDEVConfigurationInstance& configuration, std::vector<std::unique_ptr<cCCPPortItem>> items);

    void RemoveItem(cCCPPortItem& item) override;
    void ItemChanged(cCCPPortItem& item) override;

    void OnDraw(gfx::DeviceContext& dc) override;
    void OnLButtonDown(unsigned flags, gfx::Point p) override;
    void OnMouseMove(unsigned flags, gfx::Point p) override;
    void OnLButtonUp(unsigned flags, gfx::Point p) override;
    bool OnKeyDown(int key, unsigned modifiers) override;
    std::optional<std::string> ToolTipAt(gfx::Point p) const override;
    std::optional<gfx::Size> PreferredSize() const override { return content_; }

private:
    struct Hit {
        cCCPPortBlock* block = nullptr;
        int port = -1;
    };
    Hit PortUnder(gfx::Point document);
    CDEVConfigurationInstance* Configuration() const;
    /// A new assignment on the block's first free port of `kind` from `start`; null when none
    /// is free. It is bound to `value` (none: an empty identity).
    cCCPPortItem* Place(cCCPPortBlock& block, int& start, std::int32_t kind, std::int32_t type, const Identity& value);
    /// Places the control's assignments; false when the rest of the drop is to be dropped.
    bool DropControl(cCCPPortBlock& block, int start, mapwin::cCVSControl& control);
    void PlaceScriptCommands(cCCPPortBlock& block, int start, std::vector<cCVSScriptInfo>& digests,
                             bool askFirst);
    /// Keeps the current configuration's assignments as they are, for the edit about to be
    /// made; `Commit` makes the edit one step of the program's undo history when it changed
    /// anything.
    void Remember();
    void CommitEdit(bool changed);
    /// The move target of the dragged assignment under `document`, or -1.
    int MoveTarget(gfx::Point document) const;
    void Changed();

    CDEVDeviceInstance& device_;
    std::vector<cCCPPortBlock> blocks_;
    gfx::Size content_;
    mapwin::cCVSObjectList* lowerPage_ = nullptr;
    // The assignment being pressed or dragged.
    cCCPPortItem* tracked_ = nullptr;
    cCCPPortBlock* trackedBlock_ = nullptr;
    gfx::Point pressed_;
    bool dragging_ = false;
    int dragOver_ = -1;
    bool deviceGone_ = false;
    std::unique_ptr<CDiagramUndoRecord> pendingUndo_;
};

}  // namespace korvalin::ports
