/*
 * Moves two kinds of value, one running over a range through a law and one stepping through
 * numbered states, between design files, method descriptors, presets and the device. A descriptor
 * supplies the law or the state count: binding also takes its default, while applying it again
 * keeps the present value as far as it fits. The value then goes out as packets, stores, script
 * text, port ranges and parameter words, and comes back through stores and device codes. Discrete
 * values share reference-counted flag blocks from one table under a mutex, so code that changes
 * flags has to go through WritableStateFlags, which copies a shared block first.
 */
#include "values/ValueKinds.h"

#include "classlib/PRSInfo.h"
#include "model/CurrentDocument.h"
#include "model/LoadRepairs.h"
#include "model/WireEncoding.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "values/NetworkObject.h"
#include "values/Stores.h"
#include "values/Switchable.h"
#include "platform/NumberCast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <typeinfo>
#include <vector>

namespace korvalin {

namespace {

// The last design file version without a panelVariant byte: version 30 ends a value after its data
// type, version 31 has one byte more.
constexpr int kPanelVariantAfterVersion = 30;

/// The blocks of flags offering every state, by state count, each shared by the values of that
/// count until one changes its flags.
struct AllOfferedBlocks {
    // Held for every look at byCount, because growing the vector moves its entries while another
    // thread may be reading them.
    std::mutex lock;
    // Indexed by state count; a null entry is a count not asked for yet. The table's own hold
    // keeps a block alive after the last value has let go of it.
    std::vector<StateFlags> byCount;
};

// The table is initialised once, on the first call, even when several threads make that call
// together.
AllOfferedBlocks& SharedBlocks()
{
    static AllOfferedBlocks blocks;
    return blocks;
}

// Gives a handle to the block of `count` ones, making the block on first demand. The returned
// handle is copied, and its use counted, while the lock is still held.
StateFlags AllOffered(std::uint16_t count)
{
    AllOfferedBlocks& blocks = SharedBlocks();
    const std::lock_guard guard(blocks.lock);
    // The count is the index itself, so a count of 10 needs 11 entries.
    if (blocks.byCount.size() <= count)
        blocks.byCount.resize(std::size_t{count} + 1);
    StateFlags& block = blocks.byCount[count];
    // A count of 0 also gets a real block, with no flags in it, so its handle still tests as true.
    if (!block) {
        const std::vector<std::uint8_t> offered(count, 1);
        block = StateFlags(offered.data(), count);
    }
    return block;
}

// Equality of handles compares block addresses, not flags: a private copy that happens to hold all
// ones gives false here.
bool IsAllOfferedBlock(const StateFlags& flags, std::uint16_t count)
{
    AllOfferedBlocks& blocks = SharedBlocks();
    const std::lock_guard guard(blocks.lock);
    return count < blocks.byCount.size() && blocks.byCount[count] == flags;
}

// An unknown direction gives an empty string, not null, so the result can go straight to a %s in
// the script.
const char* DirectionText(std::int32_t direction)
{
    switch (direction) {
    case kMethodInput:
        return "INPUT";
    case kMethodOutput:
        return "OUTPUT";
    case kMethodBidirectional:
        return "BIDIR";
    case kMethodMeter:
        return "METER";
    default:
        return "";
    }
}

// Types 128 to 133 index the table from zero, so 130 gives entry 2, "aes24typeFrequency"; other
// types give an empty string.
const char* DataTypeText(std::int32_t dataType)
{
    static const char* const names[] = {"aes24typeDecibels", "aes24typeTime",        "aes24typeFrequency",
                                        "aes24typeScalar",   "aes24typeCoefficient", "aes24typeInteger"};
    return dataType >= 128 && dataType <= 133 ? names[dataType - 128] : "";
}

// A change the value made itself: with `recall` only holders and links hear of it (the owner
// would send it to the device), then the holders learn it came from a preset.
template <class Value>
void AnnounceStoredValue(Value& value, bool recall, PossessionValueNotice& changed)
{
    // The callers set the new value before coming here, so a holder that reads the value back on
    // either notice finds the new one.
    if (recall)
        value.NotifyHolders(changed, nullptr, true, true);
    else
        value.Notify(changed, nullptr, true);
    PossessionNotice fromPreset(kNoticeStateFromPreset);
    value.NotifyHolders(fromPreset, nullptr, true, true);
}

// Q, M and L shorten the table in FillParameterRef, where one law uses one of these units for the
// value and its computed ends alike.
std::int32_t Q(double x)
{
    return RealToQ8(x);
}

std::int32_t M(double x)
{
    return static_cast<std::int32_t>(RealToMicroUnits(x));
}

std::int32_t L(double x)
{
    return RealToLogUnits(x);
}

// Adds 0.5 with the sign of x when |x| > 0.1, then truncates toward zero.
double RoundAway(double x)
{
    // For example 1.6 becomes 2.1 and then 2, 1.3 becomes 1.8 and then 1, and -1.6 becomes -2.
    if (std::fabs(x) > 0.1)
        x += x < 0 ? -0.5 : 0.5;
    return std::trunc(x);
}

/// The method as a record of that class, or null. Every value of an opened design takes its
/// method's law again: the exact class is checked first, which costs a few instructions where
/// a cast through the class tree costs a hundred.
template <class Record>
Record* AsMethodRecord(MethodDescriptorRecord* method)
{
    // The null test has to come first, since typeid of a dereferenced null pointer throws. A class
    // derived from Record fails the exact comparison and is found by the cast below, which also
    // turns null into null.
    if (method && typeid(*method) == typeid(Record))
        return static_cast<Record*>(method);
    return dynamic_cast<Record*>(method);
}

}  // namespace

// Values come from pools of their exact size: every eight bytes more on either kind would cost
// every value of a large design eight.
static_assert(sizeof(void*) != 8 || sizeof(CCOMManagedContinuous) <= 128, "a continuous value takes 128 bytes");
// Where pointers are not eight bytes the first operand is true and the size goes unchecked.
static_assert(sizeof(void*) != 8 || sizeof(CCOMManagedDiscrete) <= 112, "a discrete value takes 112 bytes");

// StateFlags

StateFlags::StateFlags(const std::uint8_t* flags, std::size_t count)
    : block_(new (::operator new(sizeof(Block) + count)) Block{1})
{
    // Block and flags lie in one allocation, the flags starting right behind the block, where
    // Bytes() looks for them. The use count begins at 1, for this handle.
    std::copy_n(flags, count, Bytes(block_));
}

// fetch_sub returns the count before the decrement, so the handle that sees 1 is the last one and
// frees the block. The acquire-release order makes what other threads did with the block visible
// before it is destroyed.
void StateFlags::Release()
{
    if (block_ && block_->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The block was constructed in raw storage larger than a Block, so it is destroyed and its
        // storage given back in two matching steps instead of by a delete expression.
        block_->~Block();
        ::operator delete(block_);
    }
    // With the pointer cleared, a further Release does nothing.
    block_ = nullptr;
}

// CCOMManagedContinuous

const platform::RuntimeClass& CCOMManagedContinuous::Class()
{
    // Built on the first call; naming the base through its own Class() makes sure the base
    // descriptor exists before this one refers to it.
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMManagedContinuous>("CCOMManagedContinuous", 2, &CCOMManagedAES24Link::Class());
    return c;
}

// The order of fields is the stored format: the link's part, the law, the format byte, the data
// type in 32 bits, then the variant byte. The storing and loading halves have to change together.
void CCOMManagedContinuous::Serialize(platform::Archive& archive)
{
    CCOMManagedAES24Link::Serialize(archive);
    // A true result means a bad number was replaced, so loading goes on with the repaired law and
    // the design's registry gets a report naming the value.
    if (law.Serialize(archive))
        ReportLoadRepair(GetDesignRegistry(), "The stored law of " + GetPath().GetText() +
                                                  " held a number that is not finite or too large; its value is now " +
                                                  Format("%g", law.GetValue()) + ".");
    // GetDataType gives the full 32-bit type, so a type kept in the rare fields is stored like any
    // other.
    if (archive.IsStoring()) {
        archive << static_cast<std::int8_t>(panelFormat) << GetDataType() << static_cast<std::int8_t>(panelVariant);
        return;
    }
    std::int8_t format = 0;
    std::int32_t type = 0;
    archive >> format >> type;
    // The setter is needed because a type that does not fit 16 bits belongs in the rare fields.
    SetDataType(type);
    panelFormat = format;
    // After an older file panelVariant keeps what it had, which is 6 in a newly made value.
    if (DesignFileVersion(archive) > kPanelVariantAfterVersion) {
        std::int8_t variant = 0;
        archive >> variant;
        panelVariant = variant;
    }
}

// Keeps a type in two bytes where it fits. INT16_MIN is the marker for "look in the rare fields",
// so that number itself is stored wide too: 131 goes into dataType_, while 40000 puts the marker
// there and 40000 in the extras.
void CCOMManagedContinuous::SetDataType(std::int32_t type)
{
    if (type != kWideDataType && type >= INT16_MIN && type <= INT16_MAX) {
        dataType_ = static_cast<std::int16_t>(type);
        // Clears a wide type left from before, but does not create extras merely to hold a zero.
        if (rare_.GetExtras())
            MakeExtras().wideDataType = 0;
        return;
    }
    dataType_ = kWideDataType;
    MakeExtras().wideDataType = type;
}

// Hands the method's default to the law together with its range, where ApplyDescriptor leaves the
// default out. A descriptor of another kind still binds the link part but leaves law and data type
// alone.
void CCOMManagedContinuous::BindToMethod(const MethodDescriptorRecord& descriptor)
{
    CCOMManagedAES24Link::BindToMethod(descriptor);
    auto* d = dynamic_cast<const ContinuousMethodDescriptorRecord*>(&descriptor);
    if (!d)
        return;
    law.SetLaw(d->Law, d->Minimum, d->Maximum, d->Default, d->Step);
    SetDataType(d->DataType);
}

// Refreshes a value that is already in use; without a continuous descriptor nothing changes.
void CCOMManagedContinuous::ApplyDescriptor()
{
    auto* d = AsMethodRecord<ContinuousMethodDescriptorRecord>(FindMethodDescriptor());
    if (!d)
        return;
    // The law keeps its value and, when it was limited, its limits.
    law.ApplyMethodLaw(d->Law, d->Minimum, d->Maximum, d->Step);
    SetDataType(d->DataType);
}

// The range and default are printed from the descriptor, but the data type and the law name from
// the value itself. Without a continuous descriptor a message is shown and nothing is written.
void CCOMManagedContinuous::WriteMethodScript(std::ostream& out)
{
    auto* d = dynamic_cast<ContinuousMethodDescriptorRecord*>(FindMethodDescriptor());
    if (!d) {
        platform::Ui().MessageBox("Unbound control");
        return;
    }
    // The name can be null, and a null pointer must not reach %s, hence the empty string below.
    const char* lawName = LawTypeName(law.GetLawType());
    out << Format("\tMETHOD(%s,%s,%s)\n\t{\n\t\tCONTINUOUS(%s,%0.02f,%0.02f,%0.02f,%s)\n\t}\n",
                  (GetScriptLabel().empty() ? "text" : GetScriptLabel().c_str()),
                  (GetScriptName().empty() ? "method" : GetScriptName().c_str()), DirectionText(d->Direction),
                  DataTypeText(GetDataType()), d->Minimum, d->Maximum, d->Default, lawName ? lawName : "");
}

// The link makes the packet for the method and this adds the law's current value; a null packet is
// passed on, so callers have to test for it.
std::unique_ptr<CValuePacket> CCOMManagedContinuous::MakeValuePacket()
{
    std::unique_ptr<CValuePacket> packet = MakeMethodPacket();
    if (packet)
        packet->SetFromDouble(law.GetValue());
    return packet;
}

// Returns 1 when the range may be used and 0 when it may not. The offset and the real ends are
// filled in either way.
int CCOMManagedContinuous::GetControlPortRange(std::int32_t portKind, std::int32_t portOffset, ControlPortRange& r)
{
    (void)portOffset;
    r.offset = 0;
    double lo = 0, hi = 0;
    law.GetValueRange(lo, hi);
    r.realLow = static_cast<float>(lo);
    r.realHigh = static_cast<float>(hi);
    if (GetDataType() == kWireInteger)
        return 0;
    // These ports return 1 with code, low and high just as the caller left them, so a caller
    // should set them beforehand.
    if (portKind < 2 || portKind > 4 || GetDataType() == kWireCoefficient)
        return 1;
    const std::int32_t lawType = law.GetLawType();
    auto set = [&r](std::int32_t code, std::int16_t low, std::int16_t high) {
        r.code = code;
        r.low = low;
        r.high = high;
    };
    switch (GetDataType()) {
    case kWireDecibels:
        // For kind 2 a law outside these four leaves the code untouched, though low and high are
        // still set.
        if (portKind == 2) {
            if (lawType == kLawLinear || lawType == kLawNotch || lawType == kLawGainLinear)
                r.code = 21;
            else if (lawType == kLawGain)
                r.code = 11;
            r.low = 1, r.high = 255;
        } else {
            set(portKind == 3 ? 22 : 23, 1, 254);
            // Kinds 3 and 4 start at -100 whatever the law's own minimum is, except under the
            // gain-linear law, which keeps its minimum.
            if (lawType != kLawGainLinear)
                r.realLow = -100.0f;
        }
        break;
    case kWireSeconds:
        set(portKind == 2 ? 9 : portKind == 3 ? 13 : 14, 0, 254);
        break;
    case kWireHertz:
        set(portKind == 2 ? 10 : portKind == 3 ? 15 : 16, 0, 255);
        break;
    case kWireScalar:
        set(portKind == 2 ? 12 : portKind == 3 ? 19 : 20, 0, 255);
        break;
    default:
        break;
    }
    return 1;
}

std::uint8_t CCOMManagedContinuous::GetValueWidthCode() const
{
    return GetDataType() == kWireSeconds || GetDataType() == kWireCoefficient ? 2 : 1;
}

// The descriptor's default is read first and the library class of the processing object may then
// replace it. If there is no object, no class id, no library or no such class, the descriptor's
// default stands. No notice is sent from here, unlike in ApplyStore.
void CCOMManagedContinuous::LoadDefaultValue()
{
    MethodDescriptorRecord* d = FindMethodDescriptor();
    if (!d)
        return;
    double value = 0.0;
    d->GetDefaultAsDouble(value);
    if (ValueObject* object = GetProcessingObject(); object && object->GetLibraryClassId() != 0)
        if (const PRSInfo* library = GetLibrary())
            if (const ClassDescriptor* cls = library->FindClass(object->GetLibraryClassId()))
                cls->GetMethodDefaultAsDouble(static_cast<std::int32_t>(methodCode), value, true);
    law.SetValue(value);
}

// Returns 0 for a store of another kind. An equal value returns 1 as well, but before any notice,
// so recalling a preset that changes nothing stays quiet.
int CCOMManagedContinuous::ApplyStore(CCOMStore& store, bool recall)
{
    if (store.GetKind() != CCOMStore::kContinuous)
        return 0;
    // The static cast relies on the kind test above.
    const double real = static_cast<CCOMContinuousStore&>(store).real;
    if (real == law.GetValue())
        return 1;
    law.SetValue(real);
    PossessionValueNotice changed(kNoticeValueChanged, 0);
    changed.isReal = 1;
    // Read back from the law instead of the store, so holders hear the number now held even where
    // the law altered it.
    changed.realValue = law.GetValue();
    AnnounceStoredValue(*this, recall, changed);
    return 1;
}

// The store carries the value's identity beside the number and belongs to the caller; null means
// the value may not be stored now.
std::unique_ptr<CCOMStore> CCOMManagedContinuous::MakeStore()
{
    if (!MayMakeStore())
        return nullptr;
    auto store = std::make_unique<CCOMContinuousStore>();
    store->ValueIdentity() = GetIdentity();
    store->real = law.GetValue();
    return store;
}

// The link fills its own part first, then words 3 to 7 become value, low, high, step and format in
// a unit chosen by law and data type. A pair without a case, such as the logarithmic law with a
// scalar, leaves them as the link left them.
void CCOMManagedContinuous::FillParameterRef(CDEVParameterRef& ref)
{
    CCOMManagedAES24Link::FillParameterRef(ref);
    const double v = law.GetValue();
    double lo = 0, hi = 0;
    law.GetValueRange(lo, hi);
    std::int32_t* w = ref.words;
    auto set = [w](std::int32_t value, std::int32_t low, std::int32_t high, std::int32_t step, std::int32_t format) {
        w[3] = value, w[4] = low, w[5] = high, w[6] = step, w[7] = format;
    };
    switch (law.GetLawType()) {
    case kLawLinear:
        if (GetDataType() == kWireSeconds) {
            set(M(v), M(lo), M(hi), 21, 10);
        } else if (GetDataType() == kWireInteger) {
            set(platform::TruncateTo<std::int32_t>(v), platform::TruncateTo<std::int32_t>(lo),
                platform::TruncateTo<std::int32_t>(hi), 1,
                panelVariant == 11 ? 21 : 16);
        } else {
            std::int32_t step = 128, format = panelVariant == 8 ? 4 : 1;
            // Formats 6 to 9 replace both numbers, and so also override the choice just made from
            // panelVariant.
            switch (panelFormat) {
            case 6:
                step = 13, format = 5;
                break;
            case 7:
                step = 12, format = 19;
                break;
            case 8:
                step = 12, format = 9;
                break;
            case 9:
                step = 2, format = 19;
                break;
            default:
                break;
            }
            set(Q(v), Q(lo), Q(hi), step, format);
        }
        break;
    case kLawLog:
        // For times the step is a hundredth of the high end rounded to a power of ten. A high end
        // of 2 has logarithm 0.30, rounded to 0, giving 0.01; a high end of 5 has 0.70, rounded to
        // 1, giving 0.1. M then scales the step like the value.
        if (GetDataType() == kWireSeconds)
            set(M(v), M(lo), M(hi), M(std::pow(10.0, RoundAway(std::log10(hi)) - 2.0)), 10);
        else if (GetDataType() == kWireHertz)
            set(L(v), L(lo), L(hi), 151, 0);
        break;
    // The low end is fixed at -32768, which is the decibel code 0x8000 read as a signed 16-bit
    // number, in place of the law's minimum. The notch and gain-linear laws do the same.
    case kLawGain:
        set(Q(v), -32768, Q(hi), 128, 1);
        break;
    case kLawFreq:
        set(L(v), L(lo), L(hi), 151, 0);
        break;
    // Here and for the ratio law the high end is 0x7FFF, the largest signed 16-bit number, and the
    // law's maximum goes unused.
    case kLawThreshold:
        set(Q(v), Q(lo), 0x7FFF, 128, 2);
        break;
    case kLawRatio:
        set(Q(v), Q(lo), 0x7FFF, 128, 8);
        break;
    case kLawRelease:
        set(M(v), M(lo), M(hi), 10000, 15);
        break;
    case kLawNotch:
        set(Q(v), -32768, Q(hi), 128, 18);
        break;
    case kLawGainLinear:
        set(Q(v), -32768, Q(hi), 128, 20);
        break;
    default:
        break;
    }
    // A range that runs downwards gets a negative step: from 10 to 0, a step of 128 becomes -128.
    // The real ends are compared, not the words, some of which are fixed.
    if (lo > hi)
        w[6] = -w[6];
}

double CCOMManagedContinuous::DecodeFromDevice(std::uint32_t code) const
{
    double limitMin = 0, limitMax = 0;
    law.GetLimitRange(limitMin, limitMax);
    double real = DecodeWireValue(GetDataType(), code, limitMin, limitMax);
    // With an off detent in the law, a current value of -130 stays -130, while a current value of
    // -20 lets the code read as off. Without the detent the result is -128 whatever the current
    // value.
    if (GetDataType() == kWireDecibels && real == kQ8Off) {
        const bool lawHasOff = law.Shape().hasBottomDetent && law.Shape().bottomDetent == detent::kGainOff;
        const double current = law.GetValue();
        if (!lawHasOff)
            real = -128.0;
        else if (current != detent::kGainOff && current <= -128.0)
            real = current;  // the code of our own -128 dB coming back
    }
    return real;
}

// CCOMManagedDiscrete

const platform::RuntimeClass& CCOMManagedDiscrete::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMManagedDiscrete>("CCOMManagedDiscrete", 1, &CCOMManagedAES24Link::Class());
    return c;
}

// The stored form is the link's part, a 16-bit count, a presence byte and, if that is 1, one byte
// per state.
void CCOMManagedDiscrete::Serialize(platform::Archive& archive)
{
    CCOMManagedAES24Link::Serialize(archive);
    if (archive.IsStoring()) {
        // A block shown on behalf of a target is not written, since ownsStateFlags is false for
        // it; its target stores it.
        const bool stored = stateFlags && ownsStateFlags;
        archive << stateCount << static_cast<std::uint8_t>(stored ? 1 : 0);
        if (stored)
            archive.Write(stateFlags.get(), stateCount);
        return;
    }
    std::uint8_t present = 0;
    archive >> stateCount >> present;
    // Done before the presence test, so a file without flags leaves none behind from an earlier
    // state. IsStateOffered then answers false for all states.
    ReleaseStateFlags();
    if (present) {
        // Placed before the resize, so that a damaged count meets the archive's check before
        // memory is set aside for it.
        archive.RequireAvailable(stateCount);
        // Read where reading after reading, so that flags offering every state make no block.
        thread_local std::vector<std::uint8_t> read;
        read.resize(stateCount);
        archive.ReadExact(read.data(), stateCount);
        // Only exact ones qualify: another nonzero flag also counts as offered, but gets a block
        // of its own so that the byte is stored again as it was read. A count of 0 passes the test
        // and takes the shared block.
        if (std::all_of(read.begin(), read.end(), [](std::uint8_t flag) { return flag == 1; })) {
            stateFlags = AllOffered(stateCount);
        } else {
            stateFlags = StateFlags(read.data(), stateCount);
        }
        // Set for the shared block too: the flag means that this value stores the flags, not that
        // no other value uses them.
        ownsStateFlags = true;
    }
}

// With CountFromMetric set, Count is not the number of states but an argument the owning device
// turns into one. A value without an owning device gets 0.
std::uint16_t CCOMManagedDiscrete::CountFromDescriptor(const DiscreteMethodDescriptorRecord& d)
{
    if (!d.CountFromMetric)
        return d.Count;
    ValueDevice* owner = GetOwningDevice();
    return owner ? owner->CountOutputMethods(d.Count) : 0;
}

void CCOMManagedDiscrete::BindToMethod(const MethodDescriptorRecord& descriptor)
{
    CCOMManagedAES24Link::BindToMethod(descriptor);
    auto* d = dynamic_cast<const DiscreteMethodDescriptorRecord*>(&descriptor);
    if (!d)
        return;
    stateCount = CountFromDescriptor(*d);
    // A state already held survives if the method has it. With four states 3 stays, while 4 or -1
    // gives way to the default.
    if (intValue == -1 || intValue >= stateCount)
        intValue = static_cast<std::int16_t>(d->DefaultState);
    // Has to follow the new stateCount, which decides the block's size.
    AllocateData();
}

void CCOMManagedDiscrete::ApplyDescriptor()
{
    auto* d = AsMethodRecord<DiscreteMethodDescriptorRecord>(FindMethodDescriptor());
    if (!d)
        return;
    const std::uint16_t n = CountFromDescriptor(*d);
    // Unlike binding, this falls back to the last state, not the default: going from five states
    // to three turns 4 into 2. With no states, 0 or more becomes -1, no state.
    if (intValue >= n)
        intValue = n - 1;
    // Flags are renewed only for a new count, so states withdrawn earlier stay withdrawn when the
    // same method is applied again.
    if (n != stateCount) {
        stateCount = n;
        AllocateData();
    }
}

// Normally just takes another hold on the shared block for this count. Flags changed in the old
// block are lost to this value, though other holders keep that block.
void CCOMManagedDiscrete::AllocateData()
{
    ReleaseStateFlags();
    stateFlags = AllOffered(stateCount);
    ownsStateFlags = true;
}

// The pointer is good until this value's block is replaced, for instance by AllocateData or by
// loading, so it should not be kept.
std::uint8_t* CCOMManagedDiscrete::WritableStateFlags()
{
    if (!stateFlags)
        return nullptr;
    // Once copied, the block no longer matches the table's address, so a second call returns the
    // same private block without copying again.
    if (IsAllOfferedBlock(stateFlags, stateCount)) {
        stateFlags = StateFlags(stateFlags.get(), stateCount);
        // The switchable values showing this value showed the shared block.
        for (Possessor* holder : Holders())
            if (auto* switching = dynamic_cast<SwitchTargetHolder*>(holder); switching && switching->target == this)
                switching->ShowTargetAgain();
    }
    // Every block but the shared ones is made writable by the value that made it.
    return const_cast<std::uint8_t*>(stateFlags.get());
}

// The last number written is the current state, where the continuous script writes the
// descriptor's default. Count is written as the descriptor has it, even when it is an argument for
// the device's metric.
void CCOMManagedDiscrete::WriteMethodScript(std::ostream& out)
{
    auto* d = dynamic_cast<DiscreteMethodDescriptorRecord*>(FindMethodDescriptor());
    if (!d) {
        platform::Ui().MessageBox("Unbound control");
        return;
    }
    const char* label = GetScriptLabel().empty() ? "text" : GetScriptLabel().c_str();
    const char* name = GetScriptName().empty() ? "method" : GetScriptName().c_str();
    if (d->CountFromMetric)
        out << Format("\tMETHOD(%s,%s,%s)\n\t{\n\t\tDISCRETE(USE_DISCRETE_METRIC,%d,%d)\n\t}\n", label, name,
                      DirectionText(d->Direction), int{d->Count}, intValue);
    else
        out << Format("\tMETHOD(%s,%s,%s)\n\t{\n\t\tDISCRETE(%d,%d)\n\t}\n", label, name,
                      DirectionText(d->Direction), int{d->Count}, intValue);
}

std::unique_ptr<CValuePacket> CCOMManagedDiscrete::MakeValuePacket()
{
    std::unique_ptr<CValuePacket> packet = MakeMethodPacket();
    // No state, -1, becomes 65535 in the unsigned packet field.
    if (packet)
        packet->SetFromShort(static_cast<std::uint16_t>(intValue));
    return packet;
}

int CCOMManagedDiscrete::GetControlPortRange(std::int32_t portKind, std::int32_t portOffset, ControlPortRange& r)
{
    r.offset = 0;
    r.low = 0;
    r.high = static_cast<std::int16_t>(stateCount - 1);
    // A single state leaves nothing to choose, so code 0 with the range 0 to 0 is given before the
    // port kind is looked at.
    if (stateCount == 1) {
        r.code = 0;
        return 1;
    }
    switch (portKind) {
    case 0:
        r.code = 7, r.offset = -2, r.low = 1, r.high = 255;
        break;
    case 6:
        r.code = 2, r.offset = portOffset;
        break;
    case 8: {
        r.code = 7;
        std::int32_t first = -1, last = -1;
        bool gap = false;
        // A gap is an offered state that does not directly follow the previous offered one. Flags
        // 1, 1, 0, 1 set it at state 3; withdrawn states before the first or after the last
        // offered one do not.
        for (std::int32_t s = 0; s < stateCount; ++s) {
            if (!IsStateOffered(s))
                continue;
            if (first < 0)
                first = s;
            else if (s != last + 1)
                gap = true;
            last = s;
        }
        if (gap) {
            platform::Ui().MessageBox(
                "A control port is bound to a combo box with incontiguous active states\nthis is not currently "
                "supported");
            // The caller gets 0 after the message and should not use the range, although the code
            // is already set.
            return 0;
        }
        r.low = static_cast<std::int16_t>(first < 0 ? 0 : first);
        r.high = static_cast<std::int16_t>(stateCount - 1);
        r.offset = r.high - r.low + 1;
        break;
    }
    case 14:
        r.code = 7, r.offset = 2, r.low = 0, r.high = 255;
        break;
    default:
        r.code = 5;
        break;
    }
    return 1;
}

void CCOMManagedDiscrete::LoadDefaultValue()
{
    MethodDescriptorRecord* d = FindMethodDescriptor();
    if (!d)
        return;
    std::uint16_t state = 0;
    d->GetDefaultAsShort(state);
    if (ValueObject* object = GetProcessingObject(); object && object->GetLibraryClassId() != 0)
        if (const PRSInfo* library = GetLibrary())
            if (const ClassDescriptor* cls = library->FindClass(object->GetLibraryClassId()))
                cls->GetMethodDefaultAsShort(static_cast<std::int32_t>(methodCode), state, true);
    // The 16-bit pattern 65535 turns into -1 here, no state.
    intValue = static_cast<std::int16_t>(state);
}

// Works as the continuous version does, with the same return values.
int CCOMManagedDiscrete::ApplyStore(CCOMStore& store, bool recall)
{
    if (store.GetKind() != CCOMStore::kDiscrete)
        return 0;
    // Limited before the comparison, so a stored 9 on a value of four states already at 3 counts
    // as unchanged and sends no notice.
    const std::int32_t state = HeldState(static_cast<CCOMDiscreteStore&>(store).state);
    if (state == intValue)
        return 1;
    intValue = state;
    PossessionValueNotice changed(kNoticeValueChanged, state);
    AnnounceStoredValue(*this, recall, changed);
    return 1;
}

std::unique_ptr<CCOMStore> CCOMManagedDiscrete::MakeStore()
{
    if (!MayMakeStore())
        return nullptr;
    auto store = std::make_unique<CCOMDiscreteStore>();
    store->ValueIdentity() = GetIdentity();
    // A value at -1 is stored as such, and HeldState lets -1 through on the way back.
    store->state = intValue;
    return store;
}

// Gives null for a virtual method without a network, or when the handle leads to no discrete
// value. The handle is the low 24 bits of methodCode; the mask drops the top byte.
CCOMManagedDiscrete* CCOMManagedDiscrete::ResolveVirtualMethod(ValueNetwork* network)
{
    if (!IsVirtualMethod())
        return this;
    if (!network)
        return nullptr;
    return dynamic_cast<CCOMManagedDiscrete*>(network->FindValueByHandle(parameterAddress, methodCode & 0x00FFFFFFu));
}

void CCOMManagedDiscrete::FillParameterRef(CDEVParameterRef& ref)
{
    CCOMManagedAES24Link::FillParameterRef(ref);
    const CCOMManagedDiscrete* source = this;
    // For a virtual method just the state and count come from the value it stands for; the link's
    // words still describe this one. If it cannot be resolved, this value's own numbers are used.
    if (IsVirtualMethod())
        if (CCOMManagedDiscrete* resolved = ResolveVirtualMethod(GetNetwork()))
            source = resolved;
    ref.words[3] = source->intValue;
    ref.words[4] = 0;
    // The highest state number, so four states give the range 0 to 3.
    ref.words[5] = source->stateCount - 1;
    ref.words[6] = 1;
    ref.words[7] = 17;
}

}  // namespace korvalin
