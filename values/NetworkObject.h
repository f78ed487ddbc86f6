#pragma once

// What the managed values and links ask of the network object of a design, its devices and
// processing objects, and of the design that keeps the links. These are interfaces only: the
// network object `CDEVInfo`, its `CDEVDeviceInstance`s and `CDEVProcessingObjectInstance`s
// (in the libraries above this one) and the design document implement them, so that the
// value and link classes never depend on those.

#include "classlib/CAES24Path.h"
#include "classlib/OptionSettings.h"

#include <cstdint>
#include <string>

namespace korvalin {

class CCOMManagedAES24Link;
class CLNKAssociation;
class ObjectRegistry;
class PRSDescriptor;
class PRSInfo;
class Possession;
class PossessionOwner;
struct PossessionNotice;

/// @brief A device of the design as its values see it. The real one is `CDEVDeviceInstance`,
/// a registered possession of class id 11.
class ValueDevice {
public:
    virtual ~ValueDevice() = default;
    virtual const CAES24Path& GetPath() const = 0;
    /// The id of the device's type in the class library (0 when it has none).
    virtual std::uint32_t GetTypeId() const = 0;
    /// The first address of the device's handle range: the address of its device-level values.
    virtual std::int32_t GetNetworkAddress() const = 0;
    virtual const OptionSettings& GetOptionSettings() const = 0;
    virtual bool HasObject(const class ValueObject* object) const = 0;
    virtual void SetNeedsLoad(bool needsLoad) = 0;
    /// The state count a device metric gives (0 for every metric but 0).
    virtual std::uint16_t CountOutputMethods(std::uint16_t metric) const = 0;
    /// Whether the value's method applies under the device's current options.
    virtual bool IsValueMethodActive(const CCOMManagedAES24Link& value) const = 0;
    /// The device's possession part: values ask for their owner at every look-up, and a cast
    /// across the hierarchy costs hundreds of instructions each time.
    virtual Possession* GetPossession();
};

/// @brief A processing object placed in a configuration, as its values see it. The real one is
/// `CDEVProcessingObjectInstance`, a registered possession of class id 12.
class ValueObject {
public:
    virtual ~ValueObject() = default;
    virtual const CAES24Path& GetPath() const = 0;
    /// The name the user gave the object; empty when it has none.
    virtual std::string GetObjectName() const = 0;
    /// The id of the object's class in the class library (0 when it has none).
    virtual std::uint32_t GetLibraryClassId() const = 0;
    /// The type of the device the object is placed in, or null.
    virtual const PRSDescriptor* GetDeviceType() const = 0;
    /// The first network handle of the object's block.
    virtual std::int32_t GetHandle() const = 0;
    virtual const OptionSettings& GetOptionSettings() const = 0;
    virtual bool HasApplicableMethod(std::int32_t methodCode) const = 0;
    /// The object's possession part (see ValueDevice::GetPossession).
    virtual Possession* GetPossession();
};

/// @brief The design as the links see it: the owner of the links and the list the design
/// file stores them in.
class CDEVLinkDesign {
public:
    virtual ~CDEVLinkDesign() = default;
    virtual PossessionOwner* GetLinkOwner() = 0;
    virtual void AppendLink(CLNKAssociation* link) = 0;
    /// Takes a link that is about to be deleted off the list.
    virtual void RemoveLink(CLNKAssociation* link) = 0;
    virtual std::int32_t GetLinkCount() const = 0;
    /// Every global preset drops its stores of objects that are gone.
    virtual void PurgePresetStores() = 0;
};

/// @brief The network object of a design, registered name-only as "DEVICE INFO"; values
/// find it through the registry each time they need it. The real object derives from
/// `Possession` and from this interface.
class ValueNetwork {
public:
    static constexpr const char* kRegisteredName = "DEVICE INFO";

    virtual ~ValueNetwork() = default;
    /// The design is online while the communications client exists.
    virtual bool IsOnline() const = 0;
    /// Sends a changed value to its device (kinds 4 and 6) while online.
    virtual void SendValueChange(CCOMManagedAES24Link& value, PossessionNotice& notice) = 0;
    virtual ValueDevice* FindDeviceOfObject(const ValueObject* object) = 0;
    /// The registered value with that parameter address and method code, or null.
    virtual CCOMManagedAES24Link* FindValueByHandle(std::int32_t address, std::uint32_t methodCode) = 0;
    /// The value of that object (a device or processing object's possession) with that code.
    virtual CCOMManagedAES24Link* FindManagedValue(const Possession* object, std::uint32_t methodCode) = 0;
    /// The class library the design's classes come from, or null.
    virtual const PRSInfo* GetLibrary() const = 0;
    /// The design that keeps the links, or null.
    virtual CDEVLinkDesign* GetLinkDesign() = 0;
    /// Every device must be loaded again (the parameter presets they hold changed).
    virtual void MarkDevicesForLoad() {}
    /// Tells every device that state `index` of parameter-preset store `group` was recalled
    /// (while online).
    virtual void BroadcastPresetRecall(std::uint16_t /*group*/, std::uint16_t /*index*/) {}

    /// The network object registered in `registry`, or null.
    static ValueNetwork* Find(ObjectRegistry* registry);
};

/// The registry of the design being built or read: link records read from a file find their
/// members there. The design document sets it while it exists.
ObjectRegistry* GetDesignRegistry();
void SetDesignRegistry(ObjectRegistry* registry);

/// The device or processing object a registered possession is, by its class id; null for
/// anything else.
ValueDevice* AsDevice(Possession* possession);
ValueObject* AsProcessingObject(Possession* possession);
/// The possession part of a device or processing object.
Possession* AsPossession(ValueDevice* device);
Possession* AsPossession(ValueObject* object);

}  // namespace korvalin
