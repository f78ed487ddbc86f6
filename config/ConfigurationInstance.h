#pragma once

#include "classlib/ClassDescriptor.h"
#include "config/ConfigurationLayout.h"
#include "config/ConfigurationParts.h"
#include "config/ProcessingObjectInstance.h"
#include "platform/RuntimeClass.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class ConfigurationDescriptorRecord;

/// @brief What a configuration asks of the device it belongs to.
class CDEVConfigurationHost {
public:
    virtual ~CDEVConfigurationHost() = default;
    virtual void SetNeedsCompile(bool needs) = 0;
    virtual const PRSDescriptor* GetDeviceTypeRecord() const = 0;
    /// The device's network path (the compiler names it in its reports).
    virtual const CAES24Path& GetPath() const = 0;
    /// The device type asks for input conditioning and the device has not switched it off.
    virtual bool TestTypeFlag10Option() const = 0;
};

/// @brief One configuration of a device: its processing objects in placing order, the block
/// of network handles they are numbered from, the size estimate of its value block and the
/// compiled image.
class CDEVConfigurationInstance : public platform::Object {
public:
    /// The handles a device gives each configuration.
    static constexpr std::int32_t kHandleBlock = 1024;

    CDEVConfigurationInstance();
    CDEVConfigurationInstance(std::string name, ConfigurationDescriptorRecord* descriptor);

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;

    /// Makes a processing object of that class, named by the next automatic "P" name, and
    /// appends it; null when the library has no such class. The caller registers it.
    CDEVProcessingObjectInstance* AddProcessingObject(std::uint32_t classId);
    /// Takes the object out (not deleting it); false when this configuration does not hold it.
    bool RemoveProcessingObject(CDEVProcessingObjectInstance* object);
    bool ContainsProcessingObject(const CDEVProcessingObjectInstance* object) const;
    const std::vector<CDEVProcessingObjectInstance*>& GetProcessingObjects() const { return Objects; }
    /// Numbers the objects' handle blocks from HandleBase after `added` joined: its values
    /// (`addedValues`, which the caller holds as it made them, so none is looked up) are
    /// resolved to its handle whatever it is, and of the others only those whose handle moves,
    /// since the rest resolved theirs to the same handle before. Adding one object thus costs
    /// its own values, not those of the whole configuration again. False, numbering nothing,
    /// when the objects need more handles than the configuration has: they would overlap the
    /// next configuration's handles.
    bool AssignHandlesAfterAdding(CDEVProcessingObjectInstance* added,
                                  const std::vector<CCOMManagedAES24Link*>& addedValues);
    /// The handles the objects need.
    std::uint64_t CountNeededHandles() const;
    /// Drops the compiled image and marks the device for compiling.
    void InvalidateImages();
    void DiscardDownloadImage() { DownloadImage.clear(); }
    /// 6 bytes per object handle and 8 per applicable method.
    std::int32_t GetSizeEstimate();
    void NotifyObjectValuesOn();
    void NotifyObjectValuesOff();
    /// Finds the objects named by the paths read from a file (`find` gives the object of a
    /// path text, or null); a path without an object is skipped.
    void ResolveObjects(const std::function<Possession*(const std::string&)>& find);
    /// Starts the background resource check after an edit, with the checker the program
    /// installed (SetResourceChecker); nothing without one.
    virtual void QueueResourceCheck();
    /// Copies the other configuration's contact-closure map settings and control-port items
    /// into this one (a design that kept its items per device gives them to every
    /// configuration).
    void CopyControlPortItems(const CDEVConfigurationInstance& other);

    std::string Name;
    /// The layout: boxes, port blocks and wires, which the compiler reads (never null).
    std::unique_ptr<CCFGLayout> Layout = MakeConfigurationLayout(*this);
    bool DynamicMetering = false;
    bool TwoWire = true;
    /// Set while the link is down (a processing device's configurations only): what the
    /// configuration shows of its device is the design's, not the device's. Not stored.
    bool Offline = true;
    std::int32_t SizeEstimate = 0;
    bool SizeEstimateValid = false;
    /// The compiled image a compile stores (empty until the configuration is compiled; any
    /// edit drops it). Three big-endian sections, each a 2-byte tag, a 32-bit length of the body
    /// and the body, in this order:
    ///   "DV" format 8 (16-bit); the name (16-bit length h, then h bytes: bit 7 cleared, a 0,
    ///        padded even); the object-implementation pairs (16-bit count; each 32-bit class
    ///        id, 32-bit handle, 16-bit instance count, 16-bit first instance when it has one,
    ///        16-bit option count and the 16-bit option values); the instance records (16-bit
    ///        count; each primitive id, processor, X coefficient base, 16-bit); the delay-pool
    ///        counts (primitives 3 to 6 of processor 0, then 1, 16-bit); the output tables of
    ///        processors 0 and 1 (16-bit run count, 32-bit run words count + start x 4096 +
    ///        (step - 1) x 256, 16-bit entry count, entries of three 16-bit numbers); without
    ///        banked channels the analog output table (8 x 16-bit pair numbers, -1 for none)
    ///        and the analog input table (16 x processor and X base, 16-bit); the metering
    ///        input addresses (2 x 32-bit).
    ///   "D0" format 8 (16-bit), then a "D1" sub-section (tag, 32-bit length) per processor
    ///        holding its 16-bit coefficient group count and the groups' 16-bit frame orders.
    ///   "MS" the memory words to set at load: 16-bit processor count; per processor its
    ///        16-bit number and space count; per space its 16-bit number and item count; an
    ///        item is a 16-bit address below 0x8000 and a 32-bit value, or a run: 16-bit
    ///        address + 0x8000, 16-bit count and that many 32-bit values.
    /// The device image of the configuration begins with these bytes unchanged.
    std::vector<std::uint8_t> CompiledImage;
    std::vector<std::uint8_t> DownloadImage;
    std::int32_t HandleBase = 0;
    std::int32_t HandleCount = 0;
    std::int32_t HandlesAllocated = 0;
    std::int32_t AssociationBase = 0;
    ConfigurationDescriptorRecord* ConfigurationDescriptor = nullptr;
    std::int32_t ConfigurationIndex = 0;
    std::vector<CDEVProcessingObjectInstance*> Objects;
    CDEVConfigurationHost* Device = nullptr;
    /// The macro-export settings; none until the macro editor makes them.
    std::unique_ptr<CCFGMacroData> MacroData;
    /// The map page of the controls assigned to the control ports.
    std::unique_ptr<CCVSDataSet> ContactClosureMap = MakeContactClosureMap();
    std::vector<std::unique_ptr<cCCPPortItem>> PortItems;
    static std::unique_ptr<CCVSDataSet> MakeContactClosureMap();
    /// The object paths read from a file until ResolveObjects.
    std::vector<std::string> PendingPaths;

private:
    /// Numbers the handle blocks, calling SetHandle on the objects `resolve` picks.
    template <class Resolve>
    bool NumberHandles(Resolve resolve);
};

}  // namespace korvalin
