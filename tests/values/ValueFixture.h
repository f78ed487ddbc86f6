/*
 * Lets values run without a real device. SetUp loads the class library and makes one network and
 * one device; AddObject and MakeValue then fill these from the library's descriptors. A change
 * notice on a value goes to the network's value owner, which has the value's key recorded in the
 * sent list for a test to check. Objects, values, device and network are handed to the registry,
 * while the network and the device keep plain pointer lists of them to search.
 */
#pragma once

// A small design around the values under test: a registry, the shipped default library, a
// network object that owns the values and keeps the links, and devices and processing objects
// of the library's types and classes.

#include "classlib/LoadClassLibrary.h"
#include "model/ModelClasses.h"
#include "model/ObjectRegistry.h"
#include "model/PossessionOwner.h"
#include "model/Possessor.h"
#include "platform/RecordingUiServices.h"
#include "values/LawTable.h"
#include "values/NetworkObject.h"
#include "values/Switchable.h"
#include "values/ValueClasses.h"
#include "values/ValueKinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvalin::test {

// Objects look up their box with this number and devices report it as their type, so both sides
// agree on one library entry.
inline constexpr std::uint32_t kDeviceType = 773;

/// A processing object of a library class placed in a device.
class FakeObject : public Possession, public ValueObject {
public:
    // The path names unit U1 whatever device the object is put in, which fits the one device SetUp
    // makes with number 1. The library is kept by reference and must outlive the object.
    FakeObject(const PRSInfo& library, std::uint32_t classId, std::int32_t handle, std::uint32_t number)
        : library_(library), classId_(classId), handle_(handle), path_("Net", "U1", "P" + std::to_string(number))
    {
        SetNumber(number, true);
        SetKind(12);
        // A class id the library lacks leaves the settings as default-constructed, and
        // HasApplicableMethod then answers false for every code.
        if (const ClassDescriptor* cls = library.FindClass(classId))
            settings_.Settings = cls->MakeOptionSettings(library.FindBox(kDeviceType));
    }
    std::int32_t GetClassIdAt(int level) const override
    {
        // Level 0 is this class and higher levels ask the base one level down, so level 1 here is
        // level 0 of Possession.
        return level == 0 ? kClassIdProcessingObjectInstance : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdProcessingObjectInstance; }
    const CAES24Path& GetPath() const override { return path_; }
    std::string GetObjectName() const override { return name; }
    std::uint32_t GetLibraryClassId() const override { return classId_; }
    const PRSDescriptor* GetDeviceType() const override { return library_.FindBox(kDeviceType); }
    std::int32_t GetHandle() const override { return handle_; }
    const OptionSettings& GetOptionSettings() const override { return settings_; }
    bool HasApplicableMethod(std::int32_t code) const override
    {
        const ClassDescriptor* cls = library_.FindClass(classId_);
        if (!cls)
            return false;
        // Several descriptors may share a code, so one applicable under the current settings is
        // enough. Nothing is cached: a change made through Settings() counts from the next call.
        for (MethodDescriptorRecord* m : cls->GetMethodsWithCode(code))
            if (settings_.IsApplicable(*m))
                return true;
        return false;
    }
    OptionSettings& Settings() { return settings_; }

    std::string name;

private:
    const PRSInfo& library_;
    std::uint32_t classId_;
    std::int32_t handle_;
    CAES24Path path_;
    OptionSettings settings_;
};

/// A device of the library's type 773 holding processing objects.
class FakeDevice : public Possession, public ValueDevice {
public:
    FakeDevice(std::int32_t address, std::uint32_t number) : address_(address), path_("Net", "U" + std::to_string(number), "")
    {
        SetNumber(number, true);
        SetKind(11);
    }
    std::int32_t GetClassIdAt(int level) const override
    {
        return level == 0 ? kClassIdDeviceInstance : Possession::GetClassIdAt(level - 1);
    }
    std::int32_t GetClassId() const override { return kClassIdDeviceInstance; }
    const CAES24Path& GetPath() const override { return path_; }
    std::uint32_t GetTypeId() const override { return kDeviceType; }
    std::int32_t GetNetworkAddress() const override { return address_; }
    const OptionSettings& GetOptionSettings() const override { return settings_; }
    // Compares pointers and not paths or handles, so an object belongs to the device once it is in
    // the objects list.
    bool HasObject(const ValueObject* object) const override
    {
        for (auto* o : objects)
            if (o == object)
                return true;
        return false;
    }
    void SetNeedsLoad(bool needs) override { needsLoad = needs; }
    std::uint16_t CountOutputMethods(std::uint16_t metric) const override { return metric == 0 ? 6 : 0; }
    bool IsValueMethodActive(const CCOMManagedAES24Link&) const override { return true; }

    std::vector<const ValueObject*> objects;
    bool needsLoad = false;

private:
    std::int32_t address_;
    CAES24Path path_;
    OptionSettings settings_;
};

/// The network object: owns the values, keeps the design's links and records what it sends.
class FakeNetwork : public Possession, public ValueNetwork, public CDEVLinkDesign {
public:
    struct ValueOwner : PossessionOwner {
        ValueOwner(ObjectRegistry* registry, FakeNetwork& network) : PossessionOwner(registry), network_(network) {}
        bool OnNotify(Possession* possession, PossessionNotice& notice) override
        {
            // Both notice kinds are recorded alike. A possession that is not a managed value is
            // passed over, and the answer is true either way.
            if (notice.kind == kNoticeSetValue || notice.kind == kNoticeValueChanged)
                if (auto* value = dynamic_cast<CCOMManagedAES24Link*>(possession))
                    network_.SendValueChange(*value, notice);
            return true;
        }
        FakeNetwork& network_;
    };
    struct LinkOwner : PossessionOwner {
        LinkOwner(ObjectRegistry* registry, FakeNetwork& network) : PossessionOwner(registry), network_(network) {}
        bool OnNotify(Possession* possession, PossessionNotice& notice) override
        {
            // Drops the link from the network's list when it is removed, so the list and
            // GetLinkCount keep no pointer to a link that has gone.
            if (notice.kind == kNoticeRemoved)
                network_.RemoveLink(dynamic_cast<CLNKAssociation*>(possession));
            return true;
        }
        FakeNetwork& network_;
    };

    // The two owners receive the network while it is still being built, which works because they
    // just store the reference.
    FakeNetwork(ObjectRegistry& registry, const PRSInfo& library)
        : Possession(std::string(kRegisteredName)), owner(&registry, *this), linkOwner(&registry, *this), library_(library)
    {
    }
    bool IsOnline() const override { return online; }
    void SendValueChange(CCOMManagedAES24Link& value, PossessionNotice&) override
    {
        // Keeps the key and not the value sent, in order and with repeats, whether or not online
        // is set. A test clears the list before the step it wants to check.
        sent.push_back(value.GetValueKey());
    }
    ValueDevice* FindDeviceOfObject(const ValueObject* object) override
    {
        for (FakeDevice* device : devices)
            if (device->HasObject(object))
                return device;
        return nullptr;
    }
    // Both the parameter address and the method code must match; of two values that match, the one
    // made first is returned.
    CCOMManagedAES24Link* FindValueByHandle(std::int32_t address, std::uint32_t code) override
    {
        for (CCOMManagedAES24Link* value : values)
            if (value->parameterAddress == address && value->methodCode == code)
                return value;
        return nullptr;
    }
    CCOMManagedAES24Link* FindManagedValue(const Possession* object, std::uint32_t code) override
    {
        // An object has separate Possession and ValueObject bases, so the value's object is
        // converted to a Possession before the pointers are compared.
        for (CCOMManagedAES24Link* value : values)
            if (value->methodCode == code && AsPossession(value->GetProcessingObject()) == object)
                return value;
        return nullptr;
    }
    const PRSInfo* GetLibrary() const override { return &library_; }
    CDEVLinkDesign* GetLinkDesign() override { return this; }
    PossessionOwner* GetLinkOwner() override { return &linkOwner; }
    void AppendLink(CLNKAssociation* link) override { links.push_back(link); }
    void RemoveLink(CLNKAssociation* link) override { std::erase(links, link); }
    std::int32_t GetLinkCount() const override { return static_cast<std::int32_t>(links.size()); }
    void PurgePresetStores() override { ++purges; }

    ValueOwner owner;
    LinkOwner linkOwner;
    bool online = false;
    std::vector<std::uint32_t> sent;
    std::vector<FakeDevice*> devices;
    // Not owned, and not updated when a value is removed. A test that removes a value must also
    // erase it here, or the two searches above would read a stale pointer.
    std::vector<CCOMManagedAES24Link*> values;
    std::vector<CLNKAssociation*> links;
    int purges = 0;

private:
    const PRSInfo& library_;
};

/// A holder that records the kinds of the notices it hears.
class RecordingHolder : public Possessor {
public:
    using Possessor::Possessor;
    bool OnNotify(Possession*, PossessionNotice& notice) override
    {
        kinds.push_back(notice.kind);
        return true;
    }
    std::vector<std::int32_t> kinds;
};

// GoogleTest builds a new fixture for each test, so numbers, lists and registry start afresh. The
// library is declared before the registry and so is destroyed after it.
class ValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetUi(&ui);
        RegisterModelClasses();
        RegisterValueClasses();
        // A failed load ends SetUp here and GoogleTest skips the test body. TearDown still runs,
        // with network and device null, so it must not use them.
        ASSERT_TRUE(LoadClassLibrary(library, {KORVALIN_BINARY_DIR "/bin", {}, {}}));
        library.CompleteLoad();
        SetDesignRegistry(&registry);
        network = new FakeNetwork(registry, library);
        registry.AddOwned(network, nullptr);
        device = new FakeDevice(0x10000, 1);
        registry.AddOwned(device, nullptr);
        network->devices.push_back(device);
    }
    void TearDown() override
    {
        // Shutdown is announced before the objects are deleted, and the design registry and UI are
        // cleared last because they point at members of this fixture.
        registry.BeginShutdown();
        registry.DeleteAll();
        SetDesignRegistry(nullptr);
        platform::SetUi(nullptr);
    }

    FakeObject* AddObject(std::uint32_t classId, std::int32_t handle)
    {
        auto* object = new FakeObject(library, classId, handle, nextNumber_++);
        registry.AddOwned(object, nullptr);
        // Without this entry FindDeviceOfObject would return null for the object.
        device->objects.push_back(object);
        return object;
    }

    /// Makes the value of one method of an object the way the network object does.
    template <class Value = CCOMManagedAES24Link>
    Value* MakeValue(FakeObject* object, std::int32_t code)
    {
        // The object's class must be in the library and must have a method with this code.
        const MethodDescriptorRecord* d = library.FindClass(object->GetLibraryClassId())->FindMethod(code);
        EXPECT_NE(d, nullptr) << code;
        Identity identity;
        // Objects and values draw on one counter, so their numbers never clash: the first object
        // of a test gets 100 and a value made next gets 101, with "101" as its name.
        std::uint32_t number = nextNumber_++;
        identity.SetNameAndNumber(number, std::to_string(number));
        CCOMManagedAES24Link* value = nullptr;
        // The descriptor picks the class made, not the template argument; any kind other than
        // discrete gives a continuous value.
        if (d->MethodKind == MethodDescriptorRecord::kDiscrete)
            value = new CCOMManagedDiscrete(identity);
        else
            value = new CCOMManagedContinuous(identity);
        // The object and the method code are what FindManagedValue compares, so they are set
        // before the value joins the list.
        value->SetProcessingObject(object);
        value->methodCode = static_cast<std::uint32_t>(code);
        value->methodNameId = d->NameId;
        // Registering under the network's value owner is what brings the value's notices to the
        // sent list. Removing the value takes the same owner.
        registry.AddOwned(value, &network->owner);
        value->BindToMethod(*d);
        value->LoadDefaultValue();
        value->ResolveParameterAddress();
        network->values.push_back(value);
        // Null when the method's kind does not fit the type asked for, for example a continuous
        // method requested as CCOMManagedDiscrete.
        return dynamic_cast<Value*>(value);
    }

    platform::RecordingUiServices ui;
    PRSInfo library;
    ObjectRegistry registry;
    FakeNetwork* network = nullptr;
    FakeDevice* device = nullptr;

private:
    std::uint32_t nextNumber_ = 100;
};

/// A document that answers a design-file version.
struct DesignVersion : platform::ArchiveDocument {
    explicit DesignVersion(int v) : version(v) {}
    int GetFileVersion() const override { return version; }
    int version;
};

}  // namespace korvalin::test
