#pragma once

#include "model/CLinkedList.h"

#include <new>
#include <type_traits>
#include <typeinfo>

namespace korvalin {

namespace detail {

/// The root of the typed views that share one list: CLinkedList as a virtual base.
class SharedListRoot : public virtual CLinkedList {
public:
    explicit SharedListRoot(int deleteMode = kListKeep) : CLinkedList(deleteMode) {}
};

/// @brief The typed operations over a list whose nodes are of class Node; Root is either
/// CLinkedList itself or SharedListRoot.
///
/// When several views share one list, each view's reads see only nodes of its own node class:
/// another view's node reads as an empty payload.
template <class Node, class Root>
class TypedListOps : public Root {
public:
    using Value = typename Node::Value;
    using Root::Root;

    using CLinkedList::AddHead;
    using CLinkedList::AddTail;
    using CLinkedList::InsertAfter;
    using CLinkedList::InsertBefore;

    /// 1, or 0 when no node could be made (the list is then unchanged).
    int AddTail(const Value& value) { return Add(value, &CLinkedList::AddTail); }
    int AddHead(const Value& value) { return Add(value, &CLinkedList::AddHead); }
    int InsertBefore(const Value& value, int makeCurrent)
    {
        Node* node = new (std::nothrow) Node(value);
        if (!node)
            return 0;
        CLinkedList::InsertBefore(node, makeCurrent);
        return 1;
    }
    int InsertAfter(const Value& value, int makeCurrent)
    {
        Node* node = new (std::nothrow) Node(value);
        if (!node)
            return 0;
        CLinkedList::InsertAfter(node, makeCurrent);
        return 1;
    }

    /// The payload of the current node; an empty value when the list is empty.
    Value GetCurrent() const { return PayloadOf(this->GetCurrentNode()); }

    /// Tries the current node first, then walks from the head. Found: the cursor is on the
    /// matching node; not found: the cursor is at the end.
    bool Contains(const Value& value)
    {
        if (this->GetCount() > 0 && Matches(this->GetCurrentNode(), value))
            return true;
        for (this->First(); this->IsValid(); this->Next())
            if (Matches(this->GetCurrentNode(), value))
                return true;
        return false;
    }

    /// Removes the node holding `value` (found as Contains does) without freeing the payload.
    void RemovePayload(const Value& value)
    {
        if (Contains(value))
            this->RemoveCurrent(kListKeep);
    }

    int AddInteger(std::int32_t value) { return AddNode<CIntegerNode>(value); }
    /// Appends an object node: mode 1 deletes the object through its virtual destructor.
    template <class Object>
    int AddDeletableObject(Object* object)
    {
        return AddNode<CObjectNode<Object>>(object);
    }
    /// Appends a plain node: mode 1 frees the block with std::free.
    int AddPlainPayload(void* block) { return AddNode<CPlainNode>(block); }

protected:
    static Value PayloadOf(CListNode* node)
    {
        // A shared list may hold nodes of other views: only our own node class is read.
        if (auto* typed = AsOwnNode(node))
            return typed->payload;
        return Value{};
    }
    static bool Matches(CListNode* node, const Value& value)
    {
        auto* typed = AsOwnNode(node);
        return typed && typed->payload == value;
    }
    /// The node as one of our node class, or null. Nearly every node is of exactly that class
    /// and is told by its type alone: a holder's list is searched each time it takes an object,
    /// and a cast walks the class tree for every node passed.
    static Node* AsOwnNode(CListNode* node)
    {
        if (node && typeid(*node) == typeid(Node))
            return static_cast<Node*>(node);
        return dynamic_cast<Node*>(node);
    }

private:
    int Add(const Value& value, void (CLinkedList::*link)(CListNode*))
    {
        Node* node = new (std::nothrow) Node(value);
        if (!node)
            return 0;
        (this->*link)(node);
        return 1;
    }
    template <class OtherNode, class Arg>
    int AddNode(Arg value)
    {
        OtherNode* node = new (std::nothrow) OtherNode(value);
        if (!node)
            return 0;
        CLinkedList::AddTail(node);
        return 1;
    }
};

template <class T, class Node>
constexpr bool kNodeHolds = std::is_same_v<typename Node::Value, T*> || std::is_same_v<typename Node::Value, T>;

}  // namespace detail

/// @brief Typed view of a CLinkedList holding payloads of type T in nodes of class Node.
///
/// Derives virtually from CLinkedList, so a class deriving from two views of different
/// payload types has one list that both see; such a class constructs CLinkedList itself.
template <class T, class Node = CObjectNode<T>>
class TLinkedList : public detail::TypedListOps<Node, detail::SharedListRoot> {
    static_assert(detail::kNodeHolds<T, Node>, "the node class must hold T or T*");

public:
    explicit TLinkedList(int deleteMode = kListKeep)
        : CLinkedList(deleteMode), detail::TypedListOps<Node, detail::SharedListRoot>(deleteMode)
    {
    }
};

/// @brief Typed list without the virtual base (the view is the list); delete mode 0 unless
/// the owner says otherwise.
template <class T, class Node = CObjectNode<T>>
class TDirectLinkedList : public detail::TypedListOps<Node, CLinkedList> {
    static_assert(detail::kNodeHolds<T, Node>, "the node class must hold T or T*");

public:
    explicit TDirectLinkedList(int deleteMode = kListKeep) : detail::TypedListOps<Node, CLinkedList>(deleteMode) {}
};

}  // namespace korvalin
