#pragma once

// The layout of one device configuration: its processing-object boxes, the port blocks that
// stand for its own inputs and outputs, labels and the wires between pins, on the diagram
// framework. The compiler and the macro writer read its connections.

#include "cfgedit/layout/CCFGLabel.h"
#include "cfgedit/layout/CCFGObjectBox.h"
#include "cfgedit/layout/CCFGWire.h"
#include "config/ConfigurationLayout.h"
#include "diagram/CDiagramModel.h"
#include "values/Stores.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class CDEVConfigurationInstance;
class CDEVOptionSetting;
class MacroConnectionSink;

class CCFGLayoutModel : public diagram::CDiagramModel, public CCFGLayout {
public:
    static constexpr int kModelKind = 2;
    /// Where an element waits until a view places it.
    static constexpr int kUnplaced = 1000000;
    enum Column : int { kLeft = 0, kCentre = 1, kRight = 2 };

    /// The layout of `configuration` (none: a layout on its own, as tests and the clipboard
    /// use).
    explicit CCFGLayoutModel(CDEVConfigurationInstance* configuration = nullptr);
    ~CCFGLayoutModel() override;

    // The diagram model's operations.
    void Serialize(platform::Archive& ar) override;
    diagram::CDiagramItem* CreateItem(int kind) override;
    diagram::CDiagramWire* CreateWire() override { return new CCFGWire; }
    int AcceptsItem(diagram::CDiagramItem* item) override;
    int GetModelKind() const override { return kModelKind; }
    void AttachView(uikit::ScrollView* view) override;
    /// A change while a view shows the layout: it changes the design (the view's link says so),
    /// moves, additions and edits drop the compiled images; edits and view changes ask the view
    /// for a fresh resource check. A view only being shown the layout changes nothing.
    void OnModified(int hint) override;
    /// The view scrolls over the whole layout: its scroll range follows the layout's extent.
    void SetScrollExtent(const gfx::Rect& extent) override;
    /// A rubber band pulled out of the view scrolls it 10 pixels a move.
    diagram::Point AutoScroll(int edgeFlags) override { return ScrollViewAtEdges(edgeFlags); }
    /// What a change asks of the view that shows the layout (none: nothing): a fresh resource
    /// check, and the design marked modified.
    void SetViewLink(std::function<void()> resourceCheckWanted, std::function<void()> designChanged = {})
    {
        resourceCheckWanted_ = std::move(resourceCheckWanted);
        designChanged_ = std::move(designChanged);
    }

    // What the configuration and the compiler ask.
    bool EmitConnections(CompileGraph& graph) override;
    void ResolveObjects(const std::function<Possession*(const std::string&)>& find) override;
    void RemoveObject(const CDEVProcessingObjectInstance* object) override;

    /// The macro writer's feed: boxes become macro objects, blocks macro ports, wires their
    /// connections.
    void EmitMacroConnections(MacroConnectionSink& builder);

    /// Lets rebuilt (fresh) port blocks take the place and the wires of the old blocks of the
    /// same kind and name; old blocks go, and the blocks move to the front.
    void MergePortBlocks();
    /// Moves a rectangle at (0, 0) to a free place in a column.
    gfx::Rect PlaceItem(const gfx::Rect& r, int column);
    /// Moves every element to the unplaced position, keeping its size.
    void MarkAllUnplaced();
    /// Re-applies every element's rectangle, snapped when snapping is on, wires following.
    void SnapAllToGrid();
    /// Selects every box whose display name equals `text` ignoring case; true when one was.
    bool LocateObject(const std::string& text);
    static bool IsTextOrImage(const diagram::CDiagramItem* item);
    /// The maker of the free texts and pictures (kinds 8 to 10), which live above this folder
    /// beside the map controls' settings they share; without one such elements cannot be read.
    static void SetElementFactory(std::function<diagram::CDiagramItem*(int kind)> factory);

    /// A box of an existing object, at the unplaced position; its pins follow the object's
    /// ports.
    CCFGObjectBox* AddObjectBox(CDEVProcessingObjectInstance& object, const gfx::Rect& r);
    /// A port block with one pin per name, added after the other elements.
    CCFGInputBlock* AddInputBlock(const std::string& name, const std::vector<std::string>& pins, const gfx::Rect& r);
    CCFGOutputBlock* AddOutputBlock(const std::string& name, const std::vector<std::string>& pins, const gfx::Rect& r);
    /// A wire from an output pin to an input pin of two elements of this layout.
    CCFGWire* Connect(CCFGPin& from, CCFGPin& to);
    /// The boxes in element order.
    std::vector<CCFGObjectBox*> Boxes() const;

    // What the boxes ask of the configuration.
    CDEVProcessingObjectInstance* FindObject(const std::string& pathText) const;
    /// True when the configuration lists the object: only such an object may be shown by a box
    /// here (another configuration's, of this device or another, would end up in two lists).
    bool ListsObject(const CDEVProcessingObjectInstance& object) const;
    /// A new object of the class in the configuration (through the design's network), or null.
    CDEVProcessingObjectInstance* CreateObject(std::uint32_t classId);
    /// The object joins the configuration's object list unless it is there.
    void AdoptObject(CDEVProcessingObjectInstance* object);
    /// Takes the object out of the design (its values, links and handles go with it); the
    /// undo history is cleared, as its records may show the object.
    void RemoveObjectFromDesign(CDEVProcessingObjectInstance* object);
    /// The context text widths are measured in (the view's); none: boxes keep their size.
    gfx::DeviceContext* MeasuringContext() const { return measuring_; }
    void SetMeasuringContext(gfx::DeviceContext* dc) { measuring_ = dc; }
    /// The client rectangle placing works in while elements are unplaced.
    void SetClientRect(const gfx::Rect& r) { client_ = r; }

    /// What the last resolve after a load had to tell: stored wire ends whose pins are gone.
    /// The document reports them with the design's other repairs (they are noted for the
    /// design being read as well, `ReportLoadRepair`).
    const std::vector<std::string>& LoadMessages() const { return loadMessages_; }

    CDEVConfigurationInstance* Configuration() const { return configuration_; }

private:
    /// "<device>, <configuration>: " for the messages of a load.
    std::string Where() const;
    CCFGPortBlock* AddBlock(CCFGPortBlock* block, const std::vector<std::string>& pins);
    void AddPlaced(diagram::CDiagramItem* item);

    CDEVConfigurationInstance* configuration_;
    gfx::DeviceContext* measuring_ = nullptr;
    gfx::Rect client_{0, 0, 500, 400};
    std::function<void()> resourceCheckWanted_;
    std::function<void()> designChanged_;
    std::vector<std::string> loadMessages_;
};

/// True for boxes of either kind.
bool IsObjectBox(const diagram::CDiagramItem* item);
/// True for input and output blocks.
bool IsPortBlock(const diagram::CDiagramItem* item);

}  // namespace korvalin

namespace korvalin {

/// @brief The one program-wide buffer of Copy Settings: the copied object's class, copies of
/// its option settings, snapshots of its copyable values and its coefficients. Replaced whole
/// by the next copy.
struct SettingsClipboard {
    static SettingsClipboard& Instance();
    std::uint32_t ClassId = 0;
    std::vector<std::unique_ptr<CDEVOptionSetting>> Options;
    std::vector<std::unique_ptr<CCOMStore>> Stores;
    std::vector<std::uint32_t> Coefficients;
};

/// The values of the box's object that settings copy: neither switchable proxies nor bound to
/// a control port.
std::vector<CCOMManagedAES24Link*> CollectCopyableValues(const CCFGObjectBox& box);
/// The copyable values of `to` (none a control port of `configuration` drives) take the
/// settings of `from`'s values of the same method: a copied box's new object starts where the
/// original stood.
void CopyControlValues(const CDEVProcessingObjectInstance& from, CDEVProcessingObjectInstance& to,
                       const CDEVConfigurationInstance* configuration);
/// Copy Settings of the single selected box; false when no box is the single selection.
bool CopySettings(CCFGLayoutModel& layout);
/// Paste Settings onto every selected box; false when the user was told why not.
bool PasteSettings(CCFGLayoutModel& layout);
/// Paste Control Values onto every selected box; false when the user was told why not.
bool PasteControlValues(CCFGLayoutModel& layout);

}  // namespace korvalin
