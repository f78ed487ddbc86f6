#pragma once

#include "classlib/PortDescriptorRecord.h"
#include "classlib/ValuePacket.h"
#include "config/InstanceBase.h"
#include "model/Possessor.h"
#include "values/NetworkObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvalin {

class CCOMManagedAES24Link;
class CLNKAssociation;
class ClassDescriptor;
class cLocalPresetStore;
class CDEVProcessingObjectInstance;
class CompileGraph;
class MethodDescriptorRecord;
struct GraphObject;
class PRSInfo;

/// @brief What an instance asks of the network object that owns it and its values.
class CDEVInstanceNetwork {
public:
    virtual ~CDEVInstanceNetwork() = default;
    virtual CCOMManagedAES24Link* FindManagedValue(const Possession* instance, std::uint32_t methodCode) = 0;
    /// Unregisters the value (notice 86 to the network's holders when `notify`).
    virtual void ReleaseValue(const Identity& value, bool notify) = 0;
    /// The configuration holding the object drops its compiled image.
    virtual void InvalidateConfigurationOf(CDEVProcessingObjectInstance* object) = 0;
    /// Makes, registers and resolves a value of the instance for each method and adds their
    /// identities to the instance's list.
    virtual void CreateMethodValues(CDEVInstanceBase& instance,
                                    const std::vector<MethodDescriptorRecord*>& methods) = 0;
};

/// The values of an instance as one option moves from `oldValue` to `newValue`: a method that
/// both settings have keeps its value, bound to the new setting's descriptor; a method only the
/// old setting has loses its value (told first that it goes); a method only the new setting
/// has gets a value again, so switching back and forth loses nothing.
struct OptionMethodChange {
    /// A method of the old setting that the new setting lacks.
    bool methodLost = false;
    /// A method of the new setting that took over no value of the old setting.
    bool methodGained = false;
    /// The instance's controls follow its methods: one lost or gained changes them.
    bool ChangesControls() const { return methodLost || methodGained; }
};
OptionMethodChange ApplyOptionToValues(CDEVInstanceNetwork& network, CDEVInstanceBase& instance,
                                               const PRSDescriptor& descriptor, std::uint16_t optionId,
                                               std::uint16_t newValue, std::uint16_t oldValue);

/// The class library of the design being built or read (through its network object), or null.
const PRSInfo* GetDesignLibrary();
/// The network object of the design as its instances see it, or null.
CDEVInstanceNetwork* GetInstanceNetwork();

/// @brief One use of a processing-object class in a configuration of a device: its class and
/// device type, options, managed values, handle block, coefficients, export flag and label.
class CDEVProcessingObjectInstance : public CDEVInstanceBase, public ValueObject {
public:
    /// Dynamic creation, used when a design file is read.
    CDEVProcessingObjectInstance();
    CDEVProcessingObjectInstance(const CAES24Path& path, ClassDescriptor* cls, PRSDescriptor* deviceType);
    ~CDEVProcessingObjectInstance() override;

    static const platform::RuntimeClass& Class();
    const platform::RuntimeClass& GetRuntimeClass() const override { return Class(); }
    void Serialize(platform::Archive& ar) override;
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdProcessingObjectInstance : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdProcessingObjectInstance; }
    bool IsDevice() const override { return false; }

    // What the values ask.
    const CAES24Path& GetPath() const override { return Path; }
    std::string GetObjectName() const override { return Label; }
    std::uint32_t GetLibraryClassId() const override { return ClassId; }
    const PRSDescriptor* GetDeviceType() const override { return DeviceType; }
    std::int32_t GetHandle() const override { return Handle; }
    const OptionSettings& GetOptionSettings() const override { return *this; }
    bool HasApplicableMethod(std::int32_t methodCode) const override;
    Possession* GetPossession() override { return this; }

    /// The class, kept as the base's descriptor: an object's class and descriptor are one.
    ClassDescriptor* GetClass() const;
    void SetClass(ClassDescriptor* cls);
    /// Stores the handle, then every managed value resolves its parameter address again.
    void SetHandle(std::int32_t handle);
    void BuildOptionSettings();
    void ResizeCoefficients();
    void SetCoefficients(const std::uint32_t* values, std::int32_t start, std::int32_t n);
    /// The handles the object takes: 1 for a plain class, one per contained object of a macro.
    std::uint32_t GetHandleCount() const;
    std::uint32_t CountApplicableMethods() const;
    /// The option descriptors the object's settings follow, in their order: the class's own,
    /// then the device type's options the class names (when it names any and the device type
    /// is known). The records are the library's.
    std::vector<OptionDescriptorRecord*> CollectOptionDescriptors() const;
    /// The class's ports, arrays expanded, that apply to the object's options.
    std::vector<std::unique_ptr<PortDescriptorRecord>> GetPorts() const;
    /// Notices 768 / 769 to every managed value of the object.
    void NotifyValuesOn();
    void NotifyValuesOff();
    /// Expands the object into the primitives and connections of the class implementation
    /// that fits its configuration; false when the library cannot be evaluated for it.
    virtual bool ExpandIntoCompileGraph(CompileGraph& graph, GraphObject& object);

    // The small members first, side by side; then what most objects leave empty, a pointer
    // each: a show-size design holds thousands of objects.
    bool ExportFlag = false;
    /// Set while a configuration holds the object.
    bool Placed = false;
    std::uint32_t DeviceTypeId = 0;
    SeldomText Label;
    WordBlock Coefficients;
    PRSDescriptor* DeviceType = nullptr;
    SeldomVector<std::unique_ptr<Identity>> PresetStores;
    SeldomVector<std::unique_ptr<Identity>> Links;

    // Parameter presets and links (ProcessingObjectPresets.cpp).
    /// One store per value-table set of the class that applies to the options.
    void CreatePresetStores();
    void ReleasePresetStores();
    /// The links the class describes among the object's own values.
    void CreateLinks();
    void ReleaseLinks();
    /// The registered store or link at that index, or null.
    cLocalPresetStore* GetPresetStore(std::size_t index) const;
    CLNKAssociation* GetLink(std::size_t index) const;  ///< Only tests call it.

    /// @brief The holder through which the object keeps its preset stores and links. A store
    /// or link that goes away is let go of; the object lives on.
    class PresetHolder : public Possessor {
    public:
        using Possessor::Possessor;
        bool OnNotify(Possession* possession, PossessionNotice& notice) override;
    };
    /// The holder, made with the first store or link the object keeps (most objects have
    /// none); null before.
    PresetHolder* GetHolder() const { return holder_.get(); }

protected:
    void OnOptionChanged(std::uint16_t optionId, std::uint16_t newValue, std::uint16_t oldValue) override;
    /// Preset stores and links are made again for the options now set.
    int OnOptionsApplied() override;

private:
    void NotifyValues(std::int32_t kind);
    void RaiseNameCounter() const;
    /// The registry the holder works in: the object's own, else the design's.
    ObjectRegistry* HolderRegistry() const;
    PresetHolder& MakeHolder();

    std::unique_ptr<PresetHolder> holder_;
};

}  // namespace korvalin
