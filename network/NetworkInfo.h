#pragma once

#include "config/HandleAllocator.h"
#include "config/ProcessingObjectInstance.h"
#include "model/CurrentDocument.h"
#include "model/IdentityList.h"
#include "model/Possession.h"
#include "model/PossessionOwner.h"
#include "network/DeviceData.h"
#include "network/DeviceInstance.h"
#include "network/ValueIndex.h"
#include "values/NetworkObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class CCOMStore;
class CDEVNetworkServices;
class MethodDescriptorRecord;
class MethodGroupRecord;
class ObjectRegistry;
class PRSInfo;
class ValueListing;

/// @brief The notices about one processing object of a device (81 removed, 82 path changed):
/// the object in `pointer`, its device beside it.
struct CDEVObjectNotice : PossessionPointerNotice {
    CDEVObjectNotice(std::int32_t kind, void* deviceOfObject, void* object)
        : PossessionPointerNotice(kind, object), device(deviceOfObject)
    {
    }
    void* device;
};

/// @brief The network of a design, registered as "DEVICE INFO": its devices, the network
/// handles, the PC's own handle and every managed value of the devices and their processing
/// objects. It owns devices, objects and values in the registry and lists them in order.
class CDEVInfo : public Possession,
                 public PossessionOwner,
                 public CDEVHandleAllocator,
                 public ValueNetwork,
                 public CDEVInstanceNetwork {
public:
    /// Results of the last device operation.
    enum Status : std::uint16_t { kDone = 0, kUnknownType = 1, kNoHandles = 2, kNotInList = 3 };

    /// Dynamic creation: the registry of the design being read, no library yet.
    CDEVInfo();
    CDEVInfo(ObjectRegistry& registry, const PRSInfo* library);
    ~CDEVInfo() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;
    /// The repair after a design file has been read: stray values are released and reported.
    bool Validate(bool& remove, CStringList& report) override;
    /// A configuration renamed or selected by name (kind 258, a text notice naming its device)
    /// reaches that device too.
    bool OnNotify(PossessionNotice& notice) override;
    bool OnNotify(Possession* possession, PossessionNotice& notice) override;

    /// The owner and library of a network that a design file creates: such a network registers
    /// itself with that owner before its devices are read (they find it by its registered
    /// name), and takes itself out again when its read fails. Null: the caller registers it.
    static void SetLoadOwner(PossessionOwner* owner, const PRSInfo* library);

    /// The network registered in that registry, or null.
    static CDEVInfo* Find(ObjectRegistry* registry);
    ObjectRegistry& Registry() const { return *PossessionOwner::GetRegistry(); }
    void SetLibrary(const PRSInfo* library) { library_ = library; }
    void SetLinkDesign(CDEVLinkDesign* design) { linkDesign_ = design; }

    // Devices.
    CDEVDeviceInstance* CreateDevice(std::uint32_t typeId, const CAES24Path& path);
    bool DeleteDevice(CDEVDeviceInstance* device);
    bool SelectDevice(CDEVDeviceInstance* device);
    /// Deletes the selected device; false (status 3) when none is selected.
    bool DeleteSelectedDevice() { return DeleteDevice(selected_); }
    /// Every device drops its compiled and download images.
    void InvalidateAllImages();
    /// Gives the device and each of its processing objects the new path, keeping each
    /// registered name equal to its path text (configurations find objects by it on loading).
    void RenameDevice(CDEVDeviceInstance* device, const CAES24Path& path);
    /// Switches a 4760 to a 4760II and back: the device takes the other type of the library
    /// with its option settings, values and resources, its holders hear notice 66 and it needs
    /// compiling and loading. False for other types and when the library lacks the other type.
    bool ConvertDeviceType(CDEVDeviceInstance* device);
    bool IsDevicePathUnique(const CAES24Path& path) const;
    CDEVDeviceInstance* FindDeviceByPath(const std::string& text) const;
    const std::vector<CDEVDeviceInstance*>& GetDevices() const { return devices_; }
    CDEVDeviceInstance* GetSelectedDevice() const { return selected_; }
    std::uint16_t GetLastStatus() const { return status_; }
    std::uint32_t GetPcHandle() const { return pcHandle_; }
    /// A profile address from 1 to 254 makes the PC handle 512 below it; others change nothing.
    void ApplyPcAddress(std::int32_t address);
    std::uint32_t GetDesignFileId() const { return designFileId_; }
    /// A new design-file identity from the time now (a design saved under a new name).
    void RenewDesignFileId();

    // Processing objects.
    /// Null when no device is given, the class is unknown, or the configuration has no
    /// handles left for it (the user is told).
    CDEVProcessingObjectInstance* AddProcessingObject(std::uint32_t classId, CDEVConfigurationInstance* configuration,
                                                      CDEVDeviceInstance* device);
    void RemoveProcessingObject(CDEVProcessingObjectInstance* object, CDEVConfigurationInstance* configuration,
                                CDEVDeviceInstance* device);
    void RemoveObjectFromDesign(CDEVProcessingObjectInstance* object);
    /// Registers a processing object read from a file as owned by the network.
    void AdoptLoadedObject(CDEVProcessingObjectInstance* object);

    // Values.
    void AssignUniqueIdentity(Identity& identity);
    /// The values of the methods of a device type or class, appended to `ids`.
    void CreateValuesForMethods(const std::vector<MethodDescriptorRecord*>& methods, bool deviceFlag,
                                CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object,
                                IdentityList& ids);
    CCOMManagedAES24Link* CreateManagedValue(const MethodDescriptorRecord& method, bool deviceFlag,
                                             CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object);
    void ReleaseValue(const Identity& value, bool notify) override;
    /// New values for new methods, the old ones kept where their method still exists, the
    /// others released.
    void RebuildDeviceValues(CDEVInstanceBase& instance);
    void RecomputeValueHandles();
    void CollectOutputValues();
    CDEVProcessingObjectInstance* FindObjectOfValue(const CCOMManagedAES24Link& value) const;
    CDEVDeviceInstance* FindOwnerOfValue(const CCOMManagedAES24Link& value) const;
    const std::vector<CCOMManagedAES24Link*>& GetValues() const { return values_; }
    /// The listed values that name the device, and those of its objects that name no device,
    /// in the list's order: what a load sends it, without a walk of the design's values.
    std::vector<CCOMManagedAES24Link*> GetDeviceValues(const CDEVDeviceInstance& device);

    // What values and instances ask.
    /// Online while the attached online side (`CDEVNetworkServices`) holds a link.
    bool IsOnline() const override;
    /// Attaches the online side that sends the values' changes (null detaches it).
    void SetServices(CDEVNetworkServices* services) { services_ = services; }
    CDEVNetworkServices* GetServices() const { return services_; }
    /// The design's global presets live in the document above the network; it answers the
    /// position of a preset by name through this source (negative when there is none).
    void SetPresetIndexSource(std::function<int(const std::string&)> source) { presetIndex_ = std::move(source); }
    /// Position (from 0) of the design preset with this name; 0 also when there is none, which
    /// is what a control port or control-system item that names a lost preset recalls.
    int GetPresetIndex(const std::string& name) const { return FindPresetIndex(name).value_or(0); }
    /// Position (from 0) of the design preset with this name; none when the design has none.
    std::optional<int> FindPresetIndex(const std::string& name) const
    {
        const int index = presetIndex_ ? presetIndex_(name) : -1;
        return index >= 0 ? std::optional<int>(index) : std::nullopt;
    }
    /// The design's user-macro pseudo-device lives in the document, outside the device list;
    /// the look-ups of a processing object's device search it too.
    void SetMacroDeviceSource(std::function<CDEVDeviceInstance*()> source) { macroDevice_ = std::move(source); }
    CDEVDeviceInstance* GetMacroDevice() const { return macroDevice_ ? macroDevice_() : nullptr; }
    /// The design's links, presets, parameter-preset stores and control pages lie in the
    /// document above the network; it hands them over for a device's data through this source.
    void SetDataSources(std::function<DeviceDataSources(CDEVDeviceInstance&)> source) { dataSources_ = std::move(source); }
    /// What the design holds for the device's data (nothing without a source).
    DeviceDataSources CollectDataSources(CDEVDeviceInstance& device) const
    {
        return dataSources_ ? dataSources_(device) : DeviceDataSources{};
    }
    /// The design's parameter-preset stores numbered for the devices' recalls
    /// (`NumberParameterPresetStores`). Numbered again only when the registry's list changed
    /// since: each load numbers them, and a Load All would otherwise number the whole design's
    /// once per device.
    const std::vector<cLocalPresetStore*>& NumberedPresetStores();
    /// The link started: every device works out the checksum of its parameter values, which
    /// the network window compares with the one a found device announces.
    void OnCommsStarted();
    /// The link stopped: the processing devices' configurations are offline.
    void OnCommsStopped();
    void SendValueChange(CCOMManagedAES24Link& value, PossessionNotice& notice) override;
    void BroadcastPresetRecall(std::uint16_t group, std::uint16_t index) override;
    ValueDevice* FindDeviceOfObject(const ValueObject* object) override;
    CCOMManagedAES24Link* FindValueByHandle(std::int32_t address, std::uint32_t methodCode) override;
    CCOMManagedAES24Link* FindManagedValue(const Possession* object, std::uint32_t methodCode) override;
    const PRSInfo* GetLibrary() const override { return library_; }
    CDEVLinkDesign* GetLinkDesign() override { return linkDesign_; }
    void InvalidateConfigurationOf(CDEVProcessingObjectInstance* object) override;
    void CreateMethodValues(CDEVInstanceBase& instance,
                            const std::vector<MethodDescriptorRecord*>& methods) override;

    // Values made together, presets, and the repair of old files (NetworkValues.cpp).
    /// The values of the plain methods and of the method groups of a device type or class,
    /// appended to `ids`.
    void CreateValuesForMethodGroup(const PRSDescriptor& descriptor, bool deviceFlag, CDEVDeviceInstance* device,
                                    CDEVProcessingObjectInstance* object, IdentityList& ids);
    /// The plain values, switchable values with their targets and the shared selector of one
    /// group, each taking the group's next pair.
    void CreateGroupValues(const MethodGroupRecord& group, bool deviceFlag, CDEVDeviceInstance* device,
                           CDEVProcessingObjectInstance* object, ValueListing& listing);
    /// The values of the methods, listed by `listing`.
    void CreateValuesForMethods(const std::vector<MethodDescriptorRecord*>& methods, bool deviceFlag,
                                CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object,
                                ValueListing& listing);
    /// The values of the device's method groups that came back with an option's setting:
    /// made as the device was made, the selector the groups share found again, the device's
    /// other values untouched.
    void RemakeGroupValues(CDEVDeviceInstance& device, const std::vector<const MethodGroupRecord*>& groups);
    /// The first pending value of the method code, or null.
    CCOMManagedAES24Link* FindPendingValue(std::uint32_t methodCode) const;
    /// Appends the stored states of the links, then of every value kept in presets.
    void SnapshotValues(std::vector<std::unique_ptr<CCOMStore>>& list);
    /// 1 when a stored copy could not be applied (it leaves the list), else 0. With `found`,
    /// appends the object each store left in the list was applied to, in the list's order.
    int RecallStoredValues(std::vector<std::unique_ptr<CCOMStore>>& list, std::vector<Possession*>* found = nullptr);
    /// Every output value back to its default, its holders told (the link stopped).
    void ResetOutputValues();
    /// Renumbers the method codes of values read from a file older than version 15.
    void UpgradeMethodCodes();
    /// Maps the stored integers of such values to their new meaning.
    void UpgradeStoredValues();
    void MarkDevicesForLoad() override;
    /// The version of the design file the network was read from (the current one when new).
    int GetLoadedFileVersion() const { return loadedVersion_; }
    void SetLoadedFileVersion(int version) { loadedVersion_ = version; }
    /// The program's resource folder, where the upgrade tables lie (default: "Resources" beside
    /// the program). Only tests call it.
    static void SetResourceFolder(const std::string& folder);

private:
    CCOMManagedAES24Link* CreateMemberValue(std::int32_t methodCode, std::uint16_t nameId, bool continuous,
                                            bool deviceFlag, CDEVDeviceInstance* device,
                                            CDEVProcessingObjectInstance* object);
    /// The wrapper in use: new, a pending switchable, or a new one in a pending plain value's
    /// place; `fresh` tells whether it needs its targets.
    CCOMManagedAES24Link* CreateSwitchableValue(std::int32_t methodCode, std::uint16_t nameId, bool continuous,
                                                bool deviceFlag, CDEVDeviceInstance* device,
                                                CDEVProcessingObjectInstance* object, bool& fresh);
    CCOMManagedAES24Link* CreateSelector(CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object);
    /// Owner, code and name of a new value, and what its method descriptor gives it.
    void PrepareValue(CCOMManagedAES24Link& value, std::int32_t methodCode, std::uint16_t nameId, bool deviceFlag,
                      CDEVDeviceInstance* device, CDEVProcessingObjectInstance* object);
    /// The first step of the repair of a file older than version 15.
    void UpgradeOldValues();
    /// Rebuilds the values of devices and objects whose type or class changed since the file
    /// was written, then lets every device apply its options.
    void RebuildOutOfDateValues();

    int loadedVersion_ = kCurrentDesignFileVersion;

private:
    void NotifyNetwork(PossessionNotice& notice) { Notify(notice, nullptr, true); }
    /// Adds a new value, or hands back the pending one of the same method code.
    CCOMManagedAES24Link* AddOrReuse(CCOMManagedAES24Link* value);
    void ResolvePending();
    void ReleaseInstanceValues(CDEVInstanceBase& instance, bool notify);
    /// Takes the values of the instances out of the network's list (they stay registered).
    void UnlistValues(const std::vector<const CDEVInstanceBase*>& instances);
    /// Who hears of a value released (notice 86). The preset stores act on it among the
    /// network's holders by the few kinds they name; a device deleted, whose every value each
    /// store would look for in every state, tells them once afterwards that values went
    /// (notice 85) instead; so does a processing object removed.
    enum class Tell { Nobody, Everyone, AllButStores };
    /// Releases the values of an instance that UnlistValues took out of the list.
    void ReleaseUnlistedValues(CDEVInstanceBase& instance, Tell tell);
    /// Releases a value no longer in the network's list: forgotten by the indexes and the
    /// link, the holders told, then removed from the registry.
    void ReleaseUnlistedValue(CCOMManagedAES24Link& value, Tell tell);
    /// Notice 85, after values were released with Tell::AllButStores.
    void TellStoresValuesWent();
    CDEVDeviceInstance* DeviceOf(const Possession* object) const;
    /// Binds the values read from a file to the devices and objects they name.
    void ResolveLoadedOwners();

    const PRSInfo* library_ = nullptr;
    CDEVLinkDesign* linkDesign_ = nullptr;
    std::uint32_t pcHandle_ = 0;
    std::vector<CDEVDeviceInstance*> devices_;
    /// Where in devices_ DeviceOf last found a device: the objects asked about come device by
    /// device (each option of each object added asks), and a walk of every device's path for
    /// each made adding a device cost more the larger the design.
    mutable std::size_t lastDeviceOf_ = 0;
    std::vector<CCOMManagedAES24Link*> values_;
    ValueIndex valueIndex_;
    DeviceValueLists deviceValues_;
    /// Set while a read design is checked and repaired (see Validate).
    bool repairing_ = false;
    std::vector<CCOMManagedAES24Link*> pending_;
    std::vector<std::unique_ptr<Identity>> reserved_;
    std::vector<Identity> continuousOutputs_, discreteOutputs_;
    CDEVDeviceInstance* selected_ = nullptr;
    std::uint16_t status_ = kDone;
    std::uint32_t designFileId_ = 0;
    std::function<int(const std::string&)> presetIndex_;
    CDEVNetworkServices* services_ = nullptr;
    std::function<CDEVDeviceInstance*()> macroDevice_;
    std::function<DeviceDataSources(CDEVDeviceInstance&)> dataSources_;
    /// The stores as `NumberedPresetStores` numbered them, under the registry's `ListStamp`
    /// of then.
    struct NumberedStores {
        std::pair<std::uint64_t, std::uint64_t> stamp;
        std::vector<cLocalPresetStore*> stores;
    };
    std::optional<NumberedStores> numberedStores_;
};

}  // namespace korvalin
