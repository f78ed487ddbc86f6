#pragma once

#include "classlib/CAES24Path.h"
#include "classlib/MethodDescriptorRecord.h"
#include "classlib/ValuePacket.h"
#include "model/Possession.h"
#include "values/Stores.h"
#include "values/ValueMemory.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include <utility>

namespace korvalin {

class ValueDevice;
class ValueNetwork;
class ValueObject;
class PRSInfo;

/// @brief A remote-panel parameter reference: eight words filled by a value, zero unless set.
/// Words: 0 device network address, 1 parameter address, 2 method number, 3 current value,
/// 4 lower bound, 5 upper bound, 6 step or scale, 7 display format.
struct CDEVParameterRef {
    std::int32_t words[8] = {};
};

/// @brief How a control port of the outside control system drives a value.
struct ControlPortRange {
    std::int32_t code = 0;
    std::int32_t offset = 0;
    std::int16_t low = 0;
    std::int16_t high = 0;
    float realLow = 0.0f;
    float realHigh = 0.0f;
};

/// Bits of a method code.
inline constexpr std::uint32_t kMethodNumberMask = 0x0000FFFF;
inline constexpr std::uint32_t kMethodFanOutMask = 0x3F000000;
inline constexpr std::uint32_t kMethodStepInMethod = 0x40000000;
inline constexpr std::uint32_t kMethodVirtual = 0x80000000;
/// The code of the selector a method group's switchable values share: virtual, and no method
/// of any class, so that the selector is known again after loading.
inline constexpr std::uint32_t kSelectorMethodCode = 0x80FFFFFF;

/// The 32-bit type of the device message that carries a value: bits 0-15 and 30-31 of the
/// method code, the fan-out count (code bits 24-29) in bits 16-21, the width code in 24-31.
std::uint32_t MakeValueKey(std::uint32_t methodCode, std::uint8_t widthCode);

/// @brief The designer's copy of one device parameter: an integer and a real that notices set,
/// add to or announce as changed.
class CCOMManagedValue : public Possession {
public:
    CCOMManagedValue() = default;
    explicit CCOMManagedValue(const Identity& identity) : Possession(identity) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    /// The identity, then reserved1, reserved2, the integer and the real.
    void Serialize(platform::Archive& archive) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdManagedValue : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdManagedValue; }
    /// 4 sets, 5 adds (the real when the notice carries one, else the integer), 6 accepts.
    bool OnNotify(PossessionNotice& notice) override;

    /// Two words of the stored form the program never changes (100 and 0 unless a file held
    /// others), kept with the rare fields.
    std::int32_t GetReserved1() const { return rare_.GetExtras() ? rare_.GetExtras()->reserved1 : kDefaultReserved1; }
    std::int32_t GetReserved2() const { return rare_.GetExtras() ? rare_.GetExtras()->reserved2 : 0; }
    void SetReservedWords(std::int32_t reserved1, std::int32_t reserved2);

    /// A real of the stored form. The program's own values keep their real in their law, so
    /// this stays 0 unless a file held another or a set or add notice carried one: it is kept
    /// with the rare fields, eight bytes less in each of a hundred thousand values.
    double GetRealValue() const { return rare_.GetExtras() ? rare_.GetExtras()->realValue : 0.0; }
    void SetRealValue(double real);

    // The link's method name and flags come first, into the three bytes the possession leaves
    // at its end, and the integer after them: the link's own fields then end four bytes short of
    // a word, where the continuous and discrete kinds keep their small fields. Eight bytes less
    // in each of a hundred thousand values than with these in the link.
    /// The output-only and sending flags of the link's method (the bound bit is beside them).
    std::uint8_t outputOnly : 1 = 0;
    std::uint8_t sendEnabled : 1 = 1;

protected:
    /// The link's bound word when it is 0 or 1 (see CCOMManagedAES24Link::GetBound).
    std::uint8_t boundBit_ : 1 = 0;

public:
    /// The link's method name, as a string id of the class library.
    std::uint16_t methodNameId = 0;
    std::int32_t intValue = 0;

protected:
    static constexpr std::int32_t kDefaultReserved1 = 100;

    /// The owner identities read from a file. Values read one after another with the same
    /// owners (the values of one object follow each other) share one record.
    struct PendingOwners {
        std::optional<Identity> object;
        std::optional<Identity> device;
        mutable std::atomic<std::uint32_t> uses{0};
    };
    /// One use of a shared record: a shared pointer's second word would cost every value
    /// eight bytes.
    class PendingOwnersRef {
    public:
        PendingOwnersRef() = default;
        explicit PendingOwnersRef(const PendingOwners* record) : record_(record)
        {
            if (record_)
                record_->uses.fetch_add(1, std::memory_order_relaxed);
        }
        PendingOwnersRef(const PendingOwnersRef& other) : PendingOwnersRef(other.record_) {}
        PendingOwnersRef& operator=(PendingOwnersRef other) noexcept
        {
            std::swap(record_, other.record_);
            return *this;
        }
        ~PendingOwnersRef()
        {
            if (record_ && record_->uses.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete record_;
        }
        const PendingOwners* operator->() const { return record_; }
        explicit operator bool() const { return record_ != nullptr; }
        const PendingOwners* get() const { return record_; }
        /// Gives up the use without letting go of the record.
        const PendingOwners* release() { return std::exchange(record_, nullptr); }
        /// Takes over a use given up by release().
        static PendingOwnersRef Adopt(const PendingOwners* record)
        {
            PendingOwnersRef ref;
            ref.record_ = record;
            return ref;
        }

    private:
        const PendingOwners* record_ = nullptr;
    };
    /// What few values carry: made the first time one of them leaves its default, since a
    /// large design holds a hundred thousand values and nearly all keep the defaults. The
    /// owners record and the fields after the reserved words are the network link's.
    struct Extras {
        std::int32_t reserved1 = kDefaultReserved1;
        std::int32_t reserved2 = 0;
        double realValue = 0.0;
        std::vector<std::int32_t> reservedList;
        std::string scriptName;
        std::string scriptLabel;
        std::int32_t reservedWord = -1;
        std::int32_t networkValue = 0;
        /// The link's bound word when it is neither 0 nor 1 (the link keeps those in a bit);
        /// 0 when it is one of them.
        std::int32_t oddBound = 0;
        /// The owners to be resolved, for a value that has extras.
        PendingOwnersRef pending;
        /// The device of a value that names an object too.
        ValueDevice* device = nullptr;
        /// A continuous value's data type when it needs more than 16 bits (only a damaged
        /// file holds one).
        std::int32_t wideDataType = 0;

        bool IsDefault() const
        {
            // The real bit for bit: -0.0 is stored apart from 0.0.
            return reserved1 == kDefaultReserved1 && reserved2 == 0 && std::bit_cast<std::uint64_t>(realValue) == 0 &&
                   reservedWord == -1 && networkValue == 0 && oddBound == 0 && reservedList.empty() &&
                   scriptName.empty() && scriptLabel.empty() && device == nullptr && wideDataType == 0;
        }
    };
    /// One word for what few values have: the owners record (while a value read from a file
    /// waits to be rebound) and the extras. A value with extras keeps the record in them;
    /// otherwise the word is the record.
    class RareFields {
    public:
        RareFields() = default;
        RareFields(const RareFields&) = delete;
        RareFields& operator=(const RareFields&) = delete;
        ~RareFields();

        const PendingOwners* Pending() const;
        void SetPending(PendingOwnersRef pending);
        const Extras* GetExtras() const { return HasExtras() ? ExtrasAt() : nullptr; }
        Extras& MakeExtras();
        /// Drops the extras, keeping the owners record.
        void DropExtras();

    private:
        static constexpr std::uintptr_t kExtrasTag = 1;
        bool HasExtras() const { return (word_ & kExtrasTag) != 0; }
        Extras* ExtrasAt() const { return reinterpret_cast<Extras*>(word_ & ~kExtrasTag); }
        const PendingOwners* RecordAt() const { return reinterpret_cast<const PendingOwners*>(word_); }

        std::uintptr_t word_ = 0;
    };


    Extras& MakeExtras() { return rare_.MakeExtras(); }

    RareFields rare_;
};

/// @brief A managed value bound to one control method of a device or processing object: the
/// method's code and name, the owner's network path and the parameter's address on the device.
/// Every value the designer makes is one of the continuous or discrete subclasses.
class CCOMManagedAES24Link : public CCOMManagedValue {
public:
    CCOMManagedAES24Link() = default;
    explicit CCOMManagedAES24Link(const Identity& identity) : CCOMManagedValue(identity) {}

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& archive) override;
    /// Controls redraw their link markers and the owning device needs loading again.
    void OnLinkGroupChanged() override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdAES24Link : CCOMManagedValue::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdAES24Link; }
    /// Values come from pools of their own size (see ValueMemory.h): no allocator header or
    /// rounding on each of a hundred thousand values, and the values of an object read or
    /// made one after another lie together.
    static void* operator new(std::size_t bytes) { return ValueMemory::Allocate(bytes); }
    static void operator delete(void* memory, std::size_t bytes) noexcept { ValueMemory::Free(memory, bytes); }
    /// 768 and 769 switch sending on and off, 770 rebinds.
    bool OnNotify(PossessionNotice& notice) override;

    // The value operations, filled in by the subclasses.
    /// Re-reads the method descriptor after an option change.
    virtual void ApplyDescriptor() {}
    virtual void WriteMethodScript(std::ostream& out) { (void)out; }
    virtual ValueDevice* GetOwningDevice();
    virtual std::unique_ptr<CValuePacket> MakeValuePacket() { return nullptr; }
    /// How a control port of that kind (and offset setting) drives the value; 0 when it cannot.
    virtual int GetControlPortRange(std::int32_t portKind, std::int32_t portOffset, ControlPortRange& range)
    {
        (void)portKind, (void)portOffset, (void)range;
        return 0;
    }
    /// 1 = 16-bit, 2 = 32-bit, 0 = none.
    virtual std::uint8_t GetValueWidthCode() const { return 0; }
    virtual std::int32_t GetDataType() const { return 0; }
    virtual void LoadDefaultValue() {}
    /// Resolves the device and object identities read from a file.
    virtual void Rebind();
    /// Takes the value of a store; with `recall` set only holders and links hear of it, so
    /// nothing goes to the device. 0 when the store is not of this value's kind.
    virtual int ApplyStore(CCOMStore& store, bool recall)
    {
        (void)store, (void)recall;
        return 0;
    }
    virtual std::unique_ptr<CCOMStore> MakeStore() { return nullptr; }
    virtual void FillParameterRef(CDEVParameterRef& ref);
    /// Takes code, name and direction from the method, and the owner's path.
    virtual void BindToMethod(const MethodDescriptorRecord& descriptor);

    /// A value belongs to its device or to one of the device's objects. Only a file makes one
    /// that names both; setting one owner keeps the other.
    void SetDevice(ValueDevice* owner);
    void SetProcessingObject(ValueObject* owner);
    ValueObject* GetProcessingObject() const
    {
        return (owner_ & kObjectOwner) ? reinterpret_cast<ValueObject*>(owner_ & ~kObjectOwner) : nullptr;
    }
    ValueDevice* GetDevice() const
    {
        if (!(owner_ & kObjectOwner))
            return reinterpret_cast<ValueDevice*>(owner_);
        const Extras* extras = rare_.GetExtras();
        return extras ? extras->device : nullptr;
    }
    bool IsBound() const;
    bool BelongsToDevice(const ValueDevice* owner) const;
    /// The network address of the owning device; -1 when there is none.
    std::int32_t GetOwningDeviceAddress();
    /// The sum of the library ids of the device and of the object.
    std::uint32_t GetOwnerClassKey() const;
    bool IsVirtualMethod() const { return (methodCode & kMethodVirtual) != 0; }
    /// The selector of a method group: never sent and never kept in a preset.
    bool IsSelector() const { return methodCode == kSelectorMethodCode; }
    /// Whether a recall or a load gives the device this value: one in use, with a method, and
    /// not a switchable group's wrapper (its members go instead).
    bool IsSentWhole() const
    {
        const std::int32_t classId = GetClassId();
        return sendEnabled && methodCode != 0 && classId != kClassIdSwitchableDiscrete &&
               classId != kClassIdSwitchableContinuous;
    }
    std::string GetMethodName();
    std::uint32_t GetValueKey() const { return MakeValueKey(methodCode, GetValueWidthCode()); }
    /// The method descriptor that applies now, or null.
    MethodDescriptorRecord* FindMethodDescriptor();
    int LacksDeviceMethod();
    void ResolveParameterAddress();
    std::string GetDescription();

    /// The network object this value is registered with, or null.
    ValueNetwork* GetNetwork() const;
    /// The class library of the design, or null.
    const PRSInfo* GetLibrary() const;

    /// The owner identities the value was read with, until it is rebound; null when none.
    const Identity* GetPendingObject() const
    {
        const PendingOwners* pending = rare_.Pending();
        return pending && pending->object ? &*pending->object : nullptr;
    }
    const Identity* GetPendingDevice() const
    {
        const PendingOwners* pending = rare_.Pending();
        return pending && pending->device ? &*pending->device : nullptr;
    }
    void SetPendingObject(std::optional<Identity> identity);
    void SetPendingDevice(std::optional<Identity> identity);

    /// The owner's path and the value's name as the value was last bound (or read); kept
    /// for the value's stored form.
    CAES24Path GetPath() const { return path_.Unpack(); }
    void SetPath(const CAES24Path& path) { path_ = PackedAES24Path(path); }

    /// A word of the stored form the program never sets (a few older designs hold one): a value
    /// with it is never kept in a preset and counts as bound.
    std::int32_t GetNetworkValue() const { return rare_.GetExtras() ? rare_.GetExtras()->networkValue : 0; }
    // Fields of the outside control system and of the method script, kept in the stored form.
    std::int32_t GetReservedWord() const { return rare_.GetExtras() ? rare_.GetExtras()->reservedWord : -1; }
    const std::vector<std::int32_t>& GetReservedList() const;
    const std::string& GetScriptName() const;
    const std::string& GetScriptLabel() const;
    void SetReservedWord(std::int32_t word);
    void SetReservedList(std::vector<std::int32_t> list);
    /// The method script's names come from the design file; only tests call these.
    void SetScriptName(std::string name);
    void SetScriptLabel(std::string label);

    /// A word of the stored form: 1 once the value was bound to its method. Only 0 and 1
    /// are kept in the value itself; any other word a file held is kept with the rare fields.
    std::int32_t GetBound() const
    {
        const Extras* extras = rare_.GetExtras();
        return extras && extras->oddBound != 0 ? extras->oddBound : boundBit_;
    }
    void SetBound(std::int32_t word);

    // With the owner and the path after them, the link's fields end four bytes short of a
    // word (see the managed value's fields).
    std::uint32_t methodCode = 0;
    std::int32_t parameterAddress = -1;

protected:
    /// The method with this value's code where its owner keeps it (the object's device type
    /// for classes without handles of their own), or null.
    MethodDescriptorRecord* FindOwnerMethod() const;
    /// The owner's confirmation that the method applies under its options.
    bool OwnerMethodApplies();
    /// The packet of the value's input method, addressed to its parameter, without a value
    /// yet; null for virtual methods, other directions and methods that do not apply now.
    std::unique_ptr<CValuePacket> MakeMethodPacket();
    /// Whether the value may be kept in a preset: an input method, or a device value whose
    /// type has no method of its code at all; never a value of the network object.
    bool MayMakeStore();

private:
    /// Takes the owners to be resolved; null for none.
    void SetPendingOwners(const Identity* object, const Identity* device);

    /// The owner in one word: the object, marked in the lowest bit, or else the device. The
    /// device of a value naming both is kept with the rare fields.
    static constexpr std::uintptr_t kObjectOwner = 1;
    std::uintptr_t owner_ = 0;
    PackedAES24Path path_;
};

}  // namespace korvalin
