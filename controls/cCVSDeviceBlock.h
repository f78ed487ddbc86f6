#pragma once

#include "classlib/CAES24Path.h"
#include "mapwin/MapPossessor.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/cCVSTextAttributes.h"
#include "model/CDiagramUndoRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace korvalin {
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

/// @brief A device of the design on a network page (object type 7): a box labelled with the
/// device's class and path, with a port per connector of its type for the page's cables. It
/// follows its device's renaming and leaves its page when the device leaves the design; its
/// Properties rename the device, which Undo takes back.
class cCVSDeviceBlock : public mapwin::cCVSControl,
                        public mapwin::cCVSTextAttributes,
                        public virtual mapwin::MapPossessor,
                        public mapwin::MapDeviceBlock {
public:
    /// Edge style 9, white, 7-point labels; not deletable while it shows a device.
    cCVSDeviceBlock();
    /// A block showing the device at `path` (the view's "Device..." command).
    explicit cCVSDeviceBlock(const CAES24Path& path);
    ~cCVSDeviceBlock() override;

    int GetKind() const override { return mapwin::kMapDeviceBlock; }
    std::uint32_t GetPropertyPageMask() const override { return 0x11; }
    int GetContextMenuId() const override { return kMenuDeviceBlock; }
    diagram::CDiagramItem* Duplicate() override { return nullptr; }

    /// The control part, the device's path, the text attributes; the device is looked up again.
    void Serialize(platform::Archive& ar) override;
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Lays the ports out along the sides and grows the box to hold them.
    void SetRect(const gfx::Rect& r) override;
    void AttachView(uikit::ScrollView* view) override;
    /// The Device page before the General and Text pages; a new name renames the device (and
    /// can be undone).
    bool ShowProperties() override;
    void StoreAttributes(const mapwin::ControlPages& pages) override;
    void LoadAttributes(mapwin::ControlPages& pages) const override;
    /// 1 the device goes (the block leaves its page), 68 it was renamed (the block follows).
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    bool HasDevice() const override { return device_ != nullptr; }
    const CAES24Path* DevicePath() const override { return &path; }
    CDEVDeviceInstance* Device() const { return device_; }
    /// Renames the device to `name`, recording the old path for Undo; false when the name is
    /// not one a device may have (the Device page refuses those first).
    bool RenameDevice(const std::string& name);
    /// Rebuilds the ports from the device's type.
    void BuildPorts();
    const std::vector<DeviceBlockPort>& Ports() const { return ports_; }

    static constexpr int kMenuDeviceBlock = 155;
    CAES24Path path;

private:
    void Resolve();
    void ReleaseDevice();

    CDEVDeviceInstance* device_ = nullptr;
    std::vector<DeviceBlockPort> ports_;
};

/// @brief Undo of a device's renaming through its block: the block's place on its page and the
/// device's earlier path.
class cCVSDevicePathUndo : public CDiagramUndoRecord {
public:
    static constexpr std::int32_t kKind = 8;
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
