/*
 * Links and unlinks nodes of a doubly linked chain and keeps head, tail, cursor and count in step.
 * Insertions and moves end in LinkIntoEmpty, LinkBefore or LinkAfter, and removals go through
 * RemoveCurrent, which unlinks a node before freeing its payload and then the node. Only the
 * walking calls First, Last, Next and Prev, and TakeOver, write the at-end flag, so adding or
 * removing nodes leaves the state of a walk alone.
 */
#include "model/CLinkedList.h"

namespace korvalin {

CLinkedList::~CLinkedList()
{
    // During destruction the virtual call reaches this class's own RemoveAll, not an override in a
    // derived class, whose part is already gone.
    RemoveAll(deleteMode_);
}

bool CLinkedList::Verify()
{
    CListNode* saved = current_;
    bool ok = true;
    std::int32_t forward = 0;
    CListNode* last = nullptr;
    for (CListNode* n = head_; n; n = n->next) {
        if (n->prev != last)
            ok = false;
        last = n;
        // With count_ 3, a chain that loops back is given up at its fourth step.
        if (++forward > count_)
            return false;  // a cycle or a wrong count: stop before walking forever
    }
    if (last != tail_ || forward != count_)
        ok = false;
    std::int32_t backward = 0;
    for (CListNode* n = tail_; n && backward <= count_; n = n->prev)
        ++backward;
    if (backward != count_)
        ok = false;
    current_ = saved;
    return ok;
}

int CLinkedList::RemoveAll(int mode)
{
    // From the cursor on, as repeated RemoveCurrent does, and the at-end flag stays as the
    // caller's walk left it: removal never changes it.
    mode = ResolveMode(mode);
    // With nodes A B C D and the cursor on C, the order is C, D, B, A: once the tail goes, the
    // cursor falls back to the node before it.
    while (count_ > 0) {
        // A payload's destructor may clear the cursor of this list: go on from the head.
        TakeHeadWhenCursorCleared();
        RemoveCurrent(mode);
    }
    return 0;
}

void CLinkedList::TakeHeadWhenCursorCleared()
{
    // A cursor saved while the list was empty and restored after nodes were added is null;
    // the operations that work at the cursor take the head instead of failing on it.
    if (count_ > 0 && !current_)
        current_ = head_;
}

void CLinkedList::LinkIntoEmpty(CListNode* node)
{
    node->prev = node->next = nullptr;
    // The first node becomes current even when an insert was called with makeCurrent 0. The at-end
    // flag stays: after First() on an empty list, IsValid() remains false until a walking call
    // succeeds.
    head_ = tail_ = current_ = node;
    count_ = 1;
}

void CLinkedList::LinkBefore(CListNode* node, CListNode* successor)
{
    node->next = successor;
    // Takes the old neighbour from successor->prev, so this must run before that link is
    // overwritten below.
    node->prev = successor->prev;
    if (successor->prev)
        successor->prev->next = node;
    else
        head_ = node;
    successor->prev = node;
    ++count_;
}

void CLinkedList::LinkAfter(CListNode* node, CListNode* predecessor)
{
    node->prev = predecessor;
    node->next = predecessor->next;
    if (predecessor->next)
        predecessor->next->prev = node;
    else
        tail_ = node;
    predecessor->next = node;
    ++count_;
}

void CLinkedList::Unlink(CListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    // Clears the node's own links, so callers fetch any neighbour they still need beforehand. The
    // cursor is not adjusted here; a caller that deletes the node must move it.
    node->prev = node->next = nullptr;
    --count_;
}

void CLinkedList::AddHead(CListNode* node)
{
    if (count_ == 0)
        LinkIntoEmpty(node);
    else
        LinkBefore(node, head_);
}

void CLinkedList::AddTail(CListNode* node)
{
    if (count_ == 0)
        LinkIntoEmpty(node);
    else
        LinkAfter(node, tail_);
}

void CLinkedList::InsertBefore(CListNode* node, int makeCurrent)
{
    if (count_ == 0) {
        LinkIntoEmpty(node);
        return;
    }
    TakeHeadWhenCursorCleared();
    LinkBefore(node, current_);
    if (makeCurrent)
        current_ = node;
}

void CLinkedList::InsertAfter(CListNode* node, int makeCurrent)
{
    if (count_ == 0) {
        LinkIntoEmpty(node);
        return;
    }
    TakeHeadWhenCursorCleared();
    LinkAfter(node, current_);
    if (makeCurrent)
        current_ = node;
}

void CLinkedList::ForgetNodes()
{
    count_ = 0;
    current_ = head_ = tail_ = nullptr;
}

int CLinkedList::RemoveCurrent(int mode)
{
    mode = ResolveMode(mode);
    if (count_ == 0) {
        ForgetNodes();
        return 0;
    }
    if (!current_)
        return 0;  // a cursor cleared by SetCurrentNode(nullptr): never lose the nodes
    CListNode* node = current_;
    // Chosen while the node's links still exist. It is null only when the last node goes.
    CListNode* following = node->next ? node->next : node->prev;
    Unlink(node);
    current_ = following;
    // The payload's destructor may look at this list: it is consistent again before the call.
    node->DeletePayload(mode);
    delete node;
    if (count_ == 0)
        ForgetNodes();
    return 1;
}

int CLinkedList::RemoveNode(CListNode* node, int mode)
{
    mode = ResolveMode(mode);
    if (node == current_)
        return RemoveCurrent(mode);
    // RemoveCurrent moves the cursor to a neighbour, so the old position is put back. With A B C
    // and the cursor on B, RemoveHead removes A and leaves B current.
    CListNode* saved = current_;
    current_ = node;
    RemoveCurrent(mode);
    current_ = saved;
    return 1;
}

int CLinkedList::RemoveHead(int mode)
{
    return RemoveNode(head_, mode);
}

int CLinkedList::RemoveTail(int mode)
{
    return RemoveNode(tail_, mode);
}

int CLinkedList::First()
{
    current_ = head_;
    atEnd_ = count_ == 0;
    return count_ > 0 ? 1 : 0;
}

int CLinkedList::Last()
{
    current_ = tail_;
    atEnd_ = count_ == 0;
    return count_ > 0 ? 1 : 0;
}

int CLinkedList::Next()
{
    if (count_ > 0 && current_ && current_ != tail_) {
        current_ = current_->next;
        atEnd_ = false;
        return 1;
    }
    // The cursor stays on the tail when the step fails, so a Prev() after running off A B C lands
    // on B and clears the flag.
    atEnd_ = true;
    return 0;
}

int CLinkedList::Prev()
{
    if (count_ > 0 && current_ && current_ != head_) {
        current_ = current_->prev;
        atEnd_ = false;
        return 1;
    }
    atEnd_ = true;
    return 0;
}

int CLinkedList::Skip(int n)
{
    // A zero or negative n moves nothing and returns 1. A failed step leaves the cursor on the
    // tail with the at-end flag set.
    for (int i = 0; i < n; ++i)
        if (!Next())
            return 0;
    return 1;
}

int CLinkedList::GoToIndex(int n)
{
    if (!First())
        return 0;
    // Indexes count from 0. On three nodes, index 2 is the tail; index 5 returns 0 with the cursor
    // left on the tail.
    return Skip(n);
}

int CLinkedList::GetCurrentIndex() const
{
    int index = 0;
    // A null cursor matches no node, so the result is then the element count.
    for (CListNode* n = head_; n && n != current_; n = n->next)
        ++index;
    return index;
}

int CLinkedList::MoveCurrentToHead()
{
    if (count_ == 0)
        return 0;
    TakeHeadWhenCursorCleared();
    if (current_ != head_) {
        CListNode* node = current_;
        // The node is not the head, so at least one other node remains and head_ is still valid
        // for the relinking. The cursor keeps pointing at the moved node.
        Unlink(node);
        LinkBefore(node, head_);
    }
    return 1;
}

int CLinkedList::MoveCurrentToTail()
{
    if (count_ == 0)
        return 0;
    TakeHeadWhenCursorCleared();
    if (current_ != tail_) {
        CListNode* node = current_;
        Unlink(node);
        LinkAfter(node, tail_);
    }
    return 1;
}

int CLinkedList::MoveCurrentUp()
{
    if (count_ == 0)
        return 0;
    TakeHeadWhenCursorCleared();
    // The neighbour is held in a local because Unlink clears the node's links. From A B C with C
    // current, the result is A C B with C still current; a node already at the head stays put and
    // the call still returns 1.
    if (CListNode* predecessor = current_->prev) {
        CListNode* node = current_;
        Unlink(node);
        LinkBefore(node, predecessor);
    }
    return 1;
}

int CLinkedList::MoveCurrentDown()
{
    if (count_ == 0)
        return 0;
    TakeHeadWhenCursorCleared();
    if (CListNode* successor = current_->next) {
        CListNode* node = current_;
        Unlink(node);
        LinkAfter(node, successor);
    }
    return 1;
}

void CLinkedList::AppendList(CLinkedList& other)
{
    if (&other == this || other.count_ == 0)
        return;
    if (count_ == 0) {
        head_ = other.head_;
        current_ = head_;
    } else {
        tail_->next = other.head_;
        // Both joining links need the old tail, so tail_ is replaced only afterwards. The cursor
        // and delete mode of this list stay, and that mode now governs the appended payloads too.
        other.head_->prev = tail_;
    }
    tail_ = other.tail_;
    count_ += other.count_;
    other.ForgetNodes();
}

void CLinkedList::TakeOver(CLinkedList& other)
{
    if (&other == this || count_ != 0 || other.count_ == 0)
        return;
    head_ = other.head_;
    tail_ = other.tail_;
    count_ = other.count_;
    deleteMode_ = other.deleteMode_;
    current_ = head_;
    atEnd_ = false;
    // Both lists would otherwise own the same nodes and delete them twice.
    other.ForgetNodes();
    other.atEnd_ = false;
}

}  // namespace korvalin
