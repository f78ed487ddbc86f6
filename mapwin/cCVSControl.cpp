/*
 * Gives every map control its default behaviour: saving, drawing, moving, removal, menus, the
 * property sheet and the coordinate helpers that derived controls build on. State comes from two
 * bases, the diagram item for the rectangle, owner and selection and the border attributes for the
 * look; saving and applying a descriptor go through both. Window work such as menus, status panes
 * and sheets goes through the one registered MapWindowServices, and is skipped while none is set.
 * The property sheet runs a modal loop in which the control may be destroyed, so ControlWatch is
 * asked before anything is stored.
 */
#include "mapwin/cCVSControl.h"

#include "gfx/DeviceContext.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSObjectList.h"
#include "model/ByteOrderArchive.h"
#include "model/Possession.h"
#include "model/UndoHistory.h"
#include "uikit/MenuTable.h"
#include "uikit/ResourceBitmaps.h"
#include "uikit/ScrollView.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace korvalin::mapwin {
namespace {

constexpr std::uint32_t kHatchBitmap = 218;
constexpr std::uint32_t kWarningIcon = 337;
constexpr int kIconSize = 16;

// Not owned here, and null until SetMapWindowServices is called, so callers test it before use.
MapWindowServices* services = nullptr;

}  // namespace

MapWindowServices* GetMapWindowServices() { return services; }
void SetMapWindowServices(MapWindowServices* s) { services = s; }

// Values keep the order in which they were first added. Copying and pasting settings pair values
// by position, so this order must not change.
void AddBoundValue(BoundValueList& list, CCOMManagedAES24Link* value)
{
    if (value != nullptr && std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

cCVSControl::cCVSControl() = default;

// The copy starts with no view and no warning mark, as both keep their member defaults. The
// virtual base is named first because the most derived class has to construct it.
cCVSControl::cCVSControl(cCVSControl& source)
    : cCVSAttributeBase(source), CDiagramRectItem(source), cCVSBorderAttributes(source), visible(source.visible),
      operateDisabled(source.operateDisabled)
{
}

// The sheet showing it closes at once: its pages may read what went with the control (a
// device block's device) when the user presses OK.
cCVSControl::~cCVSControl() { platform::ModalWatch::Gone(this); }

namespace {
std::vector<const void*> WatchedObjects(const std::vector<cCVSControl*>& controls, std::vector<const void*> also)
{
    // The addresses stored are those of the cCVSControl part, the same address the destructor
    // reports to ModalWatch. With several bases, a pointer to another part of the object could
    // differ and would not match.
    also.insert(also.end(), controls.begin(), controls.end());
    return also;
}
}  // namespace

// The watch list is built from controls_, not from the parameter, which has been moved from by
// then. This relies on controls_ being declared before watch_.
ControlWatch::ControlWatch(std::vector<cCVSControl*> controls, std::vector<const void*> also)
    : controls_(std::move(controls)), watch_(WatchedObjects(controls_, std::move(also)))
{
}

std::vector<cCVSControl*> ControlWatch::Alive() const
{
    std::vector<cCVSControl*> alive;
    // Pointers to destroyed controls are still in controls_; here they are looked up by address
    // and not followed.
    for (cCVSControl* control : controls_)
        if (watch_.Holds(control))
            alive.push_back(control);
    return alive;
}

void cCVSControl::Serialize(platform::Archive& ar)
{
    // The order is the stored layout: rectangle form first, then border. Swapping the calls would
    // misread saved designs.
    CDiagramRectItem::Serialize(ar);
    cCVSBorderAttributes::Serialize(ar);
}

void cCVSControl::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    if (visible == 0) {
        dc.SaveState();
        dc.SelectPen(gfx::Pen::Solid(gfx::kBlack));
        if (auto hatch = uikit::ProgramBitmaps().Get(kHatchBitmap)) {
            // Black lines over the face, its white gaps leaving the face as it is.
            dc.SelectBrush(gfx::Brush::Pattern(hatch));
            dc.SetRasterOp(gfx::RasterOp::MaskPen);
            dc.SetBackgroundColour(gfx::kWhite);
        } else {
            // The same look from a drawn hatch: its gaps are simply not painted.
            dc.SelectBrush(gfx::Brush::Hatched(gfx::HatchStyle::DiagCross, gfx::kBlack));
            dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
        }
        dc.Rectangle(r);
        dc.RestoreState();
    }
    if (warningMark != 0) {
        // The icon sits in the lower left corner: a control at left 10, bottom 60 gets the square
        // from (10, 44) to (26, 60).
        const gfx::Rect icon{r.left, r.bottom - kIconSize, r.left + kIconSize, r.bottom};
        if (auto bitmap = uikit::ProgramBitmaps().Get(kWarningIcon))
            dc.DrawBitmap(*bitmap, icon, {0, 0, kIconSize, kIconSize});
        else
            dc.FillSolidRect(icon.Inflate(-4, -2), gfx::Rgb(255, 255, 0));
    }
    CDiagramRectItem::Draw(dc, offset);
}

void cCVSControl::SetRect(const gfx::Rect& r)
{
    CDiagramRectItem::SetRect(r);
    if (selected != 0)
        if (MapWindowServices* s = GetMapWindowServices())
            s->SetPositionPanes(PositionText(r), SizeText(r));
}

diagram::CDiagramItem* cCVSControl::Duplicate() { return new cCVSControl(*this); }

void cCVSControl::RemoveSelf()
{
    // Position 0 means the model does not hold the control. The scroll offset is read before the
    // removal, and the return follows at once because no member may be used after it.
    if (diagram::CDiagramModel* model = owner; model != nullptr && model->IndexOfItem(this) != 0) {
        model->RemoveItem(this, ScrollOffset());  // deletes this control
        UndoHistory::Instance().Clear();
        return;
    }
    UndoHistory::Instance().Clear();
}

void cCVSControl::WriteDescriptorAttributes(MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    DialogBoxElement element;
    FillDescriptor(element);
    builder.WriteElementStyle(ar, element);
}

void cCVSControl::WriteDescriptorRect(ByteOrderArchive& ar)
{
    const gfx::Rect r = ItemRect();
    // Each value keeps its low 16 bits, so a negative position is written in two's complement: -5
    // becomes 0xFFFB.
    for (int v : {r.left, r.top, r.Width(), r.Height()})
        ar.WriteShort(static_cast<std::uint16_t>(v));
}

bool cCVSControl::ShowProperties()
{
    MapWindowServices* s = GetMapWindowServices();
    if (s == nullptr)
        return false;
    ControlPages pages;
    LoadAttributes(pages);
    // The watch has to exist before the sheet opens, or a control destroyed during the loop would
    // go unnoticed.
    ControlWatch watch({this});
    const bool ok = s->RunPropertySheet("Object Properties", GetPropertyPageMask(), pages);
    if (watch.Lost()) {
        // The control went while the sheet was open: nothing is left to store into. Ended by a
        // going instead, it is here, and takes nothing of the sheet, as on Cancel.
        if (!watch.Alive().empty())
            PropertiesCancelled();
        return false;
    }
    // Runs for OK and Cancel alike, so a cancelled sheet can still return true when one of its
    // edits stays.
    const bool kept = KeepSheetEdits(pages);
    if (!ok) {
        PropertiesCancelled();
        return kept;
    }
    StoreAttributes(pages);
    return true;
}

void cCVSControl::OnOperateRButtonDown(unsigned, gfx::Point p, gfx::Point)
{
    if (MapWindowServices* s = GetMapWindowServices())
        s->TrackPopupMenu(kMenuPage, kPopupOperate, ClientToScreen(p), {});
}

void cCVSControl::ShowContextMenu(gfx::Point screen)
{
    if (MapWindowServices* s = GetMapWindowServices())
        s->TrackPopupMenu(GetContextMenuId(), 0, screen, [this](uikit::MenuItem& menu) { PrepareContextMenu(menu); });
}

void cCVSControl::ApplyDescriptor(const DialogBoxElement& element)
{
    cCVSBorderAttributes::ApplyDescriptor(element);
    // Goes through the virtual SetRect, so a derived control's own reaction to a new rectangle
    // runs here too.
    SetRect({element.left, element.top, element.right, element.bottom});
}

DialogBoxElement& cCVSControl::FillDescriptor(DialogBoxElement& element) const
{
    element.code = GetKind();
    return cCVSBorderAttributes::FillDescriptor(element);
}

gfx::Point cCVSControl::ScrollOffset() const { return view != nullptr ? view->ScrollPosition() : gfx::Point{}; }

void cCVSControl::Invalidate()
{
    if (view == nullptr || view->Host() == nullptr)
        return;
    const gfx::Point offset = ScrollOffset();
    gfx::Rect r;
    const_cast<cCVSControl*>(this)->GetDisplayRect(r);
    // The display rectangle is in document coordinates and the host window wants client ones: an
    // item at y 500 with the view scrolled to 480 is repainted at y 20.
    view->Host()->Invalidate(r.Offset(-offset.x, -offset.y));
}

gfx::Point cCVSControl::ClientToScreen(gfx::Point p) const
{
    return view != nullptr && view->Host() != nullptr ? view->Host()->ClientToScreen(p) : p;
}

gfx::Rect cCVSControl::ClientToScreen(const gfx::Rect& r) const
{
    const gfx::Point tl = ClientToScreen(r.TopLeft());
    // Converts one corner and shifts the whole rectangle by the difference, which leaves its size
    // unchanged.
    return r.Offset(tl.x - r.left, tl.y - r.top);
}

cCVSObjectList* cCVSControl::Page() const { return dynamic_cast<cCVSObjectList*>(owner); }

bool cCVSControl::InDesignMode() const
{
    const cCVSObjectList* page = Page();
    // Any mode other than Design gives false, including the passing one a page has while a view is
    // being attached.
    return page == nullptr || page->mode == kModeDesign;
}

std::string PositionText(const gfx::Rect& r)
{
    char text[32];
    // Numbers are padded to three places: left 12 and top 5 give " 12,  5". Two full-range ints
    // and the comma need 23 characters, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%3d,%3d", r.left, r.top);
    return text;
}

std::string SizeText(const gfx::Rect& r)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3dx%3d", r.Width(), r.Height());
    return text;
}

}  // namespace korvalin::mapwin
