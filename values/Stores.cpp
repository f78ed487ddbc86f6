/*
 * Keeps values apart from the objects they belong to and turns them into packets. A store carries
 * only an identity, so making a packet or asking for the address or device looks the object up
 * again, and finding none is an ordinary outcome. Discrete stores hold an integer state and
 * continuous ones a double. Both start from the packet the managed value makes, or else a word
 * packet built from its address and method code, and then write the stored value into it.
 */
#include "values/Stores.h"

#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "values/Links.h"
#include "values/NetworkObject.h"
#include "values/ValueKinds.h"
#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalin {

namespace {

// Files up to this version hold the states of the classes below inverted.
constexpr int kInvertedStatesUpToVersion = 14;
// Both ends of the range count as inverted.
constexpr std::uint32_t kFirstInvertedClass = 304;
constexpr std::uint32_t kLastInvertedClass = 309;

}  // namespace

// CCOMStore

const platform::RuntimeClass& CCOMStore::Class()
{
    static const platform::RuntimeClass c = platform::MakeRuntimeClass<CCOMStore>("CCOMStore", 1);
    return c;
}

void CCOMStore::Serialize(platform::Archive& archive)
{
    // Derived stores call this first and add their value after it, so the identity is known before
    // the value is read.
    Identity::Serialize(archive);
}

Possession* CCOMStore::FindStoredObject() const
{
    ObjectRegistry* registry = GetDesignRegistry();
    return registry ? registry->Find(ValueIdentity()) : nullptr;
}

std::unique_ptr<CValuePacket> CCOMStore::MakeValuePacket()
{
    // The cast gives null for a null pointer too, so an unregistered identity and an object of
    // another type both end in no packet.
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(FindStoredObject());
    return value ? value->MakeValuePacket() : nullptr;
}

bool CCOMStore::BelongsToDevice(const ValueDevice* device)
{
    // One lookup serves both casts: a value answers for itself, a link is compared by its device
    // pointer.
    Possession* stored = FindStoredObject();
    if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(stored))
        return value->BelongsToDevice(device);
    if (auto* link = dynamic_cast<CLNKAssociation*>(stored))
        return link->GetDevice() == device;
    return false;
}

std::int32_t CCOMStore::GetParameterAddress()
{
    Possession* stored = FindStoredObject();
    if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(stored))
        return value->parameterAddress;
    if (auto* link = dynamic_cast<CLNKAssociation*>(stored))
        return link->associationNumber;
    return -1;
}

// CCOMDiscreteStore

const platform::RuntimeClass& CCOMDiscreteStore::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMDiscreteStore>("CCOMDiscreteStore", 1, &CCOMStore::Class());
    return c;
}

void CCOMDiscreteStore::Serialize(platform::Archive& archive)
{
    CCOMStore::Serialize(archive);
    if (archive.IsStoring()) {
        archive << HeldState();
        return;
    }
    archive >> state;
    if (DesignFileVersion(archive) > kInvertedStatesUpToVersion)
        return;
    // The correction needs the value to be registered already; otherwise the state stays as the
    // file held it.
    auto* value = dynamic_cast<CCOMManagedAES24Link*>(FindStoredObject());
    ValueObject* object = value ? value->GetProcessingObject() : nullptr;
    if (object && object->GetLibraryClassId() >= kFirstInvertedClass && object->GetLibraryClassId() <= kLastInvertedClass)
        state = 1 - state;
}

std::int32_t CCOMDiscreteStore::HeldState()
{
    // Without a registered discrete value there are no states to hold to, so the raw state is
    // returned.
    auto* value = dynamic_cast<CCOMManagedDiscrete*>(FindStoredObject());
    return value ? value->HeldState(state) : state;
}

// So 2.9 gives 2, and 40000 gives 40000 - 65536 = -25536.
void CCOMDiscreteStore::SetFromFloat(float x)
{
    // Truncated to a signed 16-bit number, then sign-extended.
    state = static_cast<std::int16_t>(platform::TruncateTo<std::int32_t>(x));
}

std::unique_ptr<CValuePacket> CCOMDiscreteStore::MakeValuePacket()
{
    Possession* stored = FindStoredObject();
    if (!stored || stored->IsKindOf(kClassIdSwitchableDiscrete))
        return nullptr;
    std::unique_ptr<CValuePacket> packet;
    if (auto* link = dynamic_cast<CLNKAssociation*>(stored)) {
        packet = link->MakeEnabledPacket();
    } else if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(stored)) {
        packet = value->MakeValuePacket();
        if (!packet) {
            auto word = std::make_unique<CWordValuePacket>();
            word->DataType = CValuePacket::kNoDataType;
            word->IsContinuous = 0;
            word->Group = static_cast<std::uint32_t>(value->parameterAddress);
            word->Code = value->methodCode;
            packet = std::move(word);
        }
    } else {
        return nullptr;
    }
    // Replaces whatever state the packet was made with; only the low 16 bits travel, so -1 would
    // go out as 65535.
    packet->SetFromShort(static_cast<std::uint16_t>(HeldState()));
    return packet;
}

// CCOMContinuousStore

const platform::RuntimeClass& CCOMContinuousStore::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMContinuousStore>("CCOMContinuousStore", 1, &CCOMStore::Class());
    return c;
}

void CCOMContinuousStore::Serialize(platform::Archive& archive)
{
    CCOMStore::Serialize(archive);
    if (archive.IsStoring())
        archive << real;
    else
        archive >> real;
}

// 2.75 leaves 2.75 in `real` and 2 in `intCopy`; reading a file sets `real` alone.
void CCOMContinuousStore::SetFromFloat(float x)
{
    real = x;
    intCopy = platform::TruncateTo<std::int32_t>(x);
}

std::unique_ptr<CValuePacket> CCOMContinuousStore::MakeValuePacket()
{
    Possession* stored = FindStoredObject();
    auto* value = dynamic_cast<CCOMManagedContinuous*>(stored);
    if (!value || value->IsKindOf(kClassIdSwitchableContinuous))
        return nullptr;
    std::unique_ptr<CValuePacket> packet = value->MakeValuePacket();
    if (!packet) {
        auto word = std::make_unique<CWordValuePacket>();
        word->IsContinuous = 1;
        word->DataType = value->GetDataType();
        word->Group = static_cast<std::uint32_t>(value->parameterAddress);
        word->Code = value->methodCode;
        packet = std::move(word);
    }
    // The stored real as the value's law holds it: clamped, detents applied.
    const double current = value->law.GetValue();
    // The managed value's own law is borrowed for this, so its former value must be read
    // beforehand and put back afterwards. With a range ending at 10, a stored 12 comes back as 10,
    // and `real` keeps that 10 from then on.
    value->law.SetValue(real);
    real = value->law.GetValue();
    value->law.SetValue(current);
    packet->SetFromDouble(real);
    return packet;
}

}  // namespace korvalin
