/*
 * Remembers one diagram edit and plays it back. Init notes where the item or wire stands in the
 * model's list and, depending on the kind, keeps its rectangle or a private clone; the Record
 * functions do this and pass the record to UndoHistory. Undo looks the object up by that position
 * and puts the saved state back, handing the clone over to the model. Positions only fit the lists
 * as they stood right after the edit, so records have to be played back newest first.
 */
#include "diagram/DiagramUndo.h"

#include "diagram/CDiagramModel.h"
#include "model/UndoHistory.h"
#include "uikit/ScrollView.h"

namespace korvalin::diagram {

// A copy still held here was never played back. Undo clears the pointer when the model takes the
// copy, so nothing is deleted twice.
CDiagramEditUndo::~CDiagramEditUndo()
{
    delete itemCopy;
    delete wireCopy;
}

// The item must be in the model's list already, and for a move, change or deletion still in its
// old state, because the position and the old data are read at once. An added item needs its
// position only.
void CDiagramEditUndo::Init(CDiagramModel* m, CDiagramItem* item)
{
    model = m;
    position = m->IndexOfItem(item);
    if (kind_ == kUndoItemMoved) {
        Rect r = item->ItemRect();
        rect[0] = r.left;
        rect[1] = r.top;
        rect[2] = r.right;
        rect[3] = r.bottom;
    } else if (kind_ == kUndoItemDeleted || kind_ == kUndoItemChanged) {
        itemCopy = item->Clone();
    }
}

void CDiagramEditUndo::Init(CDiagramModel* m, CDiagramWire* wire)
{
    model = m;
    position = m->IndexOfWire(wire);
    if (kind_ == kUndoWireChanged) {
        wireCopy = wire->Clone();
        // Links to items become positions, so that Undo can bind the copy to whatever objects
        // stand there by then.
        wireCopy->ToPositions(*m);
    } else if (kind_ == kUndoWireDeleted) {
        // Held with positions too: the items it was bound to may be deleted and restored as
        // new objects before this record is played back.
        wireCopy = wire->Clone();
        wireCopy->ToPositions(*m);
    }
}

void CDiagramEditUndo::Init(CDiagramModel* m, int oldPosition, int newPos)
{
    model = m;
    position = oldPosition;
    newPosition = newPos;
}

void CDiagramEditUndo::Undo()
{
    CDiagramModel& m = *model;
    // A gesture in progress may hold what the record takes away.
    m.CancelGesture();
    switch (kind_) {
    case kUndoItemMoved: {
        CDiagramItem* item = m.ItemAt(position);
        if (item == nullptr)
            return;
        item->SetRect({rect[0], rect[1], rect[2], rect[3]});
        m.UpdateExtent();
        m.OnModified(8);
        m.TidyConnections({});
        break;
    }
    case kUndoItemDeleted: {
        if (itemCopy == nullptr)
            return;
        CDiagramItem* copy = itemCopy;
        // From here the model owns the copy; a second Undo of this record would return early.
        itemCopy = nullptr;
        // If the deleted item was the last of five, position 5 is now empty and 0 is passed
        // instead.
        m.InsertItemAt(m.ItemAt(position) ? position : 0, copy);
        copy->AttachView(m.View());
        m.UpdateExtent();
        m.OnModified(8);
        break;
    }
    case kUndoItemAdded: {
        CDiagramItem* item = m.ItemAt(position);
        if (item == nullptr)
            return;
        // Wires let go of the item before it is deleted, or they would keep pointers to freed
        // memory.
        for (CDiagramWire* wire : m.WireList())
            wire->UnbindItem(item);
        m.DetachItem(item);
        delete item;
        m.UpdateExtent();
        m.OnModified(8);
        m.TidyConnections({});
        break;
    }
    case kUndoItemChanged: {
        if (itemCopy == nullptr)
            return;
        CDiagramItem* copy = itemCopy;
        itemCopy = nullptr;
        if (CDiagramItem* item = m.ItemAt(position)) {
            // The copy goes in while the old item still fills the slot: with three items and
            // position 3, detaching first would leave no third place to insert at.
            m.InsertItemAt(position, copy);
            m.DetachItem(item);
            copy->AttachView(m.View());
            for (CDiagramWire* wire : m.WireList())
                wire->RebindItem(item, copy);
            delete item;
        } else {
            m.InsertItemAt(0, copy);
            copy->AttachView(m.View());
        }
        m.UpdateExtent();
        m.OnModified(8);
        break;
    }
    case kUndoWireChanged: {
        CDiagramWire* wire = m.WireAt(position);
        if (wire == nullptr || wireCopy == nullptr)
            return;
        CDiagramWire* copy = wireCopy;
        wireCopy = nullptr;
        // Binds to the items now at the stored positions, so these must be restored before the
        // wire is.
        copy->ToPointers(m);
        // For wire 2 the copy enters at 3 and moves down to 2 once the old wire is unlinked.
        m.InsertWireAt(position + 1, copy);
        m.UnlinkWire(wire, true);
        copy->Update();
        break;
    }
    case kUndoWireAdded: {
        CDiagramWire* wire = m.WireAt(position);
        if (wire == nullptr)
            return;
        m.UnlinkWire(wire, true);
        m.currentWire = nullptr;
        m.currentPath = nullptr;
        break;
    }
    case kUndoWireDeleted: {
        if (wireCopy == nullptr)
            return;
        CDiagramWire* copy = wireCopy;
        wireCopy = nullptr;
        copy->ToPointers(m);
        m.InsertWireAt(m.WireAt(position) ? position : 0, copy);
        copy->Update();
        break;
    }
    case kUndoZOrder: {
        // The item now stands at newPosition. It is detached before the old position is tested, so
        // an item brought from 5 to 1 in a list of five finds four left and gets 0.
        CDiagramItem* item = m.ItemAt(newPosition);
        if (item == nullptr)
            return;
        m.DetachItem(item);
        m.InsertItemAt(m.ItemAt(position) ? position : 0, item);
        break;
    }
    default: return;
    }
    m.InvalidateAll();
}

void RecordItem(std::int32_t kind, CDiagramModel* model, CDiagramItem* item)
{
    auto* record = new CDiagramEditUndo(kind);
    record->Init(model, item);
    AddUndo(record);
}

CDiagramEditUndo* NewWireRecord(std::int32_t kind, CDiagramModel* model, CDiagramWire* wire)
{
    auto* record = new CDiagramEditUndo(kind);
    record->Init(model, wire);
    return record;
}

void RecordWire(std::int32_t kind, CDiagramModel* model, CDiagramWire* wire) { AddUndo(NewWireRecord(kind, model, wire)); }

void AddUndo(CDiagramEditUndo* record) { UndoHistory::Instance().AddRecord(record); }

void RecordZOrder(CDiagramModel* model, int oldPosition, int newPosition)
{
    auto* record = new CDiagramEditUndo(kUndoZOrder);
    record->Init(model, oldPosition, newPosition);
    UndoHistory::Instance().AddRecord(record);
}

void CommitUndo() { UndoHistory::Instance().Commit(); }

}  // namespace korvalin::diagram
