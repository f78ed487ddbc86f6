#pragma once

#include "classlib/ValuePacket.h"
#include "model/Identity.h"
#include "platform/RuntimeClass.h"
#include "values/ValueMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvalin {

class ValueDevice;
class ObjectRegistry;
class Possession;

/// @brief The value of one managed value (or of a link's enabled state) kept apart from it,
/// as presets keep them; found again through the value's identity in the design's registry.
/// The store is that identity rather than holding one: a design keeps tens of thousands of
/// stores, and a held identity would cost each a second table pointer and padding. Its runtime
/// class stays a plain object's, as it is stored.
class CCOMStore : public Identity {
public:
    enum Kind : int { kBase = 0, kDiscrete = 1, kContinuous = 2 };

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    virtual int GetKind() const { return kBase; }
    /// A packet carrying the stored value (the base: the value's current one), or null.
    virtual std::unique_ptr<CValuePacket> MakeValuePacket();
    virtual void SetFromFloat(float x) { (void)x; }

    bool BelongsToDevice(const ValueDevice* device);
    /// The value's parameter address, a link's association number, or -1.
    std::int32_t GetParameterAddress();
    /// The registered object the store belongs to, or null.
    Possession* FindStoredObject() const;

    /// The identity of the value (or link) the store belongs to.
    Identity& ValueIdentity() { return *this; }
    const Identity& ValueIdentity() const { return *this; }

    /// Stores come from pools of their own size, as the values do.
    static void* operator new(std::size_t bytes) { return ValueMemory::Allocate(bytes); }
    static void operator delete(void* memory, std::size_t bytes) noexcept { ValueMemory::Free(memory, bytes); }
};

class CCOMDiscreteStore : public CCOMStore {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// Files of version 14 and older hold the states of the classes 304 to 309 inverted.
    void Serialize(platform::Archive& archive) override;
    int GetKind() const override { return kDiscrete; }
    std::unique_ptr<CValuePacket> MakeValuePacket() override;
    void SetFromFloat(float x) override;
    /// The state held to the stored value's states (Serialize and MakeValuePacket use it): a
    /// damaged file's state beyond them is neither saved nor sent.
    std::int32_t HeldState();

    std::int32_t state = 0;
};

class CCOMContinuousStore : public CCOMStore {
public:
    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    int GetKind() const override { return kContinuous; }
    /// The stored real passed through the value's law (held to its range and detents).
    std::unique_ptr<CValuePacket> MakeValuePacket() override;
    void SetFromFloat(float x) override;

    std::int32_t intCopy = 0;  ///< not stored
    double real = 0.0;
};

}  // namespace korvalin
