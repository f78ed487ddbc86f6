#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace korvalin::platform {

/// @brief An allocator for large tables that are filled at random places, such as the hash
/// tables of a design's objects: a table of some megabytes is asked for on 2 MB boundaries and
/// marked for the kernel's huge pages, so that touching it first costs a page fault every 2 MB
/// rather than every 4 KB. Small tables get plain memory; a kernel that keeps huge pages off
/// ignores the hint.
template <class T>
class LargeTableAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage)
            return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = std::aligned_alloc(kHugePage, rounded);
        if (!memory)
            throw std::bad_alloc();
        ::madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: without huge pages all still works
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kHugePage)
            ::operator delete(p);
        else
            std::free(p);
    }

    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace korvalin::platform
