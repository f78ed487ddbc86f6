/*
 * Runs a map page: it creates and accepts controls, switches between the Design, Operate and Copy
 * modes, and routes mouse input by mode. In Design, clicks go to the diagram model for selecting
 * and editing; in Operate they go to the control under the mouse, which the page remembers while
 * it tracks. SetMode derives the editing, grid and lock state from the mode, and AttachView runs
 * it again when a view is attached. Controls may open modal loops in which they or the page are
 * destroyed, so the click and property sheet code sets up a watch first and checks it afterwards.
 * Item positions count from 1, and 0 means the item is not on the page.
 */
#include "mapwin/cCVSObjectList.h"

#include "diagram/DiagramUndo.h"
#include "mapwin/ManagedValueRef.h"
#include "mapwin/MapObjectFactory.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSWire.h"
#include "mapwin/linking/MapLinking.h"
#include "model/CurrentDocument.h"
#include "network/NetworkInfo.h"
#include "platform/ModalWatch.h"
#include "platform/UiServices.h"
#include "uikit/MenuTable.h"
#include "uikit/ScrollView.h"
#include "values/ManagedValue.h"
#include "values/Stores.h"

#include <algorithm>

namespace korvalin::mapwin {
namespace {

constexpr int kFirstVersionWithSavedGrid = 14;
// Passed to SetMode to change the mode's flags without touching the items' locks.
constexpr diagram::Point kNoOffset{-1, -1};

// The kinds a page takes or refuses together, by its acceptsGlobalControls flag.
bool IsGlobalControl(int kind)
{
    return kind == kMapWindowLinkButton || kind == kMapPresetButton || kind == kMapParamPresetBar || kind == kMapPresetCombo;
}

// Limits SelectControlsBoundTo to these kinds; a control of another kind is not selected even if
// it refers to the same value.
bool HasSingleBinding(int kind)
{
    switch (kind) {
    case kMapFader:
    case kMapRotary:
    case kMapSpinButton:
    case kMapLed:
    case kMapComboBox:
    case kMapSwitch:
    case kMapParamPresetBar: return true;
    default: return false;
    }
}

// Null for a null item and for an item that is not a map control, so callers can chain it straight
// after a hit test.
cCVSControl* AsControl(diagram::CDiagramItem* item) { return dynamic_cast<cCVSControl*>(item); }

constexpr uikit::CommandId kCmdAddWires = 32814;
constexpr uikit::CommandId kCmdEditWires = 32815;

/// Ticks "Add Wires" or "Edit Wires" by the program's wiring tool.
void MarkWiringTool(uikit::MenuItem& menu)
{
    // Both entries are set on each call, so one tick is cleared as the other appears. Tool mode 0
    // is adding; any other value is editing.
    for (uikit::MenuItem& item : menu.items) {
        if (item.id == kCmdAddWires)
            item.check = diagram::DiagramToolMode() == 0 ? 1 : 0;
        if (item.id == kCmdEditWires)
            item.check = diagram::DiagramToolMode() != 0 ? 1 : 0;
    }
}

}  // namespace

bool MapSettingsClipboard::HasStores() const
{
    // Slots may be null for values that were not being sent, so a list with slots can still hold
    // nothing to paste. An empty list gives false.
    return std::any_of(stores.begin(), stores.end(), [](const auto& s) { return s != nullptr; });
}

MapSettingsClipboard& SettingsClipboard()
{
    // Shared by all pages, which is what lets settings copied on one page be pasted on another.
    static MapSettingsClipboard clipboard;
    return clipboard;
}

cCVSObjectList::cCVSObjectList()
{
    // Must come before SetMode, whose Design case copies savedShowGrid back into showGrid.
    savedShowGrid = showGrid;
    SetMode(kModeDesign, kNoOffset);
    gridX = gridY = 10;
    dotX = dotY = 1;
}

cCVSObjectList::~cCVSObjectList() = default;

// ------------------------------------------------------------------------ stored form

void cCVSObjectList::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        CDiagramModel::Serialize(ar);
        // savedShowGrid is written rather than showGrid, because showGrid is forced to 0 outside
        // Design and the user's choice would be lost. The mode follows the items, so loading must
        // read it after them.
        ar << mode << editable << savedShowGrid;
        return;
    }
    // Tells CreateItem that items are coming from a stored design. The destructor clears the flag
    // even when the load ends in an exception.
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(loading_);
    CDiagramModel::Serialize(ar);
    ar >> mode >> editable;
    // For a design older than version 14 nothing is read here, and savedShowGrid keeps the value
    // it already had. Reading it anyway would take bytes that belong to whatever follows.
    if (DesignFileVersion(ar) >= kFirstVersionWithSavedGrid)
        ar >> savedShowGrid;
    // A damaged page's mode names none of the three: it opens locked, as Operate grants
    // nothing, rather than with the Design rights the page was made with.
    if (mode != kModeDesign && mode != kModeOperate && mode != kModeCopy)
        SetMode(kModeOperate, kNoOffset);
    // The removed blocks are already off the page and belong to this loop, which has to delete
    // them.
    for (diagram::CDiagramItem* block : RemoveDeviceBlocksWithoutDevice())
        delete block;
}

diagram::CDiagramItem* cCVSObjectList::CreateItem(int kind)
{
    // Kinds 0 and 1 belong to the diagram model itself, not to the map object factory.
    if (kind == 0 || kind == 1)
        return CDiagramModel::CreateItem(kind);
    if (cCVSControl* object = MakeMapObject(kind))
        return object;
    // A known type that the factory cannot make stops a load with a message naming it. Outside
    // loading, or for an unassigned type, the result is null.
    if (loading_ && IsAssignedMapObjectType(kind))
        throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat,
                                         "This design holds a map object of type " + std::to_string(kind) + " (" +
                                             MapObjectClassName(kind) + "), which this version cannot read yet.");
    return nullptr;
}

diagram::CDiagramWire* cCVSObjectList::CreateWire() { return new cCVSWire; }

int cCVSObjectList::AcceptsItem(diagram::CDiagramItem* item)
{
    if (item == nullptr)
        return 0;
    const int kind = item->GetKind();
    if (kind == kMapDeviceBlock)
        return acceptsDeviceBlocks != 0 ? 1 : 0;
    if (IsGlobalControl(kind))
        return acceptsGlobalControls != 0 ? 1 : 0;
    if (kind == kMapLinkButton)
        return acceptsLinkButtons != 0 ? 1 : 0;
    // Kinds with a flag of their own were decided above, so this range covers the ordinary
    // controls. Kind 2, the plain control, falls below it and is refused.
    return kind >= 3 && kind <= 31 ? 1 : 0;
}

// ------------------------------------------------------------------------------ modes

void cCVSObjectList::SetMode(int newMode, diagram::Point offset)
{
    mode = newMode;
    // Operate is the one mode that locks the items; Design and Copy unlock them when an offset is
    // given.
    int locked = 0;
    switch (newMode) {
    case kModeDesign:
        editable = 1;
        // Brings back the grid choice that Operate and Copy hid.
        showGrid = savedShowGrid;
        designMode = 1;
        break;
    case kModeOperate:
        locked = 1;
        editable = 0;
        showGrid = 0;
        designMode = 0;
        break;
    case kModeCopy:
        editable = 0;
        showGrid = 0;
        designMode = 0;
        break;
    default: return;  // only stored
    }
    // Without a real offset the flags change but the items keep their locks, as when the page is
    // constructed and has no items yet.
    if (!(offset == kNoOffset))
        SetLocked(locked, locked, offset);
}

void cCVSObjectList::AttachView(uikit::ScrollView* view)
{
    // Walks a copy: a control whose value is gone leaves the page while it is attached.
    const std::vector<diagram::CDiagramItem*> items = ItemList();
    for (diagram::CDiagramItem* item : items)
        if (IndexOfItem(item) != 0)
            item->AttachView(view);
    UpdateExtent();
    const int previous = mode;
    mode = kModeAttaching;
    // Applies the page's mode again, this time with a real scroll offset. Loading reads the mode
    // as a plain number, so the grid and the item locks come into step with it here.
    SetMode(previous, view != nullptr ? view->ScrollPosition() : diagram::Point{});
    const int snapping = snapToGrid;
    // With snapping off, SnapItemsToGrid gives each item its own rectangle again and moves the
    // wire ends to it, so opening a page does not shift its items. The user's setting is put back
    // afterwards.
    snapToGrid = 0;
    SnapItemsToGrid();
    snapToGrid = snapping;
}

// Takes ownership in every mode. Outside Design the item is deleted at once, so the caller must
// not use its pointer after the call.
void cCVSObjectList::AddItem(diagram::CDiagramItem* item, diagram::Point offset)
{
    if (mode == kModeDesign)
        CDiagramModel::AddItem(item, offset);
    else
        delete item;  // the page owns what it is given, and keeps nothing outside Design mode
}

void cCVSObjectList::DeleteSelection(diagram::Point offset)
{
    // Does nothing outside Design, so callers need not check the mode themselves.
    if (mode == kModeDesign)
        CDiagramModel::DeleteSelection(offset);
}

// ----------------------------------------------------------------------------- clicks

cCVSControl* cCVSObjectList::OperateTracker()
{
    // A tracking control that left its page meanwhile (its value went away) is forgotten
    // before it is touched: the page no longer counts it (position 0).
    if (operateTracker_ != nullptr && (IndexOfItem(operateTracker_) == 0 || !operateTracker_->IsOperateTracking()))
        operateTracker_ = nullptr;
    return operateTracker_;
}

// Returns 1 when the click was taken, or when the control or page went during it, and 0 when it
// hit nothing usable.
int cCVSObjectList::HandleLButtonDown(unsigned flags, diagram::Point p, diagram::Point offset)
{
    // Hit tests work in document coordinates: a click at client (30, 40) with the view scrolled to
    // (0, 500) tests (30, 540).
    const diagram::Point doc{p.x + offset.x, p.y + offset.y};
    if (mode == kModeOperate) {
        if (View() != nullptr && View()->Host() != nullptr)
            View()->Host()->SetFocus();
        diagram::CDiagramItem* item = HitTestItem(doc);
        // Passes over items that cannot be operated and tries those beneath them. Invisible
        // controls are not passed over, so they still block what lies below.
        while (item != nullptr && (AcceptsItem(item) == 0 || AsControl(item) == nullptr || AsControl(item)->operateDisabled != 0))
            item = HitTestItemBackwards(item, doc);
        cCVSControl* control = AsControl(item);
        if (control == nullptr)
            return 0;
        if (control->visible != 0) {
            // A switch or button held down waits in a loop where the control or this page may
            // go (the design closed): then neither is touched after.
            platform::ModalWatch watch({control, static_cast<const diagram::CDiagramModel*>(this)});
            control->OnOperateLButtonDown(flags, p, offset);
            if (watch.Lost())
                return 1;
            // Remembers a control that goes on holding the mouse after the press, so that
            // OperateTracker can find it; any other press clears the old tracker.
            operateTracker_ = control->IsOperateTracking() ? control : nullptr;
        }
        return 1;  // an invisible control swallows the click
    }
    diagram::CDiagramItem* hit = HitTestItem(doc);
    // Taken before the model handles the click, which may change the selection. The comparison
    // further down needs the earlier state.
    const bool wasSelected = hit != nullptr && hit->selected != 0;
    // A handle held down waits in a loop where the item or this page may go.
    std::vector<const void*> held{static_cast<const diagram::CDiagramModel*>(this)};
    if (hit != nullptr)
        held.push_back(hit);
    platform::ModalWatch watch(std::move(held));
    CDiagramModel::OnLButtonDown(flags, p, offset);
    if (watch.Lost())
        return 1;
    if (MapWindowServices* s = GetMapWindowServices()) {
        // With one accepted item selected its position and size are shown; with none or several
        // the panes are emptied.
        if (CountSelectedItems() == 1) {
            if (diagram::CDiagramItem* only = GetSingleSelectedItem(); only != nullptr && AcceptsItem(only) != 0)
                s->SetPositionPanes(PositionText(only->ItemRect()), SizeText(only->ItemRect()));
        } else {
            s->SetPositionPanes({}, {});
        }
    }
    // OnSelect runs when this click turned the item from unselected to selected, and not for a
    // click on an item that was selected already.
    if (hit != nullptr && !wasSelected && hit->selected != 0 && AcceptsItem(hit) != 0)
        if (cCVSControl* control = AsControl(hit))
            control->OnSelect();
    return hit != nullptr ? 1 : 0;
}

void cCVSObjectList::OnLButtonDblClk(unsigned flags, int x, int y, diagram::Point offset)
{
    if (mode != kModeOperate) {
        CDiagramModel::OnLButtonDblClk(flags, x, y, offset);
        return;
    }
    const diagram::Point doc{x + offset.x, y + offset.y};
    diagram::CDiagramItem* item = HitTestItem(doc);
    // The same search as for a single click, so both reach the same control.
    while (item != nullptr && (AcceptsItem(item) == 0 || AsControl(item) == nullptr || AsControl(item)->operateDisabled != 0))
        item = HitTestItemBackwards(item, doc);
    if (cCVSControl* control = AsControl(item); control != nullptr && control->visible != 0) {
        control->OnOperateDblClk(flags, {x, y}, offset);
        // A double click may start a hold of its own (a spin button's second press).
        operateTracker_ = control->IsOperateTracking() ? control : nullptr;
    }
}

// The first match wins, so the order matters. Copy mode has designMode 0 and gets the operate-only
// menu whatever the page accepts; in Design, a page that takes device blocks gets the full menu
// before global controls are considered.
int cCVSObjectList::EmptyPagePopup() const
{
    if (mode == kModeOperate)
        return kPopupOperate;
    if (designMode == 0)
        return kPopupOperateOnly;
    if (acceptsDeviceBlocks != 0)
        return kPopupDesign;
    return acceptsGlobalControls != 0 ? kPopupDesignNoDevices : kPopupDesignMinimal;
}

void cCVSObjectList::HandleRButtonDown(unsigned, diagram::Point p, diagram::Point offset)
{
    // While a control holds the mouse no menu opens: a menu would take the left button's
    // release, and a held spin button would go on stepping. The control hears of the press
    // (a dragged equaliser band ends its drag).
    if (cCVSControl* tracker = OperateTracker()) {
        tracker->OnOperateRButtonWhileTracking();
        return;
    }
    // A drag or another mouse action of the diagram is still in progress, so the press is ignored.
    if (mouseMode != diagram::kModeIdle)
        return;
    MapWindowServices* s = GetMapWindowServices();
    const gfx::Point screen = View() != nullptr && View()->Host() != nullptr ? View()->Host()->ClientToScreen(p) : p;
    diagram::CDiagramItem* item = HitTestItem({p.x + offset.x, p.y + offset.y});
    cCVSControl* control = AsControl(item);
    if (control == nullptr) {
        if (s != nullptr)
            s->TrackPopupMenu(kMenuPage, EmptyPagePopup(), screen, MarkWiringTool);
        return;
    }
    if (mode == kModeOperate) {
        if (View() != nullptr && View()->Host() != nullptr)
            View()->Host()->SetFocus();
        // Unlike a left click, this asks the topmost item alone and does not look beneath one the
        // page refuses.
        if (AcceptsItem(control) != 0)
            control->OnOperateRButtonDown(0, p, offset);
        return;
    }
    // Copy mode arrives here: it is not Operate, but it leaves editable at 0.
    if (editable == 0) {
        if (s != nullptr)
            s->TrackPopupMenu(kMenuPage, kPopupOperateOnly, screen, {});
        return;
    }
    // A right click on one of several selected controls keeps the selection and opens the menu for
    // the group.
    if (control->selected != 0 && CountSelectedItems() > 1) {
        if (s != nullptr)
            s->TrackPopupMenu(kMenuPage, kPopupMulti, screen,
                              [this](uikit::MenuItem& menu) { AddLinkMenuItem(*this, menu.items); });
        return;
    }
    // An unselected control becomes the sole selection before its menu opens, because the menu's
    // commands act on the selection.
    if (control->selected == 0) {
        DeselectAllExcept(offset, nullptr);
        ClearHighlightExcept(offset, nullptr);
        SelectItem(control, 1, offset);
        control->OnSelect();
    }
    control->ShowContextMenu(screen);
}

// ---------------------------------------------------------------------------- z-order

void cCVSObjectList::MoveInZOrder(cCVSControl* object, int newPosition)
{
    const int position = IndexOfItem(object);
    if (position == 0)
        return;
    // Lets the callers ask for one step past either end: with five items, bringing forward the one
    // at 5 asks for 6, is held to 5 and ends as no move.
    newPosition = std::clamp(newPosition, 1, static_cast<int>(ItemList().size()));
    if (newPosition == position)
        return;  // already there: no step to undo
    diagram::RecordZOrder(this, position, newPosition);
    diagram::CommitUndo();
    // The new position counts in the list without the object: moving A to 3 in A B C D leaves B C
    // D, then gives B C A D.
    DetachItem(object);
    InsertItemAt(newPosition, object);
    InvalidateAll();
}

void cCVSObjectList::SendToBack(cCVSControl* object) { MoveInZOrder(object, 1); }
void cCVSObjectList::SendBackOne(cCVSControl* object) { MoveInZOrder(object, IndexOfItem(object) - 1); }
void cCVSObjectList::BringToFront(cCVSControl* object) { MoveInZOrder(object, static_cast<int>(ItemList().size())); }
void cCVSObjectList::BringForwardOne(cCVSControl* object) { MoveInZOrder(object, IndexOfItem(object) + 1); }

// ----------------------------------------------------------------------------- settings

cCVSControl* cCVSObjectList::SelectedObject() const
{
    return CountSelectedItems() == 1 ? AsControl(GetSingleSelectedItem()) : nullptr;
}

void cCVSObjectList::CopySettings()
{
    cCVSControl* source = SelectedObject();
    if (source == nullptr)
        return;
    MapSettingsClipboard& clipboard = SettingsClipboard();
    // The kind and law type are kept with the snapshots so that PasteSettings can refuse a control
    // whose values would not correspond.
    clipboard.typeId = source->GetKind();
    clipboard.lawType = source->GetLawType();
    BoundValueList values;
    source->CollectBoundValues(values);
    clipboard.stores.clear();
    // One slot per value, empty where the value is not being sent, so that a paste pairs
    // every snapshot with the value it was taken from.
    for (CCOMManagedAES24Link* value : values)
        clipboard.stores.push_back(value->sendEnabled != 0 ? value->MakeStore() : nullptr);
}

void cCVSObjectList::PasteSettings()
{
    cCVSControl* target = SelectedObject();
    MapSettingsClipboard& clipboard = SettingsClipboard();
    if (target == nullptr || !clipboard.HasStores())
        return;
    if (target->GetKind() != clipboard.typeId || target->GetLawType() != clipboard.lawType) {
        platform::Ui().MessageBox("Cannot copy settings between dissimilar controls", platform::kMbOk);
        return;
    }
    BoundValueList values;
    target->CollectBoundValues(values);
    // Pairs by position and stops at the shorter list. With slots S0, empty, S2 and a target of
    // two values, the first value takes S0, the second stays as it is and S2 is not used.
    for (std::size_t i = 0; i < values.size() && i < clipboard.stores.size(); ++i)
        if (clipboard.stores[i] != nullptr)
            values[i]->ApplyStore(*clipboard.stores[i], false);
}

bool cCVSObjectList::ShowSelectionProperties()
{
    MapWindowServices* s = GetMapWindowServices();
    std::vector<cCVSControl*> chosen;
    // Starts with all bits set and keeps the pages that every chosen control offers: masks 0x3 and
    // 0x1 leave 0x1.
    std::uint32_t mask = 0xFFFFFFFFu;
    for (diagram::CDiagramItem* item : ItemList())
        if (cCVSControl* control = AsControl(item); control != nullptr && control->selected != 0) {
            chosen.push_back(control);
            mask &= control->GetPropertyPageMask();
        }
    if (s == nullptr || chosen.empty())
        return false;
    ControlPages pages;
    // The controls load into the same set of pages, in page order from back to front.
    for (cCVSControl* control : chosen)
        control->LoadAttributes(pages);
    ControlWatch watch(chosen);
    const bool ok = s->RunPropertySheet("Object Properties", mask, pages);
    // The sheet showed what the controls had in common: with one of them gone (its device
    // deleted, or the page with the design) it is stored into none. The page itself may be
    // gone, so nothing of it is touched.
    if (watch.Lost()) {
        for (cCVSControl* control : watch.Alive())
            control->PropertiesCancelled();
        return false;
    }
    bool kept = false;
    for (cCVSControl* control : chosen) {
        // The call stands before the "||" on purpose: the other way round, once one control had
        // reported a change, the later ones would no longer be asked to keep their edits.
        kept = control->KeepSheetEdits(pages) || kept;
        if (ok)
            control->StoreAttributes(pages);
        else
            control->PropertiesCancelled();
    }
    return ok || kept;
}

void cCVSObjectList::CollectBoundValues(BoundValueList& list)
{
    for (diagram::CDiagramItem* item : ItemList())
        if (cCVSControl* control = AsControl(item))
            control->CollectBoundValues(list);
}

// ------------------------------------------------------------------------------- page

void cCVSObjectList::Paste(diagram::CDiagramClipboard& clipboard, diagram::Point offset)
{
    // A clipboard filled from another kind of model is ignored without a message.
    if (clipboard.modelKind != GetModelKind())
        return;
    if (clipboard.sourceGridStep != gridX && clipboard.sourceGridStep > 0)
        if (platform::Ui().MessageBox("The object(s) you are placing come from a map with a different grid size. To avoid layout \n"
                           "problems, we suggest that the grid size of this map is changed to fit the object(s) "
                           "correctly. \n\nWould you like Korvalin Designer to do this for you now?",
                           platform::kMbYesNo | platform::kMbIconQuestion) == platform::MessageBoxResult::Yes) {
            // Both axes take the clipboard's step, and the items already here are then snapped to
            // it if snapping is on. Answering No leaves this page's grid as it is and still
            // pastes.
            gridX = gridY = clipboard.sourceGridStep;
            SnapItemsToGrid();
            InvalidateAll();
        }
    CDiagramModel::Paste(clipboard, offset);
}

void cCVSObjectList::SetScrollExtent(const gfx::Rect& extent)
{
    if (View() == nullptr)
        return;
    // Right and bottom are used rather than width and height, so the scroll area begins at the
    // document origin: an extent from (50, 40) to (800, 600) gives 800 by 600. A page that is not
    // a map window gets a zero size.
    View()->SetScrollSizes(mapWindow ? gfx::Size{extent.right, extent.bottom} : gfx::Size{0, 0});
}

void cCVSObjectList::OnModified(int)
{
    // An edit on a page shown in a window changes the design; showing the page changes nothing.
    if (View() != nullptr && !BindingView()) {
        modified = 1;
        if (MapWindowServices* s = GetMapWindowServices())
            s->SetDocumentModified();
    }
    // Outside the view test, so the notice also goes out while a view is being bound or when there
    // is none. The page's own registry is preferred, and the design's is the fallback.
    if (CDEVInfo* network = CDEVInfo::Find(GetRegistry() ? GetRegistry() : GetDesignRegistry())) {
        PossessionNotice changed(kNoticeMapObjectsChanged);
        network->Notify(changed, this, true);
    }
}

diagram::Point cCVSObjectList::AutoScroll(int edgeFlags)
{
    return ScrollViewAtEdges(edgeFlags);
}

void cCVSObjectList::SnapItemsToGrid()
{
    const diagram::Point offset = View() != nullptr ? View()->ScrollPosition() : diagram::Point{};
    for (diagram::CDiagramItem* item : ItemList()) {
        const gfx::Rect r = item->ItemRect();
        // Set even when unchanged, so that a control's own SetRect runs; AttachView relies on this
        // with snapping off. The snapped rectangle is worked out from the original r.
        item->SetRect(r);
        if (snapToGrid != 0)
            item->SetRect(SnapRect(r, 1));
        // Wire ends follow after the final rectangle is set, or they would stay at the old place.
        MoveWireEndsWithItem(item, offset);
    }
}

void cCVSObjectList::SelectControlsBoundTo(const Identity& reference)
{
    const diagram::Point offset = View() != nullptr ? View()->ScrollPosition() : diagram::Point{};
    for (diagram::CDiagramItem* item : ItemList())
        if (HasSingleBinding(item->GetKind()))
            if (auto* binding = dynamic_cast<ManagedValueRef*>(item); binding != nullptr && binding->IsEqual(reference))
                SelectItem(item, 1, offset);
}

int cCVSObjectList::IsValueUsed(const CCOMManagedAES24Link* value)
{
    // Controls the page does not accept are not asked, so a value used by such a control alone
    // counts as unused.
    for (diagram::CDiagramItem* item : ItemList())
        if (cCVSControl* control = AsControl(item); control != nullptr && AcceptsItem(item) != 0 && control->UsesValue(value) != 0)
            return 1;
    return 0;
}

void cCVSObjectList::Clear()
{
    // The view is detached first, while the items still exist. Wires go before items because their
    // ends are tied to items, and each loop works from the back until its list is empty.
    if (View() != nullptr)
        DetachView(View());
    while (!WireList().empty())
        UnlinkWire(WireList().back(), true);
    while (!ItemList().empty()) {
        diagram::CDiagramItem* item = ItemList().back();
        // Taken off the list before being deleted, so the list does not hold a pointer to a
        // deleted item.
        DetachItem(item);
        delete item;
    }
}

// Hands the removed blocks to the caller, which then owns them and decides whether to delete them.
std::vector<diagram::CDiagramItem*> cCVSObjectList::RemoveDeviceBlocksWithoutDevice()
{
    std::vector<diagram::CDiagramItem*> removed;
    for (bool again = true; again;) {
        again = false;
        for (diagram::CDiagramItem* item : ItemList())
            if (auto* block = dynamic_cast<MapDeviceBlock*>(item);
                item->GetKind() == kMapDeviceBlock && block != nullptr && !block->HasDevice()) {
                DetachItem(item);
                removed.push_back(item);
                again = true;
                // Detaching changes the list being walked, so the scan stops and starts again from
                // the front. It ends after a pass that removes nothing.
                break;
            }
    }
    return removed;
}

}  // namespace korvalin::mapwin
