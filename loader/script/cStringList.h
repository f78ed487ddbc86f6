#pragma once

#include <cstdint>
#include <memory>

#include "loader/script/cStringObject.h"

namespace korvalin {

/// @brief A singly linked list of owned texts, appended at the tail, looked up by index.
class cStringList {
public:
    cStringList() = default;
    ~cStringList();
    cStringList(const cStringList&) = delete;
    cStringList& operator=(const cStringList&) = delete;

    /// Appends a copy of the text; 0 for a null text, when memory runs out, or when the list
    /// already holds as many texts as a 16-bit count can say. Nothing is added then.
    int Add(const char* text);
    /// The text of node index, null past the end.
    const char* GetAt(std::uint16_t index) const;
    std::uint16_t GetCount() const { return count_; }
    void RemoveAll();

private:
    std::unique_ptr<cStringObject> head_;
    cStringObject* tail_ = nullptr;
    std::uint16_t count_ = 0;
};

}  // namespace korvalin
