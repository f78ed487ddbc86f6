#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace korvalin {

class Possessor;

/// Delete modes of the list operations: keep the payload, free it, or use the list's own mode.
enum : int { kListKeep = 0, kListFree = 1, kListOwnMode = 2 };

/// @brief Base node of CLinkedList: the two links and the hook that frees a payload.
class CListNode {
public:
    CListNode() = default;
    virtual ~CListNode() = default;
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    /// Frees the node's payload when mode is 1; the base node has none.
    virtual void DeletePayload(int mode) { (void)mode; }

    CListNode* prev = nullptr;
    CListNode* next = nullptr;
};

/// @brief Node holding a pointer that mode 1 frees with `delete` (the common part of the
/// object, holder and record nodes).
template <class T>
class TPointerNode : public CListNode {
public:
    using Value = T*;
    explicit TPointerNode(T* value) : payload(value) {}

    void DeletePayload(int mode) override
    {
        if (mode != kListFree || !payload)
            return;
        T* doomed = payload;
        payload = nullptr;
        delete doomed;
    }

    T* payload;
};

/// @brief Node of an object with a virtual destructor (framework objects, possessions): mode 1
/// deletes it through that destructor.
template <class T>
class CObjectNode : public TPointerNode<T> {
public:
    using TPointerNode<T>::TPointerNode;
    void DeletePayload(int mode) override
    {
        static_assert(std::has_virtual_destructor_v<T>, "object nodes hold polymorphic objects");
        TPointerNode<T>::DeletePayload(mode);
    }
};

class Possession;

// Lists of possessions are declared in headers that see Possession only by name (its holders
// stand below it), and a compiler may instantiate a node's virtual members there; deleting an
// incomplete type would skip its destructor. These two are defined where Possession is complete.
template <>
void TPointerNode<Possession>::DeletePayload(int mode);
template <>
void CObjectNode<Possession>::DeletePayload(int mode);

/// @brief Node of a holder: mode 1 deletes the Possessor through its own destructor. A template
/// so that lists of holders can be declared before Possessor is complete.
template <class T = Possessor>
using CHolderNode = CObjectNode<T>;

/// @brief Node of a plain record (descriptors, pending references, undo records): mode 1 runs
/// the record's destructor and frees it.
template <class T>
class CRecordNode : public TPointerNode<T> {
public:
    using TPointerNode<T>::TPointerNode;
};

/// @brief Node of a raw block allocated with std::malloc: mode 1 frees it with std::free.
class CPlainNode : public CListNode {
public:
    using Value = void*;
    explicit CPlainNode(void* value) : payload(value) {}
    void DeletePayload(int mode) override
    {
        if (mode == kListFree && payload) {
            std::free(payload);
            payload = nullptr;
        }
    }

    void* payload;
};

/// @brief Node of a 32-bit integer: nothing is ever freed.
class CIntegerNode : public CListNode {
public:
    using Value = std::int32_t;
    explicit CIntegerNode(std::int32_t value) : payload(value) {}

    std::int32_t payload;
};

/// @brief Node holding a string by value: DeletePayload frees nothing, the node's own
/// destructor always frees the string.
class CStringNode : public CListNode {
public:
    using Value = std::string;
    explicit CStringNode(std::string value) : payload(std::move(value)) {}

    std::string payload;
};

}  // namespace korvalin
