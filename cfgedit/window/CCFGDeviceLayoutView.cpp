// The layout canvas of a configuration window: drawing, input, the resource check, placing,
// printing and the context menu. The object commands are in LayoutObjectCommands.cpp.
#include "cfgedit/window/CCFGDeviceLayoutView.h"

#include "cfgedit/elements/CCFGTextObject.h"
#include "cfgedit/layout/CCFGLayoutModel.h"
#include "cfgedit/window/CCFGDeviceControlView.h"
#include "cfgedit/window/CCFGProcessingObjectsView.h"
#include "cfgedit/window/ConfigWindowServices.h"
#include "cfgedit/window/ControlPanelOpener.h"
#include "config/ConfigurationInstance.h"
#include "config/ProcessingObjectInstance.h"
#include "controls/cCVSInPlaceEdit.h"
#include "diagram/DiagramConstants.h"
#include "diagram/DiagramUndo.h"
#include "gfx/RecordingDeviceContext.h"
#include "mapwin/view/CCVSView.h"
#include "model/ObjectRegistry.h"
#include "model/Possessor.h"
#include "network/DeviceInstance.h"
#include "network/DeviceLink.h"
#include "network/NetworkInfo.h"
#include "network/NetworkServices.h"
#include "platform/UiServices.h"
#include "uikit/Document.h"
#include "uikit/ResourceBitmaps.h"
#include "values/ValueKinds.h"

#include <algorithm>

namespace korvalin::cfgwin {

using namespace layout_cmd;
using diagram::CDiagramItem;

namespace {

/// The shared bitmap tiled under the layout.
constexpr std::uint32_t kBackgroundBitmap = 216;
// Painted over the clip box when the shared bitmap cannot be had, so the layout never draws on
// stale pixels.
constexpr gfx::Colour kNoBitmapFill = gfx::Rgb(192, 192, 192);

/// Every layout view that exists, for a selection dragged from one to another.
std::vector<CCFGDeviceLayoutView*>& LayoutViews()
{
    // Built on first use and filled with plain pointers that own nothing: the constructor of a
    // view adds it and the destructor takes it out, which keeps the entries valid.
    static std::vector<CCFGDeviceLayoutView*> views;
    return views;
}

// The one slot for an element waiting to be placed. The unique_ptr owns it until a click moves it
// out, and that move leaves the slot empty for every view at once.
std::unique_ptr<CDiagramItem>& Pending()
{
    static std::unique_ptr<CDiagramItem> element;
    return element;
}

/// Boxes measure their texts here while no window measures for them. It lives as long as the
/// program and is only measured with: it writes nothing down.
gfx::DeviceContext& MeasuringContext()
{
    struct Measuring : gfx::RecordingDeviceContext {
        Measuring() { SetRecording(false); }
    };
    static Measuring dc;
    return dc;
}

}  // namespace

/// The view as holder of its device's probe meter: each level the device reports there picks
/// the level cursor; the value going away with its device is let go.
class CCFGDeviceLayoutView::ProbeMeterHolder : public Possessor {
public:
    // A holder is bound to one registry for its whole life; HoldProbeMeter builds another one when
    // a device's value lives in a different registry.
    ProbeMeterHolder(CCFGDeviceLayoutView& view, ObjectRegistry* registry) : Possessor(registry), view_(view) {}

    bool OnNotify(Possession* possession, PossessionNotice& notice) override
    {
        // Once the view has let go, probeMeter_ is null, so a late notice for the former value
        // matches nothing and is passed over.
        if (possession == nullptr || possession != view_.probeMeter_)
            return true;
        // Here the pointer is only cleared, without a Release, because the value itself is going.
        // Any other notice is taken as a new level and its law position is read afresh.
        if (notice.kind == kNoticeGoingAway)
            view_.probeMeter_ = nullptr;
        else
            view_.ShowProbeLevel(view_.probeMeter_->law.GetPosition());
        return true;
    }

private:
    CCFGDeviceLayoutView& view_;
};

// One mutable instance shared by all callers. The views read the check delay and the status text
// sink from it at the moment of use, so a change there applies from the next use on.
ConfigWindowServices& Services()
{
    static ConfigWindowServices services;
    return services;
}

CDiagramItem* CCFGDeviceLayoutView::PendingElement() { return Pending().get(); }

// Takes ownership of the element. Null simply empties the slot.
void CCFGDeviceLayoutView::SetPendingElement(CDiagramItem* element) { Pending().reset(element); }

CCFGDeviceLayoutView::CCFGDeviceLayoutView()
{
    AddCommands();
    LayoutViews().push_back(this);
}

CCFGDeviceLayoutView::~CCFGDeviceLayoutView()
{
    // The view leaves the list first, so no drag can pick it as a target while it is being taken
    // down. Showing null then ends open text edits, detaches the layout and releases the probe
    // value. With a layout still shown this asks the control pane for its device, so that pane
    // must still exist here.
    std::erase(LayoutViews(), this);
    ShowModel(nullptr);
    SetPendingElement(nullptr);
}

// Swaps the held level value in a fixed order: release the old one through the holder that looked
// it up, clear the pointer, then look up the new one. Null, or a device without a level value,
// ends after the release.
void CCFGDeviceLayoutView::HoldProbeMeter(CDEVDeviceInstance* device)
{
    CCOMManagedContinuous* value = device ? device->GetDeviceValue() : nullptr;
    // The same value keeps its single possession; looking it up again would add a second one that
    // a single Release does not match.
    if (value == probeMeter_)
        return;
    if (probeMeter_)
        probeHolder_->GetRegistry()->Release(probeMeter_, probeHolder_.get());
    probeMeter_ = nullptr;
    // A value outside any registry cannot be held, so the view stays without a probe value.
    if (!value || !value->GetRegistry())
        return;
    // Replacing the holder is possible at this point because its possession was released above.
    if (!probeHolder_ || probeHolder_->GetRegistry() != value->GetRegistry())
        probeHolder_ = std::make_unique<ProbeMeterHolder>(*this, value->GetRegistry());
    // The lookup names the holder as possessor, which is what brings the level notices to
    // OnNotify.
    probeMeter_ = dynamic_cast<CCOMManagedContinuous*>(value->GetRegistry()->Lookup(*value, probeHolder_.get()));
}

// Neither pane is owned. Until this call both pointers are null, and the helpers below then answer
// with no device, no configuration and false.
void CCFGDeviceLayoutView::SetPanes(CCFGDeviceControlView* control, CCFGProcessingObjectsView* objects)
{
    control_ = control;
    objects_ = objects;
}

CDEVDeviceInstance* CCFGDeviceLayoutView::Device() const { return control_ ? control_->Device() : nullptr; }

CDEVConfigurationInstance* CCFGDeviceLayoutView::Configuration() const
{
    return control_ ? control_->Configuration() : nullptr;
}

bool CCFGDeviceLayoutView::IsDeviceWindow() const { return control_ && control_->IsDeviceForm(); }

bool CCFGDeviceLayoutView::ShowsProgram() const { return control_ && control_->DeviceHasProgram(); }

// Compares addresses only and never reads through model_, so it may be asked about a layout that
// has already been deleted. Without a device the answer is false. The caller checks for a null
// model_ first, since a configuration without a layout would match it.
bool CCFGDeviceLayoutView::ModelStillExists() const
{
    const CDEVDeviceInstance* device = Device();
    return device && std::any_of(device->Configurations.begin(), device->Configurations.end(),
                                 [this](const auto& c) { return c->Layout.get() == model_; });
}

void CCFGDeviceLayoutView::ShowModel(CCFGLayoutModel* model)
{
    // A layout deleted with its configuration (the configurations dialog, a change of the
    // device's type) before the view heard of it is let go without being touched.
    if (model_ && ModelStillExists()) {
        // Text edits end first: EndTextEdits walks the items of model_, and the edit's callback
        // uses model_ too, so it must still point to the old layout. The gesture is cancelled
        // while the view is still attached.
        EndTextEdits();
        model_->CancelGesture(ScrollPosition());
        model_->SetViewLink(nullptr);
        model_->SetMeasuringContext(nullptr);
        model_->DetachView(this);
    }
    model_ = model;
    if (model_) {
        // The window's context is picked up at this moment, so one set later reaches the layout
        // only when a layout is shown again.
        model_->SetMeasuringContext(measuring_ ? measuring_ : &MeasuringContext());
        // The first callback restarts the resource check, the second marks the document as
        // modified. Both capture this view, which is why the old layout has its link set to null
        // before the view lets go of it.
        model_->SetViewLink([this] { RestartResourceCheck(); },
                            [this] {
                                if (uikit::Document* document = GetDocument())
                                    document->SetModified(true);
                            });
        model_->SetClientRect(ClientRect());
        const bool program = ShowsProgram();
        // A device that runs no program can still show its layout, but with every element marked
        // unplaced and, a few lines on, read-only.
        if (!program)
            model_->MarkAllUnplaced();
        model_->BindView(this);
        model_->AttachView(this);
        model_->readOnly = program ? 0 : 1;
        // Shown, not changed: the resource check starts, the design stays as it was.
        model_->NotifyShown(8);
    }
    // Without a layout null is passed, which releases the value held so far.
    HoldProbeMeter(model_ ? Device() : nullptr);
    InvalidateAll();
}

void CCFGDeviceLayoutView::OnInitialUpdate()
{
    SetScrollSizes({200, 200});
    // A configuration whose layout is of another type casts to null, and the view then shows the
    // same text as with no device.
    if (CDEVConfigurationInstance* configuration = Configuration())
        ShowModel(dynamic_cast<CCFGLayoutModel*>(configuration->Layout.get()));
}

void CCFGDeviceLayoutView::OnActivateView(bool active)
{
    // Metering ticks come only while the view is active. The resource check timer is left alone,
    // so a check already waiting still runs after the view loses the focus.
    if (active)
        SetTimer(kMeteringTimer, kMeteringPeriodMs);
    else
        KillTimer(kMeteringTimer);
}

// ------------------------------------------------------------------------------ drawing

void CCFGDeviceLayoutView::OnDraw(gfx::DeviceContext& dc)
{
    const gfx::Point offset = ScrollPosition();
    if (!model_) {
        // Drawing is in layout coordinates, so the client area is moved by the scroll offset to
        // keep the text centred in the window: scrolled down by 50, a client area from 0 to 300 is
        // filled from 50 to 350.
        gfx::Rect r = ClientRect().Offset(offset.x, offset.y);
        dc.FillSolidRect(r, gfx::kWhite);
        dc.SetBackgroundMode(gfx::BackgroundMode::Transparent);
        dc.SetTextColour(gfx::kBlack);
        dc.DrawText("NO DEVICE", r, gfx::kDtCenter | gfx::kDtVCenter | gfx::kDtSingleLine);
        return;
    }
    // Paper gets the elements alone: no background, no grid and no clipping to a screen area.
    if (dc.IsPrinting()) {
        model_->Draw(dc, {});
        return;
    }
    const gfx::Rect clip = dc.GetClipBox();
    // The tiles start from the fixed point {0, 0} and not from the corner of the clip box, so a
    // partly repainted area joins up with the pattern around it.
    if (auto tile = uikit::ProgramBitmaps().Get(kBackgroundBitmap))
        dc.TileBitmap(*tile, clip, {0, 0});
    else
        dc.FillSolidRect(clip, kNoBitmapFill);
    // The order matters: the background covers the whole clip box, so the grid must follow it, and
    // the elements come last to lie on top.
    model_->DrawGridInClip(dc, dc, false);
    model_->DrawClipped(&dc, dc, {});
}

std::optional<mapwin::PrintTiling> CCFGDeviceLayoutView::PreparePrinting(gfx::Size printablePixels,
                                                                         gfx::Size dotsPerInch) const
{
    // Stays a default rectangle when no layout is shown; the tiling decides from it whether there
    // is anything to print.
    gfx::Rect extent;
    if (model_)
        model_->GetExtent(extent);
    return mapwin::PrintTiling::For(extent, printablePixels, dotsPerInch);
}

void CCFGDeviceLayoutView::PrintPage(gfx::DeviceContext& dc, const mapwin::PrintTiling& tiling, int page,
                                     gfx::Size printablePixels)
{
    // Each tile goes through OnDraw, which takes its printing branch when the context reports that
    // it prints.
    mapwin::PrintTile(dc, tiling, page, printablePixels, [this](gfx::DeviceContext& paper) { OnDraw(paper); });
}

// ------------------------------------------------------------------------------ input

void CCFGDeviceLayoutView::OnLButtonDown(unsigned flags, gfx::Point p)
{
    // Kept in client coordinates for every press, before anything else is decided. OnMouseMove
    // compares with it to see whether a drag has really moved, and DropSelectionInto measures the
    // drag distance from it.
    buttonDown_ = p;
    if (!model_)
        return;
    // Moving the element out empties the shared slot, so one click places one element and the next
    // click is an ordinary one. The layout's own button handling does not see this click.
    if (std::unique_ptr<CDiagramItem> element = std::move(Pending())) {
        // The waiting element goes where the click was, as one undo step.
        const gfx::Rect r = element->ItemRect();
        const gfx::Point doc = p + ScrollPosition();
        // The element's rectangle is taken as an offset from the click: (0, 0, 80, 20) clicked at
        // client (30, 40) with the view scrolled by (100, 0) becomes (130, 40, 210, 60).
        element->SetRect(r.Offset(doc.x, doc.y));
        // Ownership passes to the layout with AddItem; the plain pointer is kept to look at the
        // element's kind afterwards.
        CDiagramItem* placed = element.release();
        model_->AddItem(placed, ScrollPosition());
        diagram::CommitUndo();
        SetCursor(uikit::kCursorArrow);
        // A new text is typed at once.
        if (placed->GetKind() == CCFGTextObject::kKind)
            BeginTextEdit(static_cast<CCFGTextObject&>(*placed));
        return;
    }
    model_->OnLButtonDown(flags, p, ScrollPosition());
}

void CCFGDeviceLayoutView::OnLButtonUp(unsigned flags, gfx::Point p)
{
    if (!model_)
        return;
    // Only a dragged selection can land in another layout view. Every other release, and a drag
    // that ends over no other view, is left to this layout.
    if (model_->mouseMode == diagram::kModeDragSelection && Host())
        if (CCFGDeviceLayoutView* target = OtherViewAt(Host()->ClientToScreen(p))) {
            DropSelectionInto(*target, flags, p);
            return;
        }
    model_->OnLButtonUp(flags, p, ScrollPosition());
}

CCFGDeviceLayoutView* CCFGDeviceLayoutView::OtherViewAt(gfx::Point screen) const
{
    for (CCFGDeviceLayoutView* view : LayoutViews()) {
        // Views without a window have no client area to test. The rest are tried in the order they
        // were created, and the first that contains the point is taken.
        if (view == this || !view->Host())
            continue;
        const gfx::Point client = view->Host()->ScreenToClient(screen);
        if (view->ClientRect().Contains(client))
            return view;
    }
    return nullptr;
}

void CCFGDeviceLayoutView::DropSelectionInto(CCFGDeviceLayoutView& target, unsigned flags, gfx::Point p)
{
    // With the elements locked the model ends the drag where it began.
    const int designMode = model_->designMode;
    // The lock is lifted for this one call and put back right after, so the user's setting is not
    // changed. The drag is ended before the target is checked, because it has to end here even
    // when the target takes nothing.
    model_->designMode = 0;
    model_->OnLButtonUp(flags, p, ScrollPosition());
    model_->designMode = designMode;
    if (!target.model_ || target.model_->readOnly)
        return;
    const gfx::Point release = target.Host()->ScreenToClient(Host()->ClientToScreen(p));
    diagram::CDiagramClipboard copy;
    model_->Copy(copy, ScrollPosition());
    // The release point is in the target's client coordinates and the press point in this view's.
    // Pressed at (50, 60) here and released at (200, 100) there, the copy moves by (150, 40); each
    // side's scrolling enters through Copy and Paste.
    copy.Offset(release - buttonDown_);
    target.model_->Paste(copy, target.ScrollPosition());
    target.InvalidateAll();
}

void CCFGDeviceLayoutView::OnLButtonDblClk(unsigned flags, gfx::Point p)
{
    if (!model_)
        return;
    // During a gesture no element is looked for. The kind is then -1, which matches none of the
    // cases below, and the click goes straight to the layout.
    CDiagramItem* item = model_->mouseMode == diagram::kModeIdle ? model_->HitTestItem(p + ScrollPosition()) : nullptr;
    const int kind = item != nullptr ? item->GetKind() : -1;
    // A text element is edited in place, with its text before the edit kept for undo.
    if (kind == CCFGTextObject::kKind) {
        diagram::RecordItem(diagram::kUndoItemChanged, model_, item);
        diagram::CommitUndo();
        BeginTextEdit(static_cast<CCFGTextObject&>(*item));
        return;
    }
    // A box opens its processing object's control panel, and that is all the click does.
    if (auto* box = dynamic_cast<CCFGObjectBox*>(item); box && kind == CCFGObjectBox::kKind && box->GetObject()) {
        // Without an opener the double click is still used up and does not reach the layout.
        if (panels_ != nullptr)
            panels_->OpenControlPanel(*box->GetObject(), 0);
        return;
    }
    // A port block opens the device's panel at the block's page; the layout's own double
    // click still follows.
    if (kind == CCFGInputBlock::kKind || kind == CCFGOutputBlock::kKind)
        if (CDEVDeviceInstance* device = Device(); device && panels_ != nullptr)
            panels_->OpenControlPanel(*device, static_cast<std::size_t>(std::max(0, static_cast<CCFGLabel*>(item)->PanelIndex)));
    // Reached by port blocks, wires, empty ground, the remaining element kinds and boxes that have
    // no processing object.
    model_->OnLButtonDblClk(flags, p.x, p.y, ScrollPosition());
}

void CCFGDeviceLayoutView::BeginTextEdit(CCFGTextObject& text)
{
    const gfx::Point offset = ScrollPosition();
    // Turns the element's layout rectangle into a client one and pulls it in by one unit on each
    // side twice, so the edit lies inside the frame: (100, 50, 180, 70) scrolled by (20, 10) gives
    // (82, 42, 158, 58).
    const gfx::Rect r = text.ItemRect().Inflate(-1, -1).Offset(-offset.x, -offset.y).Inflate(-1, -1);
    // The callback refers to the element and to this view, so both must outlive the edit.
    // ShowModel keeps to this by ending all edits before it lets go of a layout.
    controls::OpenInPlaceEdit(text, this, text.Text, r, controls::kEditStyleLines | controls::kEditStyleAutoHScroll,
                              text.textColour, [this, &text](const std::string& typed) {
                                  text.EndEdit(typed, measuring_ ? *measuring_ : MeasuringContext());
                                  text.EndInPlaceEdit();  // the box goes; nothing of it is touched afterwards
                                  if (model_)
                                      model_->InvalidateItem(&text, ScrollPosition());
                                  InvalidateAll();
                              });
}

void CCFGDeviceLayoutView::EndTextEdits()
{
    // Needs a shown layout, as model_ is not checked. Each open edit box is finished as if it had
    // lost the focus, so the typed text takes the usual way into its element.
    for (CDiagramItem* item : model_->ItemList())
        if (item->GetKind() == CCFGTextObject::kKind)
            if (auto* box = dynamic_cast<controls::cCVSInPlaceEdit*>(static_cast<CCFGTextObject*>(item)->EditBox()))
                box->OnFocusLost();
}

void CCFGDeviceLayoutView::ShowHandleAt(gfx::Point doc)
{
    // Stays empty over open ground, over other kinds of element and over a box without an object;
    // HandleStatusText words that case too.
    std::optional<std::int32_t> handle;
    if (CDiagramItem* item = model_->HitTestItem(doc); item && item->GetKind() == CCFGObjectBox::kKind)
        if (const CDEVProcessingObjectInstance* object = static_cast<CCFGObjectBox*>(item)->GetObject())
            handle = object->GetHandle();
    std::string text = HandleStatusText(handle);
    // This runs on nearly every mouse move, so the status line is written only when its text
    // differs from what this view last wrote.
    if (text == statusShown_)
        return;
    statusShown_ = std::move(text);
    if (Services().statusText)
        Services().statusText(statusShown_);
    else
        platform::Ui().SetStatusText(statusShown_);
}

void CCFGDeviceLayoutView::OnMouseMove(unsigned flags, gfx::Point p)
{
    if (!model_)
        return;
    // The tag under the pointer is refreshed only between gestures; during a drag the last one
    // stays.
    if (model_->mouseMode == diagram::kModeIdle) {
        // A wire whose signal has no probe point is not metered, nor a selected one.
        const auto* wire = dynamic_cast<const CCFGWire*>(model_->HitTestWire(p + ScrollPosition()));
        // Tag 0 stands for no wire to meter, which covers open ground and a selected wire.
        tagUnder_ = wire && !wire->selected ? wire->SignalLocation : 0;
        // Only the top byte is compared with the mark for no probe point: a tag 0x12000034 is
        // judged by 0x12 alone.
        hovering_ = tagUnder_ != 0 && (tagUnder_ >> 24) != (CCFGSignalTag::kNoProbePoint >> 24);
    }
    // While an element waits to be placed, the status line keeps its text.
    if (!Pending())
        ShowHandleAt(p + ScrollPosition());
    // The tests that follow read mouseMode after this call, so they act on the mode in which the
    // move left the layout.
    model_->OnMouseMove(flags, p, ScrollPosition());
    // A selection dragged out of the view shows whether another layout would take a copy.
    if (model_->mouseMode == diagram::kModeDragSelection && Host() && !ClientRect().Contains(p))
        SetCursor(OtherViewAt(Host()->ClientToScreen(p)) ? kCursorDropCopy : kCursorNoDrop);
    // Moving elements changes what the check sees only once the press point is left.
    if (model_->mouseMode == diagram::kModeDragSelection && p != buttonDown_)
        RestartResourceCheck();
}

bool CCFGDeviceLayoutView::OnKeyDown(int key, unsigned modifiers)
{
    if (!model_)
        return false;
    // Between gestures both keys run the delete command; during one the layout decides what they
    // mean. They count as handled either way, even with Ctrl or Alt held.
    if (key == diagram::kKeyDelete || key == diagram::kKeyBack) {
        if (model_->mouseMode == diagram::kModeIdle)
            OnDelete();
        else
            model_->OnKeyDown(key, 1, modifiers, ScrollPosition());
        return true;
    }
    // Escape drops the waiting element and is still handed to the layout below.
    if (key == diagram::kKeyEscape && Pending()) {
        SetPendingElement(nullptr);
        SetCursor(kCursorAfterEscape);
    }
    model_->OnKeyDown(key, 1, modifiers, ScrollPosition());
    // A key with Ctrl or Alt goes on to the window's keys (Ctrl+C, Alt+D...) once the model saw it.
    return (modifiers & (uikit::kModCtrl | uikit::kModAlt)) == 0;
}

void CCFGDeviceLayoutView::OnKeyUp(int key, unsigned modifiers)
{
    if (model_)
        model_->OnKeyUp(key, 1, modifiers, ScrollPosition());
}

void CCFGDeviceLayoutView::OnRButtonDown(unsigned, gfx::Point p)
{
    // A read-only layout has no context menu, and PrepareContextMenu relies on model_ having been
    // checked here.
    if (!model_ || model_->readOnly)
        return;
    const int mode = model_->mouseMode;
    // During a drag or while a wire is drawn, the right button acts as Escape and opens no menu.
    // Any further mode other than idle ignores it.
    if (mode == diagram::kModeDragSelection || mode == diagram::kModeDrawWire || mode == diagram::kModeDragVertex) {
        model_->OnKeyDown(diagram::kKeyEscape, 1, 0, ScrollPosition());
        return;
    }
    if (mode != diagram::kModeIdle)
        return;
    const ContextMenu chosen = PrepareContextMenu(p);
    // The chosen value is used directly as a position in the table. The result is a copy, so check
    // marks and removed entries last for this one menu.
    uikit::MenuItem menu = ContextMenuTable().items[chosen];
    if (chosen == kMenuNothing) {
        // Makes the two wire tools look like a pair of radio entries: with the add tool active,
        // Add Wires compares true with true and gets 1, Edit Wires compares false with true and
        // gets 0.
        for (uikit::MenuItem& item : menu.items)
            if (item.id == kAddWires || item.id == kEditWires)
                item.check = (item.id == kAddWires) == (diagram::DiagramToolMode() == diagram::kToolAddWires) ? 1 : 0;
    }
    // Export stays in the object menu only if the environment variable REDIVA exists; its value is
    // not looked at.
    if (chosen == kMenuObject && !std::getenv("REDIVA"))
        uikit::RemoveMenuItem(menu.items, kExport);
    TrackContextMenu(menu, p);
}

ContextMenu CCFGDeviceLayoutView::PrepareContextMenu(gfx::Point client)
{
    const gfx::Point offset = ScrollPosition();
    const gfx::Point doc = client + offset;
    CDiagramItem* item = model_->HitTestItem(doc);
    diagram::CDiagramWire* wire = model_->HitTestWire(doc);
    // An element that is already selected leaves the selection as it is, so a right click on one
    // of three selected elements still offers the menu for several. An unselected one becomes the
    // only selected element. Where an element lies over a wire, the element wins.
    if (item && !item->selected) {
        model_->DeselectAllExcept(offset, nullptr);
        model_->ClearHighlightExcept(offset, nullptr);
        model_->SelectItem(item, 1, offset);
    } else if (!item && wire && !wire->selected) {
        model_->ClearHighlightExcept(offset, nullptr);
        wire->selected = 1;
        // The flag is set directly on the wire, so its repaint has to be asked for here.
        model_->InvalidateWire(wire, offset);
    }
    ContextHit hit;
    if (item)
        hit.elementKind = item->GetKind();
    hit.wire = wire != nullptr;
    // Counted after the selection was adjusted, so whatever was just clicked is included.
    hit.selectedElements = model_->CountSelectedItems();
    hit.selectedWires = model_->CountSelectedWires();
    return ChooseContextMenu(hit);
}

uikit::MenuItem CCFGDeviceLayoutView::ContextMenuTable()
{
    using uikit::MenuItem;
    const MenuItem properties = MenuItem::Command(kProperties, "Properties...");
    const MenuItem toBack = MenuItem::Command(kSendToBack, "Send To Back");
    const MenuItem toFront = MenuItem::Command(kBringToFront, "Bring To Front");
    const MenuItem cut = MenuItem::Command(kCut, "Cu&t\tCtrl+X");
    const MenuItem copy = MenuItem::Command(kCopy, "&Copy\tCtrl+C");
    const MenuItem paste = MenuItem::Command(kPaste, "&Paste\tCtrl+V");
    const MenuItem pasteSettings = MenuItem::Command(kPasteSettings, "Paste Settings");
    const MenuItem pasteValues = MenuItem::Command(kPasteControlValues, "Paste control values only");
    // The order of the sub-menus is fixed, because OnRButtonDown indexes them by ContextMenu
    // value: Object is 0, Nothing is 4 and Temp is 9. A new sub-menu needs its place in both.
    return MenuItem::Popup(
        "", {MenuItem::Popup("Object", {properties, toBack, toFront, cut, copy,
                                        MenuItem::Command(kInputsOnLeft, "Inputs On Left"),
                                        MenuItem::Command(kExport, "Export"), MenuItem::Command(kShowName, "Show Name"),
                                        MenuItem::Command(kRename, "Rename"),
                                        MenuItem::Command(kCopySettings, "Copy Settings"), pasteSettings, pasteValues,
                                        MenuItem::Command(kImportCoefficients, "Import coefficients")}),
             MenuItem::Popup("Predef", {toBack, toFront}), MenuItem::Popup("Fixed", {toBack, toFront}),
             MenuItem::Popup("Net", {cut, copy, paste}),
             MenuItem::Popup("Nothing", {paste, MenuItem::Command(kTextObject, "New Text"),
                                         MenuItem::Command(kImage, "New Image..."),
                                         MenuItem::Command(kAddWires, "Add Wires"),
                                         MenuItem::Command(kEditWires, "Edit Wires"),
                                         MenuItem::Command(kLocate, "Locate an object"),
                                         // Until the device's own port blocks are built for a
                                         // new layout, its pins are added here.
                                         MenuItem::Separator(), MenuItem::Command(kNewInput, "INPUT"),
                                         MenuItem::Command(kNewOutput, "OUTPUT")}),
             MenuItem::Popup("Multiple Objects", {cut, copy, paste, pasteSettings, pasteValues}),
             MenuItem::Popup("Multiple Nets", {cut, copy, paste}), MenuItem::Popup("Mixed", {cut, copy, paste}),
             MenuItem::Popup("Graphics", {properties, toBack, toFront, cut, copy}),
             MenuItem::Popup("Temp", {MenuItem::Command(kRemoveSegment, "Remove This Segment")})});
}

// ------------------------------------------------------------------------------ resource check

void CCFGDeviceLayoutView::RestartResourceCheck()
{
    if (!IsDeviceWindow() || !ShowsProgram() || !resourceCheckAllowed)
        return;
    // The first request skips the delay, so a newly opened window does not wait for its first
    // result.
    if (!checkArmed_) {
        checkArmed_ = true;
        RunResourceCheck();
        return;
    }
    // Setting the timer again starts the wait over, so a run of changes costs one check: with a
    // delay of 500 ms, changes at 0, 200 and 400 ms lead to a single check at 900 ms.
    SetTimer(kResourceCheckTimer, Services().responseSpeedMs);
    if (objects_)
        objects_->ShowUpdating();
}

void CCFGDeviceLayoutView::RunResourceCheck()
{
    // Stopping the timer here is what makes it one-shot. A direct call also clears a check that
    // was still waiting.
    KillTimer(kResourceCheckTimer);
    if (!model_ || !resourceCheckAllowed)
        return;
    // The check is only queued on the configuration; its result is not available when this
    // returns.
    if (CDEVConfigurationInstance* configuration = Configuration())
        configuration->QueueResourceCheck();
}

void CCFGDeviceLayoutView::OnTimer(int id)
{
    if (id == kResourceCheckTimer && IsDeviceWindow())
        RunResourceCheck();
    else if (id == kMeteringTimer)
        MeteringTick();
}

void CCFGDeviceLayoutView::MeteringTick()
{
    // Once the pointer has left the window no mouse move arrives to say so, and hovering_ would
    // stay set. The tick therefore looks for itself.
    if (Host() && !Host()->CursorOverWindow())
        hovering_ = false;
    CDEVDeviceInstance* device = Device();
    CDEVInfo* network = control_ ? control_->Network() : nullptr;
    CDEVDeviceLink* link = GetDeviceLink();
    if (control_ && control_->Metering() && model_ && model_->mouseMode == diagram::kModeIdle && hovering_ &&
        device && network && link) {
        // The device reports the probe's level only while someone listens.
        if (CDEVNetworkServices* services = network->GetServices(); services && probeMeter_)
            services->SubscribeValue(*probeMeter_);
        // The probe is moved only when the tag differs from that of the last tick, so resting on
        // one wire sends a single message. The level goes to -1 only if the message was sent, and
        // stays there until ProbeMeterHolder reports a level.
        if (tagUnder_ != tagSent_ &&
            link->SendDeviceMessage(kMessageProbePoint, network->GetPcHandle(), device->BaseHandle, ProbePayload(tagUnder_)))
            levelIndex_ = -1;
        // A level index from 0 to 10 fits the eleven cursors; index 3, for instance, shows cursor
        // 347. The negative index must be caught first, as it has no entry.
        SetCursor(levelIndex_ < 0 ? kCursorProbeWaiting : kLevelCursors[levelIndex_]);
    }
    tagSent_ = tagUnder_;
}

// ------------------------------------------------------------------------------ drop

void CCFGDeviceLayoutView::DropProcessingObject(std::uint32_t classId, gfx::Point client)
{
    CDEVDeviceInstance* device = Device();
    CDEVConfigurationInstance* configuration = Configuration();
    CDEVInfo* network = control_ ? control_->Network() : nullptr;
    // Everything is checked before the network creates the object, so a refused drop leaves no
    // object behind without a box.
    if (!model_ || model_->readOnly || !device || !configuration || !network)
        return;
    CDEVProcessingObjectInstance* object = network->AddProcessingObject(classId, configuration, device);
    // When the network creates no object, the layout and its undo steps stay untouched.
    if (!object)
        return;
    const gfx::Point at = client + ScrollPosition();
    // The box starts as a single point where the class was dropped: client (40, 30) with the view
    // scrolled by (100, 200) gives (140, 230, 140, 230). It finds its object by path, not by
    // pointer.
    auto* box = new CCFGObjectBox(object->GetPath(), classId, {at.x, at.y, at.x, at.y});
    model_->AddItem(box, ScrollPosition());
    diagram::CommitUndo();
    // A new object changes what the DSPs carry even before it is wired.
    RestartResourceCheck();
}

}  // namespace korvalin::cfgwin
