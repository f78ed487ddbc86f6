/*
 * Collects undo records in one open transaction, which Commit moves to the tail of the committed
 * list and Undo replays from there. While records are replayed, a flag makes AddRecord, Commit and
 * Clear leave both lists as they are, so the transaction being walked stays in place. Forget can
 * still run then, and steps around that transaction.
 */
#include "model/UndoHistory.h"

namespace korvalin {

UndoHistory::UndoHistory() : open_(new UndoTransaction) {}

UndoHistory::~UndoHistory()
{
    delete open_;
}

UndoHistory& UndoHistory::Instance()
{
    static UndoHistory history;
    return history;
}

void UndoHistory::AddRecord(CDiagramUndoRecord* record)
{
    if (!record)
        return;
    if (replaying_ || unrecorded_ > 0 || !open_->AddTail(record))
        delete record;  // not kept, so it must not leak
}

void UndoHistory::Commit()
{
    if (replaying_)
        return;
    // Counted before the hand-over, as open_ is a new, empty transaction afterwards.
    const bool edited = open_->GetCount() > 0;
    if (!transactions_.AddTail(open_))
        open_->RemoveAll(kListFree);  // nowhere to keep it: the edit is simply not undoable
    else
        open_ = new UndoTransaction;
    while (transactions_.GetCount() > kLimit)
        transactions_.RemoveHead(kListFree);
    if (edited && edited_)
        edited_();
}

void UndoHistory::Clear()
{
    if (replaying_)
        return;
    transactions_.RemoveAll(kListFree);
    delete open_;
    open_ = new UndoTransaction;
}

void UndoHistory::Undo()
{
    replaying_ = true;
    // Resets the flag on every way out, the early return and an exception from a record included.
    struct EndReplay {
        bool& flag;
        ~EndReplay() { flag = false; }
    } end{replaying_};
    CListNode* newest = transactions_.GetTailNode();
    if (!newest)
        return;
    UndoTransaction& transaction = *static_cast<CRecordNode<UndoTransaction>*>(newest)->payload;
    const bool edited = transaction.GetCount() > 0;
    for (CListNode* node = transaction.GetTailNode(); node; node = node->prev)
        static_cast<CRecordNode<CDiagramUndoRecord>*>(node)->payload->Undo();
    transactions_.RemoveTail(kListFree);
    // The flag is still set here, so records the hook adds are deleted and its commits do nothing.
    if (edited && edited_)
        edited_();
}

void UndoHistory::Forget(const std::function<bool(const CDiagramUndoRecord&)>& concerns)
{
    // Whether it deleted anything. A removal moves the cursor on by itself.
    auto prune = [&](UndoTransaction& transaction) {
        bool pruned = false;
        transaction.First();
        while (transaction.IsValid()) {
            if (concerns(*transaction.GetCurrent())) {
                transaction.RemoveCurrent(kListFree);
                pruned = true;
            } else {
                transaction.Next();
            }
        }
        return pruned;
    };
    prune(*open_);
    CListNode* tail = transactions_.GetTailNode();
    // Undo is still walking this transaction's nodes; pruning it could free the node that loop
    // stands on.
    const UndoTransaction* replayed =
        replaying_ && tail ? static_cast<CRecordNode<UndoTransaction>*>(tail)->payload : nullptr;
    transactions_.First();
    while (transactions_.IsValid()) {
        UndoTransaction* transaction = transactions_.GetCurrent();
        // A transaction goes only if this call emptied it: one committed empty prunes nothing, so
        // it stays and still takes one Undo.
        if (transaction != replayed && prune(*transaction) && transaction->GetCount() == 0)
            transactions_.RemoveCurrent(kListFree);
        else
            transactions_.Next();
    }
}

}  // namespace korvalin
