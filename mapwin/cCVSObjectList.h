#pragma once

#include "diagram/CDiagramModel.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/MapPossessor.h"
#include "mapwin/cCVSControl.h"
#include "model/Identity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace korvalin {
class CAES24Path;
class CAPPKorvalinDoc;
class CCOMStore;
class CDEVDeviceInstance;
}  // namespace korvalin

namespace korvalin::mapwin {

class ManagedValueRef;
class cCVSPort;

/// @brief A device block as the page sees it: whether it still shows a device.
class MapDeviceBlock {
public:
    virtual ~MapDeviceBlock() = default;
    virtual bool HasDevice() const = 0;
    /// The path of the device shown, or null without one.
    virtual const CAES24Path* DevicePath() const { return nullptr; }
    /// The network handle of the device shown, none without one.
    virtual std::optional<std::uint32_t> DeviceHandle() const { return std::nullopt; }
    /// The rectangle the block needs at `r`'s top-left for its labels (`measure` measuring
    /// them), its port rows spaced for a page grid of `gridStep`.
    virtual gfx::Rect LayoutPorts(const TextMeasure& measure, const gfx::Rect& r, int gridStep) const
    {
        (void)measure, (void)gridStep;
        return r;
    }
    /// Gives the device shown the device name `name`, with an undo record on the block's page;
    /// false when the block has no device or the name is refused.
    virtual bool RenameDevice(const std::string& name)
    {
        (void)name;
        return false;
    }
};

/// @brief The settings clipboard of the program: the source control's type id and law type,
/// and one snapshot per bound value (none where the value was not being sent), so that a
/// paste pairs each snapshot with the value at the same place.
struct MapSettingsClipboard {
    std::int32_t typeId = 0;
    std::int32_t lawType = 0;
    std::vector<std::unique_ptr<CCOMStore>> stores;
    bool HasStores() const;
};
MapSettingsClipboard& SettingsClipboard();

/// @brief The drawing model of one map page: a diagram whose items are map objects, with the
/// page modes, the kinds of object the page accepts, the page commands on the selection and
/// its stored form.
class cCVSObjectList : public diagram::CDiagramModel, public virtual MapPossessor {
public:
    cCVSObjectList();
    ~cCVSObjectList() override;

    // The diagram model's operations.
    /// The diagram form, int32 mode, int32 editable, int32 saved grid flag (read from version
    /// 14); device blocks without a device are dropped after loading.
    void Serialize(platform::Archive& ar) override;
    /// The factory by object type id. While a page is read, a type whose control is not
    /// built is refused with a message that names it.
    diagram::CDiagramItem* CreateItem(int kind) override;
    diagram::CDiagramWire* CreateWire() override;
    int AcceptsItem(diagram::CDiagramItem* item) override;
    void OnLButtonDblClk(unsigned flags, int x, int y, diagram::Point offset) override;
    void AttachView(uikit::ScrollView* view) override;
    /// Only in Design mode; an item refused otherwise is deleted.
    void AddItem(diagram::CDiagramItem* item, diagram::Point offset) override;
    void DeleteSelection(diagram::Point offset) override;
    int GetModelKind() const override { return 1; }
    void Paste(diagram::CDiagramClipboard& clipboard, diagram::Point offset) override;
    void SetScrollExtent(const gfx::Rect& extent) override;
    void OnModified(int hint) override;
    diagram::Point AutoScroll(int edgeFlags) override;

    // The page's own operations.
    /// The "Object Properties" sheet over every selected control; true when a control may have
    /// changed: OK stored the sheet, or it made an edit that stays whichever button closes it.
    virtual bool ShowSelectionProperties();
    virtual void CollectBoundValues(BoundValueList& list);

    /// Stores the mode and applies it; the objects' lock state only when an offset is given
    /// ((-1, -1): none).
    void SetMode(int newMode, diagram::Point offset);
    /// Left click: in Operate mode the topmost accepted, enabled object under the point takes
    /// it; otherwise the diagram's selection and dragging. 1 when an object took the click.
    int HandleLButtonDown(unsigned flags, diagram::Point p, diagram::Point offset);
    /// The control of this page that holds the mouse after an operate press, or null.
    cCVSControl* OperateTracker();
    void HandleRButtonDown(unsigned flags, diagram::Point p, diagram::Point offset);
    /// The pop-up of the page menu for a right click on empty page.
    int EmptyPagePopup() const;

    /// Places a cross-map port connector beside `port` (a device block's port on this page): 20
    /// pixels left of a left-side port, right of a right-side one, its port level with it,
    /// grown to the grid when snapping; the page takes it. Then wires the block's port to the
    /// connector's first port. False (the connector not taken) outside Design mode.
    bool PlacePortConnector(cCVSControl* connector, cCVSPort& port, diagram::Point offset);
    /// While a wire is drawn from a port: places the connector beside the wire's loose end, on
    /// the side of the port the wire began at, and ends the wire on the connector's port.
    /// False (the connector not taken) when no wire is being drawn.
    bool DropPortConnector(cCVSControl* connector, diagram::Point offset);

    void SendToBack(cCVSControl* object);
    void SendBackOne(cCVSControl* object);
    void BringToFront(cCVSControl* object);
    void BringForwardOne(cCVSControl* object);
    void CopySettings();
    void PasteSettings();
    int CountSelected() const { return CountSelectedItems(); }
    void SnapItemsToGrid();
    /// Selects every control whose single binding names the same value.
    void SelectControlsBoundTo(const Identity& reference);
    int IsValueUsed(const CCOMManagedAES24Link* value);
    /// Detaches the view and deletes every object.
    void Clear();
    /// Takes every device block without a device off the page; the caller owns them.
    std::vector<diagram::CDiagramItem*> RemoveDeviceBlocksWithoutDevice();

    std::int32_t editable = 1;
    CDEVDeviceInstance* owningDevice = nullptr;
    /// The design whose windows show the page (not owned): set by the view that shows it and
    /// by whoever builds a page for a design. The page's window links open that design's
    /// windows.
    CAPPKorvalinDoc* design = nullptr;
    std::uint8_t acceptsGlobalControls = 1;
    std::int32_t acceptsDeviceBlocks = 1;
    std::uint8_t acceptsLinkButtons = 1;
    std::int32_t savedShowGrid = 1;
    std::int32_t mode = kModeDesign;
    /// The owning data set's map-window flag: only a map window scrolls over its extent.
    bool mapWindow = true;
    std::int32_t modified = 0;

private:
    cCVSControl* operateTracker_ = nullptr;
    void MoveInZOrder(cCVSControl* object, int newPosition);
    cCVSControl* SelectedObject() const;
    bool loading_ = false;
};

}  // namespace korvalin::mapwin
