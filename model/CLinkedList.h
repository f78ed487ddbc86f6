#pragma once

#include "model/CListNode.h"

#include <cstdint>

namespace korvalin {

/// @brief The system's doubly linked list with a built-in cursor, an element count and a
/// delete mode saying whether removing a node frees its payload.
///
/// Walks use the cursor: First(); while (IsValid()) { ...; Next(); }. RemoveCurrent moves the
/// cursor to the following node (or to the new tail when the tail went) and never touches the
/// at-end flag, so a walk that removes tests IsValid again instead of calling Next. Code that
/// walks a list and calls out to code that may walk the same list saves the cursor with
/// GetCurrentNode and puts it back with SetCurrentNode. A cursor saved while the list was empty
/// is null; put back on a list that has nodes meanwhile, inserting, moving and RemoveAll take
/// the head as the current node (RemoveCurrent removes nothing).
///
/// Nodes handed to the list belong to it. Typed views (TLinkedList) create the nodes.
class CLinkedList {
public:
    explicit CLinkedList(int deleteMode = kListKeep) : deleteMode_(deleteMode) {}
    /// Removes every node with the list's own delete mode.
    virtual ~CLinkedList();
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;

    /// Walks head to tail and back, checking links and count; the cursor ends where it began.
    virtual bool Verify();
    /// Removes every node with `mode` from the cursor on (the head when the cursor is null),
    /// leaving the at-end flag alone; returns 0.
    virtual int RemoveAll(int mode);

    std::int32_t GetCount() const { return count_; }
    int GetDeleteMode() const { return deleteMode_; }
    void SetDeleteMode(int mode) { deleteMode_ = mode; }
    bool IsEmpty() const { return count_ == 0; }
    bool IsAtEnd() const { return atEnd_; }

    void AddHead(CListNode* node);
    void AddTail(CListNode* node);
    void InsertBefore(CListNode* node, int makeCurrent);  ///< Only tests call it.
    void InsertAfter(CListNode* node, int makeCurrent);  ///< Only tests call it.

    /// 1 when a node was removed, 0 when the list was empty.
    int RemoveCurrent(int mode);
    int RemoveHead(int mode);
    int RemoveTail(int mode);

    int First();
    int Last();  ///< Only tests call it.
    int Next();
    int Prev();  ///< Only tests call it.
    int operator++() { return Next(); }
    int operator++(int) { return Next(); }
    int operator--() { return Prev(); }
    int operator--(int) { return Prev(); }
    /// The loop test of every walk.
    bool IsValid() const { return count_ > 0 && !atEnd_; }
    int Skip(int n);
    int GoToIndex(int n);
    int GetCurrentIndex() const;  ///< Only tests call it.
    bool IsAtTail() const { return current_ == tail_; }

    CListNode* GetCurrentNode() const { return current_; }
    void SetCurrentNode(CListNode* node) { current_ = node; }
    CListNode* GetHeadNode() const { return head_; }
    CListNode* GetTailNode() const { return tail_; }

    int MoveCurrentToHead();  ///< Only tests call it.
    int MoveCurrentToTail();  ///< Only tests call it.
    int MoveCurrentUp();  ///< Only tests call it.
    int MoveCurrentDown();  ///< Only tests call it.

    /// Moves every node of `other` behind the tail; `other` is left empty. Only tests call it.
    void AppendList(CLinkedList& other);
    /// Only when this list is empty and `other` is not: takes its nodes, count and delete mode.
    /// Only tests call it.
    void TakeOver(CLinkedList& other);

private:
    int ResolveMode(int mode) const { return mode == kListOwnMode ? deleteMode_ : mode; }
    /// Removes `node` (head or tail) keeping the cursor where it was unless it was on `node`.
    int RemoveNode(CListNode* node, int mode);
    void Unlink(CListNode* node);
    void LinkBefore(CListNode* node, CListNode* successor);
    void LinkAfter(CListNode* node, CListNode* predecessor);
    void LinkIntoEmpty(CListNode* node);
    void ForgetNodes();
    /// A null cursor on a non-empty list becomes the head.
    void TakeHeadWhenCursorCleared();

    std::int32_t count_ = 0;
    int deleteMode_;
    bool atEnd_ = false;
    CListNode* current_ = nullptr;
    CListNode* head_ = nullptr;
    CListNode* tail_ = nullptr;
};

}  // namespace korvalin
