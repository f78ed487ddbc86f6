#pragma once

#include "model/CDiagramUndoRecord.h"
#include "model/UndoRecordKinds.h"

#include <cstdint>

namespace korvalin::diagram {

class CDiagramModel;
class CDiagramItem;
class CDiagramWire;

enum DiagramUndoKind : std::int32_t {
    kUndoItemMoved = undo_kind::kItemMoved,
    kUndoItemDeleted = undo_kind::kItemDeleted,
    kUndoItemAdded = undo_kind::kItemAdded,
    kUndoItemChanged = undo_kind::kItemChanged,
    kUndoWireChanged = undo_kind::kWireChanged,
    kUndoWireAdded = undo_kind::kWireAdded,
    kUndoWireDeleted = undo_kind::kWireDeleted,
    kUndoZOrder = undo_kind::kZOrder,
};

/// @brief One diagram edit, remembered by list positions (1-based) and private copies, never
/// by pointers to objects that stay in the model.
class CDiagramEditUndo : public CDiagramUndoRecord {
public:
    explicit CDiagramEditUndo(std::int32_t kind) : kind_(kind) {}
    ~CDiagramEditUndo() override;
    std::int32_t GetKind() const override { return kind_; }
    void Undo() override;

    void Init(CDiagramModel* model, CDiagramItem* item);
    void Init(CDiagramModel* model, CDiagramWire* wire);
    void Init(CDiagramModel* model, int oldPosition, int newPosition);

    CDiagramModel* model = nullptr;
    int position = 0;
    int newPosition = 0;
    int rect[4] = {0, 0, 0, 0};
    CDiagramItem* itemCopy = nullptr;
    CDiagramWire* wireCopy = nullptr;

private:
    std::int32_t kind_;
};

/// Makes a record of `kind` for an item (kinds 0 to 3) and hands it to the program's history.
void RecordItem(std::int32_t kind, CDiagramModel* model, CDiagramItem* item);
/// The same for a wire (kinds 4 to 6).
void RecordWire(std::int32_t kind, CDiagramModel* model, CDiagramWire* wire);
/// A wire record the caller may still change or drop before handing it to AddUndo.
CDiagramEditUndo* NewWireRecord(std::int32_t kind, CDiagramModel* model, CDiagramWire* wire);
/// Hands a record to the program's history.
void AddUndo(CDiagramEditUndo* record);
/// A z-order change (kind 7).
void RecordZOrder(CDiagramModel* model, int oldPosition, int newPosition);
/// Commits the program's open undo transaction.
void CommitUndo();

}  // namespace korvalin::diagram

namespace korvalin::diagram {
// The record of each kind under its own name.
struct CDiagramItemMovedUndo : CDiagramEditUndo { CDiagramItemMovedUndo() : CDiagramEditUndo(kUndoItemMoved) {} };
struct CDiagramItemDeletedUndo : CDiagramEditUndo { CDiagramItemDeletedUndo() : CDiagramEditUndo(kUndoItemDeleted) {} };
struct CDiagramItemAddedUndo : CDiagramEditUndo { CDiagramItemAddedUndo() : CDiagramEditUndo(kUndoItemAdded) {} };
struct CDiagramItemChangedUndo : CDiagramEditUndo { CDiagramItemChangedUndo() : CDiagramEditUndo(kUndoItemChanged) {} };
struct CDiagramWireChangedUndo : CDiagramEditUndo { CDiagramWireChangedUndo() : CDiagramEditUndo(kUndoWireChanged) {} };
struct CDiagramWireAddedUndo : CDiagramEditUndo { CDiagramWireAddedUndo() : CDiagramEditUndo(kUndoWireAdded) {} };
struct CDiagramWireDeletedUndo : CDiagramEditUndo { CDiagramWireDeletedUndo() : CDiagramEditUndo(kUndoWireDeleted) {} };
struct CDiagramZOrderUndo : CDiagramEditUndo { CDiagramZOrderUndo() : CDiagramEditUndo(kUndoZOrder) {} };
}  // namespace korvalin::diagram
