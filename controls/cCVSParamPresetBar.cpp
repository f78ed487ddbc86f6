/*
 * Shows the current state of a shared preset store and lets the user pick, add, store, recall and
 * delete states. AttachView finds or makes the store; the bar that founded it is its creator and
 * supplies the values to be stored, while a copy refers to the same store by identity. A press
 * runs through OpenList, OnDropListDone and RecallState, whose notice makes the holders of the
 * bars on that store repaint them. The store is held through holder_, so store_ is a plain pointer
 * that must be cleared whenever the holder lets go.
 */
#include "controls/cCVSParamPresetBar.h"

#include "widgets/RenameDialog.h"
#include "controls/cCVSDropListBox.h"
#include "controls/cCVSScriptButton.h"
#include "mapwin/MapMacroBuilder.h"
#include "mapwin/MapWindowServices.h"
#include "mapwin/cCVSObjectList.h"
#include "mapwin/scripts/ActionScriptMacro.h"
#include "model/ByteOrderArchive.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionNotice.h"
#include "platform/Text.h"
#include "uikit/Dialog.h"
#include "uikit/MenuTable.h"
#include "values/ManagedValue.h"
#include "values/NetworkObject.h"

namespace korvalin::controls {

namespace {

/// Files of this version and older keep one more 32-bit field after the creator flag.
constexpr int kLastVersionWithExtraField = 43;
/// The arrow button's share of the bar's right edge, and its width.
constexpr int kArrowSpace = 22;
constexpr int kArrowWidth = 20;
/// The longest state name the user may give.
constexpr int kMaxStateName = 21;

}  // namespace

cCVSParamPresetBar::Holder::Holder(cCVSParamPresetBar& bar) : Possessor(GetDesignRegistry()), bar_(bar) {}

bool cCVSParamPresetBar::Holder::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // Not passed on to Possessor: OnStoreGone has already emptied the holder and taken the bar off
    // its page.
    if (notice.kind == kNoticeGoingAway) {
        bar_.OnStoreGone();
        return true;
    }
    if (notice.kind == kNoticeValueChanged)
        bar_.Invalidate();
    return Possessor::OnNotify(possession, notice);
}

cCVSParamPresetBar::cCVSParamPresetBar() : holder_(*this) { SetRect({0, 0, 190, 30}); }

// isCreator is not copied, and storeResolved is set, so the copy joins the source's store by
// identity instead of founding a new one on attach.
cCVSParamPresetBar::cCVSParamPresetBar(cCVSParamPresetBar& source)
    : cCVSAttributeBase(source), cCVSTextAttributes(source), cCVSControl(source), storeIdentity(source.storeIdentity),
      storeResolved(1), holder_(*this)
{
}

cCVSParamPresetBar::~cCVSParamPresetBar()
{
    CloseDropListOf(*this);
    // While the registry deletes a whole design it deletes its objects in number order, so the
    // store may be gone already; it calls on no bar then.
    if (store_ != nullptr && isCreator != 0 && !ObjectRegistry::IsShuttingDown())
        store_->valueSource = nullptr;
    // The creator's release ends the store; the other bars hear it go and leave their pages.
    store_ = nullptr;
    // Has to follow the clearing of valueSource, since this release may delete the store it was
    // written to.
    holder_.ReleaseAll();
}

void cCVSParamPresetBar::Serialize(platform::Archive& ar)
{
    cCVSControl::Serialize(ar);
    cCVSTextAttributes::Serialize(ar);
    storeIdentity.Serialize(ar);
    if (ar.IsStoring()) {
        ar << isCreator;
        return;
    }
    ar >> isCreator;
    // The field has to be read even though it is unused, or what follows in the archive would be
    // read from the wrong place. Version 43 has it, 44 does not.
    if (DesignFileVersion(ar) <= kLastVersionWithExtraField) {
        std::int32_t ignored = 0;
        ar >> ignored;
    }
    // A loaded bar already has an identity, so AttachView must not make a fresh one.
    storeResolved = 1;
    if (ObjectRegistry* registry = holder_.GetRegistry())
        registry->AddPendingReference(storeIdentity, &holder_, &pendingStore_);
}

void cCVSParamPresetBar::AttachView(uikit::ScrollView* v)
{
    cCVSControl::AttachView(v);
    ObjectRegistry* registry = holder_.GetRegistry();
    // pendingStore_ is filled by the registry through the address given in Serialize; a pointer to
    // something other than a preset store gives null, and a store is made below.
    if (store_ == nullptr && pendingStore_ != nullptr)
        store_ = dynamic_cast<cLocalPresetStore*>(pendingStore_);
    if (store_ == nullptr && registry != nullptr) {
        // Only a bar not yet tied to a store gets here with 0: it picks a unique identity and
        // becomes the creator. Setting storeResolved afterwards keeps a later attach from
        // repeating this.
        if (storeResolved == 0) {
            storeIdentity = cLocalPresetStore::MakeUniqueIdentity(*registry);
            isCreator = 1;
            if (ValueNetwork* network = ValueNetwork::Find(registry))
                network->MarkDevicesForLoad();
        }
        storeResolved = 1;
        store_ = dynamic_cast<cLocalPresetStore*>(registry->Register(new cLocalPresetStore(storeIdentity), &holder_));
    }
    if (store_ != nullptr && isCreator != 0) {
        // A creator loaded from a file did not pass through the storeResolved branch, so the store
        // is told of it here on each attach.
        store_->valueSource = this;
        store_->creator = &holder_;
    }
}

void cCVSParamPresetBar::DetachView(uikit::ScrollView* v)
{
    CloseDropListOf(*this);
    cCVSControl::DetachView(v);
}

void cCVSParamPresetBar::OnStoreGone()
{
    CloseDropListOf(*this);
    store_ = nullptr;
    // Left set, this would give the next attach a pointer to a deleted store.
    pendingStore_ = nullptr;
    // Let go without releasing through the registry, which is deleting the store.
    holder_.DropAll();
    RemoveSelf();
}

void cCVSParamPresetBar::Draw(gfx::DeviceContext& dc, diagram::Point offset)
{
    const gfx::Rect r = ItemRect();
    const int saved = dc.SaveState();
    DrawBackground(dc, r);
    DrawEdges(dc, r);
    if (r.Width() >= kMinimumWidth) {
        gfx::Rect field{r.left, r.top, r.right - kArrowSpace, r.bottom};
        dc.DrawEdge(field, gfx::kEdgeSunken, gfx::kBfRect);
        LayOut();
        if (store_ != nullptr && store_->current >= 0) {
            const std::vector<cLocalPreset*> states = store_->GetStates();
            if (static_cast<std::size_t>(store_->current) < states.size())
                DrawText(dc, states[static_cast<std::size_t>(store_->current)]->name,
                         {textRect.left + 1, textRect.top + 1, textRect.right - 1, textRect.bottom - 1});
        }
        gfx::Rect button = arrowRect;
        dc.DrawEdge(button, pressedPart == 1 ? gfx::kEdgeSunken : gfx::kEdgeRaised,
                    gfx::kBfRect | gfx::kBfMiddle | gfx::kBfAdjust);
        const int cx = (arrowRect.left + arrowRect.right) / 2 + (pressedPart == 1 ? 1 : 0);
        const int cy = (arrowRect.top + arrowRect.bottom) / 2 + (pressedPart == 1 ? 1 : 0);
        const gfx::Point arrow[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        dc.SelectPen(gfx::Pen::Solid(0));
        dc.SelectBrush(gfx::Brush::Solid(0));
        dc.Polygon(arrow);
    }
    dc.RestoreState(saved);
    cCVSControl::Draw(dc, offset);
}

void cCVSParamPresetBar::LayOut()
{
    const gfx::Rect r = ItemRect();
    if (r.Width() < kMinimumWidth)
        return;
    // For the default 190 by 30 bar at the origin, the arrow spans 168 to 188 and the text 2 to
    // 168, both from 2 to 28 in height.
    arrowRect = {r.right - kArrowSpace, r.top + 2, r.right - kArrowSpace + kArrowWidth, r.bottom - 2};
    textRect = {r.left + 2, arrowRect.top, arrowRect.left, arrowRect.bottom};
}

void cCVSParamPresetBar::Press(gfx::Point p)
{
    // The rectangles of the bar as it stands, though it may not have been drawn since it moved.
    LayOut();
    // 1 is the arrow, 2 the text and 0 neither; both parts open the list, but only 1 is drawn
    // pressed.
    pressedPart = textRect.Contains(p) ? 2 : arrowRect.Contains(p) ? 1 : 0;
    Invalidate();
    if (pressedPart != 0)
        OpenList();
}

void cCVSParamPresetBar::OpenList()
{
    // OnDropListDone will not run for a list that was not opened, so the pressed part is reset
    // here.
    if (store_ == nullptr || store_->current < 0 || DropList().IsOpen()) {
        pressedPart = 0;
        Invalidate();
        return;
    }
    std::vector<std::string> names;
    for (cLocalPreset* state : store_->GetStates())
        names.push_back(state->name);
    // The names keep the order of GetStates, so the row picked serves as the state's index in
    // RecallState.
    OpenDropList(*this, *this, std::move(names), store_->current);
}

void cCVSParamPresetBar::OnDropListDone()
{
    pressedPart = 0;
    if (DropList().Picked())
        RecallState(DropList().Selected());
    else
        Invalidate();
}

void cCVSParamPresetBar::RecallState(int index)
{
    // A refused index still repaints, because OnDropListDone leaves redrawing the released button
    // to this method.
    if (store_ == nullptr || index < 0 || index >= store_->states.GetCount()) {
        Invalidate();
        return;
    }
    // RecallCurrent works on current, so that is set first; the holders hear of the change last,
    // when the recall has been made.
    store_->current = index;
    Invalidate();
    store_->RecallCurrent();
    PossessionNotice changed(kNoticeValueChanged);
    store_->NotifyHolders(changed, nullptr, true, true);
}

void cCVSParamPresetBar::AddState(const std::string& name)
{
    if (store_ == nullptr || isCreator == 0)
        return;
    store_->AddState(name);
    store_->StoreCurrent();
    if (mapwin::MapWindowServices* services = mapwin::GetMapWindowServices())
        services->CheckPresetSpace();
}

bool cCVSParamPresetBar::OnControlCommand(int command)
{
    if (store_ == nullptr)
        return false;
    switch (command) {
    case kCmdAddState: {
        // Without a value source there is nothing to store, so the command counts as handled but
        // does nothing.
        if (store_->valueSource == nullptr)
            return true;
        // The bar may leave its page while the name is asked (its value gone): the dialog then
        // closes as Cancel and nothing is added to what went.
        RenameDialog ask("Enter name for new Preset", std::string(), kMaxStateName);
        mapwin::ControlWatch watch({this});
        // Lost is checked before the bar's members are touched again; the false return here also
        // covers a plain cancel.
        if (ask.DoModal() != uikit::kIdOk || watch.Lost())
            return false;
        AddState(ask.Text());
        return true;
    }
    case kCmdDeleteState:
        store_->DeleteCurrentState();
        return true;
    case kCmdStoreState:
        store_->StoreCurrent();
        if (mapwin::MapWindowServices* services = mapwin::GetMapWindowServices())
            services->CheckPresetSpace();
        return true;
    case kCmdRecallState:
        store_->RecallCurrent();
        return true;
    default:
        return false;
    }
}

bool cCVSParamPresetBar::UpdateControlCommand(int command, bool& enabled)
{
    switch (command) {
    case kCmdAddState:
    case kCmdStoreState:
        // Adding and storing take values from the source, so they need one; recalling needs just
        // the store, and deleting also a current state.
        enabled = store_ != nullptr && store_->valueSource != nullptr;
        return true;
    case kCmdDeleteState:
        enabled = store_ != nullptr && store_->valueSource != nullptr && store_->current >= 0;
        return true;
    case kCmdRecallState:
        enabled = store_ != nullptr;
        return true;
    default:
        return false;
    }
}

void cCVSParamPresetBar::PrepareContextMenu(uikit::MenuItem& menu)
{
    if (isCreator != 0)
        return;
    // Recall stays available, since a bar that did not create the store may still use its states.
    for (uikit::MenuItem& item : menu.items)
        if (item.id == kCmdAddState || item.id == kCmdDeleteState || item.id == kCmdStoreState)
            item.enabled = false;
}

std::vector<Possession*> cCVSParamPresetBar::CollectPresetValues()
{
    std::vector<Possession*> values;
    if (mapwin::cCVSObjectList* page = Page()) {
        mapwin::BoundValueList bound;
        page->CollectBoundValues(bound);
        for (CCOMManagedAES24Link* value : bound)
            values.push_back(value);
    }
    return values;
}

std::string cCVSParamPresetBar::GetStoreLabel() const
{
    if (store_ == nullptr || store_->storeId == 0)
        return "*Undefined*";
    return Format("Id:%d", static_cast<int>(store_->storeId));
}

void cCVSParamPresetBar::WriteDescriptorRecord(mapwin::MapMacroBuilder& builder, ByteOrderArchive& ar)
{
    RecordLength16 length;
    BeginScriptRecord(*this, ar, length, 1);
    WriteDescriptorAttributes(builder, ar);
    mapwin::WriteZeroDword(ar);
    builder.CountRecord();
    const std::vector<cLocalPreset*> states = store_ != nullptr ? store_->GetStates() : std::vector<cLocalPreset*>{};
    // Each state writes two entries, its name and its PPRESET line, so three states announce 6.
    // The count has to match the loop below.
    ar.WriteShort(static_cast<std::uint16_t>(2 * states.size()));
    mapwin::ActionScriptMacroBuilder* strings = builder.ScriptBuilder();
    for (cLocalPreset* state : states) {
        // Without a script builder, index 0 stands in for each string, so the number of entries
        // still fits the count.
        WriteStringEntry(ar, strings != nullptr ? strings->AddString(state->name) : 0);
        const std::int32_t number = strings != nullptr ? strings->IndexOfPresetStore(*state) : 0;
        WriteStringEntry(ar, strings != nullptr ? strings->AddString(Format("PPRESET 0 %d", number)) : 0);
    }
    length.End();
}

void cCVSParamPresetBar::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSControl::ApplyDescriptor(element);
    cCVSTextAttributes::ApplyDescriptor(element);
}

mapwin::DialogBoxElement& cCVSParamPresetBar::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSTextAttributes::FillDescriptor(element);
    return cCVSControl::FillDescriptor(element);
}

void cCVSParamPresetBar::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSControl::LoadAttributes(pages);
    cCVSTextAttributes::LoadIntoPage(pages);
}

void cCVSParamPresetBar::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSControl::StoreAttributes(pages);
    cCVSTextAttributes::StoreFromPage(pages);
}

}  // namespace korvalin::controls
