#include "mapwin/view/CCVSView.h"

#include "diagram/CDiagramModel.h"
#include "widgets/RenameDialog.h"
#include "diagram/DiagramConstants.h"
#include "document/KorvalinDoc.h"
#include "gfx/DrawingTools.h"
#include "gfx/Metafile.h"
#include "gfx/WmfRecorder.h"
#include "images/GalleryDialog.h"
#include "images/ManagedImages.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/cCVSControl.h"
#include "mapwin/cCVSViewPrefsSecurity.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/linking/MapLinking.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/properties/MapPreferencesPages.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/view/HandleFile.h"
#include "mapwin/view/MapViewCommands.h"
#include "model/ObjectRegistry.h"
#include "network/DeviceInstance.h"
#include "network/NetworkInfo.h"
#include "model/UndoHistory.h"
#include "platform/UiServices.h"
#include "uikit/CommonDialogs.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace korvalin::mapwin {

namespace {
constexpr gfx::Colour kLockedFill = 0xC0C0C0;
constexpr gfx::Colour kWhite = 0xFFFFFF;
/// How far below a port connector's top its port sits.
constexpr int kConnectorPortY = 10;
constexpr const char* kDeleteDevicesQuestion =
    "Deleting devices will permanently destroy configurations\nand related controls.\nAny information held on the "
    "clipboard will also be deleted.\n\nProceed anyway?";

/// The one object being placed, program-wide: it survives switching between views.
std::unique_ptr<cCVSControl>& Placing()
{
    static std::unique_ptr<cCVSControl> object;
    return object;
}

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

// ------------------------------------------------------------------------------ printing

std::optional<PrintTiling> PrintTiling::For(gfx::Rect extent, gfx::Size printable, gfx::Size dpi)
{
    // Without a printer's size and resolution there is no tile to cut the page into.
    if (printable.cx <= 0 || printable.cy <= 0 || dpi.cx <= 0 || dpi.cy <= 0)
        return std::nullopt;
    PrintTiling tiling;
    tiling.tileWidth = printable.cx * 100 / dpi.cx;
    tiling.tileHeight = printable.cy * 100 / dpi.cy;
    if (tiling.tileWidth <= 0 || tiling.tileHeight <= 0)
        return std::nullopt;
    tiling.columns = std::max(0, extent.right) / tiling.tileWidth + 1;
    tiling.rows = std::max(0, extent.bottom) / tiling.tileHeight + 1;
    return tiling;
}

gfx::Rect PrintTiling::Tile(int page) const
{
    const int column = (page - 1) % columns;
    const int row = (page - 1) / columns;
    return {tileWidth * column, tileHeight * row, tileWidth * (column + 1), tileHeight * (row + 1)};
}

namespace {
MapPrinter& InstalledPrinter()
{
    static MapPrinter printer;
    return printer;
}
}  // namespace

void SetMapPrinter(MapPrinter printer) { InstalledPrinter() = std::move(printer); }

namespace {
MapViewLocator& InstalledLocator()
{
    static MapViewLocator locator;
    return locator;
}
}  // namespace

void SetMapViewLocator(MapViewLocator locator) { InstalledLocator() = std::move(locator); }

namespace {
MapMorpher& InstalledMorpher()
{
    static MapMorpher morpher;
    return morpher;
}
}  // namespace

void SetMapMorpher(MapMorpher morpher) { InstalledMorpher() = std::move(morpher); }

std::optional<PrintTiling> CCVSView::PreparePrinting(gfx::Size printablePixels, gfx::Size dotsPerInch) const
{
    if (!container_)
        return std::nullopt;
    gfx::Rect extent;
    container_->GetExtent(extent);
    return PrintTiling::For(extent, printablePixels, dotsPerInch);
}

void CCVSView::PrintPage(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels)
{
    PrintTile(dc, tiling, page, printablePixels, [this](gfx::DeviceContext& paper) { OnDraw(paper); });
}

void PrintTile(gfx::DeviceContext& dc, const PrintTiling& tiling, int page, gfx::Size printablePixels,
               const std::function<void(gfx::DeviceContext&)>& draw)
{
    const gfx::Rect tile = tiling.Tile(page);
    gfx::Mapping mapping;
    mapping.windowOrigin = {tile.left, tile.top};
    mapping.windowExtent = {tiling.tileWidth, tiling.tileHeight};
    mapping.viewportExtent = {std::max(1, printablePixels.cx), std::max(1, printablePixels.cy)};
    const int state = dc.SaveState();
    const bool wasPrinting = dc.IsPrinting();
    dc.SetPrinting(true);
    dc.SetMapping(mapping);
    draw(dc);
    dc.SetPrinting(wasPrinting);
    dc.RestoreState(state);
}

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
    ForgetPage();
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

void CCVSView::DrawTitleBlock(gfx::DeviceContext& dc) const
{
    Identity identity = document_.titleMetafile;
    const auto* metafile = identity.HasName() || identity.HasNumber()
                               ? dynamic_cast<const CCOMManagedMetaFile*>(document_.Registry().Find(identity))
                               : nullptr;
    if (metafile && metafile->HasPicture()) {
        const gfx::Metafile& picture = metafile->Metafile();
        picture.Play(dc, picture.Bounds(), [this](const std::string& text) -> std::optional<std::string> {
            // "|Name|" names a field; two bars alone are an ordinary text.
            if (text.size() <= 2 || text.front() != '|' || text.back() != '|')
                return std::nullopt;
            std::string name = text.substr(1, text.size() - 2);
            for (const auto& [field, value] : document_.titleFields)
                if (field == name)
                    return ExpandTitleTokens(value);
            return std::nullopt;
        });
    }
    if (document_.drawFrame) {
        gfx::Rect frame{0, 0, printablePage.cx, printablePage.cy};
        dc.DrawEdge(frame, gfx::kEdgeBump, gfx::kBfRect);
    }
}

std::string CCVSView::ExpandTitleTokens(const std::string& text) const
{
    const std::time_t now = std::chrono::system_clock::to_time_t(clock());
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 64> date{};
    std::strftime(date.data(), date.size(), "%B %d, %Y", &local);
    const std::string frameCaption = page_ ? page_->GetTitle(true) : std::string();
    const std::array<std::pair<std::string_view, std::string>, 5> tokens{{
        {"[DATE]", date.data()},
        {"[FILE]", document_.title},
        {"[PATH]", document_.pathName},
        {"[MAP]", frameCaption},
        {"[USER]", document_.currentUserName},
    }};
    // Every token in the text is replaced by its value; a value is put in as it is, so one that
    // holds a token is not expanded again and no value can make the expansion loop.
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto token = std::find_if(tokens.begin(), tokens.end(), [&](const auto& t) {
            return text.compare(at, t.first.size(), t.first) == 0;
        });
        if (token == tokens.end()) {
            out += text[at++];
        } else {
            out += token->second;
            at += token->first.size();
        }
    }
    return out;
}

// ------------------------------------------------------------------------------ mouse and keys

bool CCVSView::PlaceAt(gfx::Point client)
{
    std::unique_ptr<cCVSControl>& placing = Placing();
    if (!placing)
        return false;
    if (container_->mode != kModeDesign) {
        placing.reset();
        return false;
    }
    if (page_->IsControlPanel())
        return false;
    // A device block the page does not take stays pending; the click does nothing else.
    if (container_->AcceptsItem(placing.get()) == 0)
        return true;
    const gfx::Point doc = ClientToDocument(client);
    gfx::Rect r;
    placing->GetRect(r);
    r = {r.left + doc.x, r.top + doc.y, r.right + doc.x, r.bottom + doc.y};
    if (container_->snapToGrid) {
        gfx::Rect snapped = container_->SnapRect(r, 0);
        // A side that snapping shrank grows by one grid step.
        if (snapped.Width() < r.Width())
            snapped.right += container_->gridX;
        if (snapped.Height() < r.Height())
            snapped.bottom += container_->gridY;
        r = snapped;
    }
    placing->SetRect(r);
    cCVSControl* object = placing.release();
    container_->AddItem(object, ScrollPosition());
    UndoHistory::Instance().Commit();
    container_->InvalidateItem(object, ScrollPosition());
    if (object->GetKind() == kMapTextObject)
        object->OnOperateDblClk(0, client, ScrollPosition());  // a new label opens for typing
    return true;
}

void CCVSView::OnLButtonDown(unsigned flags, gfx::Point p)
{
    if (!container_ || !MayMoveControls())
        return;
    lastPress_ = p;
    if (PlaceAt(p))
        return;
    container_->HandleLButtonDown(flags, p, ScrollPosition());
}

WindowUnderCursor CCVSView::Under(gfx::Point client) const
{
    if (!InstalledLocator() || !Host())
        return {WindowUnderCursor::Self, const_cast<CCVSView*>(this)};
    WindowUnderCursor under = InstalledLocator()(*this, Host()->ClientToScreen(client));
    if (under.kind == WindowUnderCursor::MapView && under.view == this)
        under.kind = WindowUnderCursor::Self;
    return under;
}

bool CCVSView::AcceptsDrop() const
{
    return container_ && page_ && page_->IsMapWindow() && container_->mode == kModeDesign;
}

void CCVSView::EndDragInPlace(unsigned flags, gfx::Point client)
{
    // With editing off for that moment the framework cancels the drag instead of moving.
    const int designing = container_->designMode;
    container_->designMode = 0;
    container_->copyDrag = 0;
    container_->OnLButtonUp(flags, client, ScrollPosition());
    container_->designMode = designing;
}

void CCVSView::DropSelectionInto(CCVSView& target, gfx::Point client)
{
    diagram::CDiagramClipboard dragged;
    container_->Copy(dragged, ScrollPosition());
    const gfx::Point drop = target.Host()->ScreenToClient(Host()->ClientToScreen(client));
    dragged.Offset({drop.x - lastPress_.x, drop.y - lastPress_.y});
    target.container_->Paste(dragged, target.ScrollPosition());
    // Device blocks that arrived without a device of their own are left out.
    for (diagram::CDiagramItem* block : target.container_->RemoveDeviceBlocksWithoutDevice())
        delete block;
    target.InvalidateAll();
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

bool CCVSView::DropWireInto(CCVSView& target, gfx::Point client)
{
    if (!Host() || !target.Host() || target.container_->mode != kModeDesign)
        return false;
    const gfx::Point drop = target.Host()->ScreenToClient(Host()->ClientToScreen(client));
    auto* targetPort = dynamic_cast<cCVSPort*>(target.container_->HitTestPort(target.ClientToDocument(drop)));
    const auto* targetBlock =
        targetPort ? dynamic_cast<const MapDeviceBlock*>(target.container_->FindPortOwner(targetPort)) : nullptr;
    if (!targetBlock || !targetBlock->DevicePath())
        return false;
    auto* sourcePort = dynamic_cast<cCVSPort*>(container_->startPort);
    const auto* sourceBlock =
        sourcePort ? dynamic_cast<const MapDeviceBlock*>(container_->FindPortOwner(sourcePort)) : nullptr;
    const std::string targetLabel = targetBlock->DevicePath()->GetText() + "/" + targetPort->name;
    // A wire that began at no device's port has nothing to name on the other page.
    const bool named = sourceBlock && sourceBlock->DevicePath();
    const std::string sourceLabel = named ? sourceBlock->DevicePath()->GetText() + "/" + sourcePort->name : "Error";
    const int sourceKind = named ? sourcePort->kind : targetPort->kind;
    auto measureIn = [](uikit::WindowHost* host) {
        return [host](std::string_view text, const gfx::LogFont& font) { return host->MeasureText(text, font); };
    };
    std::unique_ptr<cCVSControl> here(MakePortConnector(targetPort->kind, targetLabel, measureIn(Host())));
    std::unique_ptr<cCVSControl> there(MakePortConnector(sourceKind, sourceLabel, measureIn(target.Host())));
    if (!here || !there || !container_->DropPortConnector(here.get(), ScrollPosition()))
        return false;
    here.release();  // the page took it
    if (target.container_->PlacePortConnector(there.get(), *targetPort, target.ScrollPosition()))
        there.release();
    UndoHistory::Instance().Clear();
    document_.SetModifiedFlag();
    InvalidateAll();
    target.InvalidateAll();
    return true;
}

bool CCVSView::DragPortOut(gfx::Point client)
{
    // Only the press that began a wire at a block's port, dragged away and let go where no
    // port or object is: a click on the port keeps drawing the wire as usual.
    auto* port = dynamic_cast<cCVSPort*>(container_->startPort);
    const diagram::CDiagramWirePath* path = container_->currentWire ? container_->currentWire->FirstPath() : nullptr;
    if (container_->mouseMode != diagram::kModeDrawWire || !port || !path || path->VertexCount() != 1 ||
        container_->nothingDrawnYet || !Host())
        return false;
    const gfx::Point doc = ClientToDocument(client);
    const auto* block = dynamic_cast<const MapDeviceBlock*>(container_->FindPortOwner(port));
    if (!block || !block->DevicePath() || container_->HitTestItem(doc) || container_->HitTestPort(doc))
        return false;
    const CAES24Path& device = *block->DevicePath();
    std::unique_ptr<cCVSControl> connector(MakePortConnector(
        port->kind, device.GetText() + device.GetSeparator() + port->name,
        [host = Host()](std::string_view text, const gfx::LogFont& font) { return host->MeasureText(text, font); }));
    if (!connector)
        return false;
    container_->CancelGesture(ScrollPosition());  // the connector stands for the port: no wire
    const gfx::Rect size = connector->ItemRect();
    const bool input = port->kind == 1 || port->kind == 4;
    const gfx::Point at{input ? doc.x : doc.x - size.Width(), doc.y - kConnectorPortY};
    connector->SetRect({at.x, at.y, at.x + size.Width(), at.y + size.Height()});
    cCVSControl* placed = connector.release();
    container_->AddItem(placed, ScrollPosition());
    placed->SetRect(placed->ItemRect());  // on its page now: its port takes its place there
    UndoHistory::Instance().Clear();
    document_.SetModifiedFlag();
    InvalidateAll();
    return true;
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
    container_->OnMouseMove(flags, p, ScrollPosition());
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
        CancelPlacing();
        if (Host())
            Host()->SetCursor(kCursorOperateMenu);
        return true;
    }
    container_->OnKeyDown(key, 1, modifiers, ScrollPosition());
    return true;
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

// ------------------------------------------------------------------------------ commands

void CCVSView::ApplyMode(int mode)
{
    container_->SetMode(mode, ScrollPosition());
    InvalidateAll();
    document_.SetModifiedFlag();
}

void CCVSView::OnDesign()
{
    if (!container_)
        return;
    if (MayDesign())
        ApplyMode(page_->IsMapWindow() ? kModeDesign : kModeCopy);
    else if (MayCopyFrom())
        ApplyMode(kModeCopy);
    else if (MayMoveControls())
        ApplyMode(kModeOperate);
}

void CCVSView::OnOperate()
{
    if (container_)
        ApplyMode(kModeOperate);
}

cCVSControl* CCVSView::ObjectBeingPlaced() { return Placing().get(); }
void CCVSView::CancelPlacing() { Placing().reset(); }

void CCVSView::DiscardPlacing()
{
    std::unique_ptr<cCVSControl> pending = std::move(Placing());
    const auto* block = dynamic_cast<const MapDeviceBlock*>(pending.get());
    const CAES24Path* path = block ? block->DevicePath() : nullptr;
    if (CDEVInfo* network = document_.Network(); path && network) {
        pending->deletable = 1;
        network->DeleteDevice(network->FindDeviceByPath(path->GetText()));
    }
}

void CCVSView::OnPlaceDevice()
{
    if (!container_ || container_->mode != kModeDesign || !MayDesign())
        return;
    DiscardPlacing();
    CDEVDeviceInstance* device = document_.AddDevice();
    if (!device)
        return;
    if (cCVSControl* block = MakeDeviceBlock(CAES24Path(device->Path))) {
        gfx::Rect r{0, 0, 10, 10};
        // Sized to its labels as this window draws them, its ports spaced for the page's grid.
        if (const auto* sized = dynamic_cast<const MapDeviceBlock*>(block); sized && Host())
            r = sized->LayoutPorts([host = Host()](std::string_view text,
                                                   const gfx::LogFont& font) { return host->MeasureText(text, font); },
                                   r, container_->gridX);
        block->SetRect(r);
        Placing().reset(block);
    }
}

void CCVSView::OnPlaceImage()
{
    if (!container_ || container_->mode != kModeDesign || !MayDesign())
        return;
    DiscardPlacing();
    uikit::FileDialogRequest request;
    request.open = true;
    request.filter = kImageFileFilter;
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return;
    // The kind follows the file's extension; a file of another kind places nothing.
    std::unique_ptr<CCOMManagedResource> probe(MakeImageForFile(*path));
    if (!probe)
        return;
    const std::int32_t type = probe->GetImageKind() == kImageBitmap ? kMapBitmapImage : kMapMetafileImage;
    Placing().reset(MakeImageObject(type, *path));
}

void CCVSView::OnObjectCommand(uikit::CommandId command)
{
    DiscardPlacing();
    const std::int32_t type = view_cmd::ObjectTypeOf(command);
    if (type < 0 || !container_)
        return;
    Placing().reset(dynamic_cast<cCVSControl*>(container_->CreateItem(type)));
}

cCVSControl* CCVSView::SelectedObject() const
{
    return container_ ? dynamic_cast<cCVSControl*>(container_->GetSingleSelectedItem()) : nullptr;
}

std::vector<cCVSControl*> CCVSView::SelectedControls() const
{
    std::vector<cCVSControl*> selected;
    if (container_)
        for (diagram::CDiagramItem* item : container_->ItemList())
            if (auto* control = dynamic_cast<cCVSControl*>(item); control && control->selected)
                selected.push_back(control);
    return selected;
}

void CCVSView::DeleteSelection()
{
    if (!container_)
        return;
    // The devices shown by the selected blocks, each once.
    std::vector<CDEVDeviceInstance*> devices;
    CDEVInfo* network = document_.Network();
    for (diagram::CDiagramItem* item : container_->ItemList()) {
        const auto* block = item->selected ? dynamic_cast<const MapDeviceBlock*>(item) : nullptr;
        const CAES24Path* path = block ? block->DevicePath() : nullptr;
        CDEVDeviceInstance* device = path && network ? network->FindDeviceByPath(path->GetText()) : nullptr;
        if (device && std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(device);
    }
    if (!devices.empty()) {
        if (platform::Ui().MessageBox(kDeleteDevicesQuestion, platform::kMbYesNo | platform::kMbIconQuestion) !=
            platform::MessageBoxResult::Yes)
            return;
        // A copy on the clipboard would paste a block of a device that no longer exists.
        diagram::CDiagramClipboard::Instance().Clear();
        for (diagram::CDiagramItem* item : container_->ItemList())
            if (item->selected && dynamic_cast<const MapDeviceBlock*>(item)) {
                container_->InvalidateItem(item, ScrollPosition());
                item->deletable = 1;
            }
        // Each device's going takes its blocks off every page, this one's included.
        for (CDEVDeviceInstance* device : devices)
            network->DeleteDevice(device);
        document_.SetModifiedFlag();
    }
    container_->DeleteSelection(ScrollPosition());
    UndoHistory::Instance().Clear();
}

void CCVSView::RenameSelectedDevice()
{
    auto* block = dynamic_cast<MapDeviceBlock*>(SelectedObject());
    CDEVInfo* network = document_.Network();
    const CAES24Path* path = block ? block->DevicePath() : nullptr;
    if (!path || !network || !MayDesign() || !network->FindDeviceByPath(path->GetText()))
        return;
    const std::string current = path->GetDeviceName();
    // The dialog itself asks again while the name is empty.
    RenameDialog ask("Enter new name for '" + current + "'", current, static_cast<int>(kLongestDeviceName));
    if (ask.DoModal() != uikit::kIdOk || ask.Text().empty())
        return;
    const std::string name = ask.Text();
    CAES24Path renamed = *path;
    renamed.SetDeviceName(name);
    if (renamed.GetText() == path->GetText())
        return;
    if (!network->IsDevicePathUnique(renamed)) {
        platform::Ui().MessageBox("Device name is not unique");
        return;
    }
    if (block->RenameDevice(name)) {
        document_.SetModifiedFlag();
        InvalidateAll();
    }
}

void CCVSView::OnCopy()
{
    if (container_ && MayCopyFrom())
        container_->Copy(diagram::CDiagramClipboard::Instance(), ScrollPosition());
}

void CCVSView::OnCut()
{
    if (container_ && MayDesign())
        container_->Cut(diagram::CDiagramClipboard::Instance(), ScrollPosition());
}

void CCVSView::OnPaste()
{
    if (!container_ || !MayDesign())
        return;
    container_->Paste(diagram::CDiagramClipboard::Instance(), ScrollPosition());
    // A pasted device block whose new device the user did not make shows nothing: it goes.
    for (diagram::CDiagramItem* block : container_->RemoveDeviceBlocksWithoutDevice())
        delete block;
}

void CCVSView::AddCommands()
{
    using namespace view_cmd;
    OnCommand(kDesign, [this] { OnDesign(); });
    OnCommandUpdate(kDesign, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ != nullptr);
        ui.SetCheck(container_ && container_->mode != kModeOperate ? 1 : 0);
    });
    OnCommand(kOperate, [this] { OnOperate(); });
    OnCommandUpdate(kOperate, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ != nullptr);
        ui.SetCheck(container_ && container_->mode == kModeOperate ? 1 : 0);
    });
    for (const ObjectCommand& entry : kObjectCommands) {
        OnCommand(entry.command, [this, id = entry.command] { OnObjectCommand(id); });
        OnCommandUpdate(entry.command, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    }
    OnCommand(kImage, [this] { OnPlaceImage(); });
    OnCommandUpdate(kImage, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kDevice, [this] { OnPlaceDevice(); });
    OnCommandUpdate(kDevice, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kAddLine, [] {});
    OnCommandUpdate(kAddLine, [this](uikit::CommandUi& ui) { ui.Enable(MayDesign()); });
    OnCommand(kNothing, [] {});

    // What changes the page's content needs the right to design it.
    auto designing = [this](uikit::CommandUi& ui) { ui.Enable(container_ && MayDesign()); };
    auto onSelected = [this](void (cCVSObjectList::*move)(cCVSControl*)) {
        return [this, move] {
            if (cCVSControl* object = SelectedObject(); object && MayDesign())
                (container_->*move)(object);
        };
    };
    // The program's wiring tool, shared with every diagram: Add Wires starts wires on empty space
    // and on wires, Edit Wires moves and reshapes them.
    OnCommand(kAddWires, [] { diagram::DiagramToolMode() = diagram::kToolAddWires; });
    OnCommand(kEditWires, [] { diagram::DiagramToolMode() = diagram::kToolEditWires; });
    OnCommandUpdate(kAddWires, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(diagram::DiagramToolMode() == diagram::kToolAddWires ? 1 : 0);
    });
    OnCommandUpdate(kEditWires, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(diagram::DiagramToolMode() == diagram::kToolEditWires ? 1 : 0);
    });
    OnCommand(kSendToBack, onSelected(&cCVSObjectList::SendToBack));
    OnCommand(kSendBackOne, onSelected(&cCVSObjectList::SendBackOne));
    OnCommand(kBringToFront, onSelected(&cCVSObjectList::BringToFront));
    OnCommand(kBringForwardOne, onSelected(&cCVSObjectList::BringForwardOne));
    for (uikit::CommandId id : {kSendToBack, kSendBackOne, kBringToFront, kBringForwardOne})
        OnCommandUpdate(id, designing);

    OnCommand(kProperties, [this] {
        if (!container_ || !MayDesign())
            return;
        bool stored = false;
        if (cCVSControl* object = SelectedObject()) {
            stored = object->ShowProperties();
            container_->InvalidateItem(object, ScrollPosition());
        } else if (container_->CountSelected() > 1) {
            stored = container_->ShowSelectionProperties();
            InvalidateAll();
        } else {
            return;
        }
        // What OK stored is part of the design; Cancel leaves the design as it was.
        if (stored)
            document_.SetModifiedFlag();
        UndoHistory::Instance().Clear();
    });
    OnCommandUpdate(kProperties, designing);
    OnCommand(kRenameDevice, [this] { RenameSelectedDevice(); });
    OnCommandUpdate(kRenameDevice, [this](uikit::CommandUi& ui) {
        const auto* block = dynamic_cast<const MapDeviceBlock*>(SelectedObject());
        ui.Enable(block && block->HasDevice() && MayDesign());
    });
    for (uikit::CommandId id : {kDelete, kDeleteDevice}) {
        OnCommand(id, [this] {
            if (MayDesign())
                DeleteSelection();
        });
        OnCommandUpdate(id, designing);
    }
    OnCommand(uikit::cmd::kEditCopy, [this] { OnCopy(); });
    OnCommand(uikit::cmd::kEditCut, [this] { OnCut(); });
    OnCommand(uikit::cmd::kEditPaste, [this] { OnPaste(); });
    OnCommandUpdate(uikit::cmd::kEditCopy, [this](uikit::CommandUi& ui) { ui.Enable(container_ && MayCopyFrom()); });
    OnCommandUpdate(uikit::cmd::kEditCut, designing);
    OnCommandUpdate(uikit::cmd::kEditPaste, designing);
    OnCommand(kCopySettings, [this] {
        if (container_ && MayDesign())
            container_->CopySettings();
    });
    OnCommand(kPasteSettings, [this] {
        if (container_ && MayDesign())
            container_->PasteSettings();
    });
    OnCommandUpdate(kCopySettings, designing);
    OnCommandUpdate(kPasteSettings, designing);

    auto layout = [this](auto step) {
        return [this, step] {
            if (container_ && MayDesign()) {
                step(*container_);
                InvalidateAll();
            }
        };
    };
    OnCommand(kSameHeight, layout([](cCVSObjectList& c) { c.BeginMatchSize(0, 1); }));
    OnCommand(kSameWidth, layout([](cCVSObjectList& c) { c.BeginMatchSize(1, 0); }));
    OnCommand(kSameSize, layout([](cCVSObjectList& c) { c.BeginMatchSize(1, 1); }));
    OnCommand(kAlignTops, layout([](cCVSObjectList& c) { c.AlignTopEdges(); }));
    OnCommand(kAlignLefts, layout([](cCVSObjectList& c) { c.AlignLeftEdges(); }));
    OnCommand(kCloseUpHorizontally, layout([](cCVSObjectList& c) { c.CloseUpHorizontally(); }));
    OnCommand(kCloseUpVertically, layout([](cCVSObjectList& c) { c.CloseUpVertically(); }));
    for (uikit::CommandId id = kSameHeight; id <= kCloseUpVertically; ++id)
        OnCommandUpdate(id, designing);
    OnCommand(kNoDiagonalLines, [this] {
        if (container_ && MayDesign())
            container_->noDiagonalLines = !container_->noDiagonalLines;
    });
    OnCommandUpdate(kNoDiagonalLines, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && MayDesign());
        ui.SetCheck(container_ && container_->noDiagonalLines ? 1 : 0);
    });
    OnCommandUpdate(kLockedIndicator, [this](uikit::CommandUi& ui) {
        ui.Enable(container_ && container_->mode != kModeDesign);
    });

    // Links change the design as any edit does: only a user who may design the page makes or
    // dissolves them. A new link's records are not the undo history's to replay.
    OnCommand(kCmdLink, [this] {
        if (container_ && MayDesign() && LinkSelectedControls(*container_, &document_))
            UndoHistory::Instance().Clear();
    });
    OnCommand(kCmdUnlink, [this] {
        if (container_ && MayDesign())
            UnlinkSelectedControls(*container_);
    });
    OnCommandUpdate(kCmdLink, designing);
    OnCommandUpdate(kCmdUnlink, designing);
    for (auto [id, action] : {std::pair{uikit::cmd::kFilePrint, PrintAction::Print},
                              std::pair{kPrintPreview, PrintAction::Preview}}) {
        OnCommand(id, [this, action = action] {
            if (container_ && InstalledPrinter())
                InstalledPrinter()(*this, action);
        });
        OnCommandUpdate(id, [this](uikit::CommandUi& ui) { ui.Enable(container_ && InstalledPrinter()); });
    }
    for (uikit::CommandId id : {kAddState, kDeleteState, kStoreState, kRecallState, kCapture}) {
        OnCommand(id, [this, id] {
            if (cCVSControl* object = SelectedObject(); object && object->OnControlCommand(static_cast<int>(id)))
                document_.SetModifiedFlag();
        });
        OnCommandUpdate(id, [this, id](uikit::CommandUi& ui) {
            bool enabled = false;
            cCVSControl* object = SelectedObject();
            ui.Enable(object && object->UpdateControlCommand(static_cast<int>(id), enabled) && enabled);
        });
    }
    OnCommand(kControlPanel, [this] {
        if (CDEVDeviceInstance* device = document_.Network() ? document_.Network()->GetSelectedDevice() : nullptr)
            document_.OpenControlPanel(*device, 0);
    });
    OnCommandUpdate(kControlPanel, [](uikit::CommandUi& ui) { ui.Enable(true); });
    OnCommand(kCmdConvertDevice, [this] {
        CDEVInfo* network = document_.Network();
        if (network && MayDesign() && network->ConvertDeviceType(network->GetSelectedDevice())) {
            document_.SetModifiedFlag();
            InvalidateAll();
        }
    });
    OnCommandUpdate(kCmdConvertDevice, designing);
    OnCommand(kCmdMorph, [this] {
        const MapMorpher& morpher = InstalledMorpher();
        if (container_ && MayDesign() && morpher.morph && morpher.morph(*container_, ScrollPosition()))
            document_.SetModifiedFlag();
    });
    OnCommandUpdate(kCmdMorph, [this](uikit::CommandUi& ui) {
        const MapMorpher& morpher = InstalledMorpher();
        ui.Enable(container_ && MayDesign() && morpher.canMorph && morpher.canMorph(*container_));
    });
    OnCommand(kCmdMapPreferences, [this] { OnMapPreferences(); });
    OnCommandUpdate(kCmdMapPreferences, designing);
    OnCommand(kExportMetafile, [this] { OnExportMetafile(); });
    OnCommandUpdate(kExportMetafile, [this](uikit::CommandUi& ui) { ui.Enable(container_ != nullptr); });
    OnCommand(kExportHandleFile, [this] { ExportHandleFile(document_); });
    OnCommandUpdate(kExportHandleFile, [](uikit::CommandUi& ui) { ui.Enable(true); });
}

void CCVSView::OnExportMetafile()
{
    if (!container_)
        return;
    uikit::FileDialogRequest request;
    request.open = false;
    request.filter = kMetafileFilter;
    request.defaultExtension = "wmf";
    request.overwritePrompt = true;
    const std::optional<std::string> path = uikit::Common().AskFile(request);
    if (!path)
        return;
    const std::size_t dot = path->rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path->substr(dot + 1);
    if (extension == "emf" || extension == "EMF") {
        platform::Ui().MessageBox("Enhanced metafiles cannot be written: choose a Windows metafile (*.wmf).");
        return;
    }
    if (extension != "wmf" && extension != "WMF")
        return;
    gfx::Rect extent;
    container_->GetExtent(extent);
    const gfx::Rect frame{0, 0, std::max(extent.right, 1), std::max(extent.bottom, 1)};
    gfx::WmfRecorder recorder(frame);
    container_->Draw(recorder);
    const gfx::Metafile picture = gfx::Metafile::FromWindowsBits(recorder.Finish(), frame);
    if (gfx::WriteMetafileAsPlaceable(picture, *path) == 0)
        platform::Ui().MessageBox("Failed to create file");
}

namespace {
/// The page's background image as the "Map" page chooses it.
class PageBackground : public MapBackground {
public:
    explicit PageBackground(CCVSDataSet& page) : page_(page) {}
    CCOMManagedResource* BackgroundImage() const override
    {
        return dynamic_cast<CCOMManagedResource*>(page_.BackgroundImage());
    }
    void SetBackgroundImage(CCOMManagedResource* image) override { page_.SetBackgroundImage(image); }

private:
    CCVSDataSet& page_;
};
}  // namespace

void CCVSView::OnMapPreferences()
{
    if (!page_ || !container_ || !MayDesign())
        return;
    PageBackground background(*page_);
    cCVSViewPrefsMap map;
    map.dataSet = &background;
    map.backgroundColour = page_->BackgroundColour;
    map.solidColour = page_->SolidColour;
    map.image = page_->ImageFlag;
    map.displayGrid = container_->savedShowGrid;
    map.gridSpacing = container_->gridX;
    map.displayEvery = container_->dotX;
    map.snapToGrid = container_->snapToGrid;
    map.showTitleBlock = page_->ShowTitleBlock;
    MapSecurityLevels levels{page_->designLevel, page_->CopyLevel, page_->MoveLevel, page_->viewLevel};
    if (!RunMapWindowPreferences(levels, &map))
        return;
    const bool newSpacing = map.gridSpacing != container_->gridX || map.gridSpacing != container_->gridY;
    container_->gridX = container_->gridY = map.gridSpacing;
    container_->dotX = container_->dotY = map.displayEvery;
    container_->savedShowGrid = container_->showGrid = map.displayGrid;
    container_->snapToGrid = map.snapToGrid;
    page_->BackgroundColour = map.backgroundColour;
    page_->SolidColour = map.solidColour;
    page_->ImageFlag = map.image;
    page_->ShowTitleBlock = map.showTitleBlock;
    page_->designLevel = levels.design;
    page_->CopyLevel = levels.copyFrom;
    page_->MoveLevel = levels.moveControls;
    page_->viewLevel = levels.view;
    if (newSpacing)
        container_->SnapItemsToGrid();
    document_.SetModifiedFlag();
    InvalidateAll();
}

}  // namespace korvalin::mapwin
