// The control-port view: its life with the device and its configurations, the edits of the
// assignments with their undo steps, and the mouse and keys. The port blocks, the drop of map
// controls and the drawing are in ControlPortBlocks.cpp, ControlPortDrop.cpp and
// ControlPortDrawing.cpp.
#include "cfgedit/ports/ControlPortView.h"

#include "config/ConfigurationInstance.h"
#include "model/UndoHistory.h"
#include "model/UndoRecordKinds.h"
#include "network/DeviceInstance.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin::ports {

// ---------------------------------------------------------------- the view

namespace {

/// The assignments of one configuration as they were before an edit in a control-port view.
class PortItemsUndo : public CDiagramUndoRecord {
public:
    // Takes a deep copy of the whole list, so the edit that follows can move or delete the live
    // items without touching the snapshot.
    PortItemsUndo(cCCPView& view, CDEVConfigurationInstance& configuration)
        : view_(view), configuration_(configuration)
    {
        for (const auto& item : configuration.PortItems) {
            auto copy = std::make_unique<cCCPPortItem>(item->PortKind);
            copy->CopyFrom(*item);
            copy->DeadState = item->DeadState;
            items_.push_back(std::move(copy));
        }
    }
    std::int32_t GetKind() const override { return undo_kind::kPortItems; }
    // Moves the snapshot out, so a record can be undone once; after that items_ is empty.
    void Undo() override { view_.RestoreItems(configuration_, std::move(items_)); }
    const cCCPView& View() const { return view_; }
    const CDEVConfigurationInstance& Configuration() const { return configuration_; }

private:
    // Plain references: the record must leave the history before the view or the configuration
    // dies, which ForgetDevice and ForgetLostConfigurations see to.
    cCCPView& view_;
    CDEVConfigurationInstance& configuration_;
    std::vector<std::unique_ptr<cCCPPortItem>> items_;
};

/// The record when it is one of the port views' (the history holds every editor's records).
const PortItemsUndo* AsPortStep(const CDiagramUndoRecord* record) { return dynamic_cast<const PortItemsUndo*>(record); }

}  // namespace

cCCPView::cCCPView(CDEVDeviceInstance& device) : device_(device)
{
    // Without a type record there are no blocks, and AttachItems then skips every assignment
    // because no bank is in range.
    if (const BoxDescriptorRecord* type = device.GetType())
        blocks_ = LayOutBlocks(ContactClosureGroups(*type));
    content_ = ContentSize(blocks_);
    SetScrollSizes(content_);
    AttachItems();
}

cCCPView::~cCCPView()
{
    // After ForgetDevice the device may no longer exist, and a second call would walk its
    // configurations again.
    if (!deviceGone_)
        ForgetDevice();
}

void cCCPView::ForgetDevice()
{
    // The steps of this view's edits hold its configurations: they go with it.
    UndoHistory::Instance().Forget([this](const CDiagramUndoRecord& record) {
        // Only this view's steps match; steps of other editors and of other port views stay in the
        // history.
        const PortItemsUndo* step = AsPortStep(&record);
        return step && &step->View() == this;
    });
    pendingUndo_.reset();
    // From here on Configuration() returns null, so later calls find nothing to show or edit.
    deviceGone_ = true;
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    // The blocks hold raw pointers to items the configurations own, so they are emptied before
    // those owners go.
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    // Goes through every configuration, not just the current one: AttachItems sets Editor on the
    // items it shows and does not reset it when another configuration is chosen. Items attached to
    // another editor are left alone.
    for (auto& configuration : device_.Configurations)
        for (auto& item : configuration->PortItems)
            if (item->Editor == this)
                item->Editor = nullptr;
}

void cCCPView::ForgetLostConfigurations()
{
    if (deviceGone_)
        return;
    // Compares addresses only and reads nothing from the configuration, which has already left the
    // device's list when this runs.
    auto lost = [this](const CDEVConfigurationInstance& configuration) {
        return std::none_of(device_.Configurations.begin(), device_.Configurations.end(),
                            [&configuration](const auto& kept) { return kept.get() == &configuration; });
    };
    UndoHistory::Instance().Forget([this, &lost](const CDiagramUndoRecord& record) {
        const PortItemsUndo* step = AsPortStep(&record);
        return step && &step->View() == this && lost(step->Configuration());
    });
    if (const PortItemsUndo* step = AsPortStep(pendingUndo_.get()); step && lost(step->Configuration()))
        pendingUndo_.reset();
    // The pressed item may have belonged to the deleted configuration, so any drag ends here. The
    // blocks' item lists are not rebuilt; that takes a call to AttachItems.
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    dragging_ = false;
}

CDEVConfigurationInstance* cCCPView::Configuration() const
{
    return deviceGone_ ? nullptr : device_.GetCurrentConfiguration();
}

std::vector<std::string> cCCPView::ConfigurationNames() const
{
    std::vector<std::string> names;
    if (deviceGone_)
        return names;
    for (const auto& configuration : device_.Configurations)
        names.push_back(configuration->Name);
    return names;
}

int cCCPView::CurrentConfigurationIndex() const { return deviceGone_ ? -1 : device_.CurrentConfiguration; }

void cCCPView::SelectConfiguration(int index)
{
    // An index outside the list is ignored before anything happens, so the program does not go
    // offline for it.
    if (deviceGone_ || index < 0 || index >= static_cast<int>(device_.Configurations.size()))
        return;
    CDEVDeviceInstance::GoOffline();
    // Every window showing the device follows the choice, this one included.
    device_.ChooseConfiguration(static_cast<std::size_t>(index));
    AttachItems();
    Changed();
}

bool cCCPView::HasWireChoice() const { return !deviceGone_ && device_.GetTypeId() == 773; }

bool cCCPView::IsTwoWire() const { return Configuration() && Configuration()->TwoWire; }

// Written straight to the configuration without an undo step; the device is only marked as needing
// a load.
void cCCPView::SetTwoWire(bool twoWire)
{
    if (CDEVConfigurationInstance* configuration = Configuration()) {
        configuration->TwoWire = twoWire;
        device_.SetNeedsLoad(true);
    }
}

// Rebuilds the blocks' lists from scratch, so it can be called again after any change of the list
// or of the current configuration.
void cCCPView::AttachItems()
{
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    if (CDEVConfigurationInstance* configuration = Configuration())
        for (auto& item : configuration->PortItems) {
            // An item whose bank has no block stays in the configuration but is not shown: with
            // two blocks, banks 0 and 1 are attached and bank 2 is skipped.
            if (item->Bank < 0 || item->Bank >= static_cast<int>(blocks_.size()))
                continue;
            item->Configuration = configuration;
            item->Editor = this;
            blocks_[static_cast<std::size_t>(item->Bank)].items.push_back(item.get());
            if (item->Type == PortPreset || item->Type == PortParameterPreset || item->Type == PortCommandSeries)
                item->Active = true;
        }
    InvalidateAll();
}

void cCCPView::Changed()
{
    InvalidateAll();
    if (changed)
        changed();
}

// A point on a block but between its ports gives the block with port -1, so callers must check
// both fields.
cCCPView::Hit cCCPView::PortUnder(gfx::Point document)
{
    for (cCCPPortBlock& block : blocks_)
        if (block.rect.Contains(document))
            return {&block, block.PortAt(document)};
    return {};
}

// Call before the edit and pair it with CommitEdit. While the history is replaying no snapshot is
// taken, so CommitEdit then adds no step.
void cCCPView::Remember()
{
    pendingUndo_.reset();
    if (CDEVConfigurationInstance* configuration = Configuration(); configuration && !UndoHistory::Instance().IsReplaying())
        pendingUndo_ = std::make_unique<PortItemsUndo>(*this, *configuration);
}

void cCCPView::CommitEdit(bool changed)
{
    // Taken out of the member first, so the snapshot is dropped even when nothing changed and
    // cannot leak into the next edit.
    std::unique_ptr<CDiagramUndoRecord> record = std::move(pendingUndo_);
    if (!changed || !record)
        return;
    UndoHistory::Instance().AddRecord(record.release());
    UndoHistory::Instance().Commit();
}

void cCCPView::RestoreItems(CDEVConfigurationInstance& configuration, std::vector<std::unique_ptr<cCCPPortItem>> items)
{
    if (deviceGone_)
        return;
    // Replacing PortItems destroys the old items, so the raw pointers in the blocks and in
    // tracked_ are cleared first.
    for (cCCPPortBlock& block : blocks_)
        block.items.clear();
    tracked_ = nullptr;
    configuration.PortItems = std::move(items);
    // Set on every item here because AttachItems reaches only the current configuration's items
    // with a valid bank, and RemoveItem finds the owning list through this pointer.
    for (auto& item : configuration.PortItems)
        item->Configuration = &configuration;
    AttachItems();
    device_.SetNeedsLoad(true);
    Changed();
}

void cCCPView::RemoveItem(cCCPPortItem& item)
{
    // Every raw pointer to the item goes before the erase below destroys it; `item` must not be
    // used after that. No undo step is made here, so a caller that wants one wraps the call in
    // Remember and CommitEdit.
    for (cCCPPortBlock& block : blocks_)
        std::erase(block.items, &item);
    if (tracked_ == &item)
        tracked_ = nullptr;
    if (CDEVConfigurationInstance* configuration = item.Configuration)
        std::erase_if(configuration->PortItems, [&item](const auto& owned) { return owned.get() == &item; });
    if (!deviceGone_)
        device_.SetNeedsLoad(true);
    Changed();
}

void cCCPView::ItemChanged(cCCPPortItem&) { InvalidateAll(); }

void cCCPView::SelectItemsBoundTo(const Identity* identity)
{
    for (cCCPPortBlock& block : blocks_)
        for (cCCPPortItem* item : block.items)
            item->Selected = identity != nullptr && item->IsBoundTo(*identity);
    InvalidateAll();
}

// ---------------------------------------------------------------- mouse and keys

void cCCPView::OnLButtonDown(unsigned, gfx::Point p)
{
    if (Host())
        Host()->SetFocus();
    const Hit hit = PortUnder(ClientToDocument(p));
    cCCPPortItem* item = hit.block && hit.port >= 0 ? hit.block->ItemOn(hit.port) : nullptr;
    // Both panes are cleared before the hit is examined, so a click on an empty port or beside the
    // blocks leaves nothing selected.
    SelectItemsBoundTo(nullptr);
    if (lowerPage_)
        lowerPage_->DeselectAllExcept({}, nullptr);
    if (!item)
        return;
    item->Selected = true;
    if (lowerPage_)
        lowerPage_->SelectControlsBoundTo(item->Value);
    tracked_ = item;
    trackedBlock_ = hit.block;
    pressed_ = p;
    dragging_ = false;
    dragOver_ = -1;
    // With the mouse captured, the release reaches the view even when it happens outside it.
    if (Host())
        Host()->SetCapture();
    InvalidateAll();
}

// A target lies in the item's own block, has its kind and is free or its own port. In a block with
// two inputs and two outputs, an input item on port 0 may go to port 1 if that is free, but port 2
// is an output and gives -1.
int cCCPView::MoveTarget(gfx::Point document) const
{
    if (!tracked_ || !trackedBlock_)
        return -1;
    const int port = trackedBlock_->PortAt(document);
    if (port < 0 || trackedBlock_->ports[static_cast<std::size_t>(port)].kind != tracked_->PortKind)
        return -1;
    cCCPPortItem* on = trackedBlock_->ItemOn(port);
    return on == nullptr || on == tracked_ ? port : -1;
}

void cCCPView::OnMouseMove(unsigned, gfx::Point p)
{
    if (!tracked_)
        return;
    // A drag starts once the mouse is more than 5 away on either axis: pressed at (100, 100), a
    // move to (105, 95) is still a click, while (106, 100) starts it. Once started, it stays a
    // drag even if the mouse returns.
    if (!dragging_ && std::abs(p.x - pressed_.x) <= 5 && std::abs(p.y - pressed_.y) <= 5)
        return;
    dragging_ = true;
    const gfx::Point document = ClientToDocument(p);
    dragOver_ = trackedBlock_->PortAt(document);
    if (Host())
        Host()->SetCursor(MoveTarget(document) >= 0 ? kCursorMoveHere : kCursorNoDrop);
    InvalidateAll();
}

void cCCPView::OnLButtonUp(unsigned, gfx::Point p)
{
    if (!tracked_)
        return;
    if (dragging_) {
        const int port = MoveTarget(ClientToDocument(p));
        // MoveTarget accepts the item's own port, so a drop back where it came from is filtered
        // out here and leaves no undo step.
        if (port >= 0 && port != tracked_->Port) {
            // The snapshot must be taken before Port changes, or undo would restore the new
            // position.
            Remember();
            tracked_->Port = port;
            device_.SetNeedsLoad(true);
            CommitEdit(true);
        }
    }
    // Tracking ends before Changed runs, so the callback and the redraw no longer see a drag.
    tracked_ = nullptr;
    trackedBlock_ = nullptr;
    dragging_ = false;
    dragOver_ = -1;
    if (Host()) {
        Host()->ReleaseCapture();
        Host()->SetCursor(kCursorArrow);
    }
    Changed();
}

bool cCCPView::OnKeyDown(int key, unsigned)
{
    constexpr int kBackspace = 0x08, kDelete = 0x2E;
    if (key != kDelete && key != kBackspace)
        return false;
    // Collected first, because RemoveItem erases from the very lists this loop walks.
    std::vector<cCCPPortItem*> selected;
    for (cCCPPortBlock& block : blocks_)
        for (cCCPPortItem* item : block.items)
            if (item->Selected)
                selected.push_back(item);
    // One snapshot covers all the removals, so a single undo brings every deleted assignment back.
    // With nothing selected CommitEdit discards it.
    Remember();
    for (cCCPPortItem* item : selected)
        RemoveItem(*item);
    CommitEdit(!selected.empty());
    return false;
}

std::optional<std::string> cCCPView::ToolTipAt(gfx::Point p) const
{
    const gfx::Point document = ClientToDocument(p);
    for (const cCCPPortBlock& block : blocks_) {
        const int port = block.PortAt(document);
        cCCPPortItem* item = port >= 0 ? block.ItemOn(port) : nullptr;
        if (!item)
            continue;
        switch (item->Type) {
        case PortPreset:
            return "Preset : " + item->Name;
        case PortParameterPreset:
            return "Parameter Preset : " + item->Name;
        default:
            break;
        }
        // The cast also gives null when nothing is bound, and then there is no tip.
        auto* value = dynamic_cast<CCOMManagedAES24Link*>(item->BoundObject());
        if (!value)
            return std::nullopt;
        // An option button adds its own name to the value's: a value described as "Source" with an
        // item named "CD" gives "Source : CD".
        return item->Type == PortOptionButton ? value->GetDescription() + " : " + item->Name : value->GetDescription();
    }
    return std::nullopt;
}

}  // namespace korvalin::ports
