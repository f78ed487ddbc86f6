#pragma once

// Members that most instances of a large design leave empty take one pointer each instead of
// a whole vector or string: a show-size design holds thousands of processing objects, and
// most have no label, no association and no link.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvalin {

/// @brief A vector that is one null pointer while empty; the first item brings one block that
/// holds the count, the room and the items together. Emptying it frees the block.
template <class T>
class SeldomVector {
    static_assert(std::is_nothrow_move_constructible_v<T>, "items move when the block grows");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the block has the allocator's alignment");

public:
    using value_type = T;

    SeldomVector() = default;
    SeldomVector(const SeldomVector&) = delete;
    SeldomVector& operator=(const SeldomVector&) = delete;
    SeldomVector(SeldomVector&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SeldomVector& operator=(SeldomVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }
    ~SeldomVector() { clear(); }

    bool empty() const { return size() == 0; }
    std::size_t size() const { return block_ ? block_->size : 0; }
    T& operator[](std::size_t index) { return begin()[index]; }
    const T& operator[](std::size_t index) const { return begin()[index]; }
    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return end()[-1]; }
    const T& back() const { return end()[-1]; }
    T* begin() { return block_ ? Items(block_) : nullptr; }
    T* end() { return block_ ? Items(block_) + block_->size : nullptr; }
    const T* begin() const { return block_ ? Items(block_) : nullptr; }
    const T* end() const { return block_ ? Items(block_) + block_->size : nullptr; }

    void push_back(T item)
    {
        if (size() == Capacity())
            Grow(std::max<std::size_t>(1, 2 * Capacity()));
        ::new (static_cast<void*>(end())) T(std::move(item));
        ++block_->size;
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        // Made before the block grows: an argument may be one of the items.
        push_back(T(std::forward<Args>(args)...));
        return back();
    }
    void reserve(std::size_t count)
    {
        if (count > Capacity())
            Grow(count);
    }
    void clear()
    {
        if (!block_)
            return;
        std::destroy(begin(), end());
        Free(block_);
        block_ = nullptr;
    }
    /// Removes the items `remove` answers true for, keeping the others in order.
    template <class Test>
    void EraseIf(Test remove)
    {
        if (!block_)
            return;
        T* kept = std::remove_if(begin(), end(), remove);
        std::destroy(kept, end());
        block_->size = static_cast<std::uint32_t>(kept - begin());
        if (block_->size == 0)
            clear();
    }

private:
    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    static constexpr std::size_t kItemsAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    static T* Items(Block* block) { return reinterpret_cast<T*>(reinterpret_cast<char*>(block) + kItemsAt); }
    static const T* Items(const Block* block)
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(block) + kItemsAt);
    }
    static void Free(Block* block) { ::operator delete(static_cast<void*>(block)); }
    std::size_t Capacity() const { return block_ ? block_->capacity : 0; }

    void Grow(std::size_t capacity)
    {
        auto* grown = static_cast<Block*>(::operator new(kItemsAt + capacity * sizeof(T)));
        grown->size = 0;
        grown->capacity = static_cast<std::uint32_t>(capacity);
        if (block_) {
            std::uninitialized_move(begin(), end(), Items(grown));
            grown->size = block_->size;
            std::destroy(begin(), end());
            Free(block_);
        }
        block_ = grown;
    }

    Block* block_ = nullptr;
};

/// @brief A text that is one null pointer while empty.
class SeldomText {
public:
    SeldomText() = default;
    SeldomText(const SeldomText& other) { *this = other.str(); }
    SeldomText& operator=(const SeldomText& other)
    {
        if (this != &other)
            *this = other.str();
        return *this;
    }
    SeldomText(SeldomText&&) noexcept = default;
    SeldomText& operator=(SeldomText&&) noexcept = default;
    SeldomText& operator=(std::string text)
    {
        if (text.empty())
            text_.reset();
        else if (text_)
            *text_ = std::move(text);
        else
            text_ = std::make_unique<std::string>(std::move(text));
        return *this;
    }

    const std::string& str() const
    {
        static const std::string none;
        return text_ ? *text_ : none;
    }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text_; }
    std::size_t size() const { return text_ ? text_->size() : 0; }
    friend bool operator==(const SeldomText& text, std::string_view other) { return std::string_view(text.str()) == other; }

private:
    std::unique_ptr<std::string> text_;
};

/// @brief A fixed number of 32-bit words in one block that holds its count before them: one
/// pointer in the object instead of a vector's three.
class WordBlock {
public:
    WordBlock() = default;
    WordBlock(const WordBlock& other) { *this = other; }
    WordBlock& operator=(const WordBlock& other)
    {
        if (this != &other) {
            assign(other.size(), 0);
            std::copy(other.begin(), other.end(), begin());
        }
        return *this;
    }
    WordBlock(WordBlock&&) noexcept = default;
    WordBlock& operator=(WordBlock&&) noexcept = default;

    std::size_t size() const { return block_ ? block_[0] : 0; }
    bool empty() const { return !block_; }
    std::uint32_t& operator[](std::size_t index) { return block_[index + 1]; }
    std::uint32_t operator[](std::size_t index) const { return block_[index + 1]; }
    std::uint32_t* data() { return block_ ? block_.get() + 1 : nullptr; }
    const std::uint32_t* data() const { return block_ ? block_.get() + 1 : nullptr; }
    std::uint32_t* begin() { return data(); }
    std::uint32_t* end() { return data() + size(); }
    const std::uint32_t* begin() const { return data(); }
    const std::uint32_t* end() const { return data() + size(); }

    /// `count` words, each `word`; none frees the block.
    void assign(std::size_t count, std::uint32_t word)
    {
        if (count == 0) {
            block_.reset();
            return;
        }
        if (count != size()) {
            block_ = std::make_unique_for_overwrite<std::uint32_t[]>(count + 1);
            block_[0] = static_cast<std::uint32_t>(count);
        }
        std::fill_n(block_.get() + 1, count, word);
    }

private:
    std::unique_ptr<std::uint32_t[]> block_;
};

}  // namespace korvalin
