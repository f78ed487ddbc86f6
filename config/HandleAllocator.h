#pragma once

#include "platform/Archive.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <vector>

namespace korvalin {

/// @brief A free range of network handles.
class CDEVFreeHandleBlock : public platform::Object {
public:
    CDEVFreeHandleBlock() = default;
    CDEVFreeHandleBlock(std::uint32_t start, std::uint32_t count) : Start(start), Count(count) {}
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Start, then count, each 32-bit.
    void Serialize(platform::Archive& ar) override;

    std::uint32_t Start = 0;
    std::uint32_t Count = 0;
};

/// @brief First-fit allocation of network handles from a list of free ranges kept sorted by
/// start. A freed range joins the free ranges on both sides of it, so no handle is ever lost.
class CDEVHandleAllocator {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    virtual ~CDEVHandleAllocator() = default;

    /// The start of `count` handles, or kNone when no free range is large enough.
    std::uint32_t Allocate(std::uint32_t count);
    /// Gives a range back; false when it overlaps a free range (it was not allocated).
    bool Free(std::uint32_t start, std::uint32_t count);
    /// One free range and nothing else.
    void Reset(std::uint32_t start, std::uint32_t count);
    /// 32-bit count, then each free range as an archived object.
    void SerializeFreeList(platform::Archive& ar);

    const std::vector<CDEVFreeHandleBlock>& GetFreeBlocks() const { return free_; }

private:
    std::vector<CDEVFreeHandleBlock> free_;
};

}  // namespace korvalin
