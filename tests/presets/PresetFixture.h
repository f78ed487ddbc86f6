#pragma once

// A design of processors whose global presets are made through the document, as the presets
// window makes them.

#include "tests/document/DesignFixture.h"

#include "presets/GlobalPreset.h"
#include "presets/PresetClasses.h"
#include "values/ValueKinds.h"

namespace korvalin::testing_presets {

class PresetTest : public testing_doc::DesignFileTest {
protected:
    static constexpr std::uint32_t kProcessor = 773;

    void SetUp() override
    {
        DesignFileTest::SetUp();
        RegisterPresetClasses();
    }
    void TearDown() override
    {
        SetDesignRegistry(nullptr);
        SetPresetMaker(nullptr);
        DesignFileTest::TearDown();
    }
    /// A design of processors with the given names; the design's registry is the program's.
    std::unique_ptr<CAPPKorvalinDoc> Design(std::initializer_list<const char*> names)
    {
        auto doc = NewDesign();
        SetDesignRegistry(&doc->Registry());
        network = doc->Network();
        for (const char* name : names)
            EXPECT_NE(doc->Network()->CreateDevice(kProcessor, CAES24Path("", name, "")), nullptr) << name;
        // The values take their devices' handles, as before a load.
        network->RecomputeValueHandles();
        return doc;
    }
    /// A preset made by the document and told of every device, as *New...* does.
    CDEVInfo* network = nullptr;

    static CCOMPreset& AddPreset(CAPPKorvalinDoc& doc, const std::string& name)
    {
        std::unique_ptr<DesignPreset> made = doc.presetFactory(name);
        auto* preset = dynamic_cast<CCOMPreset*>(made.get());
        for (CDEVDeviceInstance* device : doc.Network()->GetDevices())
            preset->DeviceAdded(*device);
        doc.presets.push_back(std::move(made));
        return *preset;
    }
    /// A design of two live devices and a preset "Show" of them, stored.
    std::unique_ptr<CAPPKorvalinDoc> LiveDesignWithShow(CCOMPreset*& show)
    {
        auto doc = Design({"Stage", "Foyer"});
        for (CDEVDeviceInstance* device : network->GetDevices())
            device->Live = 1;
        show = &AddPreset(*doc, "Show");
        show->Store();
        return doc;
    }
    /// The device's master level (its method 1).
    CCOMManagedContinuous& Level(CDEVDeviceInstance& device)
    {
        for (CCOMManagedAES24Link* value : network->GetValues())
            if (value->GetDevice() == &device && (value->methodCode & 0xFFFF) == 1)
                if (auto* level = dynamic_cast<CCOMManagedContinuous*>(value))
                    return *level;
        ADD_FAILURE() << "no master level";
        return *device.GetDeviceValue();
    }
};

}  // namespace korvalin::testing_presets
