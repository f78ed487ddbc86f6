/*
 * Holds the ordered processing objects of one configuration, gives them consecutive handle blocks,
 * and stores or loads the record. Loading takes two steps: Serialize reads object paths into
 * PendingPaths, then ResolveObjects turns them into pointers in Objects and lets the layout and
 * macro exports bind. Until the second step Objects is empty. Adding is split as well:
 * AddProcessingObject appends the object, and AssignHandlesAfterAdding numbers it and moves the
 * handles of objects that follow.
 */
#include "config/ConfigurationInstance.h"

#include "classlib/ConfigurationDescriptorRecord.h"
#include "classlib/NameCounter.h"
#include "classlib/PRSInfo.h"
#include "model/ArchiveText.h"
#include "model/CurrentDocument.h"
#include "model/ObjectRegistry.h"
#include "values/ManagedValue.h"

#include <algorithm>

namespace korvalin {

namespace {
// File versions from which a part of the record is present. An older file skips that part: version
// 14 has no map page or port items, while version 15 has both.
constexpr int kAssociationBaseVersion = 5;
constexpr int kControlPortsVersion = 15;
constexpr int kCompiledImageVersion = 20;
constexpr int kFlagBytesVersion = 43;
/// Compiled images are copied in blocks of this size.
constexpr std::size_t kImageBlock = 1024;
}  // namespace

const platform::RuntimeClass& CDEVConfigurationInstance::Class()
{
    static const platform::RuntimeClass c =
        platform::MakeRuntimeClass<CDEVConfigurationInstance>("CDEVConfigurationInstance", 1);
    return c;
}

CDEVConfigurationInstance::CDEVConfigurationInstance() = default;

CDEVConfigurationInstance::CDEVConfigurationInstance(std::string name, ConfigurationDescriptorRecord* descriptor)
    : Name(std::move(name)), ConfigurationDescriptor(descriptor)
{
}

CDEVProcessingObjectInstance* CDEVConfigurationInstance::AddProcessingObject(std::uint32_t classId)
{
    const PRSInfo* library = GetDesignLibrary();
    // The class is looked up before a name is drawn from the counter, so an unknown class id uses
    // up no automatic name.
    ClassDescriptor* cls = library ? library->FindClass(classId) : nullptr;
    if (!cls)
        return nullptr;
    CAES24Path path("", "", ProcessingObjectNameCounter().Next());
    // The descriptor comes from the device as const, but the object's constructor takes a plain
    // pointer. A configuration not yet attached to a device passes null.
    auto* deviceType = Device ? const_cast<PRSDescriptor*>(Device->GetDeviceTypeRecord()) : nullptr;
    auto* object = new CDEVProcessingObjectInstance(path, cls, deviceType);
    object->Placed = true;
    Objects.push_back(object);
    return object;
}

bool CDEVConfigurationInstance::RemoveProcessingObject(CDEVProcessingObjectInstance* object)
{
    auto it = std::find(Objects.begin(), Objects.end(), object);
    if (it == Objects.end())
        return false;
    InvalidateImages();
    Objects.erase(it);
    // Objects holds plain pointers and the object is not deleted here, so the layout and the
    // exports can still match it by address. Both must let go before the caller deletes it.
    Layout->RemoveObject(object);
    if (MacroData)
        MacroData->RemoveExportsOfObject(object);
    return true;
}

bool CDEVConfigurationInstance::ContainsProcessingObject(const CDEVProcessingObjectInstance* object) const
{
    return std::find(Objects.begin(), Objects.end(), object) != Objects.end();
}

std::uint64_t CDEVConfigurationInstance::CountNeededHandles() const
{
    // The sum is 64 bits wide so that large counts do not wrap before NumberHandles compares it
    // with HandleCount. Objects without a class, or whose class has flag 2 set, take no handles.
    std::uint64_t needed = 0;
    for (const CDEVProcessingObjectInstance* object : Objects) {
        const ClassDescriptor* cls = object->GetClass();
        if (cls && !(cls->DescriptorFlags & 2))
            needed += object->GetHandleCount();
    }
    return needed;
}

bool CDEVConfigurationInstance::AssignHandlesAfterAdding(CDEVProcessingObjectInstance* added,
                                                         const std::vector<CCOMManagedAES24Link*>& addedValues)
{
    return NumberHandles([&](CDEVProcessingObjectInstance* object, std::int32_t handle) {
        if (object != added)
            return object->Handle != handle;
        // The handle is set before the values resolve their addresses. Returning false afterwards
        // keeps NumberHandles from calling SetHandle on this object as well.
        object->Handle = handle;
        for (CCOMManagedAES24Link* value : addedValues)
            value->ResolveParameterAddress();
        return false;
    });
}

template <class Resolve>
bool CDEVConfigurationInstance::NumberHandles(Resolve resolve)
{
    // A negative HandleCount counts as 0. The check stands before the loop, so a refusal leaves
    // the existing handles as they were.
    if (CountNeededHandles() > static_cast<std::uint64_t>(std::max(HandleCount, 0)))
        return false;
    // With HandleBase 2048 and objects needing 10, 4 and 6 handles, the objects start at 2048,
    // 2058 and 2062. The skip below must match the one in CountNeededHandles, or the check above
    // would cover a different set of objects.
    std::int32_t h = HandleBase;
    for (CDEVProcessingObjectInstance* object : Objects) {
        const ClassDescriptor* cls = object->GetClass();
        if (!cls || (cls->DescriptorFlags & 2))
            continue;
        if (resolve(object, h))
            object->SetHandle(h);
        h += static_cast<std::int32_t>(object->GetHandleCount());
    }
    return true;
}

void CDEVConfigurationInstance::InvalidateImages()
{
    // DownloadImage is left alone; DiscardDownloadImage drops that one.
    CompiledImage.clear();
    SizeEstimateValid = false;
    if (Device)
        Device->SetNeedsCompile(true);
}

std::int32_t CDEVConfigurationInstance::GetSizeEstimate()
{
    // The result is cached until InvalidateImages clears the flag. Unlike CountNeededHandles, this
    // counts objects with class flag 2 too. For example, 20 handles and 15 methods give 120 + 120
    // = 240.
    if (!SizeEstimateValid) {
        std::int64_t handles = 0, methods = 0;
        for (const CDEVProcessingObjectInstance* object : Objects) {
            handles += object->GetHandleCount();
            methods += object->CountApplicableMethods();
        }
        SizeEstimate = static_cast<std::int32_t>(6 * handles + 8 * methods);
        SizeEstimateValid = true;
    }
    return SizeEstimate;
}

void CDEVConfigurationInstance::NotifyObjectValuesOn()
{
    for (CDEVProcessingObjectInstance* object : Objects)
        object->NotifyValuesOn();
}

void CDEVConfigurationInstance::NotifyObjectValuesOff()
{
    for (CDEVProcessingObjectInstance* object : Objects)
        object->NotifyValuesOff();
}

void CDEVConfigurationInstance::ResolveObjects(const std::function<Possession*(const std::string&)>& find)
{
    Objects.reserve(Objects.size() + PendingPaths.size());
    // Objects are appended in stored order, which is the order their handles are numbered in. A
    // path that finds nothing, or something other than a processing object, is skipped.
    for (const std::string& text : PendingPaths)
        if (auto* object = dynamic_cast<CDEVProcessingObjectInstance*>(find(text))) {
            object->Placed = true;
            Objects.push_back(object);
        }
    // Emptied with its memory: clearing would keep room for every path for as long as the
    // design is open.
    std::vector<std::string>().swap(PendingPaths);
    Layout->ResolveObjects(find);
    // The exports follow the objects as they are now: vanished objects lose theirs, new
    // options gain one, and each default is the object's current setting.
    if (MacroData) {
        MacroData->PurgeOptionExports();
        MacroData->UpdateOptionExports(*this);
    }
}

std::unique_ptr<CCVSDataSet> CDEVConfigurationInstance::MakeContactClosureMap()
{
    auto map = std::make_unique<CCVSDataSet>(CCVSDataSet::kMapWindow, " - Contact Closure Ports");
    map->Reserved1 = 0;
    return map;
}

void CDEVConfigurationInstance::CopyControlPortItems(const CDEVConfigurationInstance& other)
{
    // The map holds no objects yet, so only the port items are copied.
    for (const auto& item : other.PortItems) {
        auto copy = std::make_unique<cCCPPortItem>(item->PortKind);
        // CopyFrom does not copy the owner, so it is set here. The item needs it to find itself in
        // the right PortItems list when its value goes away.
        copy->CopyFrom(*item);
        copy->Configuration = this;
        PortItems.push_back(std::move(copy));
    }
}

void CDEVConfigurationInstance::Serialize(platform::Archive& ar)
{
    const int version = DesignFileVersion(ar);
    SerializeCountedString(ar, Name);
    if (ar.IsStoring()) {
        ar << ConfigurationIndex;
        // The descriptor is stored by name and looked up in the current library on reading;
        // without a library or a match the pointer is null.
        std::string descriptorName = ConfigurationDescriptor ? ConfigurationDescriptor->GetName() : std::string();
        SerializeCountedString(ar, descriptorName);
        ar << HandleCount << HandleBase << HandlesAllocated << AssociationBase;
        ar << static_cast<std::uint32_t>(Objects.size());
        for (CDEVProcessingObjectInstance* object : Objects)
            object->Path.Serialize(ar);
        ar << static_cast<std::uint8_t>(MacroData ? 1 : 0);
        if (MacroData)
            ar.WriteObject(MacroData.get());
        Layout->Serialize(ar);
        ar.WriteObject(ContactClosureMap.get());
        SerializePortItems(ar, PortItems);
        ar << static_cast<std::uint32_t>(CompiledImage.size());
        // An image of 2500 bytes is written as blocks of 1024, 1024 and 452.
        for (std::size_t at = 0; at < CompiledImage.size(); at += kImageBlock)
            ar.Write(CompiledImage.data() + at, std::min(kImageBlock, CompiledImage.size() - at));
        ar << static_cast<std::uint8_t>(DynamicMetering ? 1 : 0) << static_cast<std::uint8_t>(TwoWire ? 1 : 0);
        return;
    }
    ar >> ConfigurationIndex;
    std::string descriptorName;
    SerializeCountedString(ar, descriptorName);
    const PRSInfo* library = GetDesignLibrary();
    ConfigurationDescriptor = library ? library->FindConfiguration(descriptorName) : nullptr;
    ar >> HandleCount >> HandleBase >> HandlesAllocated;
    if (version > kAssociationBaseVersion - 1)
        ar >> AssociationBase;
    // Each path is three counted strings of at least 4 bytes.
    std::uint32_t count = ReadRecordCount(ar, 12);
    Objects.clear();
    PendingPaths.clear();
    // Room for what a small file can hold; a larger count grows as its paths are read.
    PendingPaths.reserve(std::min<std::uint32_t>(count, 4096));
    for (std::uint32_t i = 0; i < count; ++i) {
        CAES24Path path;
        path.Serialize(ar);
        PendingPaths.push_back(path.GetText());
    }
    std::uint8_t hasMacroData = 0;
    ar >> hasMacroData;
    // Reset before the flag is tested, so a record without macro data does not keep what this
    // object held before.
    MacroData.reset();
    if (hasMacroData)
        MacroData = ReadOwnedObject<CCFGMacroData>(ar);
    Layout->Serialize(ar);
    if (version >= kControlPortsVersion) {
        ContactClosureMap = ReadOwnedObject<CCVSDataSet>(ar);
        SerializePortItems(ar, PortItems);
    }
    // Cleared before the version test, so a file older than version 20 leaves the configuration
    // uncompiled.
    CompiledImage.clear();
    if (version > kCompiledImageVersion - 1) {
        std::uint32_t length = 0;
        ar >> length;
        // The length is checked before the resize, so memory is taken only for a length that has
        // passed.
        ar.RequireAvailable(length);
        CompiledImage.resize(length);
        for (std::size_t at = 0; at < length; at += kImageBlock)
            ar.ReadExact(CompiledImage.data() + at, std::min<std::size_t>(kImageBlock, length - at));
    }
    // Before version 43 both members keep their values, which in a new configuration are no
    // dynamic metering and two-wire on.
    if (version > kFlagBytesVersion - 1) {
        std::uint8_t metering = 0, twoWire = 0;
        ar >> metering >> twoWire;
        DynamicMetering = metering != 0;
        TwoWire = twoWire != 0;
    }
}

}  // namespace korvalin
