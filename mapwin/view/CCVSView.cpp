// The map view itself: its life with its page, the user's rights, drawing the page, and the
// mouse and keys (what they start is in the placing, drag-and-drop and command files).
#include "mapwin/view/CCVSView.h"

#include "diagram/CDiagramModel.h"
#include "diagram/DiagramConstants.h"
#include "document/KorvalinDoc.h"
#include "gfx/DrawingTools.h"
#include "images/ManagedImages.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/view/detail/MapViewState.h"
#include "platform/ModalWatch.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin::mapwin {

using detail::Placing;

namespace {
constexpr gfx::Colour kLockedFill = 0xC0C0C0;
constexpr gfx::Colour kWhite = 0xFFFFFF;

bool ShowsValueTip(int kind)
{
    switch (kind) {
    case kMapMeter: case kMapFader: case kMapTextMeter: case kMapRotary: case kMapSpinButton: case kMapEditControl:
    case kMapLed: case kMapComboBox: case kMapSwitch: case 6:
        return true;
    default:
        return false;
    }
}
}  // namespace

// ------------------------------------------------------------------------------ life

CCVSView::CCVSView(CAPPKorvalinDoc& document, CCVSDataSet& page) : document_(document), page_(&page)
{
    // A new map view ends any placement under way.
    CancelPlacing();
    SetDocument(&document);
    AddCommands();
}

namespace {
// The view whose selection the status bar's position and size panes show, if any.
const CCVSView*& PanesOwner()
{
    static const CCVSView* owner = nullptr;
    return owner;
}
}  // namespace

CCVSView::~CCVSView()
{
    CancelPlacing();
    CCVSDataSet* page = page_;
    ForgetPage();
    // The design forgets a closed window's page when the user deleted it, and the map bar's
    // list follows; the macro window keeps its pages whatever its views do.
    if (page && page->typeName != CCOMDataSet::kMacroWindowType) {
        document_.RemoveDataSet(page);
        document_.RefreshMapWindowCombo();
    }
    // A closed window's selection must not linger in the status bar.
    if (PanesOwner() == this)
        OnKillFocus();
}

void CCVSView::OnSetFocus()
{
    PanesOwner() = this;
    if (container_)
        ShowSelectionInStatusBar(*container_);
}

void CCVSView::OnKillFocus()
{
    if (PanesOwner() == this)
        PanesOwner() = nullptr;
    ClearStatusPositionAndSize();
}

void CCVSView::ForgetPage()
{
    if (container_) {
        container_->DetachView(this);
        container_->BindView(nullptr);
    }
    container_ = nullptr;
    if (page_)
        page_->MarkClosed();
    page_ = nullptr;
    if (Host())
        InvalidateAll();
}

void CCVSView::ShowPage(CCVSDataSet* page)
{
    ForgetPage();
    page_ = page;
    OnInitialUpdate();
    if (Host())
        InvalidateAll();
}

void CCVSView::FollowPrintablePage()
{
    if (const MapWindowServices* services = GetMapWindowServices())
        if (std::optional<gfx::Size> page = services->PrintablePage(); page && page->cx > 0 && page->cy > 0)
            printablePage = *page;
}

void CCVSView::OnUpdate(uikit::View*, std::intptr_t, void*)
{
    FollowPrintablePage();
    if (Host())
        InvalidateAll();
}

void CCVSView::OnInitialUpdate()
{
    FollowPrintablePage();
    if (!page_)
        return;
    SetScrollSizes({page_->extentX, page_->extentY});
    page_->windowOpen = true;
    if (container_)
        return;
    container_ = &page_->Container();
    container_->BindView(this);
    container_->design = &document_;
    // The starting mode: the most the user's levels allow of the page's stored mode.
    int mode = container_->mode;
    if (!MayMoveControls())
        mode = kModeOperate;
    else if (mode == kModeDesign || mode == kModeCopy) {
        if (MayDesign())
            mode = page_->IsMapWindow() ? kModeDesign : kModeCopy;
        else
            mode = MayCopyFrom() ? kModeCopy : kModeOperate;
    }
    container_->mode = mode;
    container_->AttachView(this);
    gfx::Rect extent;
    container_->GetExtent(extent);
    SetScrollSizes({std::max(extent.right, 1), std::max(extent.bottom, 1)});
    // A page newly shown (a new window's among them) is offered by the map bar's list.
    document_.RefreshMapWindowCombo();
}

// ------------------------------------------------------------------------------ rights

std::int32_t CCVSView::UserLevel() const { return document_.currentUserLevel; }
bool CCVSView::MayView() const { return page_ && page_->MayView(UserLevel()); }
bool CCVSView::MayMoveControls() const { return page_ && page_->MayMoveControls(UserLevel()); }
bool CCVSView::MayCopyFrom() const { return page_ && page_->MayCopyFrom(UserLevel()); }
bool CCVSView::MayDesign() const { return page_ && page_->MayDesign(UserLevel()); }

// ------------------------------------------------------------------------------ drawing

void CCVSView::OnDraw(gfx::DeviceContext& dc)
{
    const gfx::Point offset = ScrollPosition();
    const gfx::Rect client = ClientRect();
    const gfx::Rect visible{offset.x, offset.y, offset.x + client.Width(), offset.y + client.Height()};
    if (!page_ || !container_ || !MayView()) {
        dc.FillSolidRect(visible, kLockedFill);
        if (page_) {
            dc.SetTextColour(0);
            dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
            gfx::Rect r = visible;
            dc.DrawText("Locked", r, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        }
        return;
    }
    const bool titleBlocks = document_.showTitleBlocks != 0 && page_->IsMapWindow();
    if (dc.IsPrinting()) {
        // On paper the design's setting alone decides the title block.
        if (titleBlocks)
            DrawTitleBlock(dc);
        container_->DrawClipped(&dc, dc, {});
        return;
    }
    const gfx::Rect clip = dc.GetClipBox();
    DrawBackground(dc, clip);
    if (titleBlocks && page_->ShowTitleBlock)
        DrawTitleBlock(dc);
    container_->DrawClipped(&dc, dc, {});
}

void CCVSView::DrawBackground(gfx::DeviceContext& dc, const gfx::Rect& clip) const
{
    const auto* image = page_->ImageFlag ? dynamic_cast<const CCOMManagedResource*>(page_->BackgroundImage()) : nullptr;
    if (image && image->GetImageKind() == kImageBitmap) {
        const auto& bitmap = static_cast<const CCOMManagedBitmap*>(image)->Image();
        if (bitmap.IsNull())
            dc.FillSolidRect(clip, kWhite);
        else
            dc.TileBitmap(bitmap, clip, {0, 0});
    } else if (image && image->GetImageKind() == kImageMetafile) {
        // The picture covers the printable page; the rest of what can be scrolled to is white.
        const gfx::Size extent = TotalSize();
        const gfx::Rect client = ClientRect();
        const gfx::Point offset = ScrollPosition();
        dc.FillSolidRect({0, 0, std::max(extent.cx, offset.x + client.Width()), std::max(extent.cy, offset.y + client.Height())},
                         kWhite);
        image->Draw(dc, {0, 0, printablePage.cx, printablePage.cy});
    } else {
        dc.FillSolidRect(clip, page_->SolidColour ? gfx::Colour(page_->BackgroundColour) : kWhite);
    }
    if (container_->showGrid)
        container_->DrawGridInClip(dc, dc, false);
}

// ------------------------------------------------------------------------------ mouse and keys

void CCVSView::OnLButtonDown(unsigned flags, gfx::Point p)
{
    if (!container_ || !MayMoveControls())
        return;
    lastPress_ = p;
    if (PlaceAt(p))
        return;
    // A press held down (a switch, a handle) waits in a loop: the design's closing ends it as
    // Cancel before the design's objects go, so that nothing of the press is stored in it.
    platform::ModalWatch watch({uikit::WatchKey(*this), uikit::WatchKey(document_)});
    container_->HandleLButtonDown(flags, p, ScrollPosition());
}

void CCVSView::OnLButtonUp(unsigned flags, gfx::Point p)
{
    if (cCVSControl* tracker = container_ ? container_->OperateTracker() : nullptr) {
        tracker->OnOperateLButtonUp(flags, p + ScrollPosition());
        return;
    }
    if (!container_ || !MayMoveControls())
        return;
    if (container_->mouseMode == diagram::kModeDragSelection) {
        const WindowUnderCursor under = Under(p);
        if (under.kind == WindowUnderCursor::MapView && under.view->AcceptsDrop()) {
            // The objects stay on this page; the other page gets copies where they were dropped.
            EndDragInPlace(flags, p);
            DropSelectionInto(*under.view, p);
            return;
        }
        if (under.kind == WindowUnderCursor::DropTarget && under.dropTarget) {
            // The controls stay where they are; the target reads what they show.
            const std::vector<cCVSControl*> selected = SelectedControls();
            EndDragInPlace(flags, p);
            if (Host())
                under.dropTarget->DropMapControls(selected, Host()->ClientToScreen(p));
            return;
        }
    }
    if (container_->mouseMode == diagram::kModeDrawWire) {
        const WindowUnderCursor under = Under(p);
        if (under.kind == WindowUnderCursor::MapView && under.view->container_ && DropWireInto(*under.view, p))
            return;
    }
    if (DragPortOut(p))
        return;
    container_->OnLButtonUp(flags, p, ScrollPosition());
}

void CCVSView::OnLButtonDblClk(unsigned flags, gfx::Point p)
{
    if (!container_ || !MayDesign())
        return;
    // The one selected object takes a double click on itself, in either mode (a label's or a
    // scale's in-place edit); anything else goes to the page.
    if (cCVSControl* selected = SelectedObject(); selected != nullptr && selected->ItemRect().Contains(ClientToDocument(p))) {
        selected->OnOperateDblClk(flags, p, ScrollPosition());
        return;
    }
    container_->OnLButtonDblClk(flags, p.x, p.y, ScrollPosition());
}

void CCVSView::OnRButtonDown(unsigned flags, gfx::Point p)
{
    if (!container_ || !MayMoveControls())
        return;
    container_->HandleRButtonDown(flags, p, ScrollPosition());
}

void CCVSView::OnMouseMove(unsigned flags, gfx::Point p)
{
    if (!container_)
        return;
    if (cCVSControl* tracker = container_->OperateTracker()) {
        tracker->OnOperateMouseMove(flags, p + ScrollPosition());
        return;
    }
    if (container_->mouseMode == diagram::kModeDragSelection) {
        const WindowUnderCursor under = Under(p);
        if (under.kind == WindowUnderCursor::DropTarget && under.dropTarget) {
            if (Host())
                Host()->SetCursor(under.dropTarget->CanDropMapControls(SelectedControls(), Host()->ClientToScreen(p))
                                      ? kCursorDropHere
                                      : kCursorPlaceRefused);
            return;
        }
        if (under.kind == WindowUnderCursor::MapView || under.kind == WindowUnderCursor::Other) {
            // Over another window the cursor tells whether the selection may be dropped there.
            if (Host())
                Host()->SetCursor(under.kind == WindowUnderCursor::MapView && under.view->AcceptsDrop()
                                      ? kCursorDropHere
                                      : kCursorPlaceRefused);
            return;
        }
    }
    ShowHandleAt(p + ScrollPosition());
    container_->OnMouseMove(flags, p, ScrollPosition());
}

void CCVSView::ShowHandleAt(gfx::Point doc)
{
    diagram::CDiagramItem* item = container_->HitTestItem(doc);
    std::string text;
    if (item) {
        // Over anything but a device's block the line keeps what another window last put there.
        const auto* block = dynamic_cast<const MapDeviceBlock*>(item);
        const std::optional<std::uint32_t> handle = block ? block->DeviceHandle() : std::nullopt;
        if (!handle)
            return;
        text = korvalin::Format("Handle = 0x%08X", static_cast<unsigned>(*handle));
    }
    platform::Ui().SetStatusText(text);
}

bool CCVSView::OnKeyDown(int key, unsigned modifiers)
{
    if (!container_ || !MayDesign())
        return false;
    if (key == diagram::kKeyDelete || key == diagram::kKeyBack) {
        if (container_->mouseMode == diagram::kModeIdle)
            DeleteSelection();
        return true;
    }
    if (key == diagram::kKeyEscape && Placing()) {
        DropPlacing(false);
        if (Host())
            Host()->SetCursor(kCursorOperateMenu);
        return true;
    }
    container_->OnKeyDown(key, 1, modifiers, ScrollPosition());
    return true;
}

void CCVSView::OnKeyUp(int key, unsigned modifiers)
{
    if (container_ && MayDesign())
        container_->OnKeyUp(key, 1, modifiers, ScrollPosition());
}

void CCVSView::OnTimer(int id)
{
    if (cCVSControl* tracker = container_ ? container_->OperateTracker() : nullptr) {
        tracker->OnOperateTimer(id);
        return;
    }
    if (container_)
        container_->TimerToSelectedItem(id);
}

int CCVSView::CursorAt(gfx::Point p) const
{
    if (cCVSControl* placing = Placing().get()) {
        const bool refused = !container_ || page_->IsControlPanel() ||
                             (placing->GetKind() == kMapDeviceBlock && !container_->acceptsDeviceBlocks);
        return refused ? kCursorPlaceRefused : kCursorPlace;
    }
    if (!container_)
        return uikit::kCursorArrow;
    if (container_->mode == kModeOperate)
        return kCursorOperate;
    return std::max(container_->OnSetCursor(ClientToDocument(p), ScrollPosition()), 0);
}

std::optional<std::string> CCVSView::ToolTipAt(gfx::Point p) const
{
    if (!container_ || container_->mode == kModeOperate)
        return std::nullopt;
    auto* control = dynamic_cast<cCVSControl*>(container_->HitTestItem(ClientToDocument(p)));
    if (!control)
        return std::nullopt;
    const int kind = control->GetKind();
    if (kind == kMapParametricEqGraph || kind == kMapCrossoverGraph || kind == kMapGraphicEqGraph)
        return std::string("Composite.");
    // A control bound to no single value (a parameter-preset bar names its store) says itself.
    if (kind == kMapParamPresetBar)
        return control->OwnToolTip();
    if (!ShowsValueTip(kind))
        return std::nullopt;
    // Looked up afresh: a value deleted since the control was bound shows as a dummy.
    CCOMManagedAES24Link* value = control->GetBoundValue();
    if (!value)
        return std::string("(Dummy)");
    return value->GetDescription();
}

}  // namespace korvalin::mapwin
