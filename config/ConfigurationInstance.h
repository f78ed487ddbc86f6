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

    CDEVConfigurationInstance() = default;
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
    /// Numbers the objects' handle blocks from HandleBase. False, numbering nothing, when they
    /// need more handles than the configuration has: they would overlap the next
    /// configuration's handles.
    bool AssignHandles();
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
    /// The boxes, pins and wires the compiler reads (kept by the configuration editor).
    CCFGLayoutModel Layout;
    bool DynamicMetering = false;
    bool TwoWire = true;
    std::int32_t SizeEstimate = 0;
    bool SizeEstimateValid = false;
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
};

}  // namespace korvalin
