#pragma once

#include "model/ValueLaw.h"
#include "values/ManagedValue.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace korvalin {

/// @brief A value that moves over a range through its law, with a data type that decides
/// its wire encoding.
class CCOMManagedContinuous : public CCOMManagedAES24Link {
public:
    CCOMManagedContinuous() = default;
    explicit CCOMManagedContinuous(const Identity& identity) : CCOMManagedAES24Link(identity) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdManagedContinuous : CCOMManagedAES24Link::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdManagedContinuous; }

    void ApplyDescriptor() override;
    void WriteMethodScript(std::ostream& out) override;
    std::unique_ptr<CValuePacket> MakeValuePacket() override;
    int GetControlPortRange(std::int32_t portKind, std::int32_t portOffset, ControlPortRange& range) override;
    std::uint8_t GetValueWidthCode() const override;
    /// The data type, which decides the wire encoding (128 to 133).
    std::int32_t GetDataType() const final
    {
        const Extras* extras = dataType_ == kWideDataType ? rare_.GetExtras() : nullptr;
        return extras ? extras->wideDataType : dataType_;
    }
    void SetDataType(std::int32_t type);
    void LoadDefaultValue() override;
    int ApplyStore(CCOMStore& store, bool recall) override;
    std::unique_ptr<CCOMStore> MakeStore() override;
    void FillParameterRef(CDEVParameterRef& ref) override;
    void BindToMethod(const MethodDescriptorRecord& descriptor) override;

    /// The real a device's code stands for. The decibel code 0x8000 is both "off" and -128 dB
    /// on the wire: it reads as off only when the law has an off detent, and never turns the
    /// value's own -128 dB (or less) into off.
    double DecodeFromDevice(std::uint32_t code) const;

private:
    /// Stands for a data type kept with the rare fields.
    static constexpr std::int16_t kWideDataType = INT16_MIN;
    // The small fields first, into the four bytes the link leaves free at its end.
    std::int16_t dataType_ = 133;

public:
    // One byte each in the stored form.
    std::int8_t panelFormat = 4;
    std::int8_t panelVariant = 6;
    ValueLaw law;
};

/// @brief One "offered" flag per state of discrete values, in a counted block that values
/// share: one word in each value, where a shared pointer takes two. Copies share the block;
/// it goes with its last holder, on whichever thread.
class StateFlags {
public:
    StateFlags() = default;
    StateFlags(std::nullptr_t) {}
    /// A new block holding `count` flags copied from `flags`.
    StateFlags(const std::uint8_t* flags, std::size_t count);
    StateFlags(const StateFlags& other) noexcept : block_(other.block_) { Hold(); }
    StateFlags(StateFlags&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    StateFlags& operator=(StateFlags other) noexcept
    {
        std::swap(block_, other.block_);
        return *this;
    }
    ~StateFlags() { Release(); }

    const std::uint8_t* get() const { return block_ ? Bytes(block_) : nullptr; }
    std::uint8_t operator[](std::size_t state) const { return Bytes(block_)[state]; }
    explicit operator bool() const { return block_ != nullptr; }
    void reset() { StateFlags().swap(*this); }
    void swap(StateFlags& other) noexcept { std::swap(block_, other.block_); }
    friend bool operator==(const StateFlags& a, const StateFlags& b) { return a.block_ == b.block_; }
    friend bool operator==(const StateFlags& a, std::nullptr_t) { return a.block_ == nullptr; }

private:
    struct Block {
        std::atomic<std::uint32_t> uses;
    };
    static std::uint8_t* Bytes(Block* block) { return reinterpret_cast<std::uint8_t*>(block + 1); }
    void Hold() const
    {
        if (block_)
            block_->uses.fetch_add(1, std::memory_order_relaxed);
    }
    void Release();

    Block* block_ = nullptr;
};

/// @brief A value with a number of states and one "offered" flag per state; the state is
/// `intValue`, -1 for none.
class CCOMManagedDiscrete : public CCOMManagedAES24Link {
public:
    CCOMManagedDiscrete() { intValue = -1; }
    explicit CCOMManagedDiscrete(const Identity& identity) : CCOMManagedAES24Link(identity), stateCount(10)
    {
        intValue = -1;
    }
    ~CCOMManagedDiscrete() override { ReleaseStateFlags(); }

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdManagedDiscrete : CCOMManagedAES24Link::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdManagedDiscrete; }

    void ApplyDescriptor() override;
    void WriteMethodScript(std::ostream& out) override;
    std::unique_ptr<CValuePacket> MakeValuePacket() override;
    int GetControlPortRange(std::int32_t portKind, std::int32_t portOffset, ControlPortRange& range) override;
    std::uint8_t GetValueWidthCode() const override { return 1; }
    std::int32_t GetDataType() const override { return 131; }
    void LoadDefaultValue() override;
    int ApplyStore(CCOMStore& store, bool recall) override;
    std::unique_ptr<CCOMStore> MakeStore() override;
    void FillParameterRef(CDEVParameterRef& ref) override;
    void BindToMethod(const MethodDescriptorRecord& descriptor) override;
    /// A new flag block with every state offered.
    virtual void AllocateData();

    /// For a virtual method, the value that stands for it on the device; else this value.
    CCOMManagedDiscrete* ResolveVirtualMethod(ValueNetwork* network);
    /// `state` held to the value's states (a state beyond them becomes the last, one below -1,
    /// "no state", becomes -1): a state from a file or a device beyond the value's would be
    /// shown, stored and sent as a state the value does not have. A value not yet given its
    /// states holds nothing.
    std::int32_t HeldState(std::int32_t state) const
    {
        if (stateCount == 0)
            return state;
        return state >= stateCount ? stateCount - 1 : std::max(state, -1);
    }
    bool IsStateOffered(std::int32_t state) const
    {
        return stateFlags && state >= 0 && state < stateCount && stateFlags[state] != 0;
    }

    /// The flags to change in place; null when the value has none. A block shared by the
    /// values that offer every state is copied first, and the switchable values showing this
    /// value show the copy; a switchable value changes its target's flags.
    virtual std::uint8_t* WritableStateFlags();

    /// One flag per state: offered (1) or not. Nearly every value offers all its states, so
    /// the values of one state count that do share one block until one changes its flags
    /// (through WritableStateFlags). A switchable value shows its target's block; the block
    /// lives while any holds it, so a target that makes a new one (a changed state count)
    /// never leaves the other with a freed block.
    /// (The count and the flag below fill the four bytes the link leaves free at its end.)
    std::uint16_t stateCount = 0;
    /// Whether the block is this value's own (stored with it) rather than its target's.
    bool ownsStateFlags = false;
    StateFlags stateFlags;

protected:
    void ReleaseStateFlags()
    {
        stateFlags.reset();
        ownsStateFlags = false;
    }
    /// The state count the method gives: from the owning device's metric, or its own.
    std::uint16_t CountFromDescriptor(const DiscreteMethodDescriptorRecord& d);
};

}  // namespace korvalin
