#pragma once

#include "diagram/CDiagramItem.h"
#include "mapwin/MapObjectTypes.h"
#include "mapwin/cCVSBorderAttributes.h"
#include "platform/ModalWatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin {
class ByteOrderArchive;
class CCOMManagedAES24Link;
struct CDEVParameterRef;
}  // namespace korvalin
namespace korvalin::uikit {
struct MenuItem;
class ScrollView;
}  // namespace korvalin::uikit

namespace korvalin::mapwin {

class cCVSObjectList;
class MapMacroBuilder;
struct IdentityCursor;

/// The values a page's controls are bound to, each once.
using BoundValueList = std::vector<CCOMManagedAES24Link*>;

/// @brief The base of every object on a map page: a diagram rectangle item with a border and
/// background, a view while the page is shown, and the operations a page and its view ask of
/// a control. Derived controls override what they do differently; the base is the plain
/// control (type 2) that no page accepts.
class cCVSControl : public diagram::CDiagramRectItem, public cCVSBorderAttributes {
public:
    cCVSControl();
    /// Copies the rectangle, visibility, operate-disabled flag and border; no view, no warning.
    cCVSControl(cCVSControl& source);
    ~cCVSControl() override;

    // The diagram item's operations.
    /// The rectangle item's form, then the border's.
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kMapPlainControl; }
    /// Hatch over an invisible control, the warning icon, the tracker frame. Derived controls
    /// draw their face first and call this last.
    void Draw(gfx::DeviceContext& dc, diagram::Point offset) override;
    /// Also shows a selected control's position and size on the status bar.
    void SetRect(const gfx::Rect& r) override;
    diagram::CDiagramItem* Duplicate() override;
    void AttachView(uikit::ScrollView* v) override { view = v; }
    void DetachView(uikit::ScrollView*) override { view = nullptr; }

    // The control's own operations, in slot order.
    /// Removes the control from its page (deleting it) and clears the undo history, whose
    /// records address objects by list position. Nothing may touch the control afterwards.
    virtual void RemoveSelf();
    virtual int ValidateBinding(const DialogBoxElement&) { return 1; }
    virtual int UsesValue(const CCOMManagedAES24Link*) { return 0; }
    virtual CCOMManagedAES24Link* GetBoundValue() { return nullptr; }
    virtual int GetValueKind() const { return kValueKindNone; }
    virtual void PrepareContextMenu(uikit::MenuItem&) {}
    virtual std::int32_t GetLawType() { return 0; }
    virtual int GetContextMenuId() const { return kMenuZOrder; }
    virtual void WriteDescriptorRecord(MapMacroBuilder&, ByteOrderArchive&) {}
    /// The border settings as a descriptor element (code = type id) and its style stream.
    virtual void WriteDescriptorAttributes(MapMacroBuilder& builder, ByteOrderArchive& ar);
    /// 16-bit x, y, width, height in the archive's byte order.
    virtual void WriteDescriptorRect(ByteOrderArchive& ar);
    virtual void BindFromList(IdentityCursor&) {}
    virtual void BindClustersFromList(IdentityCursor&, int) {}
    virtual std::uint32_t GetPropertyPageMask() const { return 0x1; }
    /// The "Object Properties" sheet for this control alone; true when the control may have
    /// changed: OK stored its pages, or the sheet made an edit that stays whichever button
    /// closes it.
    virtual bool ShowProperties();
    virtual void OnOperateLButtonDown(unsigned, gfx::Point, gfx::Point) {}
    virtual void OnOperateDblClk(unsigned, gfx::Point, gfx::Point) {}
    /// A control that keeps the mouse after an operate press (a drag, a held press) answers
    /// true until the button comes up; meanwhile its page hands it the mouse (document
    /// coordinates) and the view's timer ticks.
    virtual bool IsOperateTracking() const { return false; }
    virtual void OnOperateMouseMove(unsigned, gfx::Point) {}
    virtual void OnOperateLButtonUp(unsigned, gfx::Point) {}
    virtual void OnOperateTimer(int) {}
    /// The right button pressed while the control holds the mouse; most ignore it.
    virtual void OnOperateRButtonWhileTracking() {}
    /// The page's "Operate" pop-up (Design only).
    virtual void OnOperateRButtonDown(unsigned flags, gfx::Point p, gfx::Point offset);
    virtual void OnDropListDone() {}
    virtual void OnSelect() {}
    /// The first pop-up of GetContextMenuId, adjusted by PrepareContextMenu.
    virtual void ShowContextMenu(gfx::Point screen);
    /// Appends each bound registered value the list does not hold yet.
    virtual void CollectBoundValues(BoundValueList&) {}
    virtual void AdjustPanelEntry(CDEVParameterRef&, CDEVParameterRef*) {}
    /// A command of the control's own context menu, from the view while the control alone is
    /// selected; false when the control has no such command.
    virtual bool OnControlCommand(int command)
    {
        (void)command;
        return false;
    }
    /// Whether such a command is enabled; false when the control has no such command.
    virtual bool UpdateControlCommand(int command, bool& enabled)
    {
        (void)command;
        (void)enabled;
        return false;
    }

    /// The design-mode tooltip of a control that names itself rather than a bound value (a
    /// parameter-preset bar its store); empty for the others.
    virtual std::string OwnToolTip() const { return {}; }

    // Border operations that also carry the rectangle and type id.
    void ApplyDescriptor(const DialogBoxElement& element) override;
    DialogBoxElement& FillDescriptor(DialogBoxElement& element) const override;

    /// Every attribute set of the control in turn; the base has the border only.
    virtual void LoadAttributes(ControlPages& pages) const { cCVSBorderAttributes::LoadIntoPage(pages); }
    virtual void StoreAttributes(const ControlPages& pages) { cCVSBorderAttributes::StoreFromPage(pages); }
    /// Takes what the sheet changed that stays whichever button closes it (a combo box's
    /// renamed states), before OK's StoreAttributes or Cancel's PropertiesCancelled; true when
    /// the control changed.
    virtual bool KeepSheetEdits(const ControlPages&) { return false; }

    /// Invalidates the display rectangle in the view; nothing without one.
    void Invalidate();
    gfx::Point ClientToScreen(gfx::Point p) const;
    gfx::Rect ClientToScreen(const gfx::Rect& r) const;
    gfx::Point ScrollOffset() const;
    /// The page holding the control, or null.
    cCVSObjectList* Page() const;
    /// Whether the page is in Design mode (a control without a page is).
    bool InDesignMode() const;

    uikit::ScrollView* view = nullptr;
    std::int32_t visible = 1;
    std::int32_t operateDisabled = 0;
    std::int32_t warningMark = 0;
};

/// @brief Watches controls through their property sheet's modal loop, as every modal window
/// is watched (platform::ModalWatch): a control destroyed meanwhile (its device deleted, its
/// design closed) closes the sheet as by Cancel and is crossed off, so the code after the loop
/// can tell and neither stores into it nor reads it. `also` watches more (the view the sheet
/// was opened from, by its `uikit::WatchKey`).
class ControlWatch {
public:
    explicit ControlWatch(std::vector<cCVSControl*> controls, std::vector<const void*> also = {});

    /// A watched control, or another watched object, was destroyed.
    bool Lost() const { return watch_.Lost(); }
    /// The watched controls not destroyed, in the order given.
    std::vector<cCVSControl*> Alive() const;

private:
    std::vector<cCVSControl*> controls_;
    platform::ModalWatch watch_;
};

/// The status bar's texts of a rectangle: position "%3d,%3d" and size "%3dx%3d".
std::string PositionText(const gfx::Rect& r);
std::string SizeText(const gfx::Rect& r);

/// Appends `value` unless it is null or listed already.
void AddBoundValue(BoundValueList& list, CCOMManagedAES24Link* value);

}  // namespace korvalin::mapwin
