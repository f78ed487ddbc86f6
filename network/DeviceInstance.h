#pragma once

#include "config/ConfigurationInstance.h"
#include "config/ConfigurationParts.h"
#include "config/ResourceVector.h"
#include "config/HandleAllocator.h"
#include "config/InstanceBase.h"
#include "network/DevicePage.h"
#include "network/DeviceNetworkInformation.h"
#include "network/EventFilterBits.h"
#include "platform/LoopAge.h"
#include "values/NetworkObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class BoxDescriptorRecord;
class CCOMManagedContinuous;
class CDEVInfo;
struct CDEVDeviceData;

/// @brief One device of the designed network: a unit of a device type of the class library,
/// placed under a path, with its block of 0x100000 network handles, its configurations and
/// their processing objects, options, event filter and the load state.
class CDEVDeviceInstance : public CDEVInstanceBase, public ValueDevice, public CDEVConfigurationHost {
public:
    /// The handles each device takes from the network.
    static constexpr std::uint32_t kHandleRange = 0x100000;
    /// The method key of the device level value.
    static constexpr std::uint32_t kDeviceValueKey = 0x870;

    /// Used when a design file is read.
    CDEVDeviceInstance();
    CDEVDeviceInstance(BoxDescriptorRecord* type, const CAES24Path& path, std::uint32_t baseHandle);
    ~CDEVDeviceInstance() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdDeviceInstance : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdDeviceInstance; }
    bool IsDevice() const override { return true; }
    /// Kind 3 (removed) drops the control-system data set; kind 258 (a text notice) makes the
    /// configuration of its second text current.
    bool OnNotify(PossessionNotice& notice) override;

    // What the values ask.
    const CAES24Path& GetPath() const override { return Path; }
    std::uint32_t GetTypeId() const override { return TypeId; }
    std::int32_t GetNetworkAddress() const override { return static_cast<std::int32_t>(BaseHandle); }
    const OptionSettings& GetOptionSettings() const override { return *this; }
    bool HasObject(const ValueObject* object) const override;
    void SetNeedsLoad(bool needs) override;
    std::uint16_t CountOutputMethods(std::uint16_t metric) const override;
    bool IsValueMethodActive(const CCOMManagedAES24Link& value) const override;
    Possession* GetPossession() override { return this; }

    // What the configurations ask.
    void SetNeedsCompile(bool needs) override;
    const PRSDescriptor* GetDeviceTypeRecord() const override;

    BoxDescriptorRecord* GetType() const { return Type; }
    bool HasConfigurationClass() const { return ConfigurationClass != nullptr; }
    /// The type is a remote panel's, whose pages "Button Setup..." edits (type flag 2).
    bool HasButtonSetup() const;

    // Configurations.
    CDEVConfigurationInstance* GetCurrentConfiguration() const;
    /// A new configuration with 1024 handles and its port blocks; null when no handles are left.
    CDEVConfigurationInstance* AddConfiguration(const std::string& name);
    bool DeleteConfiguration(std::size_t index);
    bool RenameConfiguration(std::size_t index, const std::string& name);
    void SelectConfigurationByName(const std::string& name);
    /// Makes the configuration at `index` current (names may repeat, positions do not).
    void SelectConfigurationAt(std::size_t index);
    /// Makes the configuration at `index` current and tells the device's holders (notice 258
    /// with its name), so that every window showing the device follows.
    void ChooseConfiguration(std::size_t index);
    std::uint16_t GetConfigurationIndex(const std::string& name) const;
    CDEVConfigurationInstance* FindConfigurationByName(const std::string& name) const;
    CDEVConfigurationInstance* FindConfigurationOf(const CDEVProcessingObjectInstance* object) const;
    void InvalidateImages();
    /// The values of every configuration's objects stop being sent, then those of the current
    /// configuration start.
    void SwitchValuesToCurrentConfiguration();
    /// As SwitchValuesToCurrentConfiguration, for a device just read, whose values no holder
    /// watches switching yet: each value is told once, in use when an object of the current
    /// configuration owns it, else out of use.
    void SetValuesInUseAfterLoad();

    // Processing objects.
    /// The configuration makes the object; it takes the device's network and device names.
    CDEVProcessingObjectInstance* AddProcessingObject(std::uint32_t classId, CDEVConfigurationInstance* configuration);
    /// True when no configuration holds the object any more (it left the device's list).
    bool RemoveProcessingObject(CDEVProcessingObjectInstance* object, CDEVConfigurationInstance* configuration);
    /// Every object of every configuration, configuration by configuration.
    std::vector<CDEVProcessingObjectInstance*> GetProcessingObjects() const;
    const std::vector<CDEVProcessingObjectInstance*>& GetObjectList() const { return ObjectList; }

    void BuildOptionSettings();
    bool TestTypeFlag10Option() const override;
    std::int32_t TotalLoadSize();
    CCOMManagedContinuous* GetDeviceValue() const { return DeviceValue; }
    /// The device's event filter takes the size of its type's defined-event mask and shares
    /// the mask; nothing while the type has none (no event-log viewer).
    void SizeEventFilter();

    /// Sends the current configuration index to the device (message type 8, 16-bit
    /// big-endian); false when no link sends it.
    bool SelectConfigurationOnDevice() const;
    /// Incoming message type 8 (the device does not respond) clears the live flag and tells
    /// the user; 0 marks the device live again.
    void SetNotResponding(bool notResponding);
    /// The resources of the type's processors, and how many there are.
    void RebuildResources();
    /// A change that makes the loaded state stale takes the designer offline.
    static void GoOffline();
    /// After the whole design is read: port items find their values, pages learn their device.
    void ResolveAfterLoad();
    /// A page of a panel device, both titles set; appended to the pages.
    CDEVPage* AddPage(const std::string& name, const std::string& title);

    BoxDescriptorRecord* Type = nullptr;
    std::uint32_t TypeId = 0;
    std::int32_t TypeDescriptorValue = 1;
    std::uint32_t BaseHandle = 0;
    CDEVHandleAllocator Handles;
    std::int32_t NeedsCompile = 1;
    std::int32_t NeedsLoad = 1;
    CEventFilterBits EventFilter;
    std::int32_t DataCheckWord = 0;
    std::int32_t ParameterChecksum = 0;
    std::int32_t LoadCounter = 0;
    /// How far the device's current load has come; 0 at creation and before each load.
    std::uint16_t LoadProgress = 0;
    std::uint16_t HardwareWord = 1;
    std::string Description;
    std::int32_t CurrentConfiguration = 0;
    std::vector<std::unique_ptr<CDEVConfigurationInstance>> Configurations;
    ConfigurationDescriptorRecord* ConfigurationClass = nullptr;
    std::uint16_t SoftwareVersion = 0xFFFF;
    std::int32_t Live = 0;
    std::int32_t PreviousLive = 0;
    /// What the network reported about the device (not stored in the design file).
    CDEVNetworkInformation NetworkInformation;
    /// The global preset the device did not take when it was recalled; empty once loaded.
    std::string MissedPreset;
    /// The remote-panel pages of a panel type, in order.
    std::vector<std::unique_ptr<CDEVPage>> Pages;
    /// The map page through which a control system drives the device.
    std::unique_ptr<CCVSDataSet> AmxDataSet;
    ResourceVector Resources;
    std::uint16_t ProcessorCount = 0;
    /// The files built for a load or for parameter synchronisation (network/DeviceData.h).
    std::unique_ptr<CDEVDeviceData> LoadData;

protected:
    void OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue, std::uint16_t oldValue) override;
    int OnOptionsApplied() override;

private:
    friend class CDEVInfo;
    void CreateDeviceValue();
    void AfterSerialize();

public:
    /// The old per-device block of designs before version 15, read in place of the option
    /// settings: the first configuration's contact-closure map, the option settings and the
    /// control-port items, which every other configuration receives a copy of.
    void ReadOldOptionBlock(platform::Archive& ar);

private:

    std::vector<CDEVProcessingObjectInstance*> ObjectList;
    CCOMManagedContinuous* DeviceValue = nullptr;
    platform::LoopAge loopAge_;
};

}  // namespace korvalin
