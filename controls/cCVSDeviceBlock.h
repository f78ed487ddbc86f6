#pragma once

#include "classlib/CAES24Path.h"
#include "mapwin/MapPossessor.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSTextAttributes.h"
#include "model/CDiagramUndoRecord.h"
#include "model/UndoRecordKinds.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin {
class BoxDescriptorRecord;
class CDEVDeviceInstance;
class DevicePortDescriptorRecord;
}  // namespace korvalin

namespace korvalin::controls {

/// One connection point of a device block: its kind (1 and 4 inputs on the left, 2 and 5
/// outputs on the right; 4 and 5 control ports), its row and its label.
struct DeviceBlockPort {
    int kind = 0;
    int row = 0;
    std::string label;
    friend bool operator==(const DeviceBlockPort&, const DeviceBlockPort&) = default;
};

/// The ports of a device type's port descriptors, in order: audio descriptors (769) give an
/// input and an output port, control descriptors (773) give ports labelled with their first
/// input and output names; a descriptor with both, or of kind 773, puts them on one row.
std::vector<DeviceBlockPort> DeviceBlockPorts(const std::vector<DevicePortDescriptorRecord*>& descriptors,
                                              const std::function<std::string(std::uint16_t)>& text);
/// Pixels between port rows for a grid step: steps of 1 to 9 are raised to at least 10 by
/// whole multiples (a * (9 / a + 1)).
int DeviceBlockRowSpacing(int gridStep);

/// The size a block needs for its labels (the port labels measured in the port font, the class
/// and path lines in the block's own): the port handle and the widest input and output labels
/// side by side, or the wider line, whichever is wider; `spacing` for each port of the longer
/// side plus one.
gfx::Size DeviceBlockSize(const mapwin::TextMeasure& measure, const std::vector<DeviceBlockPort>& ports,
                          const gfx::LogFont& blockFont, const std::string& className, const std::string& path,
                          int spacing);

/// The block's context-menu items that need something of the device type: "Serial..." (type
/// flag 0x4), "Button Setup..." (0x2) and "Control Ports..." (0x8) are greyed without it; a 4760 offers "Convert into 4760II" and a 4760II "Convert into 4760" (command 110).
void PrepareDeviceBlockMenu(uikit::MenuItem& menu, std::uint32_t typeId, std::uint16_t typeFlags);

/// @brief A device of the design on a network page (object type 7): a box labelled with the
/// device's class and path, with a port per connector of its type for the page's cables. It
/// follows its device's renaming and leaves its page when the device leaves the design; its
/// Properties rename the device, which Undo takes back. Copying a block makes a new device of
/// the same type (the new-device dialog asks for it).
class cCVSDeviceBlock : public mapwin::cCVSControl,
                        public mapwin::cCVSTextAttributes,
                        public virtual mapwin::MapPossessor,
                        public mapwin::MapDeviceBlock {
public:
    /// Edge style 9, white, 7-point labels; not deletable while it shows a device.
    cCVSDeviceBlock();
    /// A block showing the device at `path` (the view's "Device..." command).
    explicit cCVSDeviceBlock(const CAES24Path& path);
    /// The control part, text attributes and remembered type; no device, no ports.
    cCVSDeviceBlock(cCVSDeviceBlock& source);
    ~cCVSDeviceBlock() override;

    int GetKind() const override { return mapwin::kMapDeviceBlock; }
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    int GetContextMenuId() const override { return kMenuDeviceBlock; }
    /// The page's copy: a new device of this block's type through the new-device dialog, with
    /// this device's option settings when the user kept the type; null when none was made.
    diagram::CDiagramItem* Duplicate() override;
    /// The clipboard's copy: no path, only the type; pasting it makes a new device when the
    /// copy is attached to a view.
    diagram::CDiagramItem* Clone() override;

    /// The control part, the device's path, the text attributes; the device is looked up again.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// In a view: the tracker while selected, else the box grown by a port handle; raised to
    /// take in the two label lines above the box.
    void GetDisplayRect(gfx::Rect& r) override;
    /// Lays the ports out along the sides and grows the box to hold them.
    void SetRect(const gfx::Rect& r) override;
    /// A block without a path (a pasted copy) first gets a new device of its type.
    void AttachView(uikit::ScrollView* view) override;
    /// Greys what the device type lacks and offers the conversion between 4760 and 4760II.
    void PrepareContextMenu(uikit::MenuItem& menu) override;
    /// The device becomes the design's selected device before its menu shows, so the menu's
    /// device commands act on it.
    void ShowContextMenu(gfx::Point screen) override;
    /// Selects the device, then opens its configuration window in Design when it has a
    /// configuration, or else its control panel.
    void OnOperateDblClk(unsigned flags, gfx::Point p, gfx::Point offset) override;
    /// Makes the device the selected device of its network; false without a device.
    bool SelectDevice();
    /// The block's size for its labels, its top-left kept.
    gfx::Rect LayoutPorts(const mapwin::TextMeasure& measure, const gfx::Rect& r, int gridStep) const override;
    /// The device's Device, Options and "Chronik Filters" pages before the General and Text
    /// pages. OK: a new name renames the device (and can be undone), changed options or filter
    /// mark it for loading. Cancel puts the filter back.
    bool ShowProperties() override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    /// 1 the device goes (the block leaves its page), 68 it was renamed (the block follows).
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    bool HasDevice() const override { return device_ != nullptr; }
    const CAES24Path* DevicePath() const override { return &path; }
    std::optional<std::uint32_t> DeviceHandle() const override;
    CDEVDeviceInstance* Device() const { return device_; }
    /// The device's type, or the one remembered by a copy that has no device yet.
    const BoxDescriptorRecord* DeviceType() const;
    /// Renames the device to `name`, recording the old path for Undo; false when the name is
    /// not one a device may have (the Device page refuses those first).
    bool RenameDevice(const std::string& name) override;
    /// Rebuilds the ports from the device's type.
    void BuildPorts();
    const std::vector<DeviceBlockPort>& Ports() const { return ports_; }

    static constexpr int kMenuDeviceBlock = mapwin::kMenuDeviceBlock;
    CAES24Path path;

private:
    void Resolve();
    void ReleaseDevice();
    /// The class name line: the device's display class name.
    std::string ClassNameText() const;

    CDEVDeviceInstance* device_ = nullptr;
    std::vector<DeviceBlockPort> ports_;
    const BoxDescriptorRecord* type_ = nullptr;
    /// The device a page's copy was made from: its option settings go to the copy's device
    /// when that is of the same type. Kept by path, as the device may go before the copy lands.
    CAES24Path optionSource_;
};

/// @brief Undo of a device's renaming through its block: the block's place on its page and the
/// device's earlier path.
class cCVSDevicePathUndo : public CDiagramUndoRecord {
public:
    static constexpr std::int32_t kKind = undo_kind::kDevicePath;
    void Init(diagram::CDiagramModel& model, cCVSDeviceBlock& block);
    std::int32_t GetKind() const override { return kKind; }
    /// Renames the device of the block at that place back; anything else there is left alone.
    void Undo() override;

private:
    diagram::CDiagramModel* model_ = nullptr;
    int position_ = 0;
    CAES24Path path_;
};

}  // namespace korvalin::controls
