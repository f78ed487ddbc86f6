/*
 * Keeps a device parameter's value and its link to one control method of a device or processing
 * object: storing and loading it, finding its owner and method, and building the packet that
 * carries it. Fields that rarely differ from their defaults live in a separate allocation, reached
 * through one tagged word that otherwise holds the owner identities read from a file. After
 * loading, a value has only those identities; Rebind looks them up in the registry, sets the real
 * owners and then refreshes the method's name and direction. Method lookups, packets and addresses
 * start from the owner, so they give nothing useful before an owner is set.
 */
#include "values/ManagedValue.h"

#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "values/NetworkObject.h"

#include <optional>

namespace korvalin {

namespace {

// Design-file versions from which the value's stored form grew.
constexpr int kReservedFieldsAfterVersion = 8;
constexpr int kScriptTextsAfterVersion = 12;

// A resolved owner wins over the identity still pending. With neither, the single byte 0 is the
// whole stored form.
void StoreOwnerIdentity(platform::Archive& archive, Possession* owner, const Identity* pending)
{
    // A value saved before it was rebound keeps the identity it was read with.
    const Identity* identity = owner ? owner : pending;
    archive << static_cast<std::uint8_t>(identity ? 1 : 0);
    // The identity's own form, whatever the owner's class adds to it; storing changes nothing.
    if (identity)
        const_cast<Identity*>(identity)->Identity::Serialize(archive);
}

/// Reads an owner identity into `read`, whose text buffer serves read after read; null when
/// the value has none.
const Identity* LoadOwnerIdentity(platform::Archive& archive, Identity& read)
{
    std::uint8_t present = 0;
    archive >> present;
    if (!present)
        return nullptr;
    // The result points at the caller's buffer, so it holds only until the next read into that
    // same buffer.
    read.Serialize(archive);
    return &read;
}

const Identity* ValueOf(const std::optional<Identity>& identity)
{
    return identity ? &*identity : nullptr;
}

// Two absent identities count as equal; an absent one never equals a present one.
bool SameIdentity(const std::optional<Identity>& a, const Identity* b)
{
    if (!a || !b)
        return !a && !b;
    return a->HasSameFields(*b);
}

std::optional<Identity> CopyOf(const Identity* identity)
{
    return identity ? std::optional<Identity>(*identity) : std::nullopt;
}

// Lets the text getters return a reference when a value has no extras to refer to.
const std::string& EmptyText()
{
    static const std::string none;
    return none;
}

}  // namespace

// Code bits 16-23 are dropped and the fan-out count moves down by eight. For code 0x42051234 and
// width 2, the parts are 0x40001234, 0x00020000 and 0x02000000, giving 0x42021234. The parts are
// joined by OR, so a width code above 0x3F would run into the two top bits taken from the method
// code.
std::uint32_t MakeValueKey(std::uint32_t methodCode, std::uint8_t widthCode)
{
    return (methodCode & 0xC000FFFFu) | ((methodCode >> 8) & 0x003F0000u) | (std::uint32_t{widthCode} << 24);
}

// CCOMManagedValue

const platform::RuntimeClass& CCOMManagedValue::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMManagedValue>("CCOMManagedValue", 2, &Identity::Class());
    return c;
}

void CCOMManagedValue::Serialize(platform::Archive& archive)
{
    Identity::Serialize(archive);
    if (archive.IsStoring()) {
        archive << GetReserved1() << GetReserved2() << intValue << GetRealValue();
        return;
    }
    // Read into locals and passed through the setters, so that a value holding only defaults
    // allocates no extras.
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    double real = 0.0;
    archive >> reserved1 >> reserved2 >> intValue >> real;
    SetReservedWords(reserved1, reserved2);
    SetRealValue(real);
}

// A positive zero needs no extras while there are none, but once they exist it must be written, or
// the earlier real would remain. The test compares bits, so -0.0 does make extras and keeps its
// sign when stored.
void CCOMManagedValue::SetRealValue(double real)
{
    if (!rare_.GetExtras() && std::bit_cast<std::uint64_t>(real) == 0)
        return;
    MakeExtras().realValue = real;
}

void CCOMManagedValue::SetReservedWords(std::int32_t reserved1, std::int32_t reserved2)
{
    if (!rare_.GetExtras() && reserved1 == kDefaultReserved1 && reserved2 == 0)
        return;
    Extras& extras = MakeExtras();
    extras.reserved1 = reserved1;
    extras.reserved2 = reserved2;
}

bool CCOMManagedValue::OnNotify(PossessionNotice& notice)
{
    // A notice changes either the real or the integer and leaves the other as it was.
    switch (notice.kind) {
    case kNoticeSetValue: {
        auto& value = static_cast<PossessionValueNotice&>(notice);
        if (value.isReal)
            SetRealValue(value.realValue);
        else
            intValue = value.value;
        return true;
    }
    case kNoticeAddValue: {
        auto& value = static_cast<PossessionValueNotice&>(notice);
        if (value.isReal)
            SetRealValue(GetRealValue() + value.realValue);
        else
            intValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(intValue) +
                                                 static_cast<std::uint32_t>(value.value));
        return true;
    }
    // Accepted without touching the value, since the notice only announces a change.
    case kNoticeValueChanged:
        return true;
    default:
        return Possession::OnNotify(notice);
    }
}

// CCOMManagedAES24Link

const platform::RuntimeClass& CCOMManagedAES24Link::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CCOMManagedAES24Link>("CCOMManagedAES24Link", 1, &CCOMManagedValue::Class());
    return c;
}

// Storing and loading must keep the same field order. Loading leaves the value without a resolved
// owner: the identities wait in the pending record until Rebind.
void CCOMManagedAES24Link::Serialize(platform::Archive& archive)
{
    CCOMManagedValue::Serialize(archive);
    const int version = DesignFileVersion(archive);
    if (archive.IsStoring()) {
        archive << methodNameId << methodCode << GetNetworkValue() << GetBound() << parameterAddress;
        path_.Serialize(archive);
        StoreOwnerIdentity(archive, AsPossession(GetProcessingObject()), GetPendingObject());
        StoreOwnerIdentity(archive, AsPossession(GetDevice()), GetPendingDevice());
        const std::vector<std::int32_t>& list = GetReservedList();
        archive << GetReservedWord() << static_cast<std::int32_t>(list.size());
        for (std::int32_t item : list)
            archive << item;
        // Copies, because the same call also reads into its argument, while the getters return
        // constant references that may be the shared empty text.
        std::string name = GetScriptName();
        std::string label = GetScriptLabel();
        SerializeCountedString(archive, name);
        SerializeCountedString(archive, label);
        return;
    }
    // The rare fields are gathered here first, so that the value gets extras only if one of them
    // turns out not to be a default.
    Extras read;
    std::int32_t boundWord = 0;
    archive >> methodNameId >> methodCode >> read.networkValue >> boundWord >> parameterAddress;
    // A stored 1 sets the bit and a stored 0 clears it. Any other word, say 5, clears the bit and
    // goes to oddBound, from where GetBound returns it.
    boundBit_ = boundWord == 1;
    read.oddBound = boundWord == 0 || boundWord == 1 ? 0 : boundWord;
    // The identity was read first: a path ending with the value's name keeps that apart.
    if (IsNamedByNumber()) {
        path_.LoadEndingWithNumber(archive, GetNumber());
    } else {
        char digits[11];
        path_.Serialize(archive, ViewName(digits));
    }
    // Two buffers are needed because both results are in use at once when the pending record is
    // made.
    thread_local Identity objectRead, deviceRead;
    // The object is read in a statement of its own because it comes first in the file; as two
    // arguments of one call, the reads would have no fixed order.
    const Identity* pendingObject = LoadOwnerIdentity(archive, objectRead);
    SetPendingOwners(pendingObject, LoadOwnerIdentity(archive, deviceRead));
    owner_ = 0;
    // Fields a file of the version has not are left as they were.
    if (const Extras* had = rare_.GetExtras()) {
        read.reserved1 = had->reserved1;
        read.reserved2 = had->reserved2;
        read.realValue = had->realValue;
        read.reservedList = had->reservedList;
        read.scriptName = had->scriptName;
        read.scriptLabel = had->scriptLabel;
        read.reservedWord = had->reservedWord;
    }
    // Both comparisons are strict: a version 8 file has neither group, version 9 has the reserved
    // word and list, and version 13 has the script texts too.
    if (version > kReservedFieldsAfterVersion) {
        std::int32_t count = 0;
        archive >> read.reservedWord >> count;
        // Checked before the casts below, which would turn a negative count into an enormous size.
        if (count < 0)
            throw platform::ArchiveException(platform::ArchiveException::Cause::BadFormat, "negative list count");
        // Asked for before the list is sized, so that a damaged count cannot cause a huge
        // allocation. A count of 3 asks for 12 bytes.
        archive.RequireAvailable(static_cast<std::uint64_t>(count) * sizeof(std::int32_t));
        read.reservedList.assign(static_cast<std::size_t>(count), 0);
        for (std::int32_t& item : read.reservedList)
            archive >> item;
    }
    if (version > kScriptTextsAfterVersion) {
        // Nearly always two empty texts: looked at where the archive's buffer holds them.
        std::string_view texts[2];
        // The views are copied out before anything more is read from the archive. Without views,
        // the two texts are read one by one in the same order, name then label.
        if (ViewCountedStrings(archive, texts)) {
            auto take = [](std::string& text, std::string_view stored) {
                if (stored.empty())
                    text.clear();
                else
                    text.assign(stored);
            };
            take(read.scriptName, texts[0]);
            take(read.scriptLabel, texts[1]);
        } else {
            SerializeCountedString(archive, read.scriptName);
            SerializeCountedString(archive, read.scriptLabel);
        }
    }
    // The test does not look at the pending owners, and dropping the extras moves their record
    // back into the word, so nothing waiting for Rebind is lost.
    if (read.IsDefault()) {
        rare_.DropExtras();
        return;
    }
    Extras& extras = MakeExtras();
    extras.reservedList = std::move(read.reservedList);
    extras.scriptName = std::move(read.scriptName);
    extras.scriptLabel = std::move(read.scriptLabel);
    extras.reserved1 = read.reserved1;
    extras.reserved2 = read.reserved2;
    extras.realValue = read.realValue;
    extras.reservedWord = read.reservedWord;
    extras.networkValue = read.networkValue;
    extras.oddBound = read.oddBound;
    // The owner word was cleared above, so a device left here from before the load must go too.
    // The pending record in the extras is already the new one and is not touched.
    extras.device = nullptr;
}

// Records are shared and so are replaced, never edited. For the first value of an owner pair the
// new record has two uses, one by `last` and one by the value; the next value with the same pair
// makes it three. `last` keeps its record alive until this thread meets another pair.
void CCOMManagedAES24Link::SetPendingOwners(const Identity* object, const Identity* device)
{
    if (!object && !device) {
        rare_.SetPending(PendingOwnersRef());
        return;
    }
    // The record of the value read last: the next value of the same owners takes it again.
    // A new record copies the identities before any record they may lie in is let go.
    thread_local PendingOwnersRef last;
    if (!last || !SameIdentity(last->object, object) || !SameIdentity(last->device, device))
        last = PendingOwnersRef(new PendingOwners{CopyOf(object), CopyOf(device)});
    rare_.SetPending(last);
}

void CCOMManagedAES24Link::SetPendingObject(std::optional<Identity> identity)
{
    // The other identity is passed as a pointer into the current record, which stays alive until
    // its replacement has been made.
    SetPendingOwners(ValueOf(identity), GetPendingDevice());
}

void CCOMManagedAES24Link::SetPendingDevice(std::optional<Identity> identity)
{
    SetPendingOwners(GetPendingObject(), ValueOf(identity));
}

// Deleting the extras lets go of the record inside them. Without extras, the adopted temporary
// takes over the use held by the word and ends it at once; a null word does nothing.
CCOMManagedValue::RareFields::~RareFields()
{
    if (HasExtras())
        delete ExtrasAt();
    else
        PendingOwnersRef::Adopt(RecordAt());
}

const CCOMManagedValue::PendingOwners* CCOMManagedValue::RareFields::Pending() const
{
    // The word may be read as a record only while its tag bit is clear.
    return HasExtras() ? ExtrasAt()->pending.get() : RecordAt();
}

void CCOMManagedValue::RareFields::SetPending(PendingOwnersRef pending)
{
    if (HasExtras()) {
        ExtrasAt()->pending = std::move(pending);
        return;
    }
    // Ends the use of the old record. The incoming reference holds a use of its own, so passing
    // the same record again does not delete it.
    PendingOwnersRef::Adopt(RecordAt());
    // release() hands the use over to the word, so the count neither rises nor falls.
    word_ = reinterpret_cast<std::uintptr_t>(pending.release());
}

CCOMManagedValue::Extras& CCOMManagedValue::RareFields::MakeExtras()
{
    if (!HasExtras()) {
        auto* extras = new Extras();
        // The use held by the word moves into the extras with its count unchanged, and the record
        // stays at the same address.
        extras->pending = PendingOwnersRef::Adopt(RecordAt());
        // The lowest bit is free for the tag because the alignment of Extras is greater than one.
        word_ = reinterpret_cast<std::uintptr_t>(extras) | kExtrasTag;
    }
    return *ExtrasAt();
}

// The record goes back into the word before the extras are deleted; otherwise their destructor
// would end its use. References obtained from the extras, such as those of the text and list
// getters, are invalid afterwards.
void CCOMManagedValue::RareFields::DropExtras()
{
    if (!HasExtras())
        return;
    Extras* extras = ExtrasAt();
    word_ = reinterpret_cast<std::uintptr_t>(extras->pending.release());
    delete extras;
}

const std::vector<std::int32_t>& CCOMManagedAES24Link::GetReservedList() const
{
    static const std::vector<std::int32_t> none;
    const Extras* extras = rare_.GetExtras();
    return extras ? extras->reservedList : none;
}

const std::string& CCOMManagedAES24Link::GetScriptName() const
{
    const Extras* extras = rare_.GetExtras();
    return extras ? extras->scriptName : EmptyText();
}

const std::string& CCOMManagedAES24Link::GetScriptLabel() const
{
    const Extras* extras = rare_.GetExtras();
    return extras ? extras->scriptLabel : EmptyText();
}

// As in the setters below, a default given to a value without extras allocates nothing, while with
// extras it must overwrite what is there. Going back to a default here does not drop the extras.
void CCOMManagedAES24Link::SetReservedWord(std::int32_t word)
{
    if (rare_.GetExtras() || word != -1)
        MakeExtras().reservedWord = word;
}

void CCOMManagedAES24Link::SetReservedList(std::vector<std::int32_t> list)
{
    if (rare_.GetExtras() || !list.empty())
        MakeExtras().reservedList = std::move(list);
}

void CCOMManagedAES24Link::SetScriptName(std::string name)
{
    if (rare_.GetExtras() || !name.empty())
        MakeExtras().scriptName = std::move(name);
}

void CCOMManagedAES24Link::SetScriptLabel(std::string label)
{
    if (rare_.GetExtras() || !label.empty())
        MakeExtras().scriptLabel = std::move(label);
}

void CCOMManagedAES24Link::OnLinkGroupChanged()
{
    PossessionNotice marker(kNoticeLinkMarkerChanged);
    NotifyHolders(marker, nullptr, true, true);
    // For a value that names only an object, this is the device the network finds for that object.
    if (ValueDevice* owner = GetOwningDevice())
        owner->SetNeedsLoad(true);
}

// Notices not handled here, such as setting or adding a value, go on to the base class.
bool CCOMManagedAES24Link::OnNotify(PossessionNotice& notice)
{
    switch (notice.kind) {
    case kNoticeValueInUse:
        sendEnabled = 1;
        return true;
    case kNoticeValueNotInUse:
        sendEnabled = 0;
        return true;
    case kNoticeRebindValue:
        Rebind();
        return true;
    default:
        return CCOMManagedValue::OnNotify(notice);
    }
}

ValueNetwork* CCOMManagedAES24Link::GetNetwork() const
{
    // The value's own registry comes first; the design's serves a value that has none.
    return ValueNetwork::Find(GetRegistry() ? GetRegistry() : GetDesignRegistry());
}

const PRSInfo* CCOMManagedAES24Link::GetLibrary() const
{
    ValueNetwork* network = GetNetwork();
    return network ? network->GetLibrary() : nullptr;
}

// A device named by the value itself is preferred to one found through its object.
ValueDevice* CCOMManagedAES24Link::GetOwningDevice()
{
    if (ValueDevice* device = GetDevice())
        return device;
    ValueObject* object = GetProcessingObject();
    if (!object)
        return nullptr;
    ValueNetwork* network = GetNetwork();
    return network ? network->FindDeviceOfObject(object) : nullptr;
}

void CCOMManagedAES24Link::Rebind()
{
    ObjectRegistry* registry = GetRegistry() ? GetRegistry() : GetDesignRegistry();
    // This pointer stays good through the setters below: they may make or drop extras, but that
    // only moves the record's use and not the record.
    const PendingOwners* pending = rare_.Pending();
    if (pending && registry) {
        if (pending->object)
            SetProcessingObject(AsProcessingObject(registry->Find(*pending->object)));
        if (pending->device)
            SetDevice(AsDevice(registry->Find(*pending->device)));
    }
    // The identities are let go after this one attempt, whether or not the lookup was possible.
    if (pending)
        rare_.SetPending(PendingOwnersRef());
    // Comes after the owners are set, since the lookup starts from them. Serialize does not store
    // outputOnly, so it is worked out again here; without a descriptor, the name id read from the
    // file stays.
    if (MethodDescriptorRecord* d = FindMethodDescriptor()) {
        methodNameId = d->NameId;
        outputOnly = d->Direction == kMethodOutput;
    }
}

// The owner must be set beforehand, as the path is taken from it: the object's first, then the
// device's. With neither, the value keeps its own path under its current name.
void CCOMManagedAES24Link::BindToMethod(const MethodDescriptorRecord& d)
{
    methodCode = static_cast<std::uint32_t>(d.MethodCode);
    methodNameId = d.NameId;
    outputOnly = d.Direction == kMethodOutput;
    SetBound(1);
    // The owner's path is shared with the values bound to it just before; the name is kept
    // as a number beside it.
    if (ValueObject* object = GetProcessingObject())
        path_ = PackedAES24Path(object->GetPath(), GetName());
    else if (ValueDevice* device = GetDevice())
        path_ = PackedAES24Path(device->GetPath(), GetName());
    else
        path_ = PackedAES24Path(GetPath(), GetName());
}

void CCOMManagedAES24Link::SetBound(std::int32_t word)
{
    boundBit_ = word == 1;
    // SetBound(5) clears the bit and keeps 5 in the extras. A later SetBound(1) sets the bit and
    // must also zero oddBound, which GetBound would otherwise return first.
    const std::int32_t odd = word == 0 || word == 1 ? 0 : word;
    if (rare_.GetExtras() || odd != 0)
        MakeExtras().oddBound = odd;
}

void CCOMManagedAES24Link::SetDevice(ValueDevice* owner)
{
    // Without an object the word itself holds the device, and null simply clears it.
    if (!(owner_ & kObjectOwner)) {
        owner_ = reinterpret_cast<std::uintptr_t>(owner);
        return;
    }
    if (owner) {
        MakeExtras().device = owner;
        return;
    }
    // Clearing a device kept beside an object makes no extras for the purpose, and drops those
    // left with nothing but defaults.
    if (const Extras* extras = rare_.GetExtras(); extras && extras->device) {
        MakeExtras().device = nullptr;
        if (extras->IsDefault())
            rare_.DropExtras();
    }
}

void CCOMManagedAES24Link::SetProcessingObject(ValueObject* owner)
{
    static_assert(alignof(ValueObject) > 1 && alignof(ValueDevice) > 1, "the lowest bit of an owner's address is free");
    // Read before the owner word changes, because GetDevice uses that word to decide where to
    // look.
    ValueDevice* device = GetDevice();
    if (owner) {
        // With a device at 0x1000, setting an object at 0x2000 moves 0x1000 into the extras and
        // makes the word 0x2001. If an object was already set, the device is in the extras and
        // stays there.
        if (device && !(owner_ & kObjectOwner))
            MakeExtras().device = device;
        owner_ = reinterpret_cast<std::uintptr_t>(owner) | kObjectOwner;
        return;
    }
    if (!(owner_ & kObjectOwner))
        return;
    // The device returns from the extras to the word, or the word becomes 0 when there is none.
    // The copy in the extras is then cleared, so that the device is held in one place only.
    owner_ = reinterpret_cast<std::uintptr_t>(device);
    if (device) {
        Extras& extras = MakeExtras();
        extras.device = nullptr;
        if (extras.IsDefault())
            rare_.DropExtras();
    }
}

// A value still waiting for Rebind counts as bound too, even though it has no owner yet.
bool CCOMManagedAES24Link::IsBound() const
{
    // A device kept with the rare fields is there only beside an object.
    return owner_ != 0 || rare_.Pending() || GetNetworkValue();
}

// A named device settles the answer alone; the object is looked up in the given device only when
// the value names none. A null device gives false.
bool CCOMManagedAES24Link::BelongsToDevice(const ValueDevice* owner) const
{
    ValueObject* object = GetProcessingObject();
    if (ValueDevice* device = GetDevice())
        return device == owner;
    if (object && owner)
        return owner->HasObject(object);
    return false;
}

std::int32_t CCOMManagedAES24Link::GetOwningDeviceAddress()
{
    ValueDevice* owner = GetOwningDevice();
    return owner ? owner->GetNetworkAddress() : -1;
}

std::uint32_t CCOMManagedAES24Link::GetOwnerClassKey() const
{
    const ValueDevice* device = GetDevice();
    const ValueObject* object = GetProcessingObject();
    // With a single owner this is just that owner's library id, and with no owner it is 0.
    return (device ? device->GetTypeId() : 0u) + (object ? object->GetLibraryClassId() : 0u);
}

std::string CCOMManagedAES24Link::GetMethodName()
{
    const PRSInfo* library = GetLibrary();
    return library ? library->GetString(methodNameId) : std::string();
}

// Finds the method only if it applies under the owner's current options. An object with a class id
// decides the result even when nothing is found; the device is tried only when there is no object
// or its class id is 0.
MethodDescriptorRecord* CCOMManagedAES24Link::FindMethodDescriptor()
{
    const PRSInfo* library = GetLibrary();
    if (!library)
        return nullptr;
    // Every value of a design asks this when the design is opened and when it is sent: the
    // owner's methods are found by their code, not by a walk of its list.
    const auto code = static_cast<std::int32_t>(methodCode);
    ValueObject* object = GetProcessingObject();
    if (object && object->GetLibraryClassId() != 0) {
        const ClassDescriptor* cls = library->FindClass(object->GetLibraryClassId());
        return cls ? cls->FirstApplicableMethod(code, object->GetOptionSettings()) : nullptr;
    }
    ValueDevice* device = GetDevice();
    if (device && device->GetTypeId() != 0) {
        const BoxDescriptorRecord* box = library->FindBox(device->GetTypeId());
        return box ? box->FirstApplicableMethod(code, device->GetOptionSettings()) : nullptr;
    }
    return nullptr;
}

// Unlike FindMethodDescriptor, this ignores the option settings, so callers that need a method
// valid now must also ask OwnerMethodApplies. If there is an object, the device is never tried.
MethodDescriptorRecord* CCOMManagedAES24Link::FindOwnerMethod() const
{
    const PRSInfo* library = GetLibrary();
    if (!library)
        return nullptr;
    const auto code = static_cast<std::int32_t>(methodCode);
    if (ValueObject* object = GetProcessingObject()) {
        const ClassDescriptor* cls = library->FindClass(object->GetLibraryClassId());
        if (!cls)
            return nullptr;
        // For classes with this flag, the method is looked up in the object's device type instead
        // of the class.
        if (cls->DescriptorFlags & 2) {
            const PRSDescriptor* type = object->GetDeviceType();
            return type ? type->FindMethod(code) : nullptr;
        }
        return cls->FindMethod(code);
    }
    if (ValueDevice* device = GetDevice()) {
        const BoxDescriptorRecord* box = library->FindBox(device->GetTypeId());
        return box ? box->FindMethod(code) : nullptr;
    }
    return nullptr;
}

bool CCOMManagedAES24Link::OwnerMethodApplies()
{
    if (ValueObject* object = GetProcessingObject())
        return object->HasApplicableMethod(static_cast<std::int32_t>(methodCode));
    if (ValueDevice* device = GetDevice())
        return device->IsValueMethodActive(*this);
    return false;
}

std::unique_ptr<CValuePacket> CCOMManagedAES24Link::MakeMethodPacket()
{
    if (IsVirtualMethod())
        return nullptr;
    MethodDescriptorRecord* d = FindOwnerMethod();
    if (!d || d->Direction != kMethodInput || !OwnerMethodApplies())
        return nullptr;
    std::unique_ptr<CValuePacket> packet = d->MakeValuePacket();
    if (!packet)
        return nullptr;
    // An address never resolved is -1 and would go out as 0xFFFFFFFF, so ResolveParameterAddress
    // has to come first.
    packet->Group = static_cast<std::uint32_t>(parameterAddress);
    // Only the low 16 bits are sent: code 0x42051234 gives 0x1234.
    packet->Code = methodCode & kMethodNumberMask;
    // The packet applies whatever the options: the value stands for what is set now.
    packet->Condition.value = -1;
    return packet;
}

bool CCOMManagedAES24Link::MayMakeStore()
{
    if (GetNetworkValue() || IsSelector())
        return false;
    // A descriptor that applies now decides alone, by its direction.
    if (MethodDescriptorRecord* d = FindMethodDescriptor())
        return d->Direction == kMethodInput;
    const PRSInfo* library = GetLibrary();
    ValueDevice* device = GetDevice();
    const BoxDescriptorRecord* box = device && library ? library->FindBox(device->GetTypeId()) : nullptr;
    // No descriptor can mean that the code is unknown to the device type or that the options rule
    // it out. Only the first lets the value be kept; a value without a device gets false.
    return box && box->GetMethodsWithCode(static_cast<std::int32_t>(methodCode)).empty();
}

int CCOMManagedAES24Link::LacksDeviceMethod()
{
    // Tested before the virtual check, so a switchable value gives 1 even when its method is
    // virtual.
    if (IsKindOf(kClassIdSwitchableDiscrete) || IsKindOf(kClassIdSwitchableContinuous))
        return 1;
    if (IsVirtualMethod())
        return 0;
    ValueObject* object = GetProcessingObject();
    ValueDevice* device = GetDevice();
    if (!object && !device)
        return 1;
    const PRSInfo* library = GetLibrary();
    if (!library)
        return 1;
    // The cast gives both branches a common type. The object is preferred when both owners are
    // set, and a class or device type missing from the library counts as lacking the method.
    const PRSDescriptor* owner = object ? static_cast<const PRSDescriptor*>(library->FindClass(object->GetLibraryClassId()))
                                        : library->FindBox(device->GetTypeId());
    return owner && owner->FindMethod(static_cast<std::int32_t>(methodCode)) ? 0 : 1;
}

void CCOMManagedAES24Link::ResolveParameterAddress()
{
    if (ValueObject* object = GetProcessingObject()) {
        parameterAddress = -1;
        const PRSInfo* library = GetLibrary();
        const ClassDescriptor* cls = library ? library->FindClass(object->GetLibraryClassId()) : nullptr;
        if (cls && (FindOwnerMethod() || IsVirtualMethod())) {
            // Only code bits 16-23 choose the index, so code 0x42051234 passes 0x050000. The
            // result is narrowed to a signed 16-bit offset: 0xFFFF becomes -1, and an offset of 3
            // on handle 100 gives address 103.
            auto offset = static_cast<std::int16_t>(cls->GetObjectIndex(methodCode & 0xFF0000u));
            parameterAddress = object->GetHandle() + offset;
        }
    }
    // Runs last, so a device named by the value replaces the address worked out from an object.
    // With neither owner, the earlier address stays.
    if (ValueDevice* device = GetDevice())
        parameterAddress = device->GetNetworkAddress();
}

std::string CCOMManagedAES24Link::GetDescription()
{
    std::string text;
    char separator = '\\';
    if (ValueDevice* device = GetDevice()) {
        text = device->GetPath().GetText();
        separator = device->GetPath().GetSeparator();
    }
    if (ValueObject* object = GetProcessingObject()) {
        text = object->GetPath().GetText();
        std::string name = object->GetObjectName();
        if (!name.empty()) {
            // The object's name replaces the last part of its path: "a/b" with the name "c"
            // becomes "a/c". A path without a slash is replaced whole.
            std::size_t slash = text.rfind('/');
            text = (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + name;
        }
        separator = object->GetPath().GetSeparator();
    }
    text += separator;
    text += GetMethodName();
    return text;
}

// Fills only the first three words; word 0 keeps what the caller had in it when no owning device
// is found.
void CCOMManagedAES24Link::FillParameterRef(CDEVParameterRef& ref)
{
    (void)FindMethodDescriptor();
    ref.words[1] = parameterAddress;
    ref.words[2] = static_cast<std::int32_t>(methodCode & kMethodNumberMask);
    if (ValueDevice* owner = GetOwningDevice())
        ref.words[0] = owner->GetNetworkAddress();
}

}  // namespace korvalin
