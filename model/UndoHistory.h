#pragma once

#include "model/CDiagramUndoRecord.h"
#include "model/TLinkedList.h"

#include <functional>

namespace korvalin {

/// @brief The undo records of one edit; destroying it deletes them.
class UndoTransaction : public TDirectLinkedList<CDiagramUndoRecord, CRecordNode<CDiagramUndoRecord>> {
public:
    UndoTransaction() : TDirectLinkedList(kListFree) {}
};

/// @brief The program-wide undo history: at most ten committed transactions, undone newest
/// first as a whole. There is no redo.
///
/// While a transaction is being undone, the editing code that the records call adds nothing to
/// the history and commits nothing.
class UndoHistory {
public:
    static constexpr std::int32_t kLimit = 10;

    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    /// The program's history.
    static UndoHistory& Instance();

    /// While one lives, what is edited is being made, not changed by the user (a new model's
    /// first contents): its records are deleted at once, so none outlives what it points into.
    class Unrecorded {
    public:
        explicit Unrecorded(UndoHistory& history = Instance()) : history_(history) { ++history_.unrecorded_; }
        ~Unrecorded() { --history_.unrecorded_; }
        Unrecorded(const Unrecorded&) = delete;
        Unrecorded& operator=(const Unrecorded&) = delete;

    private:
        UndoHistory& history_;
    };

    /// The history owns the record from now on; while replaying it is deleted at once.
    void AddRecord(CDiagramUndoRecord* record);
    /// Appends the open transaction (even an empty one), keeps the newest ten, opens a new one.
    void Commit();
    /// Deletes every transaction, committed and open, and opens a new one.
    void Clear();
    /// Undoes the newest committed transaction, its records last added first, then deletes it.
    void Undo();
    /// Deletes every record that `concerns` picks (the records of a model that goes), and every
    /// committed transaction left empty by that; the transaction being undone is left alone.
    void Forget(const std::function<bool(const CDiagramUndoRecord&)>& concerns);
    bool CanUndo() const { return transactions_.GetCount() > 0; }
    bool IsReplaying() const { return replaying_; }
    std::int32_t GetCommittedCount() const { return transactions_.GetCount(); }
    std::int32_t GetOpenRecordCount() const { return open_->GetCount(); }
    /// Told after each edit the history can undo (a committed transaction that holds records)
    /// and after each undo: what the records point into changed. The designer marks its design
    /// modified there, so no editor can forget to. A commit with nothing in it tells nothing.
    void SetEditedHook(std::function<void()> edited) { edited_ = std::move(edited); }

private:
    TDirectLinkedList<UndoTransaction, CRecordNode<UndoTransaction>> transactions_{kListFree};
    UndoTransaction* open_;
    bool replaying_ = false;
    std::int32_t unrecorded_ = 0;
    std::function<void()> edited_;
};

}  // namespace korvalin
